#ifndef QUILLMOOR_COMMANDS_COMMANDENGINE_H
#define QUILLMOOR_COMMANDS_COMMANDENGINE_H

#include <string>

#include "commands/Command.h"

// "load PATH": loads a level file; only while the main loop runs.
class CommandLoad : public Command {
public:
    ~CommandLoad() override;
    std::string name() override;
    std::string brief() override;
    void printHelp() override;
    int execute(std::istream& args) override;
};

// "sshot": writes a screenshot below the base directory; only while the main
// loop runs. 0 written, -1 refused, -2 the file could not be written.
class CommandScreenshot : public Command {
public:
    ~CommandScreenshot() override;
    std::string name() override;
    std::string brief() override;
    void printHelp() override;
    int execute(std::istream& args) override;
};

// "quit": ends the main loop after the current frame.
class CommandQuit : public Command {
public:
    ~CommandQuit() override;
    std::string name() override;
    std::string brief() override;
    int execute(std::istream& args) override;
};

#endif
