#ifndef QUILLMOOR_COMMANDS_ARGUMENTS_H
#define QUILLMOOR_COMMANDS_ARGUMENTS_H

#include <istream>
#include <string>

// How a command line is cut into comment and arguments. A word that begins
// with a double or a single quote runs to the next quote of the same kind,
// blanks and '#' included; a quote inside a word is an ordinary character.

// The line cut before its first '#' outside a quoted run. A quote that never
// closes runs to the end of the line.
std::string withoutComment(const std::string& line);

// Reads the next argument as typed: a word, or a quoted run with its quotes
// and whatever follows the closing quote up to the next blank (the caller
// removes the quotes, `unquoted`). Empty when there is none. A quote that
// never closes logs "<prefix>-Error: Missing closing quote (<quote>)" at
// LOG_USER and returns `error`, the rest of the line read; 0 otherwise.
int readArgument(std::istream& args, std::string& word, const std::string& prefix, int error);

#endif
