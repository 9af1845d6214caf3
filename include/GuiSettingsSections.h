#ifndef QUILLMOOR_GUISETTINGSSECTIONS_H
#define QUILLMOOR_GUISETTINGSSECTIONS_H

#include <cstdint>
#include <string>

// What of a GUI settings text reaches the GUI. Only the window sections do,
// split into lines and sections exactly as the GUI splits them. The GUI's
// only other sections are its tables', and the only tables in the program
// are those of the library's demonstration window, while a table's section
// can make the GUI allocate a record per column it names or stop on one of
// its own assertions (every column of a smaller table hidden). Sections of
// other types the GUI passes over anyway.
struct GuiSettingsSections {
    std::string windows; // the window sections with their lines, in order
    uint64_t windowCount = 0;
};

// Splits `text` (read from `path`) into what reaches the GUI. A table section
// naming a column count a table cannot have is logged (file, line, limit and
// count), at most a hundred times and then counted. Needs a current GUI
// context, whose handlers tell the section types apart.
GuiSettingsSections guiSettingsSections(const std::string& text, const std::string& path);

#endif
