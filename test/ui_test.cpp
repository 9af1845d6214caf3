// The GUI set-up, its renderer and the input routing, in the real window with
// a synthetic level loaded so that game input can be seen at the camera.

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "Camera.h"
#include "Console.h"
#include "Game.h"
#include "Menu.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "UI.h"
#include "commands/Command.h"
#include "config.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "system/Shader.h"
#include "system/Window.h"
#include "support/GLTestContext.h"
#include "support/GuiPlaces.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/UITest.h"

namespace {

// A quick click at the window's far corner, the mouse moved there first.
void clickFarCorner() {
    glm::ivec2 size = Window::getSize();
    unsigned int x = static_cast<unsigned int>(size.x - 2);
    unsigned int y = static_cast<unsigned int>(size.y - 2);
    UI::handleMouseMotion(0, 0, static_cast<int>(x), static_cast<int>(y));
    frame();
    UI::handleMouseClick(x, y, KeyLeftMouse, false);
    UI::handleMouseClick(x, y, KeyLeftMouse, true);
    frame();
}

// How far the camera moves or turns in a short step after the frame.
float cameraChange(glm::vec3 p0, glm::vec2 r0) {
    Camera::update(0.25f);
    return glm::length(Camera::getPosition() - p0) + glm::length(Camera::getRotation() - r0);
}

} // namespace

TEST_F(UITest, InitializeSetsUpTheGUI) {
    ImGuiIO& io = ImGui::GetIO();
    // The program reads and writes both files itself.
    EXPECT_EQ(nullptr, io.IniFilename);
    EXPECT_EQ(nullptr, io.LogFilename);
    EXPECT_EQ(RunTime::getBaseDir() + "/imgui_log.txt", Console::getLogFile());
    EXPECT_EQ(KeyTab, io.KeyMap[ImGuiKey_Tab]);
    EXPECT_EQ(KeyEnter, io.KeyMap[ImGuiKey_Enter]);
    EXPECT_EQ(KeyBackspace, io.KeyMap[ImGuiKey_Backspace]);
    EXPECT_EQ(KeyZ, io.KeyMap[ImGuiKey_Z]);
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset);

    auto* bm = static_cast<BufferManager*>(io.Fonts->TexID);
    ASSERT_NE(nullptr, bm);
    EXPECT_EQ(TextureStorage::SYSTEM, bm->getTextureStorage());
    EXPECT_GT(bm->getTextureID(), 1); // after the white texture and the splash slot

    EXPECT_FLOAT_EQ(9.0f, ImGui::GetStyle().WindowRounding);
    EXPECT_FLOAT_EQ(10.0f, ImGui::GetStyle().ScrollbarSize);
}

TEST_F(UITest, RendererClipsToTheScissorRectangleInTheWindow) {
    glm::ivec2 size = Window::getSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // An off-screen target left bound must not catch the GUI.
    ShaderTexture target(64, 64);

    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(10.7f, 20.2f), ImVec2(110.9f, 70.5f));
    list.PushTextureID(TextureManager::getBufferManager(0, TextureStorage::SYSTEM));
    list.AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(size.x), static_cast<float>(size.y)),
                       IM_COL32(255, 255, 255, 255));
    list.PopTextureID();
    list.PopClipRect();
    ImDrawList* lists[] = {&list};
    UI::renderImGui(lists, 1);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // x 10 to 109 and, top down, rows 21 to 70 are drawn (the window is
    // size.y high; the bottom-up scissor y is size.y - 70.5 truncated).
    struct Probe {
        int x, y;
        bool white;
    };
    const Probe probes[] = {
        {10, 40, true}, {9, 40, false},  {109, 40, true}, {110, 40, false},
        {50, 21, true}, {50, 20, false}, {50, 70, true},  {50, 71, false},
    };
    for (const Probe& p : probes) {
        glm::vec4 c = GLTestContext::pixelTopLeft(p.x, p.y, size.y);
        EXPECT_EQ(p.white, c.r > 0.5f) << p.x << ", " << p.y;
    }
}

