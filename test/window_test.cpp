// Window, GL context and the translation of SDL events into UI handler calls.
// The UI handlers are replaced by recorders here; the real camera and run-time
// settings are used.
#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "Camera.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "RunTime.h"
#include "UI.h"
#include "config.h"
#include "system/Window.h"
#include "system/WindowSDL.h"
#include "utils/inputLimits.h"

namespace {

struct Call {
    std::string handler;
    int a, b, c, d;
    float value;
    std::string text;
};

std::vector<Call> calls;
int eventsFinishedCount = 0;

void record(const std::string& handler, int a = 0, int b = 0, int c = 0, int d = 0,
            float value = 0.0f, const std::string& text = "") {
    calls.push_back(Call{handler, a, b, c, d, value, text});
}

} // namespace

void UI::handleKeyboard(KeyboardButton key, bool pressed) {
    record("key", key, pressed);
}
void UI::handleText(char* text, bool editing) {
    record("text", editing, 0, 0, 0, 0.0f, text);
}
void UI::handleMouseClick(unsigned int x, unsigned int y, KeyboardButton button, bool released) {
    record("click", static_cast<int>(x), static_cast<int>(y), button, released);
}
void UI::handleMouseMotion(int xrel, int yrel, int xabs, int yabs) {
    record("motion", xrel, yrel, xabs, yabs);
}
void UI::handleMouseScroll(int xrel, int yrel) {
    record("scroll", xrel, yrel);
}
void UI::handleControllerAxis(float value, KeyboardButton axis) {
    record("axis", axis, 0, 0, 0, value);
}
void UI::handleControllerButton(KeyboardButton button, bool released) {
    record("button", button, released);
}
void UI::setSize(glm::ivec2 size) {
    record("uisize", size.x, size.y);
}
void UI::eventsFinished() {
    eventsFinishedCount++;
}

namespace {

// Drains whatever the window system queued (exposure, focus, ...) and forgets it.
void drainEvents() {
    Window::eventHandling();
    calls.clear();
    eventsFinishedCount = 0;
}

// Handles events until `done` holds; false after a generous deadline.
bool handleEventsUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        Window::eventHandling();
        if (done())
            return true;
        SDL_Delay(5);
    }
    return false;
}

glm::ivec2 sdlWindowSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    return glm::ivec2(w, h);
}

glm::ivec2 maximumSizeOfSDL() {
    glm::ivec2 s(0, 0);
    SDL_GetWindowMaximumSize(SDL_GL_GetCurrentWindow(), &s.x, &s.y);
    return s;
}

// Resizes from outside the program need the X server and xdotool.
bool canResizeFromOutside() {
    return (std::string(SDL_GetCurrentVideoDriver()) == "x11") &&
           (std::system("command -v xdotool >/dev/null") == 0);
}

// This program's X window. SDL names the process on its window; only that
// window may match (xdotool's search takes any one criterion by default, and
// other test programs may have windows on the same display).
std::string ownXWindow() {
    return searchXWindow("--all --pid " + std::to_string(getpid()) + " --name ''");
}

// The window's size as the X server has it ("Geometry: 640x480"); (0, 0)
// when xdotool cannot tell.
glm::ivec2 xServerSize(const std::string& window) {
    std::string geometry =
        firstOutputLine("xdotool getwindowgeometry " + window + " | sed -n 's/^ *Geometry: //p'");
    glm::ivec2 size(0, 0);
    if (std::sscanf(geometry.c_str(), "%dx%d", &size.x, &size.y) != 2)
        return glm::ivec2(0, 0);
    return size;
}

bool within(glm::ivec2 size, glm::ivec2 largest) {
    return (size.x <= largest.x) && (size.y <= largest.y);
}

// A resize to `size` and every event it brings handled.
void resizeAndSettle(glm::ivec2 size) {
    ASSERT_EQ(Window::setSize(size), 0);
    ASSERT_TRUE(handleEventsUntil([size] { return sdlWindowSize() == size; }));
    Window::eventHandling();
    ASSERT_EQ(Window::getSize(), size);
}

