// Game-flow scripts at their figures, in the pak folder, found and read as
// the start menu does at start-up, then drawn on the menu's page: the most
// entries a script may list with as much text as its figure lets them have,
// and the longest names. The page's lists are closed at first; the cases
// with open lists open every one from the second frame on, as a user who
// opens them all meets them.

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LimitCases.h"
#include "Menu.h"
#include "support/GuiContext.h"
#include "support/ScriptWriter.h"
#include "utils/inputLimits.h"

namespace {

// The script's lists the menu shows: level names and files, pictures,
// titles, videos and cut-scenes, `entries` each, all naming one text.
const unsigned int shownLists = 6;

} // namespace

std::vector<uint8_t> scriptAtItsFigures(uint16_t entries, uint64_t fileBytes) {
    const uint64_t lists = uint64_t(entries) + 1; // each one word, 2 bytes
    const uint64_t strings = uint64_t(shownLists) * entries + 41;
    const uint64_t budget = budgetFor(fileBytes, 4, 64 << 10, inputLimits::scriptTextBytes);
    const uint64_t text = (budget - 2 * lists) / strings;
    uint16_t textBytes = static_cast<uint16_t>(std::min<uint64_t>(text + 1, 65535));
    std::vector<uint8_t> bytes = ScriptWriter::sharedText(entries, textBytes, 1, entries, false);
    bytes.resize(std::max<uint64_t>(bytes.size(), fileBytes), 0);
    return bytes;
}

// The menu as start-up makes it, shown.
int showMenu(const std::string&) {
    int result = Menu::initialize();
    Menu::setVisible(true);
    return result;
}

namespace {

bool writeScript(const std::string& dir, uint16_t entries) {
    std::string pak = dir + "/base";
    mkdir(pak.c_str(), 0700);
    std::vector<uint8_t> bytes = scriptAtItsFigures(entries);
    return writeBytes(pak + "/TOMBPC.DAT", std::string(bytes.begin(), bytes.end()));
}

void addScriptCase(const std::string& shape, uint16_t entries, bool open) {
    LimitCase c{"script/" + shape,
                "scriptTextBytes",
                [entries](const std::string& dir) { return writeScript(dir, entries); },
                showMenu,
                10,
                true};
    if (open)
        c.guiBegun = [] { openMenuLists(1); };
    addLimitCase(c);
}

const int registered = [] {
    // 65535 of each: about 40 bytes a name.
    addScriptCase("most-entries", 65535, false);
    addScriptCase("most-entries-open", 65535, true);
    // The longest names: 42 of each, some 56 KB a name.
    addScriptCase("longest-names-open", 42, true);
    return 0;
}();

} // namespace
