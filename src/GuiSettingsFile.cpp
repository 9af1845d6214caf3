#include "GuiSettingsFile.h"

#include <imgui.h>

#include "GuiWindowFit.h"
#include "Log.h"
#include "utils/safeWrite.h"
#include "utils/wholeFile.h"

bool GuiSettingsFile::lastSaveFailed = false;

void GuiSettingsFile::load(const std::string& path) {
    std::string text;
    if (readWholeFile(path, maxBytes, text) == 0)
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

    std::string reason;
    if (replaceFile(path, text, reason) == 0) {
        lastSaveFailed = false;
        return;
    }
    if (!lastSaveFailed)
        Log::get(LOG_ERROR) << "Error saving GUI settings \"" << path << "\"! (" << reason << ")"
                            << '\n';
    lastSaveFailed = true;
}
