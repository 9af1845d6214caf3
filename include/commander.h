#ifndef QUILLMOOR_COMMANDER_H
#define QUILLMOOR_COMMANDER_H

#include <string>
#include <vector>

// A small command-line option parser. An option has a short form ("-c"), a
// long form that may name a required argument ("--config <file>") and a
// description; its callback runs during parsing, with the argument in
// `command_t::arg`. The parser supplies "-h"/"--help" (usage text and option
// table on standard output, exit status 0) and "-V"/"--version" (version
// text, exit status 0). An unknown option or a missing argument is reported
// on standard error and ends the process with status 1.

struct command_t;

typedef void (*command_callback_t)(command_t* self);

struct command_option_t {
    std::string shortName; // "-c"
    std::string longName;  // "--config"
    std::string argName;   // "file"; empty for an option without argument
    std::string longText;  // the long form as registered, for the table
    std::string description;
    command_callback_t callback;
};

struct command_t {
    std::string name;    // program name, for the usage line
    std::string version; // printed by -V
    std::vector<command_option_t> options;
    const char* arg = nullptr;     // argument of the option whose callback runs
    std::vector<std::string> rest; // arguments that are not options, in order
};

void command_init(command_t* self, const char* name, const char* version);
void command_option(command_t* self, const char* shortName, const char* longName,
                    const char* description, command_callback_t callback);
void command_parse(command_t* self, int argc, char** argv);
void command_free(command_t* self);

// The usage text that -h prints.
std::string command_usage(const command_t* self);

#endif