TEST_F(UITest, RendererWithoutListsChangesNothing) {
    glEnable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    UI::renderImGui(nullptr, 0);
    GLint after = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &after);
    EXPECT_EQ(program, after);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(UITest, InputRoutingByLayer) {
    loadLevel();
    enum Layer { None, MenuShown, ConsoleShown, DebugShown };
    enum Event { KeyForward, KeyUnmapped, Motion, PadUp, PadA, Axis };
    struct Case {
        Layer layer;
        Event event;
        bool camera;           // the camera moves or turns
        KeyboardButton guiKey; // a key the GUI sees held, KeyUnknown for none
    };
    const Case cases[] = {
        {None, KeyForward, true, KeyW},          {MenuShown, KeyForward, false, KeyW},
        {ConsoleShown, KeyForward, false, KeyW}, {DebugShown, KeyForward, false, KeyW},
        {None, KeyUnmapped, false, KeyUnknown}, // unmapped keys start no action
        {None, Motion, true, KeyUnknown},        {MenuShown, Motion, false, KeyUnknown},
        {DebugShown, Motion, false, KeyUnknown}, {None, PadUp, true, KeyUnknown},
        {MenuShown, PadUp, false, KeyUp},        {ConsoleShown, PadUp, false, KeyUnknown},
        {MenuShown, PadA, false, KeyEnter},      {None, PadA, true, KeyUnknown}, // jump
        {MenuShown, Axis, true, KeyUnknown},     {ConsoleShown, Axis, true, KeyUnknown},
    };

    ImGuiIO& io = ImGui::GetIO();
    int n = 0;
    for (const Case& c : cases) {
        hideLayers();
        Menu::setVisible(c.layer == MenuShown);
        Console::setVisible(c.layer == ConsoleShown);
        UI::setVisible(c.layer == DebugShown);
        frame();
        Camera::reset();
        Camera::update(0.0f);
        glm::vec3 p0 = Camera::getPosition();
        glm::vec2 r0 = Camera::getRotation();

        switch (c.event) {
        case KeyForward:
            UI::handleKeyboard(KeyW, true);
            break;
        case KeyUnmapped:
            UI::handleKeyboard(KeyUnknown, true);
            break;
        case Motion:
            UI::handleMouseMotion(40, 0, 300, 300);
            break;
        case PadUp:
            UI::handleControllerButton(KeyControllerDpadUp, false);
            break;
        case PadA:
            UI::handleControllerButton(KeyControllerA, false);
            break;
        case Axis:
            UI::handleControllerAxis(1.0f, KeyControllerLeftX);
            break;
        }
        bool guiSaw = (c.guiKey != KeyUnknown) && io.KeysDown[c.guiKey];
        frame();

        EXPECT_EQ(c.camera, cameraChange(p0, r0) > 0.001f) << "case " << n;
        if (c.guiKey != KeyUnknown) {
            EXPECT_TRUE(guiSaw) << "case " << n;
        }
        EXPECT_FALSE(io.KeysDown[KeyUp] && (c.guiKey != KeyUp)) << "case " << n;

        // Let go of everything with no layer shown.
        hideLayers();
        UI::handleKeyboard(KeyW, false);
        UI::handleKeyboard(KeyUnknown, false);
        UI::handleControllerButton(KeyControllerDpadUp, true);
        UI::handleControllerButton(KeyControllerA, true);
        UI::handleControllerAxis(0.0f, KeyControllerLeftX);
        if (c.layer == MenuShown) {
            // Controller keys given to the GUI while the menu was shown.
            UI::handleKeyboard(KeyUp, false);
            UI::handleKeyboard(KeyEnter, false);
        }
        frame();
        n++;
    }
}