void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e = {};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.state = (type == SDL_KEYDOWN) ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event mouseButtonEvent(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e = {};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event wheelEvent(int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    return e;
}

SDL_Event axisEvent(Uint8 axis, Sint16 value) {
    SDL_Event e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event controllerButtonEvent(Uint32 type, Uint8 button) {
    SDL_Event e = {};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

} // namespace

// ---------------------------------------------------------------------------
// Translation tables (no window needed).

TEST(WindowKeys, EverySDLKeyMapsToItsCode) {
    const struct {
        SDL_Keycode sdl;
        KeyboardButton key;
    } table[] = {
        {SDLK_QUOTE, KeyQuote},
        {SDLK_BACKSLASH, KeyBackslash},
        {SDLK_BACKSPACE, KeyBackspace},
        {SDLK_CAPSLOCK, KeyCapsLock},
        {SDLK_COMMA, KeyComma},
        {SDLK_DELETE, KeyDel},
        {SDLK_UP, KeyUp},
        {SDLK_DOWN, KeyDown},
        {SDLK_LEFT, KeyLeft},
        {SDLK_RIGHT, KeyRight},
        {SDLK_END, KeyEnd},
        {SDLK_EQUALS, KeyEquals},
        {SDLK_ESCAPE, KeyEscape},
        {SDLK_F1, KeyF1},
        {SDLK_F2, KeyF2},
        {SDLK_F3, KeyF3},
        {SDLK_F4, KeyF4},
        {SDLK_F5, KeyF5},
        {SDLK_F6, KeyF6},
        {SDLK_F7, KeyF7},
        {SDLK_F8, KeyF8},
        {SDLK_F9, KeyF9},
        {SDLK_F10, KeyF10},
        {SDLK_F11, KeyF11},
        {SDLK_F12, KeyF12},
        {SDLK_BACKQUOTE, KeyBackquote},
        {SDLK_HOME, KeyHome},
        {SDLK_INSERT, KeyInsert},
        {SDLK_LALT, KeyLeftAlt},
        {SDLK_LCTRL, KeyLeftCtrl},
        {SDLK_LEFTBRACKET, KeyLeftBracket},
        {SDLK_LGUI, KeyLeftGui},
        {SDLK_LSHIFT, KeyLeftShift},
        {SDLK_MINUS, KeyMinus},
        {SDLK_NUMLOCKCLEAR, KeyNumLock},
        {SDLK_PAGEDOWN, KeyPageDown},
        {SDLK_PAGEUP, KeyPageUp},
        {SDLK_PAUSE, KeyPause},
        {SDLK_PERIOD, KeyDot},
        {SDLK_RALT, KeyRightAlt},
        {SDLK_RCTRL, KeyRightCtrl},
        {SDLK_RETURN, KeyEnter},
        {SDLK_RETURN2, KeyEnter},
        {SDLK_RGUI, KeyRightGui},
        {SDLK_RIGHTBRACKET, KeyRightBracket},
        {SDLK_RSHIFT, KeyRightShift},
        {SDLK_SCROLLLOCK, KeyScrollLock},
        {SDLK_SEMICOLON, KeySemicolon},
        {SDLK_SLASH, KeySlash},
        {SDLK_SPACE, KeySpace},
        {SDLK_TAB, KeyTab},
        {SDLK_0, Key0},
        {SDLK_9, Key9},
        {SDLK_a, KeyA},
        {SDLK_q, KeyQ},
        {SDLK_z, KeyZ},
        // Keys without a code of their own.
        {SDLK_PRINTSCREEN, KeyUnknown},
        {SDLK_KP_0, KeyUnknown},
        {SDLK_KP_ENTER, KeyUnknown},
        {SDLK_APPLICATION, KeyUnknown},
        {SDLK_EXCLAIM, KeyUnknown},
        {SDLK_F13, KeyUnknown},
        {SDLK_UNKNOWN, KeyUnknown},
    };
    for (const auto& row : table)
        EXPECT_EQ(WindowSDL::keyFromSDL(row.sdl), row.key) << "SDL key " << row.sdl;

    for (int c = '0'; c <= '9'; c++)
        EXPECT_EQ(WindowSDL::keyFromSDL(c), c);
    for (int c = 'a'; c <= 'z'; c++)
        EXPECT_EQ(WindowSDL::keyFromSDL(c), c);
    // Upper-case letters are no SDL key codes of ours.
    EXPECT_EQ(WindowSDL::keyFromSDL('A'), KeyUnknown);
}

TEST(WindowKeys, MouseControllerButtonsAndAxes) {
    const KeyboardButton mouse[] = {KeyUnknown,     KeyLeftMouse,  KeyMiddleMouse, KeyRightMouse,
                                    KeyFourthMouse, KeyFifthMouse, KeyUnknown};
    for (int b = 0; b < 7; b++)
        EXPECT_EQ(WindowSDL::mouseButtonFromSDL(b), mouse[b]) << "mouse button " << b;

    const struct {
        SDL_GameControllerButton sdl;
        KeyboardButton key;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, KeyControllerA},
        {SDL_CONTROLLER_BUTTON_B, KeyControllerB},
        {SDL_CONTROLLER_BUTTON_X, KeyControllerX},
        {SDL_CONTROLLER_BUTTON_Y, KeyControllerY},
        {SDL_CONTROLLER_BUTTON_BACK, KeyControllerBack},
        {SDL_CONTROLLER_BUTTON_GUIDE, KeyControllerGuide},
        {SDL_CONTROLLER_BUTTON_START, KeyControllerStart},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, KeyControllerLeftStick},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, KeyControllerRightStick},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyControllerLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyControllerRightShoulder},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyControllerDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyControllerDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyControllerDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KeyControllerDpadRight},
        {SDL_CONTROLLER_BUTTON_MISC1, KeyUnknown},
        {SDL_CONTROLLER_BUTTON_INVALID, KeyUnknown},
    };
    for (const auto& row : buttons)
        EXPECT_EQ(WindowSDL::controllerButtonFromSDL(row.sdl), row.key) << "button " << row.sdl;
    // SDL numbers GUIDE 5 and START 6; our codes list Start first.
    EXPECT_EQ(WindowSDL::controllerButtonFromSDL(5), KeyControllerGuide);
    EXPECT_EQ(WindowSDL::controllerButtonFromSDL(6), KeyControllerStart);

    for (int a = 0; a < 6; a++)
        EXPECT_EQ(WindowSDL::controllerAxisFromSDL(a), KeyControllerLeftX + a) << "axis " << a;
    EXPECT_EQ(WindowSDL::controllerAxisFromSDL(6), KeyUnknown);
}

