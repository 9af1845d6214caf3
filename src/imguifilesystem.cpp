/*
 * Draws an ImGui file chooser over the local file system. chooseFileDialog is called each frame: a
 * true trigger resets the choice, parses the extension filter and lists a start folder through
 * openFolder. openFolder fills currentFolder, folders and files together. While the window is open
 * it draws those lists, and a click either opens a folder or calls choose, which stores the joined
 * path and closes the window. getChosenPath is returned on every call, open or not.
 */
#include "imguifilesystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "imgui_internal.h"
#include "utils/Folder.h"
#include "utils/strings.h"

namespace fs = std::filesystem;

namespace ImGuiFs {

Dialog::Dialog() : open(false) {}

std::vector<std::string> Dialog::parseFilter(const char* text) {
    std::vector<std::string> endings;
    if (text == nullptr)
        return endings;
    std::string all = text;
    std::string::size_type start = 0;
    // Splits on ';', lowercases each piece and drops empty ones: ".png;;.JPG;" gives {".png",
    // ".jpg"}. Testing with <= lets the piece after the last ';' be read; start then passes the
    // size and the loop ends.
    while (start <= all.size()) {
        std::string::size_type end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        std::string one = all.substr(start, end - start);
        if (!one.empty())
            endings.push_back(lowerAscii(one));
        start = end + 1;
    }
    return endings;
}

bool Dialog::matchesFilter(const std::string& name, const std::vector<std::string>& endings) {
    // With no filter, every file is let through.
    if (endings.empty())
        return true;
    return std::any_of(endings.begin(), endings.end(), [&name](const std::string& ending) {
        return stringEndsWith(name, ending, false);
    });
}

bool Dialog::openFolder(const std::string& folder) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(folder), ec);
    // If the absolute path cannot be formed, the name is used as given.
    if (ec)
        path = fs::path(folder);
    path = path.lexically_normal();

    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    // On failure only error changes; the listing shown stays that of the last folder opened.
    if (ec) {
        error = "Could not open folder " + path.string();
        return false;
    }

    // A listing reads and keeps what a folder walk takes of one folder: a
    // folder of millions of entries would take the frame it opens in, and
    // what it keeps every frame drawn after it.
    std::vector<std::string> newFolders, newFiles;
    FolderWalk walk;
    FolderWalk::Share share = walk.shareOf(path.string());
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec || !share.read())
            break;
        std::string name = it->path().filename().string();
        // Skips hidden names, which start with '.'.
        if (name.empty() || (name[0] == '.'))
            continue;
        std::error_code typeError;
        std::vector<std::string>* list = nullptr;
        if (it->is_directory(typeError))
            list = &newFolders;
        else if (it->is_regular_file(typeError) && matchesFilter(name, filter))
            list = &newFiles;
        // Entries that are neither folders nor regular files, and files the filter rejects, are
        // not listed.
        if (list == nullptr)
            continue;
        if (!share.keep(it->path().native().size()))
            break;
        list->push_back(name);
    }
    std::sort(newFolders.begin(), newFolders.end());
    std::sort(newFiles.begin(), newFiles.end());

    std::string text = path.string();
    // Drops a trailing '/' left by normalizing, so "/home/x/" shows as "/home/x", but keeps the
    // root "/".
    if ((text.size() > 1) && (text.back() == '/'))
        text.pop_back();
    // Swapped in, so the folder and its lists change together or not at all.
    currentFolder.swap(text);
    folders.swap(newFolders);
    files.swap(newFiles);
    error.clear();
    return true;
}

void Dialog::choose(const std::string& file) {
    // Joins the folder shown with the file name; closing the window leaves the result for
    // getChosenPath to return.
    chosenPath = (fs::path(currentFolder) / file).string();
    open = false;
}

const char* Dialog::chooseFileDialog(bool dialogTriggerButton, const char* directory,
                                     const char* fileFilterExtensionString, const char* windowTitle,
                                     const ImVec2& windowSize, const ImVec2& windowPos,
                                     float windowAlpha) {
    if (dialogTriggerButton) {
        open = true;
        chosenPath.clear();
        filter = parseFilter(fileFilterExtensionString);
        std::string start = ((directory != nullptr) && (directory[0] != '\0')) ? directory : ".";
        // A start folder that cannot be listed falls back to the working folder. The first
        // folder's reason is then put back, because a successful openFolder clears error.
        if (!openFolder(start)) {
            std::string reason = error;
            openFolder(".");
            error = reason;
        }
    }
    if (!open)
        return getChosenPath();

    // Size and position apply only when the window appears, and only when given as positive or
    // non-negative values.
    if ((windowSize.x > 0) && (windowSize.y > 0))
        ImGui::SetNextWindowSize(windowSize, ImGuiCond_Appearing);
    if ((windowPos.x >= 0) && (windowPos.y >= 0))
        ImGui::SetNextWindowPos(windowPos, ImGuiCond_Appearing);
    ImGui::SetNextWindowBgAlpha(windowAlpha);

    std::string title =
        ((windowTitle != nullptr) && (windowTitle[0] != '\0')) ? windowTitle : "Select a file";
    // Text after "##" is hidden from the title but still forms part of the window's ID.
    title += "##filedialog";
    // The close button clears open through the pointer, so the next call returns without drawing.
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextWrapped("%s", currentFolder.c_str());
        if (!error.empty())
            ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "%s", error.c_str());
        ImGui::Separator();

        // Clicks are only noted during the loops, because openFolder swaps the folders and files
        // vectors being iterated. Acting on them after EndChild keeps the iteration valid.
        std::string next;
        std::string picked;
        ImGui::BeginChild("entries", ImVec2(0, 0), false);
        if (ImGui::Selectable("../"))
            next = fs::path(currentFolder).parent_path().string();
        for (const std::string& folder : folders) {
            if (ImGui::Selectable((folder + "/").c_str()))
                next = (fs::path(currentFolder) / folder).string();
        }
        for (const std::string& file : files) {
            if (ImGui::Selectable(file.c_str()))
                picked = file;
        }
        ImGui::EndChild();

        // A file picked wins over a folder clicked in the same frame.
        if (!picked.empty())
            choose(picked);
        else if (!next.empty())
            openFolder(next);
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
    return getChosenPath();
}

} // namespace ImGuiFs
