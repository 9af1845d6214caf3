#ifndef QUILLMOOR_GUISETTINGSFILE_H
#define QUILLMOOR_GUISETTINGSFILE_H

#include <string>

class GuiWindowFit;
struct WriteResult;

// The GUI's window-settings file, read and written here rather than by the
// GUI library: its own writer checks no write (a full disk left the file
// empty without a word) and follows a link at the name, and its own reader
// waits forever on a pipe. The current GUI context's file name must be unset
// (io.IniFilename), so the library asks for saves (io.WantSaveIniSettings).
class GuiSettingsFile {
public:
    // Reads the window places saved at path into the GUI (its other sections
    // are passed over: see GuiSettingsSections.h). 0 when read; a missing file
    // (a first start) and anything but a readable regular file give
    // readWholeFile's codes, -5 a file past inputLimits::guiSettingsFileBytes,
    // -7 one of more than inputLimits::guiSettingsWindows windows, -8 out of
    // memory. Every failure but a missing file is logged, and leaves the
    // windows at their default places.
    static int load(const std::string& path);

    // Writes the settings when the GUI has asked for it since the last save.
    static void saveIfWanted(const std::string& path, const GuiWindowFit* fit = nullptr);

    // Hands the current settings to the writer thread (utils/WriteQueue.h),
    // which replaces the file at path with them, never leaving it half
    // written; of saves still waiting there only the newest is written. A
    // failure is logged once, in the frame the writer reports it, until a
    // save works again. An empty path (a GUI without a settings file) saves
    // nothing. The windows `fit` shrank or moved for a small display are
    // saved as they were before.
    static void save(const std::string& path, const GuiWindowFit* fit = nullptr);

private:
    static int loadChecked(const std::string& path);
    static void saved(const WriteResult& result);

    static bool lastSaveFailed;
};

#endif
