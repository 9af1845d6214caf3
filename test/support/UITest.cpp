/*
 * Fixture and helpers for GUI tests in a real window. SetUpTestSuite opens the GL context once,
 * sets up sound and a per-program base folder, and writes a saved GUI layout. It then starts the
 * UI and records whether that worked. SetUp asserts that result, hides every layer and runs one
 * frame. The free functions drive frames, push SDL key events, move the pointer and read ImGui's
 * internal state, so tests can compare what the GUI shows across frames.
 */
#include "support/UITest.h"

#include <cerrno>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "Console.h"
#include "Game.h"
#include "Log.h"
#include "Menu.h"
#include "RunTime.h"
#include "UI.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "support/GLTestContext.h"
#include "support/LevelWriter.h"
#include "support/TestHelpers.h"

namespace {

// Stays false when the GL context cannot be opened or UI::initialize does not return 0; SetUp
// asserts it after its GL check.
bool guiReady = false;

// A fresh empty folder below the build tree for the program's files.
std::string programDir(const std::string& name) {
    // Naming the group after the running executable gives each test program its own folder.
    return tempDir(std::string("test-") + program_invocation_short_name, name);
}

} // namespace

void UITest::SetUpTestSuite() {
    if (!GLTestContext::open())
        return;
    RunTime::initialize();
    Sound::initialize(); // the camera places the listener; silence is fine
    // The base folder must be set before imgui.ini is written into it and before UI::initialize
    // runs.
    RunTime::setBaseDir(programDir("ui-base"));
    // A console position saved while it stood half outside the window.
    const std::string ini = "[Window][Console]\nPos=-300,-40\nSize=600,400\nCollapsed=0\n";
    writeFile(RunTime::getBaseDir() + "/imgui.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    guiReady = (UI::initialize() == 0);
}

void UITest::TearDownTestSuite() {
    Sound::shutdown();
}

void UITest::SetUp() {
    QUILLMOOR_REQUIRE_GL();
    ASSERT_TRUE(guiReady);
    // Hiding the layers and running one frame leaves no layer shown when the test body begins.
    hideLayers();
    frame();
}

void UITest::TearDown() {
    hideLayers();
}

void UITest::loadLevel() {
    // The level stays loaded between tests, so only the first call writes and loads it; a failed
    // ASSERT returns from this function only.
    if (Game::isLoaded())
        return;
    std::string dir = programDir("ui-level");
    WrittenLevel w = writeLevel(smallLevel(LevelGame::TR2));
    ASSERT_TRUE(writeFile(dir + "/small.tr2", w.bytes));
    ASSERT_EQ(0, Game::loadLevel(dir + "/small.tr2"));
}

NoPixels::NoPixels() {
    // Primitives are dropped before rasterisation; a GL context must be current when a NoPixels is
    // made and destroyed.
    glEnable(GL_RASTERIZER_DISCARD);
}

NoPixels::~NoPixels() {
    glDisable(GL_RASTERIZER_DISCARD);
}

void frame() {
    // No window events are read here; pushed SDL events wait for loopFrames.
    UI::eventsFinished();
    UI::display();
}

void loopFrames(int n) {
    for (int i = 0; i < n; i++) {
        // Window::eventHandling drains the SDL queue, so events from pushKey reach the GUI only
        // here.
        Window::eventHandling();
        UI::display();
    }
}

void hideLayers() {
    Menu::setVisible(false);
    Console::setVisible(false);
    UI::setVisible(false);
}

std::vector<long> guiSeen() {
    const ImGuiContext& g = *GImGui;
    // Each figure keeps its position, so vectors from two frames compare element by element.
    std::vector<long> now = {static_cast<long>(Log::size()),
                             Menu::isVisible(),
                             Console::isVisible(),
                             UI::isVisible(),
                             static_cast<long>(g.ActiveId),
                             g.InputTextState.CurLenA,
                             g.InputTextState.Stb.cursor,
                             g.IO.MouseDown[0],
                             static_cast<long>(g.IO.MousePos.x),
                             static_cast<long>(g.IO.MousePos.y)};
    // One 0 or 1 per key slot, after the ten fixed figures.
    for (bool down : g.IO.KeysDown)
        now.push_back(down);
    return now;
}

std::pair<ImGuiWindow*, ImGuiID> pointedAt(ImVec2 at) {
    // Absolute position with a relative motion of 0, 0; the frame after it makes ImGui recompute
    // what is hovered.
    UI::handleMouseMotion(0, 0, static_cast<int>(at.x), static_cast<int>(at.y));
    frame();
    return {GImGui->HoveredWindow, GImGui->HoveredId};
}

bool findCloseBox(const char* windowName, glm::ivec2& at) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr)
        return false;
    const ImGuiID closeBox = ImHashStr("#CLOSE", 0, window->ID);
    ImRect bar = window->TitleBarRect();
    float y = bar.GetCenter().y, right = 0.0f;
    // Steps one pixel leftward along the title bar's centre line, and each step runs a full frame.
    // The first x over the close box is its right end, and the first x after it that is not over
    // the box marks the left end. For a box over x 580 down to 566, at.x is (565 + 580) / 2 =
    // 572.5, cut to 572. Returns false when the scan reaches the bar's middle without finding both
    // ends.
    for (float x = bar.Max.x - 1.0f; x > bar.GetCenter().x; x -= 1.0f) {
        bool over = (pointedAt(ImVec2(x, y)).second == closeBox);
        if (over && (right == 0.0f))
            right = x;
        if (!over && (right != 0.0f)) {
            at = glm::ivec2((x + right) / 2.0f, y);
            return true;
        }
    }
    return false;
}

void pushKey(SDL_Keycode key, bool down) {
    SDL_Event e = {};
    // Only type, state and keysym.sym are set; scancode and modifiers stay 0.
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    // An ASSERT in a void helper ends only this function; the caller continues.
    ASSERT_EQ(1, SDL_PushEvent(&e)) << SDL_GetError();
}

void pushTap(SDL_Keycode key) {
    // Down then up, queued in that order for the next loopFrames.
    pushKey(key, true);
    pushKey(key, false);
}
