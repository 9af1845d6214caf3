// Configuration files at their figures: the most lines a file may hold, each
// of them failing and so logging.

#include <string>

#include "LimitCases.h"
#include "commands/Command.h"
#include "utils/inputLimits.h"

namespace {

// Short failing lines fill the file up to its figure: the most lines, each
// logging its error.
bool writeFailingLines(const std::string& dir) {
    const std::string line = "x\n"; // an unknown command word
    std::string bytes;
    bytes.reserve(inputLimits::configFileBytes);
    while (bytes.size() + line.size() <= inputLimits::configFileBytes)
        bytes += line;
    return writeBytes(dir + "/config.ini", bytes);
}

const int failingLines = addLimitCase(
    {"config/failing-lines", "configFileBytes", writeFailingLines,
     [](const std::string& dir) { return Command::executeFile(dir + "/config.ini"); }});

} // namespace
