#include "GuiSettingsFile.h"

#include <imgui.h>

#include "GuiWindowFit.h"
#include "Log.h"
#include "utils/WriteQueue.h"
#include "utils/inputLimits.h"
#include "utils/wholeFile.h"

bool GuiSettingsFile::lastSaveFailed = false;

namespace {

// A "[Type][Name]" line as the GUI reads one, of a type it looks each entry
// of up among those read before: windows and tables.
bool searchedSection(const std::string& text, size_t begin, size_t end) {
    if ((end - begin < 2) || (text[begin] != '[') || (text[end - 1] != ']'))
        return false;
    size_t typeEnd = text.find(']', begin + 1);
    if ((typeEnd >= end - 1) || (text.find('[', typeEnd + 1) >= end - 1))
        return false;
    std::string type = text.substr(begin + 1, typeEnd - begin - 1);
    return (type == "Window") || (type == "Table");
}

size_t searchedSections(const std::string& text) {
    size_t sections = 0;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        if (searchedSection(text, begin, end))
            sections++;
        begin = end + 1;
    }
    return sections;
}

} // namespace

void GuiSettingsFile::load(const std::string& path) {
    std::string text;
    if (readWholeFile(path, inputLimits::guiSettingsFileBytes, text) != 0)
        return;
    // The GUI looks each window up among all read before it: past the limit
    // that takes minutes, so the windows keep their default places.
    if (searchedSections(text) > inputLimits::guiSettingsWindows) {
        Log::get(LOG_ERROR) << "GUI settings \"" << path << "\" hold more than "
                            << inputLimits::guiSettingsWindows
                            << " windows; the windows start at their default places" << '\n';
        return;
    }
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

void GuiSettingsFile::saveIfWanted(const std::string& path, const GuiWindowFit* fit) {
    if (ImGui::GetIO().WantSaveIniSettings)
        save(path, fit);
}

void GuiSettingsFile::save(const std::string& path, const GuiWindowFit* fit) {
    if (path.empty())
        return;
    std::string text;
    auto write = [&text] {
        size_t size = 0;
        const char* written = ImGui::SaveIniSettingsToMemory(&size);
        text.assign(written, size);
    };
    if (fit != nullptr)
        fit->withPlacesAsGiven(write);
    else
        write();
    ImGui::GetIO().WantSaveIniSettings = false;

    queueReplaceFile(path, std::move(text), &GuiSettingsFile::saved);
}

void GuiSettingsFile::saved(const WriteResult& result) {
    if (result.error == 0) {
        lastSaveFailed = false;
        return;
    }
    if (!lastSaveFailed)
        Log::get(LOG_ERROR) << "Error saving GUI settings \"" << result.name << "\"! ("
                            << result.reason << ")" << '\n';
    lastSaveFailed = true;
}
