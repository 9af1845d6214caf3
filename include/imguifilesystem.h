#ifndef QUILLMOOR_IMGUIFILESYSTEM_H
#define QUILLMOOR_IMGUIFILESYSTEM_H

#include <string>
#include <vector>

#include "imgui.h"

namespace ImGuiFs {

// A file-chooser window for the GUI: browses folders from a start directory
// and lists the files whose endings are in the filter. Call chooseFileDialog
// every frame while the dialog is wanted; getChosenPath() stays empty until a
// file is chosen and then holds its full path.
class Dialog {
public:
    Dialog();

    // Opens the window when `dialogTriggerButton` is true and draws it while
    // it is open. `directory` is where browsing starts; `fileFilterExtensionString`
    // lists endings with their dots separated by ';' (case is ignored; null or
    // empty shows every file). Returns getChosenPath().
    const char* chooseFileDialog(bool dialogTriggerButton, const char* directory = nullptr,
                                 const char* fileFilterExtensionString = nullptr,
                                 const char* windowTitle = nullptr,
                                 const ImVec2& windowSize = ImVec2(-1, -1),
                                 const ImVec2& windowPos = ImVec2(-1, -1),
                                 float windowAlpha = 0.875f);

    const char* getChosenPath() const { return chosenPath.c_str(); }
    bool isOpen() const { return open; }

    // Folder being shown and its listing (for the window and for tests).
    const std::string& getCurrentFolder() const { return currentFolder; }
    const std::vector<std::string>& getFolders() const { return folders; }
    const std::vector<std::string>& getFiles() const { return files; }

    // Changes to `folder` (an absolute path) and lists it; false when it
    // cannot be opened, leaving the current listing as it was.
    bool openFolder(const std::string& folder);

    // Picks `file` of the current listing as the chosen path and closes.
    void choose(const std::string& file);

    // Splits a filter text ".a;.b" into its lower-cased endings.
    static std::vector<std::string> parseFilter(const char* filter);
    static bool matchesFilter(const std::string& name, const std::vector<std::string>& endings);

private:
    bool open;
    std::string chosenPath;
    std::string currentFolder;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::vector<std::string> filter;
    std::string error;
};

} // namespace ImGuiFs

#endif
