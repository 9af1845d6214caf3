#ifndef QUILLMOOR_GUIWINDOWFIT_H
#define QUILLMOOR_GUIWINDOWFIT_H

#include <functional>
#include <initializer_list>
#include <unordered_map>

#include "imgui.h"

struct ImGuiWindow;

// Keeps the GUI's titled windows inside the display. A window larger than the
// display is shrunk to fit and every window is moved wholly inside, so its
// title bar and its last line (the console's input line) can be seen: each
// window in the frame after it appears (first use, a position given as it
// opens, a saved place) and after its place or size changed by itself (sized
// to its contents, a section opened in it), and all of them, with the saved
// places not yet used, whenever the display changes size. A window that fits
// where it stands is left alone; one the user moves or resizes is only kept
// from taking its title bar off the display. A window shrunk or moved for a
// small display gets its size and place back as the display grows again,
// unless the user resized or moved it since, and the settings file keeps the
// places it had before. The GUI's own clamping (it keeps windows reachable,
// which in a tiny display moves them off it) is taken for nobody's place
// either.
class GuiWindowFit {
public:
    // Once per frame, after the GUI's frame has begun and before any window
    // of the frame.
    void fitWindows();

    // Calls `write` (which saves the GUI's settings) while the windows and
    // saved places that were fitted hold the places they had before, and puts
    // the fitted places back afterwards.
    void withPlacesAsGiven(const std::function<void()>& write) const;

private:
    struct Place {
        ImVec2 pos, size;
    };
    struct Fitted {
        Place wanted, given;
    };
    struct Seen {
        Place now; // where it stood after the last pass
        Place own; // the same, but for the GUI's own clamping since it was placed
    };

    // Where the window stands but for the GUI's own clamping, which may have
    // been made in any of the displays `clampedIn`.
    Place ownPlace(ImGuiWindow* window, bool byUser, std::initializer_list<ImVec2> clampedIn) const;
    void fitWindow(ImGuiWindow* window, Place place, ImVec2 display);
    void keepTitleBarInside(ImGuiWindow* window, bool resized, ImVec2 display);
    void fitSavedPlaces(ImVec2 display);
    // `place` of the window or saved place `id`, made to fit.
    void fit(ImGuiID id, Place& place, ImVec2 display);

    ImVec2 fittedFor = ImVec2(-1.0f, -1.0f);
    std::unordered_map<ImGuiID, Fitted> fitted;
    std::unordered_map<ImGuiID, Seen> seen;
};

#endif
