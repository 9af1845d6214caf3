// Configuration files at their figures: the largest file, its lines as the
// worst of each kind (lines that fail and log, lines that work and log, lines
// whose command is costly), the most command lines a file runs and the
// longest names a folder may get.

#include <functional>
#include <string>

#include "LimitCases.h"
#include "commands/Command.h"
#include "support/FontWriter.h"
#include "utils/inputLimits.h"

namespace {

const char* const configName = "/config.ini";

// `lines` over and over, whole, up to the file figure.
bool writeRepeatedLines(const std::string& dir, const std::string& lines,
                        const std::string& head = "") {
    std::string bytes = head;
    bytes.reserve(inputLimits::configFileBytes);
    while (bytes.size() + lines.size() <= inputLimits::configFileBytes)
        bytes += lines;
    return writeBytes(dir + configName, bytes);
}

int runConfig(const std::string& dir) {
    return Command::executeFile(dir + configName);
}

void addConfigCase(const std::string& shape, const char* figure,
                   std::function<bool(const std::string&)> make) {
    addLimitCase({"config/" + shape, figure, std::move(make), runConfig});
}

// A folder name of `bytes` bytes.
std::string longName(size_t bytes) {
    return "/" + std::string(bytes - 1, 'n');
}

const int registered = [] {
    // Lines that fail and log: the most (an unknown word each), and the
    // longest (an unknown variable of a line's length, which its message
    // names).
    addConfigCase("failing-lines", "configFileBytes",
                  [](const std::string& dir) { return writeRepeatedLines(dir, "x\n"); });
    addConfigCase("long-failing-lines", "configLineBytes", [](const std::string& dir) {
        std::string line = "set ";
        line += std::string(inputLimits::configLineBytes - line.size(), 'v') + "\n";
        return writeRepeatedLines(dir, line);
    });
    // One comment line as long as the file may be.
    addConfigCase("comment-line", "configFileBytes", [](const std::string& dir) {
        return writeRepeated(dir + configName, inputLimits::configFileBytes, '#');
    });
    // Lines that work and log the most: the help of "bind", 17 lines.
    addConfigCase("help-lines", "configCommandLines",
                  [](const std::string& dir) { return writeRepeatedLines(dir, "help bind\n"); });
    // Lines whose command is costly: the window changes its size or mode
    // with every line, a key is bound, a font at its own figure is loaded.
    addConfigCase("window-size-lines", "configWindowSizes", [](const std::string& dir) {
        return writeRepeatedLines(dir, "set size 640 480\nset size 800 600\n");
    });
    addConfigCase("fullscreen-lines", "configScreenModeSwitches", [](const std::string& dir) {
        return writeRepeatedLines(dir, "set fullscreen true\nset fullscreen false\n");
    });
    addConfigCase("bind-lines", "configCommandLines", [](const std::string& dir) {
        return writeRepeatedLines(dir, "bind forward 'w'\nbind forward \"up\"\n");
    });
    addConfigCase("font-lines", "configFontLoads", [](const std::string& dir) {
        // The most points a font's map may draw (fontPoints).
        std::string font = dir + "/points.ttf";
        return writeFontFile(font, trueTypeFont({32766, 0, 1, 64})) &&
               writeRepeatedLines(dir, "set font " + font + "\n");
    });
    addConfigCase("bitmap-font-lines", "configFontLoads", [](const std::string& dir) {
        std::string font = dir + "/page.pc";
        return FontPageWriter().write(font) && writeRepeatedLines(dir, "set font " + font + "\n");
    });
    // Lines that fail before their costly part run whatever their number:
    // after a line that works, the slowest of those failures up to the
    // command lines' figure (a page one byte short is read whole first; a
    // size is refused by its check alone).
    addConfigCase("failing-font-lines", "configCommandLines", [](const std::string& dir) {
        std::string font = dir + "/page.pc", page = dir + "/short.pc";
        return FontPageWriter().write(font) && FontPageWriter().write(page, -1) &&
               writeRepeatedLines(dir, "set font " + page + "\n", "set font " + font + "\n");
    });
    addConfigCase("refused-size-lines", "configCommandLines", [](const std::string& dir) {
        return writeRepeatedLines(dir, "set size 100000 100000\n", "set size 800 600\n");
    });
    // The costliest of each kind together: a font of each format, every
    // switch of the window's mode and every window size a file may run, then
    // the lines that log the most up to the command lines' figure.
    addConfigCase("costliest-lines", "configCommandLines", [](const std::string& dir) {
        std::string font = dir + "/points.ttf", page = dir + "/page.pc";
        std::string head = "set font " + page + "\nset font " + font + "\n";
        for (unsigned long i = 0; i < inputLimits::configScreenModeSwitches; i++)
            head += (i % 2 == 0) ? "set fullscreen true\n" : "set fullscreen false\n";
        for (unsigned long i = 0; i < inputLimits::configWindowSizes; i++)
            head += (i % 2 == 0) ? "set size 640 480\n" : "set size 800 600\n";
        return writeFontFile(font, trueTypeFont({32766, 0, 1, 64})) &&
               FontPageWriter().write(page) && writeRepeatedLines(dir, "help bind\n", head);
    });
    // Names at their figure: a folder name that doubles with every line
    // until it is refused, then one at the figure copied and logged by
    // every line.
    addConfigCase("doubling-names", "configNameBytes", [](const std::string& dir) {
        return writeRepeatedLines(dir, "set pakdir $(pakdir)$(pakdir)\n");
    });
    addConfigCase("long-names", "configNameBytes", [](const std::string& dir) {
        std::string head = "set pakdir " + longName(inputLimits::configNameBytes) + "\n";
        return writeRepeatedLines(dir, "set datadir $(pakdir)\nget datadir\n", head);
    });
    return 0;
}();

} // namespace
