#include "GuiSettingsFile.h"

#include <new>

#include <imgui.h>

#include "GuiSettingsSections.h"
#include "GuiWindowFit.h"
#include "Log.h"
#include "utils/WriteQueue.h"
#include "utils/inputLimits.h"
#include "utils/wholeFile.h"
#include "utils/memoryReserve.h"

bool GuiSettingsFile::lastSaveFailed = false;

int GuiSettingsFile::load(const std::string& path) {
    OwnCatchScope ownCatch;
    try {
        return loadChecked(path);
    } catch (const std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory reading GUI settings \"", path.c_str(),
                                     "\"; the windows start at their default places"});
        return -8;
    }
}

int GuiSettingsFile::loadChecked(const std::string& path) {
    std::string text;
    int error = readWholeFile(path, inputLimits::guiSettingsFileBytes, text);
    if (error != 0)
        return error;
    GuiSettingsSections sections = guiSettingsSections(text, path);
    // The GUI looks each window up among all read before it: past the limit
    // that takes minutes, so the windows keep their default places.
    if (sections.windowCount > inputLimits::guiSettingsWindows) {
        Log::get(LOG_ERROR) << "GUI settings \"" << path << "\" hold more than "
                            << inputLimits::guiSettingsWindows << " windows ("
                            << sections.windowCount
                            << "); the windows start at their default places" << '\n';
        return -7;
    }
    // Only the reading above can throw, before the GUI has taken anything of
    // the text: the GUI's own allocations run where nothing unwinds (UI.cpp),
    // so the reserve serves them.
    ImGui::LoadIniSettingsFromMemory(sections.windows.data(), sections.windows.size());
    return 0;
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