TEST_F(UITest, OpeningALayerEndsHeldMovement) {
    loadLevel();
    Camera::reset();
    UI::handleKeyboard(KeyW, true);
    frame();
    glm::vec3 p0 = Camera::getPosition();
    Camera::update(0.25f);
    ASSERT_GT(glm::length(Camera::getPosition() - p0), 0.001f) << "forward does not move";

    // The menu key opens the menu while W is still held, then W is let go.
    UI::handleKeyboard(KeyEscape, true);
    UI::handleKeyboard(KeyEscape, false);
    frame();
    ASSERT_TRUE(Menu::isVisible());
    UI::handleKeyboard(KeyW, false);
    frame();

    glm::vec3 p1 = Camera::getPosition();
    Camera::update(0.25f);
    EXPECT_LT(glm::length(Camera::getPosition() - p1), 0.001f) << "the camera kept moving";

    // Back in the game a new press moves again.
    UI::handleKeyboard(KeyEscape, true);
    UI::handleKeyboard(KeyEscape, false);
    frame();
    ASSERT_FALSE(Menu::isVisible());
    UI::handleKeyboard(KeyW, true);
    frame();
    glm::vec3 p2 = Camera::getPosition();
    Camera::update(0.25f);
    EXPECT_GT(glm::length(Camera::getPosition() - p2), 0.001f);
    UI::handleKeyboard(KeyW, false);
    frame();
}

TEST_F(UITest, ToggleKeys) {
    struct Step {
        KeyboardButton key;
        bool pressed;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // all in one frame
        bool menu, console, debug;
    };
    const std::vector<Case> cases = {
        {"menu", {{KeyEscape, true}, {KeyEscape, false}}, true, false, false},
        {"debug", {{KeyQ, true}, {KeyQ, false}}, false, false, true},
        {"console", {{KeyBackquote, true}, {KeyBackquote, false}}, false, true, false},
        {"release only", {{KeyEscape, false}}, false, false, false},
        {"twice in a frame", {{KeyQ, true}, {KeyQ, false}, {KeyQ, true}}, false, false, false},
        {"auto-repeat", {{KeyQ, true}, {KeyQ, true}, {KeyQ, true}}, false, false, true},
        {"system key held",
         {{KeyLeftGui, true}, {KeyEscape, true}, {KeyQ, true}},
         false,
         false,
         false},
        {"unmapped", {{KeyUnknown, true}}, false, false, false},
    };
    for (const Case& c : cases) {
        hideLayers();
        frame();
        for (const Step& s : c.steps)
            UI::handleKeyboard(s.key, s.pressed);
        frame();
        EXPECT_EQ(c.menu, Menu::isVisible()) << c.name;
        EXPECT_EQ(c.console, Console::isVisible()) << c.name;
        EXPECT_EQ(c.debug, UI::isVisible()) << c.name;
        for (const Step& s : c.steps)
            UI::handleKeyboard(s.key, false);
        frame();
    }
}

TEST_F(UITest, ControllerStartShowsAndHidesTheMenu) {
    UI::handleControllerButton(KeyControllerStart, false);
    EXPECT_TRUE(Menu::isVisible());
    UI::handleControllerButton(KeyControllerStart, true);
    EXPECT_TRUE(Menu::isVisible());
    UI::handleControllerButton(KeyControllerStart, false);
    EXPECT_FALSE(Menu::isVisible());

    Console::setVisible(true);
    UI::handleControllerButton(KeyControllerStart, false);
    EXPECT_FALSE(Menu::isVisible()) << "controller buttons are ignored under the console";
}

TEST_F(UITest, ClickOutsideClosesConsoleAndDebugWindowButNotTheMenu) {
    Console::setVisible(true);
    UI::setVisible(true);
    frame();
    frame();
    // Far corner: neither window is there on first use.
    clickFarCorner();
    EXPECT_FALSE(Console::isVisible());
    EXPECT_FALSE(UI::isVisible());

    Menu::setVisible(true);
    frame();
    clickFarCorner();
    EXPECT_TRUE(Menu::isVisible());
}

TEST_F(UITest, TextInputAndMouseGrabFollowTheLayers) {
    Menu::setVisible(true);
    frame();
    EXPECT_TRUE(Window::getTextInput());
    EXPECT_FALSE(Window::getMousegrab());

    hideLayers();
    frame();
    EXPECT_FALSE(Window::getTextInput());
    EXPECT_TRUE(Window::getMousegrab());

    Console::setVisible(true);
    frame();
    EXPECT_TRUE(Window::getTextInput());
    EXPECT_FALSE(Window::getMousegrab());
}