// ---------------------------------------------------------------------------
// Before the window exists. These tests run first in this program.

TEST(WindowLifecycle, BeforeInitializeOnlyStores) {
    EXPECT_EQ(Window::getSize(), glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT));
    EXPECT_EQ(Window::getClipboard(), nullptr);
    Window::setClipboard("ignored");
    EXPECT_FALSE(Window::getFullscreen());
    EXPECT_FALSE(Window::getMousegrab());
    EXPECT_FALSE(Window::getTextInput());

    // Only stored (and passed on); no GL context is touched yet.
    Window::setSize(glm::ivec2(400, 300));
    EXPECT_EQ(Window::getSize(), glm::ivec2(400, 300));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "uisize");
    calls.clear();
    Window::shutdown(); // nothing to release
}

TEST(WindowLifecycleDeathTest, NonPositiveSizeIsRefused) {
    // The assertion report goes to standard output; the death test reads stderr.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            WindowSDL::setSize(glm::ivec2(0, 10));
        },
        "\\(s.x > 0\\) && \\(s.y > 0\\)");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            WindowSDL::setSize(glm::ivec2(10, -1));
        },
        "\\(s.x > 0\\) && \\(s.y > 0\\)");
}

TEST(WindowLifecycle, OpensCoreContextWithoutJoystick) {
    LogCapture log;
    ASSERT_EQ(Window::initialize(), 0) << log.text();
    EXPECT_TRUE(log.containsExact("No Joystick found!")) << log.text();

    // The stored size was used for the window and read back.
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(400, 300));
    EXPECT_EQ(Window::getSize(), glm::ivec2(400, 300));

    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    // The framebuffer format asked for: 8-bit RGBA, 24-bit depth, double
    // buffered, 4x multisampled.
    const struct {
        SDL_GLattr attribute;
        int value;
        const char* name;
    } format[] = {
        {SDL_GL_RED_SIZE, 8, "red"},
        {SDL_GL_GREEN_SIZE, 8, "green"},
        {SDL_GL_BLUE_SIZE, 8, "blue"},
        {SDL_GL_ALPHA_SIZE, 8, "alpha"},
        {SDL_GL_DOUBLEBUFFER, 1, "double buffer"},
        {SDL_GL_MULTISAMPLEBUFFERS, 1, "multisample buffers"},
        {SDL_GL_MULTISAMPLESAMPLES, 4, "samples"},
    };
    bool offscreen = std::string(SDL_GetCurrentVideoDriver()) == "offscreen";
    for (const auto& f : format) {
        int value = -1;
        ASSERT_EQ(SDL_GL_GetAttribute(f.attribute, &value), 0) << SDL_GetError();
        // The offscreen driver draws into a single-buffered surface.
        if (offscreen && (f.attribute == SDL_GL_DOUBLEBUFFER))
            continue;
        EXPECT_EQ(value, f.value) << f.name;
    }
    // SDL's sizes are minimums: GLX picks the deepest depth buffer that meets
    // them, which under Xvfb is 32 bits.
    int depth = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_GE(depth, 24);

    GLTestContext::keepLoadedLibraries(); // for the leak checker
    Window::shutdown();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    Window::shutdown(); // a second call does nothing
}

// The window shows on the display the user has, never on a driver that draws
// into memory; with no display a refused start leaves SDL as it found it.
TEST(WindowLifecycle, ShowsOnTheDisplayOrIsRefused) {
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr) || (display[0] == '\0') ||
        (std::getenv("SDL_VIDEODRIVER") != nullptr) || consoleDisplayOpenable())
        GTEST_SKIP() << "needs an X display, no driver chosen and no console to show on";
    {
        // No display of any kind: the desktop's variables put aside.
        std::vector<std::pair<const char*, std::string>> putAside;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
            if (std::getenv(name) != nullptr)
                putAside.push_back({name, std::getenv(name)});
            unsetenv(name);
        }
        LogCapture log;
        int refused = Window::initialize();
        for (const auto& v : putAside)
            setenv(v.first, v.second.c_str(), 1);
        EXPECT_EQ(refused, -1) << log.text();
        EXPECT_TRUE(log.contains("No display could be opened (DISPLAY is not set", LOG_ERROR))
            << log.text();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    }
    LogCapture log;
    ASSERT_EQ(Window::initialize(), 0) << log.text();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    GLTestContext::keepLoadedLibraries();
    Window::shutdown();
}

