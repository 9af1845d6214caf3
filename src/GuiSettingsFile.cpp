#include "GuiSettingsFile.h"

#include <imgui.h>

#include "Log.h"
#include "utils/safeWrite.h"
#include "utils/wholeFile.h"

bool GuiSettingsFile::lastSaveFailed = false;

void GuiSettingsFile::load(const std::string& path) {
    std::string text;
    if (readWholeFile(path, maxBytes, text) == 0)
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

void GuiSettingsFile::saveIfWanted(const std::string& path) {
    if (ImGui::GetIO().WantSaveIniSettings)
        save(path);
}

void GuiSettingsFile::save(const std::string& path) {
    if (path.empty())
        return;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    ImGui::GetIO().WantSaveIniSettings = false;

    std::string reason;
    if (replaceFile(path, std::string(text, size), reason) == 0) {
        lastSaveFailed = false;
        return;
    }
    if (!lastSaveFailed)
        Log::get(LOG_ERROR) << "Error saving GUI settings \"" << path << "\"! (" << reason << ")"
                            << '\n';
    lastSaveFailed = true;
}
