// The GUI's settings file (imgui.ini) at its figures, read as the program
// starts (UI::initialize), with the console and the "Engine" window shown in
// the frames after it.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "Console.h"
#include "LimitCases.h"
#include "UI.h"
#include "utils/inputLimits.h"

namespace {

const int guiFrames = 30;

std::string settingsPath(const std::string& dir) {
    mkdir((dir + "/base").c_str(), 0700);
    return dir + "/base/imgui.ini";
}

// `unit` repeated up to the file figure, after `head`.
bool writeFilled(const std::string& dir, const std::string& head, const std::string& unit) {
    std::string bytes = head;
    bytes.reserve(inputLimits::guiSettingsFileBytes);
    while (bytes.size() + unit.size() <= inputLimits::guiSettingsFileBytes)
        bytes += unit;
    return writeBytes(settingsPath(dir), bytes);
}

// The most lines: the console's section, then lines of two bytes, each of
// which the GUI tries as every field of a window.
bool writeShortLines(const std::string& dir) {
    return writeFilled(dir, "[Window][Console]\nPos=10,10\nSize=400,300\n", "P\n");
}

// The most windows, their names filling the file: each looked up among all
// read before it, and each saved again.
bool writeWindows(const std::string& dir) {
    const uint64_t nameBytes = inputLimits::guiSettingsFileBytes / inputLimits::guiSettingsWindows -
                               48; // room for the header and the place lines
    std::string bytes;
    bytes.reserve(inputLimits::guiSettingsFileBytes);
    for (uint32_t i = 0; i < inputLimits::guiSettingsWindows; i++) {
        std::string name = (i == 0) ? "Console" : (i == 1) ? "Engine" : std::to_string(i);
        if (i >= 2)
            name.resize(nameBytes, 'w');
        bytes += "[Window][" + name + "]\nPos=" + std::to_string(i % 700) + ",10\nSize=300,200\n";
    }
    return writeBytes(settingsPath(dir), bytes);
}

// Tables naming a column count no table can have, filling the file: each
// would be a record of that many columns.
bool writeTableColumns(const std::string& dir) {
    return writeFilled(dir, "", "[Table][0x00000001,100000000]\nColumn 0 Width=5\n");
}

// The two lines that made every start take 1.3 GB and end in a crash.
bool writeTwoTables(const std::string& dir) {
    return writeBytes(settingsPath(dir),
                      "[Table][0x00000001,100000000]\n[Table][0x00000002,100000000]\n");
}

// Headers of a type the GUI does not know, filling the file.
bool writeUnknownSections(const std::string& dir) {
    return writeFilled(dir, "", "[a][b]\n");
}

// The console and the "Engine" window are shown in the frames.
int showWindows(const std::string&) {
    Console::setVisible(true);
    UI::setVisible(true);
    return 0;
}

LimitCase guiCase(const char* name, const char* figure,
                  std::function<bool(const std::string&)> make) {
    LimitCase c{name, figure, std::move(make), showWindows};
    c.frames = guiFrames;
    c.gui = true;
    c.guiInRun = true;
    return c;
}

const int registered[] = {
    addLimitCase(guiCase("gui/short-lines", "guiSettingsFileBytes", writeShortLines)),
    addLimitCase(guiCase("gui/windows", "guiSettingsWindows", writeWindows)),
    addLimitCase(guiCase("gui/table-columns", "IMGUI_TABLE_MAX_COLUMNS", writeTableColumns)),
    addLimitCase(guiCase("gui/two-tables", "IMGUI_TABLE_MAX_COLUMNS", writeTwoTables)),
    addLimitCase(guiCase("gui/unknown-sections", "guiSettingsFileBytes", writeUnknownSections)),
};

} // namespace