TEST(WindowLifecycle, OpensFirstCompatibleController) {
    // Two virtual devices before the window starts: a plain joystick, then a
    // game controller.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0), 0) << SDL_GetError();
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0), 0)
        << SDL_GetError();

    LogCapture log;
    ASSERT_EQ(Window::initialize(), 0) << log.text();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK); // our own reference only

    EXPECT_FALSE(log.contains("No Joystick found!"));
    EXPECT_TRUE(log.contains(" is no compatible controller!", LOG_WARNING)) << log.text();
    EXPECT_TRUE(log.contains("Using controller \"", LOG_INFO)) << log.text();
    const std::vector<LogEntry> entries = log.entries();
    unsigned long warning = entries.size(), using_ = entries.size();
    for (unsigned long i = 0; i < entries.size(); i++) {
        if (entries[i].text.find("no compatible controller") != std::string::npos)
            warning = i;
        if (entries[i].text.find("Using controller \"") == 0)
            using_ = i;
    }
    EXPECT_LT(warning, using_) << log.text();
    // The window stays open for the event tests below.
}

// ---------------------------------------------------------------------------
// Events: pushed into SDL's queue, delivered through Window::eventHandling.

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr) << "window not open";
        drainEvents();
    }
};

TEST_F(WindowEvents, EmptyQueueStillFinishesOnce) {
    Window::eventHandling();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(eventsFinishedCount, 1);
}

TEST_F(WindowEvents, KeysTextAndMouseReachTheirHandlersInOrder) {
    push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    push(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
    push(keyEvent(SDL_KEYDOWN, SDLK_PRINTSCREEN));
    push(keyEvent(SDL_KEYDOWN, SDLK_RETURN2));

    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xc3\xa4x", sizeof(text.text.text));
    push(text);
    SDL_Event edit = {};
    edit.type = SDL_TEXTEDITING;
    SDL_strlcpy(edit.edit.text, "ka", sizeof(edit.edit.text));
    push(edit);

    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = -3;
    motion.motion.yrel = 4;
    motion.motion.x = 10;
    motion.motion.y = 20;
    push(motion);

    push(mouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6));
    push(mouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 7, 8));
    push(mouseButtonEvent(SDL_MOUSEBUTTONDOWN, 6, 1, 1)); // no code: dropped
    push(wheelEvent(0, 0));                               // no amount: dropped
    push(wheelEvent(0, -1));

    Window::eventHandling();

    const std::vector<Call> expected = {
        {"key", KeyEscape, 1, 0, 0, 0.0f, ""},       {"key", KeyEscape, 0, 0, 0, 0.0f, ""},
        {"key", KeyUnknown, 1, 0, 0, 0.0f, ""},      {"key", KeyEnter, 1, 0, 0, 0.0f, ""},
        {"text", 0, 0, 0, 0, 0.0f, "\xc3\xa4x"},     {"text", 1, 0, 0, 0, 0.0f, "ka"},
        {"motion", -3, 4, 10, 20, 0.0f, ""},         {"click", 5, 6, KeyLeftMouse, 0, 0.0f, ""},
        {"click", 7, 8, KeyFifthMouse, 1, 0.0f, ""}, {"scroll", 0, -1, 0, 0, 0.0f, ""},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (unsigned long i = 0; i < expected.size(); i++) {
        EXPECT_EQ(calls[i].handler, expected[i].handler) << "call " << i;
        EXPECT_EQ(calls[i].a, expected[i].a) << "call " << i;
        EXPECT_EQ(calls[i].b, expected[i].b) << "call " << i;
        EXPECT_EQ(calls[i].c, expected[i].c) << "call " << i;
        EXPECT_EQ(calls[i].d, expected[i].d) << "call " << i;
        EXPECT_EQ(calls[i].text, expected[i].text) << "call " << i;
    }
    EXPECT_EQ(eventsFinishedCount, 1);
}

TEST_F(WindowEvents, ControllerAxesAndButtons) {
    push(axisEvent(SDL_CONTROLLER_AXIS_LEFTX, -32768));
    push(axisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384));
    push(axisEvent(6, 100)); // no such axis: dropped
    push(controllerButtonEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START));
    push(controllerButtonEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_GUIDE));
    push(controllerButtonEvent(SDL_CONTROLLERBUTTONDOWN, 15)); // dropped

    Window::eventHandling();

    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].handler, "axis");
    EXPECT_EQ(calls[0].a, KeyControllerLeftX);
    EXPECT_FLOAT_EQ(calls[0].value, -1.0f);
    EXPECT_EQ(calls[1].a, KeyControllerRightTrigger);
    EXPECT_FLOAT_EQ(calls[1].value, 0.5f);
    EXPECT_EQ(calls[2].handler, "button");
    EXPECT_EQ(calls[2].a, KeyControllerStart);
    EXPECT_EQ(calls[2].b, 0); // pressed: not released
    EXPECT_EQ(calls[3].a, KeyControllerGuide);
    EXPECT_EQ(calls[3].b, 1);
}

