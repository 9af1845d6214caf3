#include "support/GuiContext.h"

void createGuiContext(ImVec2 size, ImFontAtlas* fonts) {
    ImGui::SetCurrentContext(ImGui::CreateContext(fonts));
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = size;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}
