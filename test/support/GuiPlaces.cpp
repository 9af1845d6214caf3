/*
 * Checks, from the GUI's internal window list and navigation state, that windows drawn in the last
 * frame lie on the display, and returns gtest assertion results whose messages give the
 * rectangles.
 */
#include "support/GuiPlaces.h"

#include <sstream>

#include "imgui_internal.h"

namespace {

::testing::AssertionResult inside(const char* what, const ImRect& r, ImVec2 display) {
    // A rectangle passes only if all four edges are within the display and it has positive width
    // and height.
    if ((r.Min.x >= 0.0f) && (r.Min.y >= 0.0f) && (r.Max.x <= display.x) &&
        (r.Max.y <= display.y) && (r.Min.x < r.Max.x) && (r.Min.y < r.Max.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " at " << describe(r.Min) << "-"
                                         << describe(r.Max) << " in " << describe(display);
}

} // namespace

std::string describe(ImVec2 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ")";
    return s.str();
}

::testing::AssertionResult titleBarsInside(ImVec2 display, int& shown) {
    shown = 0;
    for (ImGuiWindow* w : GImGui->Windows) {
        // Inactive windows were not drawn in the last frame; child windows and windows without a
        // title bar have no title bar to check.
        if (!w->Active ||
            ((w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoTitleBar)) != 0))
            continue;
        shown++;
        ::testing::AssertionResult in = inside(w->Name, w->TitleBarRect(), display);
        if (!in)
            return in;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult consoleLineInside(ImVec2 display) {
    ImGuiWindow* console = ImGui::FindWindowByName("Console");
    if (console == nullptr)
        return ::testing::AssertionFailure() << "no console";
    // The input line owns the keyboard only when the navigation id equals the id of "Command"
    // hashed under the console window's id.
    if (GImGui->NavId != ImHashStr("Command", 0, console->ID))
        return ::testing::AssertionFailure() << "the input line has not the keyboard";
    // The kept rectangle is relative to the window, so it is moved by the window's position before
    // the comparison.
    ImRect line = console->NavRectRel[ImGuiNavLayer_Main];
    line.Translate(console->Pos);
    return inside("the console's input line", line, display);
}
