#include "GuiWindowFit.h"

#include <algorithm>
#include <vector>

#include "imgui_internal.h"

namespace {

// Only titled windows are fitted: the menu page, the overlays, pop-ups and
// tooltips place themselves, and child windows move with their parent.
bool isFitted(const ImGuiWindow* window) {
    return (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoTitleBar)) == 0;
}

bool operator!=(ImVec2 a, ImVec2 b) {
    return (a.x != b.x) || (a.y != b.y);
}

float shrunkInto(float size, float display, float smallest) {
    return std::min(size, std::max(display, smallest));
}

// Where a window of `size` at `pos` lies wholly inside the display, or, when
// it is larger, at the display's top left corner.
float placedInside(float pos, float size, float display) {
    return std::clamp(pos, 0.0f, std::max(0.0f, display - size));
}

// Each part of `now` that is still what the fit gave, as it was wanted.
ImVec2 asWanted(ImVec2 now, ImVec2 given, ImVec2 wanted) {
    return ImVec2((now.x == given.x) ? wanted.x : now.x, (now.y == given.y) ? wanted.y : now.y);
}

// Moved or resized by the user in this frame: dragged by the mouse, by one of
// its resize grips or borders, or moved from the keyboard.
bool changedByUser(ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* moved : {g.MovingWindow, g.NavWindowingTarget}) {
        if ((moved != nullptr) && (moved->RootWindow == window))
            return true;
    }
    if ((g.ActiveId == 0) || (g.ActiveIdWindow != window))
        return false;
    for (int corner = 0; corner < 4; corner++) {
        if (g.ActiveId == ImGui::GetWindowResizeCornerID(window, corner))
            return true;
    }
    for (ImGuiDir border : {ImGuiDir_Left, ImGuiDir_Right, ImGuiDir_Up, ImGuiDir_Down}) {
        if (g.ActiveId == ImGui::GetWindowResizeBorderID(window, border))
            return true;
    }
    return false;
}

void placeWindow(ImGuiWindow* window, ImVec2 pos, ImVec2 size) {
    if (size != window->SizeFull)
        ImGui::SetWindowSize(window, size);
    if (pos != window->Pos)
        ImGui::SetWindowPos(window, pos);
}

} // namespace

void GuiWindowFit::fitWindows() {
    ImGuiContext& g = *GImGui;
    ImVec2 display = g.IO.DisplaySize;
    if ((display.x <= 0.0f) || (display.y <= 0.0f))
        return;
    bool resized = display != fittedFor;
    fittedFor = display;

    // A window that appeared in the last frame was placed by its own code (a
    // first-use size, a position given as it opens) or by its saved place; one
    // that sizes itself to its contents does so in the frames after that.
    for (ImGuiWindow* window : g.Windows) {
        if (!isFitted(window))
            continue;
        auto last = seen.find(window->ID);
        bool changed = (last == seen.end()) || (window->Pos != last->second.pos) ||
                       (window->SizeFull != last->second.size);
        if (resized || (window->WasActive && window->Appearing)) {
            fitWindow(window, display);
        } else if (window->WasActive && changed) {
            if (!changedByUser(window))
                fitWindow(window, display);
            else
                keepTitleBarInside(window,
                                   (last == seen.end()) || (window->SizeFull != last->second.size),
                                   display);
        }
        seen[window->ID] = Place{window->Pos, window->SizeFull};
    }
    if (resized)
        fitSavedPlaces(display);
}

void GuiWindowFit::fitWindow(ImGuiWindow* window, ImVec2 display) {
    Place place{window->Pos, window->SizeFull};
    fit(window->ID, place, display);
    placeWindow(window, place.pos, place.size);
}

// The user's place is kept while the whole title bar, with its close box, can
// be seen.
void GuiWindowFit::keepTitleBarInside(ImGuiWindow* window, bool resized, ImVec2 display) {
    if (resized)
        fitted.erase(window->ID); // its size is the user's now
    ImVec2 size = window->SizeFull;
    size.x = shrunkInto(size.x, display.x, ImGui::GetStyle().WindowMinSize.x);
    ImVec2 pos(placedInside(window->Pos.x, size.x, display.x),
               placedInside(window->Pos.y, window->TitleBarHeight(), display.y));
    placeWindow(window, pos, size);
}

// The GUI applies a saved place only when it makes the window: the places of
// windows not made yet are fitted as they are.
void GuiWindowFit::fitSavedPlaces(ImVec2 display) {
    ImGuiContext& g = *GImGui;
    for (ImGuiWindowSettings* s = g.SettingsWindows.begin(); s != nullptr;
         s = g.SettingsWindows.next_chunk(s)) {
        if ((s->ID == 0) || (ImGui::FindWindowByID(s->ID) != nullptr))
            continue;
        Place place{ImVec2(s->Pos.x, s->Pos.y), ImVec2(s->Size.x, s->Size.y)};
        fit(s->ID, place, display);
        s->Pos = ImVec2ih(place.pos);
        s->Size = ImVec2ih(place.size);
    }
}

void GuiWindowFit::fit(ImGuiID id, Place& place, ImVec2 display) {
    auto before = fitted.find(id);
    if (before != fitted.end()) {
        // Not moved or resized since it was fitted: the place it had before.
        const Fitted& f = before->second;
        place.pos = asWanted(place.pos, f.given.pos, f.wanted.pos);
        place.size = asWanted(place.size, f.given.size, f.wanted.size);
        fitted.erase(before);
    }
    const Place wanted = place;
    const ImVec2 smallest = ImGui::GetStyle().WindowMinSize;
    place.size.x = shrunkInto(place.size.x, display.x, smallest.x);
    place.size.y = shrunkInto(place.size.y, display.y, smallest.y);
    place.pos.x = placedInside(place.pos.x, place.size.x, display.x);
    place.pos.y = placedInside(place.pos.y, place.size.y, display.y);
    if ((place.pos != wanted.pos) || (place.size != wanted.size))
        fitted[id] = Fitted{wanted, place};
}

void GuiWindowFit::withPlacesAsGiven(const std::function<void()>& write) const {
    // What was swapped in, put back however `write` ends.
    struct Held {
        ImGuiWindow* window;
        ImGuiWindowSettings* settings;
        Place fittedPlace;
    };
    struct Restore {
        std::vector<Held> held;
        ~Restore() {
            for (const Held& h : held) {
                if (h.window != nullptr) {
                    h.window->Pos = h.fittedPlace.pos;
                    h.window->SizeFull = h.fittedPlace.size;
                } else {
                    h.settings->Pos = ImVec2ih(h.fittedPlace.pos);
                    h.settings->Size = ImVec2ih(h.fittedPlace.size);
                }
            }
        }
    } restore;
    restore.held.reserve(fitted.size());

    for (const auto& [id, f] : fitted) {
        if (ImGuiWindow* w = ImGui::FindWindowByID(id)) {
            restore.held.push_back(Held{w, nullptr, Place{w->Pos, w->SizeFull}});
            w->Pos = asWanted(w->Pos, f.given.pos, f.wanted.pos);
            w->SizeFull = asWanted(w->SizeFull, f.given.size, f.wanted.size);
        } else if (ImGuiWindowSettings* s = ImGui::FindWindowSettings(id)) {
            Place now{ImVec2(s->Pos.x, s->Pos.y), ImVec2(s->Size.x, s->Size.y)};
            restore.held.push_back(Held{nullptr, s, now});
            s->Pos = ImVec2ih(asWanted(now.pos, f.given.pos, f.wanted.pos));
            s->Size = ImVec2ih(asWanted(now.size, f.given.size, f.wanted.size));
        }
    }
    write();
}