TEST_F(WindowEvents, RealControllerInputArrives) {
    // The opened virtual controller reports through SDL's own controller events.
    SDL_Joystick* joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickIsVirtual(i) && SDL_IsGameController(i))
            joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    ASSERT_NE(joystick, nullptr);
    // Without a focused window (offscreen driver) SDL would hold input back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768), 0);
    SDL_JoystickUpdate();
    Window::eventHandling();

    bool button = false, axis = false;
    for (const Call& c : calls) {
        if ((c.handler == "button") && (c.a == KeyControllerA) && (c.b == 0))
            button = true;
        if ((c.handler == "axis") && (c.a == KeyControllerLeftY) && (c.value == -1.0f))
            axis = true;
    }
    EXPECT_TRUE(button);
    EXPECT_TRUE(axis);
}

TEST_F(WindowEvents, ResizeFollowsWithoutResizingAgain) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);

    SDL_Event resize = {};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    resize.window.windowID = SDL_GetWindowID(window);
    resize.window.data1 = 800;
    resize.window.data2 = 600;
    push(resize);
    SDL_Event moved = resize;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.data1 = 3;
    push(moved); // ignored

    Window::eventHandling();

    EXPECT_EQ(Window::getSize(), glm::ivec2(800, 600));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "uisize");
    EXPECT_EQ(calls[0].a, 800);
    EXPECT_EQ(calls[0].b, 600);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);

    glm::mat4 p = Camera::getProjectionMatrix();
    EXPECT_NEAR(p[1][1] / p[0][0], 800.0f / 600.0f, 1e-4f);

    // SDL itself was not asked to resize: its own idea of the size is unchanged.
    int w2 = 0, h2 = 0;
    SDL_GetWindowSize(window, &w2, &h2);
    EXPECT_EQ(glm::ivec2(w2, h2), glm::ivec2(w, h));
}

// A resize from outside is followed, not refused: below a pixel it is one.
TEST_F(WindowEvents, OutsideResizeBelowAPixelIsFollowedAsOne) {
    SDL_Event resize = {};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    resize.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    resize.window.data1 = 0;
    resize.window.data2 = -5;
    push(resize);
    LogCapture log;
    Window::eventHandling();

    EXPECT_FALSE(log.contains("set-size-Error")) << log.text();
    EXPECT_EQ(Window::getSize(), glm::ivec2(1, 1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "uisize");
    EXPECT_EQ(glm::ivec2(calls[0].a, calls[0].b), glm::ivec2(1, 1));
    resizeAndSettle(glm::ivec2(640, 480));
}

TEST_F(WindowEvents, QuitClearsTheRunningFlag) {
    RunTime::setRunning(true);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    push(quit);
    Window::eventHandling();
    EXPECT_FALSE(RunTime::isRunning());
    EXPECT_EQ(eventsFinishedCount, 1);
}

TEST_F(WindowEvents, FlagsAndClipboard) {
    Window::setTextInput(true);
    EXPECT_TRUE(Window::getTextInput());
    EXPECT_TRUE(SDL_IsTextInputActive());
    Window::setTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());

    Window::setMousegrab(true);
    EXPECT_TRUE(Window::getMousegrab());
    Window::setMousegrab(false);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_EQ(SDL_ShowCursor(-1), 1);

    Window::inputPositionCallback(10, 20);

    // Every paste hands out a copy; SDL's own string is released each time
    // (the sanitizer build checks for leaks).
    Window::setClipboard("first");
    for (int i = 0; i < 20; i++) {
        const char* text = Window::getClipboard();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "first");
    }
    Window::setClipboard("second");
    EXPECT_STREQ(Window::getClipboard(), "second");
}

TEST_F(WindowEvents, SetSizeAsksSDLOnlyWhenChanged) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    Window::setSize(glm::ivec2(320, 200));
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(320, 200));
    EXPECT_EQ(Window::getSize(), glm::ivec2(320, 200));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "uisize");
}

std::string sizeText(glm::ivec2 s) {
    return std::to_string(s.x) + "x" + std::to_string(s.y);
}

