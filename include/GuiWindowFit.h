#ifndef QUILLMOOR_GUIWINDOWFIT_H
#define QUILLMOOR_GUIWINDOWFIT_H

#include <unordered_map>

#include "imgui.h"

struct ImGuiWindow;

// Keeps the GUI's titled windows inside the display. A window larger than the
// display is shrunk to fit and every window is moved wholly inside, so its
// title bar and its last line (the console's input line) can be seen: each
// window in the frame after it appears (first use, a position given as it
// opens, a saved place), and all of them, with the saved places not yet used,
// whenever the display changes size. A window that fits where it stands is left alone. A
// window shrunk for a small display gets its size back as the display grows
// again, unless it was resized since.
class GuiWindowFit {
public:
    // Once per frame, after the GUI's frame has begun and before any window
    // of the frame.
    void fitWindows();

private:
    struct Shrunk {
        ImVec2 wanted, given;
    };

    void fitWindow(ImGuiWindow* window, ImVec2 display);
    void fitSavedPlaces(ImVec2 display);
    // `pos` and `size` of the window or saved place `id`, made to fit.
    void fit(ImGuiID id, ImVec2& pos, ImVec2& size, ImVec2 display);

    ImVec2 fittedFor = ImVec2(-1.0f, -1.0f);
    std::unordered_map<ImGuiID, Shrunk> shrunk;
};

#endif
