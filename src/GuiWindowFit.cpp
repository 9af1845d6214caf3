#include "GuiWindowFit.h"

#include <algorithm>

#include "imgui_internal.h"

namespace {

// Only titled windows are fitted: the menu page, the overlays, pop-ups and
// tooltips place themselves, and child windows move with their parent.
bool isFitted(const ImGuiWindow* window) {
    return (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoTitleBar)) == 0;
}

float shrunkInto(float size, float display, float smallest) {
    return std::min(size, std::max(display, smallest));
}

// Where a window of `size` at `pos` lies wholly inside the display, or, when
// it is larger, at the display's top left corner.
float placedInside(float pos, float size, float display) {
    return std::clamp(pos, 0.0f, std::max(0.0f, display - size));
}

} // namespace

void GuiWindowFit::fitWindows() {
    ImGuiContext& g = *GImGui;
    ImVec2 display = g.IO.DisplaySize;
    if ((display.x <= 0.0f) || (display.y <= 0.0f))
        return;
    bool resized = (display.x != fittedFor.x) || (display.y != fittedFor.y);
    fittedFor = display;

    // A window that appeared in the last frame was placed by its own code (a
    // first-use size, a position given as it opens) or by its saved place.
    for (ImGuiWindow* window : g.Windows) {
        if (isFitted(window) && (resized || (window->WasActive && window->Appearing)))
            fitWindow(window, display);
    }
    if (resized)
        fitSavedPlaces(display);
}

void GuiWindowFit::fitWindow(ImGuiWindow* window, ImVec2 display) {
    ImVec2 pos = window->Pos;
    ImVec2 size = window->SizeFull;
    fit(window->ID, pos, size, display);
    if ((size.x != window->SizeFull.x) || (size.y != window->SizeFull.y))
        ImGui::SetWindowSize(window, size);
    if ((pos.x != window->Pos.x) || (pos.y != window->Pos.y))
        ImGui::SetWindowPos(window, pos);
}

// The GUI applies a saved place only when it makes the window: the places of
// windows not made yet are fitted as they are.
void GuiWindowFit::fitSavedPlaces(ImVec2 display) {
    ImGuiContext& g = *GImGui;
    for (ImGuiWindowSettings* s = g.SettingsWindows.begin(); s != nullptr;
         s = g.SettingsWindows.next_chunk(s)) {
        if ((s->ID == 0) || (ImGui::FindWindowByID(s->ID) != nullptr))
            continue;
        ImVec2 pos(s->Pos.x, s->Pos.y);
        ImVec2 size(s->Size.x, s->Size.y);
        fit(s->ID, pos, size, display);
        s->Pos = ImVec2ih(pos);
        s->Size = ImVec2ih(size);
    }
}

void GuiWindowFit::fit(ImGuiID id, ImVec2& pos, ImVec2& size, ImVec2 display) {
    auto before = shrunk.find(id);
    if (before != shrunk.end()) {
        // Not resized since it was shrunk: the size it had before.
        if (size.x == before->second.given.x)
            size.x = before->second.wanted.x;
        if (size.y == before->second.given.y)
            size.y = before->second.wanted.y;
        shrunk.erase(before);
    }
    const ImVec2 wanted = size;
    const ImVec2 smallest = ImGui::GetStyle().WindowMinSize;
    size.x = shrunkInto(size.x, display.x, smallest.x);
    size.y = shrunkInto(size.y, display.y, smallest.y);
    if ((size.x != wanted.x) || (size.y != wanted.y))
        shrunk[id] = Shrunk{wanted, size};
    pos.x = placedInside(pos.x, size.x, display.x);
    pos.y = placedInside(pos.y, size.y, display.y);
}