// A window may have the pixels of a 4K display in any shape, each side as
// long as GL draws; sizes past either, or below a pixel, are refused with a
// line that says which, and nothing changes. The GUI hears only of the sizes
// taken.
TEST_F(WindowEvents, WindowSizesTakenAndRefused) {
    const glm::ivec2 gl = Window::getDrawableLimit();
    const long long figure = static_cast<long long>(inputLimits::windowPixels);
    ASSERT_EQ(figure, 3840 * 2160);
    // The longest side GL draws at the figure, either way round.
    const glm::ivec2 longWide(gl.x, static_cast<int>(figure / gl.x)),
        longTall(static_cast<int>(figure / gl.y), gl.y);
    const std::string pastGL = " is larger than " + sizeText(gl) + ", the most GL can draw";
    auto pastPixels = [figure](long long w, long long h) {
        return std::to_string(w) + "x" + std::to_string(h) + " has " + std::to_string(w * h) +
               " pixels, more than the " + std::to_string(figure) + " a window may have";
    };
    const std::string tooSmall = " is smaller than 1x1, the least a window can be";
    const struct {
        glm::ivec2 size;
        int error;
        std::string message; // after "set-size-Error: "
    } cases[] = {
        // Real monitors, upright ones included, and the figure itself.
        {{5120, 1440}, 0, ""},
        {{3440, 1440}, 0, ""},
        {{1440, 5120}, 0, ""},
        {{2160, 3840}, 0, ""},
        {{3840, 2160}, 0, ""},
        {longWide, 0, ""},
        {longTall, 0, ""},
        {{gl.x, 1}, 0, ""},
        {{1, gl.y}, 0, ""},
        {{1, 1}, 0, ""},
        // One pixel past the figure (601 x 13801 is 8294401), a row or a
        // column past it, and larger displays.
        {{601, 13801}, Window::sizeTooLarge, pastPixels(601, 13801)},
        {{3841, 2160}, Window::sizeTooLarge, pastPixels(3841, 2160)},
        {{2160, 3841}, Window::sizeTooLarge, pastPixels(2160, 3841)},
        {longWide + glm::ivec2(0, 1), Window::sizeTooLarge, pastPixels(longWide.x, longWide.y + 1)},
        {{5120, 2880}, Window::sizeTooLarge, pastPixels(5120, 2880)},
        {{4096, 4096}, Window::sizeTooLarge, pastPixels(4096, 4096)},
        // A side past what GL draws, however few the pixels.
        {{gl.x + 1, 1}, Window::sizeTooLarge, sizeText({gl.x + 1, 1}) + pastGL},
        {{1, gl.y + 1}, Window::sizeTooLarge, sizeText({1, gl.y + 1}) + pastGL},
        {gl + 1, Window::sizeTooLarge, sizeText(gl + 1) + pastGL},
        {{10, 2000000000}, Window::sizeTooLarge, "10x2000000000" + pastGL},
        {{2000000000, 2000000000}, Window::sizeTooLarge, "2000000000x2000000000" + pastGL},
        // Below a pixel.
        {{0, 0}, Window::sizeTooSmall, "0x0" + tooSmall},
        {{0, 480}, Window::sizeTooSmall, "0x480" + tooSmall},
        {{640, -5}, Window::sizeTooSmall, "640x-5" + tooSmall},
        {{-2147483647 - 1, 480}, Window::sizeTooSmall, "-2147483648x480" + tooSmall},
        {{-5, 2000000000}, Window::sizeTooSmall, "-5x2000000000" + tooSmall},
    };
    // Each size taken is the X server's before the next is asked for, so no
    // resize event of an earlier one arrives in between.
    const std::string xWindow = canResizeFromOutside() ? ownXWindow() : "";
    auto settle = [&xWindow](glm::ivec2 s) {
        return handleEventsUntil([&] {
            return (xWindow.empty() || (xServerSize(xWindow) == s)) && (Window::getSize() == s);
        });
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Window::setSize(glm::ivec2(320, 200)), 0);
        ASSERT_TRUE(settle(glm::ivec2(320, 200)));
        calls.clear();
        LogCapture log;
        const std::string name = sizeText(c.size);
        EXPECT_EQ(Window::checkSize(c.size.x, c.size.y), c.error) << name;
        EXPECT_EQ(Window::setSize(c.size), c.error) << name;
        if (c.error == 0) {
            EXPECT_FALSE(log.contains("set-size-Error")) << name << ": " << log.text();
            EXPECT_EQ(Window::getSize(), c.size) << name;
            EXPECT_EQ(sdlWindowSize(), c.size) << name;
            ASSERT_FALSE(calls.empty()) << name;
            EXPECT_EQ(glm::ivec2(calls[0].a, calls[0].b), c.size) << name;
            EXPECT_TRUE(settle(c.size)) << name << ": " << sizeText(Window::getSize());
            continue;
        }
        EXPECT_TRUE(log.containsExact("set-size-Error: " + c.message)) << log.text();
        EXPECT_TRUE(calls.empty()) << name; // the GUI was not told
        EXPECT_EQ(Window::getSize(), glm::ivec2(320, 200)) << name;
        EXPECT_EQ(sdlWindowSize(), glm::ivec2(320, 200)) << name;
    }
    resizeAndSettle(glm::ivec2(640, 480));
}

