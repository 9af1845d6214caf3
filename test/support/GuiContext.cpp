/*
 * Sets up a bare GUI context for tests and opens the start menu's tree nodes by writing their open
 * flags straight into the menu window's state storage.
 */
#include "support/GuiContext.h"

#include <initializer_list>

#include "imgui_internal.h"

void createGuiContext(ImVec2 size, ImFontAtlas* fonts) {
    ImGui::SetCurrentContext(ImGui::CreateContext(fonts));
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = size;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the RGBA pixels builds the font atlas, which is needed before a frame can begin.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

bool openMenuLists(unsigned int scripts) {
    ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
    if (menu == nullptr)
        return false;
    // The ids the page gives them: the script's number, then the node's label.
    for (unsigned int i = 0; i < scripts; i++) {
        int n = static_cast<int>(i);
        // Same id the page gets for the integer id pushed under the menu window, used as the seed
        // for each node label below.
        ImGuiID script = ImHashData(&n, sizeof(n), menu->ID);
        for (const char* list :
             {"%d Levels", "%d Cut-Scenes", "%d Videos", "%d Pictures", "%d Titles"})
            menu->StateStorage.SetInt(ImHashStr(list, 0, script), 1);
    }
    return true;
}
