#ifndef QUILLMOOR_TEST_SUPPORT_UITEST_H
#define QUILLMOOR_TEST_SUPPORT_UITEST_H

#include <utility>
#include <vector>

#include <SDL.h>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "imgui.h"

struct ImGuiWindow;

// The GUI in the real window, set up once per test program as the program
// does it, with its settings in a folder of that program's own; no layer is
// shown as a test starts or after it ends.
class UITest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A small synthetic level, loaded once per program, so that game input
    // can be seen at the camera.
    static void loadLevel();
};

// While it lives, frames lay out and hit-test every window as usual but draw
// no pixels: for tests whose results do not depend on them (a software
// renderer spends most of a frame there).
class NoPixels {
public:
    NoPixels();
    ~NoPixels();
};

// One frame of the GUI: the end of the frame's input, then its drawing.
void frame();

// One turn of the main loop: the window's events, then the GUI's drawing.
void loopFrames(int n);

void hideLayers();

// What the GUI shows and what its input queue has handed on: the log's
// length, the layers, who has the keyboard, the line's text and cursor, every
// key and button held and the pointer. The queue holds input back for one
// frame at a time at most (while the focus moves): once this holds still for
// four frames, nothing waits.
std::vector<long> guiSeen();

// What the pointer is over after a frame with it at `at`: the window, and
// the item (0 for none).
std::pair<ImGuiWindow*, ImGuiID> pointedAt(ImVec2 at);

// The middle of the shown window's close box, found by pointing along its
// title bar from the right end.
bool findCloseBox(const char* windowName, glm::ivec2& at);

// Key events put into the window's event queue, as the window system's are.
void pushKey(SDL_Keycode key, bool down);
void pushTap(SDL_Keycode key);

#endif