TEST_F(UITest, TextWheelAndButtonsReachTheGUI) {
    ImGuiIO& io = ImGui::GetIO();
    Menu::setVisible(true);
    frame();

    char accented[] = "\xc3\xa9z";
    UI::handleText(accented, false);
    ASSERT_EQ(2, io.InputQueueCharacters.Size);
    EXPECT_EQ(0xE9, io.InputQueueCharacters[0]);
    EXPECT_EQ('z', io.InputQueueCharacters[1]);
    char composing[] = "q";
    UI::handleText(composing, true);
    EXPECT_EQ(2, io.InputQueueCharacters.Size);

    UI::handleMouseScroll(5, 2);
    UI::handleMouseScroll(0, -1);
    EXPECT_FLOAT_EQ(1.0f, io.MouseWheel);

    const std::pair<KeyboardButton, int> buttons[] = {{KeyLeftMouse, 0},
                                                      {KeyRightMouse, 1},
                                                      {KeyMiddleMouse, 2},
                                                      {KeyFourthMouse, 3},
                                                      {KeyFifthMouse, 4}};
    frame();
    EXPECT_FLOAT_EQ(0.0f, io.MouseWheel);

    // A click within one frame: down for that frame, up in the next. A click
    // may move the focus, and the next press waits a frame for it.
    for (const auto& b : buttons) {
        UI::handleMouseClick(7, 9, b.first, false);
        EXPECT_TRUE(io.MouseDown[b.second]) << b.second;
        EXPECT_FLOAT_EQ(7.0f, io.MousePos.x);
        UI::handleMouseClick(7, 9, b.first, true);
        frame();
        EXPECT_TRUE(io.MouseDown[b.second]) << b.second;
        frame();
        EXPECT_FALSE(io.MouseDown[b.second]) << b.second;
        frame();
    }

    UI::handleKeyboard(KeyRightShift, true);
    EXPECT_TRUE(io.KeyShift);
    UI::handleKeyboard(KeyA, true);
    EXPECT_TRUE(io.KeyShift);
    UI::handleKeyboard(KeyRightShift, false);
    frame();
    EXPECT_TRUE(io.KeyShift);
    frame();
    EXPECT_FALSE(io.KeyShift);
    UI::handleKeyboard(KeyLeftCtrl, true);
    EXPECT_TRUE(io.KeyCtrl);
    UI::handleKeyboard(KeyLeftCtrl, false);
    UI::handleKeyboard(KeyA, false);
    frame();
    frame();
    EXPECT_FALSE(io.KeyCtrl);
}

TEST_F(UITest, EngineWindowDrawsItsSections) {
    UI::setVisible(true);
    LogCapture cap;
    frame();
    frame();
    EXPECT_TRUE(UI::isVisible());
    EXPECT_FALSE(cap.contains("assertion")) << cap.text();
}

// Many long entries in view at once, drawn by the renderer: the console's
// draw list then needs more vertices than 16-bit indices reach.
TEST_F(UITest, ConsoleDrawsOverlongEntries) {
    for (int i = 0; i < 12; i++)
        Log::get(LOG_INFO) << std::string(17000, 'm') << '\n';
    Log::get(LOG_INFO) << std::string(100000, 'b') << '\n';
    glm::ivec2 size = Window::getSize();
    Window::setSize(glm::ivec2(1600, 1200));
    Console::setVisible(true);
    frame();
    ImGui::SetWindowSize("Console", ImVec2(1550, 1150));
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_TRUE(Console::isVisible());
    ImGui::SetWindowSize("Console", ImVec2(600, 400));
    frame();
    EXPECT_EQ(100000u, Log::getEntry(Log::size() - 1).text.size());
    Window::setSize(size);
}

TEST_F(UITest, FrameRateOverlaySitsAtTheLowerLeftUnlessTheMenuIsShown) {
    RunTime::setShowFPS(true);
    glm::ivec2 size = Window::getSize();
    for (int i = 0; i < 3; i++)
        frame();
    ImGuiWindow* overlay = ImGui::FindWindowByName("Debug Overlay");
    ASSERT_NE(nullptr, overlay);
    EXPECT_TRUE(overlay->Active);
    EXPECT_FLOAT_EQ(10.0f, overlay->Pos.x);
    EXPECT_FLOAT_EQ(static_cast<float>(size.y) - 10.0f, overlay->Pos.y + overlay->Size.y);

    Menu::setVisible(true);
    frame();
    EXPECT_FALSE(overlay->Active);

    RunTime::setShowFPS(false);
    hideLayers();
    frame();
    EXPECT_FALSE(overlay->Active);
}

