#ifndef QUILLMOOR_COMMANDS_COMMAND_H
#define QUILLMOOR_COMMANDS_COMMAND_H

#include <istream>
#include <memory>
#include <string>
#include <vector>

class CappedLog;

// Base of the console commands and the interpreter of the command language
// shared by the console and the configuration file.
class Command {
public:
    virtual ~Command();
    virtual std::string name() = 0;
    virtual std::string brief() = 0;
    virtual void printHelp();

    // `args` holds the rest of the line after the command word, leading blanks
    // skipped, booleans read as "true"/"false". 0 success, else the command's
    // own code after logging why.
    virtual int execute(std::istream& args) = 0;

    // Rebuilds the command table: bind, load, set, get, sshot, quit.
    static void fillCommandList();

    // What a line that is not run returns: longer than
    // inputLimits::configLineBytes, or out of memory while it ran.
    static constexpr int lineTooLong = -20;
    static constexpr int lineOutOfMemory = -21;

    // Runs one command line. 0 for an empty line or "help", -1 for an unknown
    // command word, lineTooLong (its part before the comment is longer than
    // the figure; the comment itself may be of any length) or
    // lineOutOfMemory, otherwise the result of the command.
    static int command(const std::string& c);

    // What executeFile returns for a file it does not run: one it cannot
    // open, one larger than inputLimits::configFileBytes, and one that finds
    // no memory outside its lines.
    static constexpr int fileNotOpened = -1;
    static constexpr int fileTooLarge = -2;
    static constexpr int fileOutOfMemory = -3;
    static constexpr int fileNotRead = -4; // it could not be read again from its start

    // Runs a configuration file line by line: fileNotOpened, fileTooLarge,
    // fileOutOfMemory, fileNotRead, else 0 whatever its lines returned. Its
    // first inputLimits::configCommandLines command lines run (of them only
    // the last few that get as far as loading a font, switching full screen
    // or sizing the window, each of which replaces all the one before set;
    // one that fails before that runs in its place), the rest are counted;
    // the first CappedLog::defaultShown failing lines are logged with their
    // codes, the rest counted.
    static int executeFile(const std::string& file);

    // Completes a command word; the completion or an empty string. Several
    // candidates are listed in the log and their common prefix returned.
    static std::string autoComplete(std::string begin);

private:
    static int run(const std::string& c);
    static int runFile(const std::string& file);
    static int runFileLine(const std::string& line, CappedLog& failures);

    static std::vector<std::shared_ptr<Command>> commands;
};

#endif
