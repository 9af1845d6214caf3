/*
 * Measures and draws text with the GUI's first font, sized from FontImGui::fontSize times the
 * scale. Measuring uses the font's own size calculation; drawing builds a one-off draw list,
 * clipped to the display, and hands it straight to UI::renderImGui. Without a GUI context or font,
 * every size is zero and nothing is drawn.
 */
#include "system/FontImGui.h"

#include <cfloat>

#include <imgui.h>

#include "UI.h"

namespace {

// Font 0 of the GUI's atlas, or null while the GUI has no context or font.
ImFont* guiFont() {
    if (ImGui::GetCurrentContext() == nullptr)
        return nullptr;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if ((atlas == nullptr) || (atlas->Fonts.Size < 1))
        return nullptr;
    return atlas->Fonts[0];
}

ImVec2 measure(float scale, float wrapWidth, const std::string& s) {
    ImFont* font = guiFont();
    if (font == nullptr)
        return ImVec2(0.0f, 0.0f);
    // A wrap width of 0 means no wrapping, which widthText relies on; FLT_MAX puts no cap on the
    // size.
    return font->CalcTextSizeA(scale * FontImGui::fontSize, FLT_MAX, wrapWidth, s.c_str(),
                               s.c_str() + s.length(), nullptr);
}

void draw(unsigned int x, unsigned int y, float scale, glm::vec4 color, float wrapWidth,
          const std::string& s) {
    ImFont* font = guiFont();
    if (font == nullptr)
        return;
    ImGuiIO& io = ImGui::GetIO();

    ImDrawList list(ImGui::GetDrawListSharedData());
    // A fresh draw list must be reset before commands are added to it.
    list._ResetForNewFrame();
    list.PushTextureID(io.Fonts->TexID);
    list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(io.DisplaySize.x, io.DisplaySize.y));
    list.AddText(font, scale * FontImGui::fontSize,
                 ImVec2(static_cast<float>(x), static_cast<float>(y)), FontImGui::packColor(color),
                 s.c_str(), s.c_str() + s.length(), wrapWidth, nullptr);

    // The single list is rendered at once, since it lives on this stack frame.
    ImDrawList* lists[1] = {&list};
    UI::renderImGui(lists, 1);
}

} // namespace

unsigned int FontImGui::packColor(glm::vec4 color) {
    // Packs channels into bytes, red lowest and alpha highest: (1, 0.5, 0, 1) gives 0xFF007FFF.
    return static_cast<unsigned int>(color.r * 255.0f) |
           (static_cast<unsigned int>(color.g * 255.0f) << 8) |
           (static_cast<unsigned int>(color.b * 255.0f) << 16) |
           (static_cast<unsigned int>(color.a * 255.0f) << 24);
}

unsigned int FontImGui::widthText(float scale, std::string s) {
    return static_cast<unsigned int>(measure(scale, 0.0f, s).x);
}

unsigned int FontImGui::heightText(float scale, unsigned int maxWidth, std::string s) {
    return static_cast<unsigned int>(measure(scale, static_cast<float>(maxWidth), s).y);
}

void FontImGui::drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                         std::string s) {
    draw(x, y, scale, color, 0.0f, s);
}

void FontImGui::drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                unsigned int maxWidth, std::string s) {
    draw(x, y, scale, color, static_cast<float>(maxWidth), s);
}