// A resize from outside is followed, held to what the window may be: each
// side within what GL draws, and in a window (not in full screen, which takes
// the desktop's size) its pixels within the figure, in the shape asked for.
TEST(WindowSize, OutsideResizesAreHeldWithinTheRules) {
    const glm::ivec2 gl = Window::getDrawableLimit();
    const uint64_t figure = inputLimits::windowPixels;
    const struct {
        glm::ivec2 asked;
        bool pixelFigure;
        glm::ivec2 held; // (0, 0): within the figure, of the shape asked for
    } cases[] = {
        {{5120, 1440}, true, {5120, 1440}},
        {{1440, 5120}, true, {1440, 5120}},
        {{3840, 2160}, true, {3840, 2160}},
        {{7680, 4320}, true, {3840, 2160}},
        {{5120, 2880}, true, {0, 0}},
        {{601, 13801}, true, {0, 0}},
        {{gl.x + 100, 2000}, true, {0, 0}},
        {{32767, 32767}, true, {0, 0}},
        {{7680, 4320}, false, {7680, 4320}},
        {{32767, 32767}, false, gl},
        {{0, -5}, true, {1, 1}},
        {{0, 100000}, true, {1, gl.y}},
    };
    for (const auto& c : cases) {
        const glm::ivec2 held = Window::heldWithin(c.asked, c.pixelFigure);
        const std::string name = sizeText(c.asked) + (c.pixelFigure ? "" : " (full screen)");
        if (c.pixelFigure) {
            EXPECT_EQ(Window::checkSize(held.x, held.y), 0)
                << name << " held at " << sizeText(held);
        }
        if (c.held != glm::ivec2(0, 0)) {
            EXPECT_EQ(held, c.held) << name << " held at " << sizeText(held);
            continue;
        }
        // As close to the figure and to the shape as whole pixels come.
        const glm::ivec2 within = glm::min(c.asked, gl);
        const uint64_t pixels = uint64_t(held.x) * uint64_t(held.y);
        EXPECT_LE(pixels, figure) << name;
        EXPECT_GT(uint64_t(held.x + 1) * uint64_t(held.y + 1), figure) << name;
        EXPECT_NEAR(double(held.x) / held.y, double(within.x) / within.y,
                    2.0 / std::min(held.x, held.y))
            << name << " held at " << sizeText(held);
    }
}

// Resizes from outside the program end within what "set size" accepts.
TEST_F(WindowEvents, OutsideResizeStaysWithinTheRules) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const glm::ivec2 gl = Window::getDrawableLimit();
    EXPECT_EQ(maximumSizeOfSDL(), gl);
    auto taken = [](glm::ivec2 s) { return Window::checkSize(s.x, s.y) == 0; };

    SDL_SetWindowSize(window, 32767, 32767);
    EXPECT_TRUE(within(sdlWindowSize(), gl));
    // SDL asked for it behind the program's back and passes over the X
    // server's resize to it: that is waited for, so that it does not arrive
    // after the next, and a size the program has not stored brings SDL back.
    if (canResizeFromOutside()) {
        const std::string xWindow = ownXWindow();
        ASSERT_TRUE(handleEventsUntil([&] { return xServerSize(xWindow) == sdlWindowSize(); }));
    }
    resizeAndSettle(glm::ivec2(640, 400));

    // With no window manager nothing holds the X server to the window's
    // maximum size.
    if (!canResizeFromOutside())
        GTEST_SKIP() << "needs X11 and xdotool";
    std::string xWindow = ownXWindow();
    ASSERT_FALSE(xWindow.empty());
    for (glm::ivec2 asked : {glm::ivec2(32767, 32767), glm::ivec2(7680, 4320)}) {
        calls.clear();
        ASSERT_EQ(std::system(("xdotool windowsize " + xWindow + " " + std::to_string(asked.x) +
                               " " + std::to_string(asked.y))
                                  .c_str()),
                  0);
        ASSERT_TRUE(handleEventsUntil([] { return !calls.empty(); })) << "no resize arrived";
        const glm::ivec2 held = Window::heldWithin(asked, true);
        ASSERT_TRUE(handleEventsUntil([held] {
            return (sdlWindowSize() == held) && (Window::getSize() == held);
        })) << sizeText(sdlWindowSize());
        // Only the sizes told: the pointer may cross the resized window too.
        for (const Call& c : calls) {
            if (c.handler == "uisize") {
                EXPECT_TRUE(taken(glm::ivec2(c.a, c.b))) << c.a << "x" << c.b;
            }
        }
    }

    // And it keeps drawing.
    resizeAndSettle(glm::ivec2(320, 200));
    glClear(GL_COLOR_BUFFER_BIT);
    Window::swapBuffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// The GUI (its last size told), the viewport and the camera draw at s.
void expectDrawnAt(glm::ivec2 s) {
    glm::ivec2 told(0, 0);
    for (const Call& c : calls)
        if (c.handler == "uisize")
            told = glm::ivec2(c.a, c.b);
    EXPECT_EQ(told, s) << sizeText(told) << " told the GUI, not " << sizeText(s);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(glm::ivec2(viewport[2], viewport[3]), s);
    const glm::mat4 projection = Camera::getProjectionMatrix();
    EXPECT_FLOAT_EQ(projection[1][1] / projection[0][0], float(s.x) / float(s.y));
}

} // namespace

