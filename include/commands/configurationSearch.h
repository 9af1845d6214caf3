#ifndef QUILLMOOR_COMMANDS_CONFIGURATIONSEARCH_H
#define QUILLMOOR_COMMANDS_CONFIGURATIONSEARCH_H

#include <functional>
#include <string>
#include <vector>

#include "commands/Command.h"

// The configuration files start-up may run, in the order they are tried: the
// one named by -c alone when `chosen` is not empty, else Quillmoor.ini in the
// working folder, in ~/.Quillmoor and in the install prefix's share/Quillmoor.
std::vector<std::string> configurationFiles(const std::string& chosen);

// Runs the first of `files` that is found: a file that opens ends the search,
// whether it ran or was refused (too large, out of memory), so that nothing
// else runs in its place. `execute` runs one file. The result of the file
// found, or Command::fileNotOpened when there was none.
int runConfiguration(const std::vector<std::string>& files,
                     const std::function<int(const std::string&)>& execute = Command::executeFile);

#endif
