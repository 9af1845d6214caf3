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

bool operator==(ImVec2 a, ImVec2 b) {
    return (a.x == b.x) && (a.y == b.y);
}

bool operator!=(ImVec2 a, ImVec2 b) {
    return !(a == b);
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

// Where the GUI's own clamping puts `window` from `pos` as it begins in
// `display`: its top left corner kept inside the display less a padding, and
// no further out than the window is large (or its title bar high, where only
// the title bar moves a window).
ImVec2 clampedByGui(ImVec2 pos, const ImGuiWindow* window, ImVec2 display) {
    const ImGuiContext& g = *GImGui;
    ImVec2 padding = ImMax(g.Style.DisplayWindowPadding, g.Style.DisplaySafeAreaPadding);
    ImVec2 size = window->Size;
    if (g.IO.ConfigWindowsMoveFromTitleBarOnly)
        size.y = window->TitleBarHeight();
    return ImFloor(ImVec2(ImClamp(pos.x, padding.x - size.x, display.x - padding.x),
                          ImClamp(pos.y, padding.y - size.y, display.y - padding.y)));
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
    // The windows begun in the last frame were clamped in the display then.
    const ImVec2 shownIn = (fittedFor.x > 0.0f) ? fittedFor : display;
    fittedFor = display;

    // A window that appeared in the last frame was placed by its own code (a
    // first-use size, a position given as it opens) or by its saved place; one
    // that sizes itself to its contents does so in the frames after that.
    for (ImGuiWindow* window : g.Windows) {
        if (!isFitted(window))
            continue;
        auto last = seen.find(window->ID);
        bool changed = (last == seen.end()) || (window->Pos != last->second.now.pos) ||
                       (window->SizeFull != last->second.now.size);
        bool byUser = changed && changedByUser(window);
        Place from = ownPlace(window, byUser, {display, shownIn});
        bool refitted = true;
        if (resized || (window->WasActive && window->Appearing)) {
            fitWindow(window, from, display);
        } else if (window->WasActive && changed) {
            if (!byUser)
                fitWindow(window, from, display);
            else
                keepTitleBarInside(
                    window, (last == seen.end()) || (window->SizeFull != last->second.now.size),
                    display);
        } else {
            refitted = false;
        }
        Place now{window->Pos, window->SizeFull};
        seen[window->ID] = Seen{now, refitted ? now : from};
    }
    if (resized)
        fitSavedPlaces(display);
}

// The GUI keeps every window it draws reachable: one that leaves the display
// less a padding is moved back in as it begins, and in a display smaller than
// that padding every window is moved, to and fro, frame after frame. Such a
// move is nobody's place: a window moved since the last pass, but not by the
// user, not resized and not appearing, stands where it stood before; one seen
// for the first time, made in such a display, stands at its saved place.
GuiWindowFit::Place GuiWindowFit::ownPlace(ImGuiWindow* window, bool byUser,
                                           std::initializer_list<ImVec2> clampedIn) const {
    Place now{window->Pos, window->SizeFull};
    if (byUser)
        return now;
    auto last = seen.find(window->ID);
    if (last == seen.end()) {
        const ImGuiWindowSettings* s = ImGui::FindWindowSettings(window->ID);
        if ((s == nullptr) || (ImVec2(s->Size.x, s->Size.y) != now.size))
            return now;
        ImVec2 saved(s->Pos.x, s->Pos.y);
        for (ImVec2 display : clampedIn) {
            if ((saved != now.pos) && (clampedByGui(saved, window, display) == now.pos))
                return Place{saved, now.size};
        }
        return now;
    }
    if (window->Appearing || (now.size != last->second.now.size))
        return now;
    return last->second.own;
}

void GuiWindowFit::fitWindow(ImGuiWindow* window, Place place, ImVec2 display) {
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
        Place shown;
    };
    struct Restore {
        std::vector<Held> held;
        ~Restore() {
            for (const Held& h : held) {
                if (h.window != nullptr) {
                    h.window->Pos = h.shown.pos;
                    h.window->SizeFull = h.shown.size;
                } else {
                    h.settings->Pos = ImVec2ih(h.shown.pos);
                    h.settings->Size = ImVec2ih(h.shown.size);
                }
            }
        }
    } restore;
    restore.held.reserve(seen.size() + fitted.size());

    for (ImGuiWindow* w : GImGui->Windows) {
        if (!isFitted(w) || (seen.count(w->ID) == 0))
            continue;
        Place given = ownPlace(w, changedByUser(w), {});
        auto f = fitted.find(w->ID);
        if (f != fitted.end()) {
            given.pos = asWanted(given.pos, f->second.given.pos, f->second.wanted.pos);
            given.size = asWanted(given.size, f->second.given.size, f->second.wanted.size);
        }
        if ((given.pos != w->Pos) || (given.size != w->SizeFull)) {
            restore.held.push_back(Held{w, nullptr, Place{w->Pos, w->SizeFull}});
            w->Pos = given.pos;
            w->SizeFull = given.size;
        }
    }
    for (const auto& [id, f] : fitted) {
        if (ImGui::FindWindowByID(id) != nullptr)
            continue;
        if (ImGuiWindowSettings* s = ImGui::FindWindowSettings(id)) {
            Place now{ImVec2(s->Pos.x, s->Pos.y), ImVec2(s->Size.x, s->Size.y)};
            restore.held.push_back(Held{nullptr, s, now});
            s->Pos = ImVec2ih(asWanted(now.pos, f.given.pos, f.wanted.pos));
            s->Size = ImVec2ih(asWanted(now.size, f.given.size, f.wanted.size));
        }
    }
    write();
}