// Switched on and off before the events of the change arrive: what the
// program reports and draws with is the window's size.
TEST_F(WindowEvents, LeavingFullscreenReportsTheWindowsSize) {
    resizeAndSettle(glm::ivec2(800, 600));
    calls.clear();
    Window::setFullscreen(true);
    Window::setFullscreen(false);
    for (int i = 0; i < 3; i++)
        Window::eventHandling();

    EXPECT_FALSE(Window::getFullscreen());
    EXPECT_EQ(sdlWindowSize(), glm::ivec2(800, 600));
    EXPECT_EQ(Window::getSize(), glm::ivec2(800, 600));
    expectDrawnAt(glm::ivec2(800, 600));
}

// Switched on without a window manager to carry it out, the window keeps its
// size while SDL takes the screen's as the window's: what the program reports
// and draws with is the size the X server gave the window.
TEST_F(WindowEvents, EnteringFullscreenReportsTheWindowsSize) {
    if (!canResizeFromOutside())
        GTEST_SKIP() << "needs X11 and xdotool";
    resizeAndSettle(glm::ivec2(640, 480));
    std::string window = ownXWindow();
    ASSERT_FALSE(window.empty());
    calls.clear();

    Window::setFullscreen(true);
    glm::ivec2 real(0, 0);
    EXPECT_TRUE(handleEventsUntil([&] {
        real = xServerSize(window);
        return Window::getSize() == real;
    })) << Window::getSize().x
        << "x" << Window::getSize().y << " reported, the window is " << real.x << "x" << real.y;
    EXPECT_TRUE(Window::getFullscreen());
    EXPECT_EQ(Window::getDrawableSize(), real);
    expectDrawnAt(real);

    // A size asked for meanwhile is the one leaving full screen gives back;
    // the window and what draws in it keep theirs.
    calls.clear();
    EXPECT_EQ(Window::setSize(glm::ivec2(320, 200)), 0);
    EXPECT_EQ(Window::recordSize(glm::ivec2(400, 300)), 0);
    EXPECT_TRUE(calls.empty()) << calls.size() << " sizes told the GUI";
    EXPECT_EQ(Window::getSize(), real);
    EXPECT_EQ(xServerSize(window), real);
    Window::setFullscreen(false);
    const glm::ivec2 windowed(400, 300);
    EXPECT_TRUE(handleEventsUntil([&] {
        return (xServerSize(window) == windowed) && (Window::getSize() == windowed);
    })) << sizeText(Window::getSize());
    expectDrawnAt(windowed);
    resizeAndSettle(glm::ivec2(640, 480));
}

// Full screen takes the desktop's size, which may have more pixels than a
// window may be given: there a resize is held to what GL draws alone, the
// GUI, the camera and the viewport take it with nothing logged, and the pixel
// figure comes back when full screen ends. A size asked for is still held to
// the figure.
TEST_F(WindowEvents, FullscreenTakesTheDesktopsSizePastTheFigure) {
    if (!canResizeFromOutside())
        GTEST_SKIP() << "needs X11 and xdotool";
    resizeAndSettle(glm::ivec2(640, 480));
    std::string window = ownXWindow();
    ASSERT_FALSE(window.empty());
    auto resizeFromOutside = [&window](glm::ivec2 s) {
        return std::system(
            ("xdotool windowsize " + window + " " + std::to_string(s.x) + " " + std::to_string(s.y))
                .c_str());
    };

    Window::setFullscreen(true);
    EXPECT_EQ(maximumSizeOfSDL(), Window::getDrawableLimit());
    // The test's screen is small: a desktop larger than the figure (a 5K
    // display) is played by resizing the window to it. Nothing is drawn at
    // that size.
    const glm::ivec2 desktop(5120, 2880);
    calls.clear();
    LogCapture log;
    ASSERT_EQ(resizeFromOutside(desktop), 0);
    EXPECT_TRUE(handleEventsUntil([desktop] { return Window::getSize() == desktop; }))
        << sizeText(Window::getSize());
    EXPECT_EQ(xServerSize(window), desktop);
    EXPECT_FALSE(log.contains("set-size-Error")) << log.text();
    expectDrawnAt(desktop);
    EXPECT_EQ(Window::setSize(desktop), Window::sizeTooLarge);
    EXPECT_EQ(Window::getSize(), desktop);

    Window::setFullscreen(false);
    resizeAndSettle(glm::ivec2(640, 480));
    ASSERT_EQ(resizeFromOutside(desktop), 0);
    const glm::ivec2 held = Window::heldWithin(desktop, true);
    EXPECT_TRUE(handleEventsUntil([held] { return Window::getSize() == held; }))
        << sizeText(Window::getSize());
    resizeAndSettle(glm::ivec2(640, 480));
}