namespace {

// Whether the window's whole title bar lies inside the display.
::testing::AssertionResult titleBarInside(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    if (w == nullptr)
        return ::testing::AssertionFailure() << name << " not made";
    ImVec2 d = ImGui::GetIO().DisplaySize;
    if ((w->Pos.x >= 0.0f) && (w->Pos.y >= 0.0f) && (w->Pos.x + w->Size.x <= d.x) &&
        (w->Pos.y + w->TitleBarHeight() <= d.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " at (" << w->Pos.x << ", " << w->Pos.y << ") size (" << w->Size.x << ", "
           << w->Size.y << ") in (" << d.x << ", " << d.y << ")";
}

int displayOrder(const char* name) {
    for (int i = 0; i < GImGui->Windows.Size; i++) {
        if (GImGui->Windows[i] == ImGui::FindWindowByName(name))
            return i;
    }
    return -1;
}

} // namespace

TEST_F(UITest, TitleBarsStayOnScreen) {
    glm::ivec2 size = Window::getSize();
    Console::setVisible(true);
    UI::setVisible(true);
    frame();
    frame();
    EXPECT_TRUE(titleBarInside("Console")) << "the saved position";
    for (glm::ivec2 s : {glm::ivec2(1, 1), glm::ivec2(300, 200), size}) {
        Window::setSize(s);
        frame();
        frame();
        if (s.x >= 300) {
            EXPECT_TRUE(titleBarInside("Console")) << s.x;
            EXPECT_TRUE(titleBarInside("Engine")) << s.x;
        }
    }
    ImGuiWindow* console = ImGui::FindWindowByName("Console");
    ASSERT_NE(nullptr, console);
    EXPECT_FLOAT_EQ(400.0f, console->Size.y) << "resized more than needed";
    EXPECT_FLOAT_EQ(600.0f, console->Size.x) << "not widened back";
}

// The console and the "Engine" window, made large by the user, as the window
// shrinks around them or when opened after it shrank: every title bar and the
// console's input line stay inside, and the sizes come back as the window
// grows again.
TEST_F(UITest, WindowsFitASmallerWindow) {
    NoPixels noPixels;
    glm::ivec2 size = Window::getSize();
    const glm::ivec2 large(1600, 1000);
    auto openBoth = []() {
        UI::setVisible(true);
        frame();
        Console::setVisible(true); // opened last, its line has the keyboard
        for (int i = 0; i < 3; i++)
            frame();
    };
    struct Case {
        glm::ivec2 to;
        bool shown; // while the window shrinks, else opened after it
    };
    const Case cases[] = {
        {{640, 400}, true},
        {{640, 400}, false},
        {{320, 240}, true},
        {{320, 240}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.to.x << " x " << c.to.y << (c.shown ? ", shown" : ", opened after"));
        Window::setSize(large);
        openBoth();
        ImGui::SetWindowPos("Console", ImVec2(300, 150));
        ImGui::SetWindowSize("Console", ImVec2(1000, 800));
        ImGui::SetWindowPos("Engine", ImVec2(1000, 50));
        ImGui::SetWindowSize("Engine", ImVec2(500, 900));
        frame();
        if (!c.shown) {
            hideLayers();
            frame();
        }
        Window::setSize(c.to);
        frame();
        if (!c.shown)
            openBoth();
        frame();

        ImVec2 display(static_cast<float>(c.to.x), static_cast<float>(c.to.y));
        int shown = 0;
        EXPECT_TRUE(titleBarsInside(display, shown));
        EXPECT_EQ(2, shown);
        EXPECT_TRUE(consoleLineInside(display));

        Window::setSize(large);
        frame();
        frame();
        EXPECT_EQ("(1000, 800)", describe(ImGui::FindWindowByName("Console")->SizeFull));
        EXPECT_EQ("(500, 900)", describe(ImGui::FindWindowByName("Engine")->SizeFull));
        hideLayers();
    }
    Window::setSize(size);
    frame();
}

TEST_F(UITest, MenuPageStaysBehindOtherWindows) {
    Menu::setVisible(true);
    Console::setVisible(true);
    frame();
    frame();
    ASSERT_GT(displayOrder("Console"), displayOrder("Menu"));
    clickFarCorner(); // an empty part of the page, away from the console
    frame();
    EXPECT_TRUE(Console::isVisible());
    EXPECT_GT(displayOrder("Console"), displayOrder("Menu")) << "the page came to the front";
}

// Frames far shorter than a millisecond in a tiny window: the GUI's key
// repeat (0.25 s, then every 0.05 s) still follows real time.
TEST_F(UITest, HeldEnterRepeatsInRealTime) {
    glm::ivec2 size = Window::getSize();
    Console::setVisible(true);
    Window::setSize(glm::ivec2(1, 1));
    for (int i = 0; i < 4; i++)
        frame();
    LogCapture log;
    UI::handleKeyboard(KeyEnter, true);
    auto start = std::chrono::steady_clock::now();
    float elapsed = 0.0f;
    while (elapsed < 0.4f) {
        frame();
        elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    }
    UI::handleKeyboard(KeyEnter, false);
    frame();
    Window::setSize(size);
    size_t echoes = 0;
    for (const LogEntry& e : log.entries(LOG_USER))
        echoes += (e.text == "> ") ? 1 : 0;
    ImGuiIO& io = ImGui::GetIO();
    size_t most = 3 + static_cast<size_t>((elapsed - io.KeyRepeatDelay) / io.KeyRepeatRate);
    EXPECT_LE(echoes, most) << "in " << elapsed << " s";
}

// ---------------------------------------------------------------------------
// Quick taps through the real event queue: a press and its release that
// arrive between two frames still count.

namespace {

void pushText(const char* text) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    ASSERT_EQ(1, SDL_PushEvent(&e)) << SDL_GetError();
}

void pushClick(int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = (type == SDL_MOUSEBUTTONDOWN) ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(1, SDL_PushEvent(&e)) << SDL_GetError();
    }
}

// Walks the mouse over the menu page until the named button is hovered: down
// the left edge to the row of buttons, then along it.
bool hoverMenuButton(const char* label, glm::ivec2& at) {
    ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
    if (menu == nullptr)
        return false;
    ImGuiID id = ImHashStr(label, 0, menu->ID);
    auto hover = [](int x, int y) {
        UI::handleMouseMotion(0, 0, x, y);
        frame();
        return GImGui->HoveredId;
    };
    for (int y = 2; y < 200; y += 3) {
        if (hover(10, y) == 0)
            continue;
        for (int x = 10; x < 800; x += 6) {
            if (hover(x, y) == id) {
                at = glm::ivec2(x, y);
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

TEST_F(UITest, QuickTapsReachTheConsole) {
    Menu::setVisible(true); // as at start: text input is on
    loopFrames(2);
    LogCapture log;
    // The console key and a line typed at once: the line waits until the
    // console takes the keyboard, and the key's own character is no text.
    pushTap(SDLK_BACKQUOTE);
    pushText("`");
    pushText("opened");
    pushTap(SDLK_RETURN);
    pushText("tapped");
    pushTap(SDLK_BACKSPACE);
    pushTap(SDLK_RETURN);
    // Typed keys: q is the debug window's key, but the console keeps it.
    for (SDL_Keycode k : {SDLK_q, SDLK_q}) {
        pushKey(k, true);
        pushText("q");
        pushKey(k, false);
    }
    pushText("next");
    pushTap(SDLK_RETURN);
    loopFrames(8);
    std::vector<LogEntry> user = log.entries(LOG_USER);
    std::vector<std::string> echoes;
    for (const LogEntry& e : user) {
        if (e.text.rfind("> ", 0) == 0)
            echoes.push_back(e.text);
    }
    EXPECT_EQ((std::vector<std::string>{"> opened", "> tappe", "> qqnext"}), echoes) << log.text();
}

// The console key closes the console while its line has the keyboard, and
// its character never reaches the line.
TEST_F(UITest, ConsoleKeyClosesTheFocusedConsole) {
    Menu::setVisible(true);
    loopFrames(2);
    auto consoleKey = []() {
        pushKey(SDLK_BACKQUOTE, true);
        pushText("`");
        pushKey(SDLK_BACKQUOTE, false);
    };
    consoleKey();
    loopFrames(4);
    ASSERT_TRUE(Console::isVisible());
    ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard) << "the line does not have the keyboard";
    pushText("ab");
    loopFrames(2);
    consoleKey();
    loopFrames(4);
    EXPECT_FALSE(Console::isVisible());

    LogCapture log;
    consoleKey();
    loopFrames(4);
    ASSERT_TRUE(Console::isVisible());
    pushTap(SDLK_RETURN);
    loopFrames(4);
    std::vector<std::string> echoes;
    for (const LogEntry& e : log.entries(LOG_USER)) {
        if (e.text.rfind("> ", 0) == 0)
            echoes.push_back(e.text);
    }
    EXPECT_EQ(std::vector<std::string>{"> ab"}, echoes) << log.text();
}

TEST_F(UITest, QuickClickPressesAMenuButton) {
    Menu::setVisible(true);
    frame();
    glm::ivec2 at;
    ASSERT_TRUE(hoverMenuButton("Toggle Console", at));
    ASSERT_FALSE(Console::isVisible());
    // The real pointer goes there too, so that the window system's own motion
    // events agree with the click.
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), at.x, at.y);
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; (i < 200) && (io.MousePos.x != at.x || io.MousePos.y != at.y); i++)
        loopFrames(1);
    loopFrames(2);
    ASSERT_EQ(ImVec2(at.x, at.y).x, io.MousePos.x);
    pushClick(at.x, at.y);
    loopFrames(3);
    EXPECT_TRUE(Console::isVisible());
}

TEST_F(UITest, QuickTapMovesTheCamera) {
    loadLevel();
    hideLayers();
    loopFrames(1);
    Camera::reset();
    Camera::update(0.0f);
    glm::vec3 p0 = Camera::getPosition();
    glm::vec2 r0 = Camera::getRotation();

    pushTap(SDLK_w);
    Window::eventHandling();
    EXPECT_GT(cameraChange(p0, r0), 0.001f) << "the tap was lost";
    UI::display();

    // The release arrives with the next frame's events.
    Window::eventHandling();
    glm::vec3 p1 = Camera::getPosition();
    glm::vec2 r1 = Camera::getRotation();
    EXPECT_LT(cameraChange(p1, r1), 0.001f) << "the camera kept moving";
    UI::display();
}

// A screenshot typed into the console is written by the writer thread; what
// became of it reaches the console in a later frame, after the command's
// echo: here, with no "sshots" folder, the renderer's reason and the
// command's error line, while the command itself returned 0.
TEST_F(UITest, AWriteResultReachesTheConsoleInALaterFrame) {
    NoPixels noPixels;
    const std::string base = RunTime::getBaseDir(), elsewhere = tempDir("test-ui", "no-sshots");
    const std::string stem = elsewhere + "/sshots/" + VERSION_SHORT + "-";
    const bool running = RunTime::isRunning();
    RunTime::setBaseDir(elsewhere);
    RunTime::setRunning(true);
    Command::fillCommandList();
    Console::setVisible(true);
    loopFrames(2);
    LogCapture log;
    pushText("sshot");
    pushTap(SDLK_RETURN);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!log.containsExact("sshot-Error: Screenshot not written (-2)") &&
           (std::chrono::steady_clock::now() < deadline))
        loopFrames(1);
    RunTime::setBaseDir(base);
    RunTime::setRunning(running);

    std::vector<std::string> lines;
    for (const LogEntry& e : log.entries())
        lines.push_back(e.text);
    ASSERT_EQ(3u, lines.size()) << log.text();
    EXPECT_EQ("> sshot", lines[0]);
    EXPECT_EQ(0u, lines[1].rfind("Error saving image \"" + stem, 0)) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(".png\"! (No such file or directory)")) << lines[1];
    EXPECT_EQ("sshot-Error: Screenshot not written (-2)", lines[2]);
}
