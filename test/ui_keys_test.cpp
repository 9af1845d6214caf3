// Keys and clicks reach the GUI in order: a sequence gives one result however
// the frames split it, with the GUI's handlers called directly and with real
// events from the X server.

#include <cctype>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "Camera.h"
#include "Console.h"
#include "Log.h"
#include "Menu.h"
#include "RunTime.h"
#include "UI.h"
#include "commands/Command.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "system/Window.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/UITest.h"

// ---------------------------------------------------------------------------
// A sequence of keys and clicks gives the same result however the frames split
// it: handed to the GUI's handlers one event per frame, all in one frame, and
// in two frames split at every position.

namespace {

// Where a click lands: places found from the GUI's own windows (findPlaces).
enum class Place { None, ConsoleCloseBox, EngineWindow, Scene, Count };

glm::ivec2 places[static_cast<int>(Place::Count)];

// One event of the window layer: a key going down, with the character the
// window system gives it, or going up; at a place, the mouse moving there
// (no key) or its button going down or up there.
struct Stroke {
    KeyboardButton key;
    bool down;
    std::string character;
    Place place = Place::None;
};

typedef std::vector<Stroke> Strokes;

Strokes tap(KeyboardButton key, const std::string& character = "") {
    return {{key, true, character}, {key, false, ""}};
}

// The mouse moves to the place, then its left button goes down and up there.
Strokes click(Place at) {
    return {
        {KeyUnknown, false, "", at}, {KeyLeftMouse, true, "", at}, {KeyLeftMouse, false, "", at}};
}

// Letters, digits and spaces as typed, capitals with Shift held.
Strokes typed(const std::string& text) {
    Strokes s;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        bool shifted = std::isupper(u) != 0;
        KeyboardButton key = (c == ' ') ? KeySpace : static_cast<KeyboardButton>(std::tolower(u));
        if (shifted)
            s.push_back({KeyLeftShift, true, ""});
        Strokes t = tap(key, std::string(1, c));
        s.insert(s.end(), t.begin(), t.end());
        if (shifted)
            s.push_back({KeyLeftShift, false, ""});
    }
    return s;
}

Strokes strokes(std::initializer_list<Strokes> parts) {
    Strokes all;
    for (const Strokes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What a user can see of a sequence: what the console logged for the user
// (echoes of the lines run and their output), the line left in it, the
// layers shown and the camera's moving or holding still, each change.
struct Outcome {
    std::vector<std::string> logged;
    std::string line;
    std::vector<std::string> history; // the two newest lines, newest first
    std::string layers;               // "menu", "console", "debug" shown, in this order
    std::vector<bool> moving;

    bool operator==(const Outcome& o) const {
        return (logged == o.logged) && (line == o.line) && (history == o.history) &&
               (layers == o.layers) && (moving == o.moving);
    }
};

std::string layersShown() {
    std::string shown;
    for (auto layer : {std::make_pair(Menu::isVisible(), "menu"),
                       std::make_pair(Console::isVisible(), "console"),
                       std::make_pair(UI::isVisible(), "debug")}) {
        if (layer.first)
            shown += (shown.empty() ? "" : " ") + std::string(layer.second);
    }
    return shown;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{logged:";
    for (const std::string& l : o.logged)
        os << " [" << l << "]";
    os << ", line [" << o.line << "], history:";
    for (const std::string& h : o.history)
        os << " [" << h << "]";
    os << ", layers [" << o.layers << "], moving:";
    for (bool m : o.moving)
        os << " " << m;
    return os << "}";
}

// The window layer as the GUI sees it: a press carries its character only
// while text input is on, and a layer key's press switches text input on as
// the window system queues it.
class KeyDelivery {
public:
    void frame(const Strokes& batch) {
        for (const Stroke& s : batch) {
            if (s.place != Place::None) {
                pointAt(s);
                continue;
            }
            if (s.down && opensLayer(s.key))
                textOn = true;
            UI::handleKeyboard(s.key, s.down);
            if (s.down && textOn && !s.character.empty()) {
                std::string c = s.character;
                UI::handleText(&c[0], false);
            }
        }
        ::frame();
        textOn = Window::getTextInput();
        bool m = cameraMoving();
        if (moving.empty() || (moving.back() != m))
            moving.push_back(m);
    }

    // Frames without input until what is seen holds still for a while. All
    // the GUI's queue hands on is seen, and it holds input back for one frame
    // at a time at most (while the focus moves): four still frames mean that
    // nothing waits.
    bool settle() {
        int still = 0;
        for (int i = 0; i < 400; i++) {
            std::vector<long> now = guiSeen();
            frame({});
            still = (now == guiSeen()) ? still + 1 : 0;
            if (still >= 4)
                return true;
        }
        return false;
    }

    std::vector<bool> moving;

private:
    static void pointAt(const Stroke& s) {
        glm::ivec2 at = places[static_cast<int>(s.place)];
        if (s.key == KeyUnknown)
            UI::handleMouseMotion(0, 0, at.x, at.y);
        else
            UI::handleMouseClick(static_cast<unsigned int>(at.x), static_cast<unsigned int>(at.y),
                                 s.key, !s.down);
    }

    static bool opensLayer(KeyboardButton key) {
        return keyMatches(key, ActionConsole) || keyMatches(key, ActionDebug) ||
               keyMatches(key, ActionMenu);
    }

    static bool cameraMoving() {
        glm::vec3 p = Camera::getPosition();
        Camera::update(0.01f);
        return glm::length(Camera::getPosition() - p) > 0.0001f;
    }

    bool textOn = Window::getTextInput();
};

// The console key's line holds this before every delivery, newest in its
// history.
const char* const primed = "get fps";

// The console's line as it stands, once the console has been open a while.
std::string consoleLine(KeyDelivery& keys) {
    Console::setVisible(true);
    keys.settle();
    const ImGuiContext& g = *GImGui;
    if (!Console::lineHasKeyboard() || (g.ActiveId != g.InputTextState.ID))
        return "(the line does not have the keyboard)";
    return g.InputTextState.TextA.Data;
}

enum Start { Flying, OnTheLine };

// Starts from `start` with the same history every time, then hands the
// batches over, one frame each.
Outcome deliver(Start start, const std::vector<Strokes>& batches) {
    hideLayers();
    // A pointer left over the console's line would give it the keyboard.
    UI::handleMouseMotion(0, 0, -1, -1);
    KeyDelivery setup;
    if (consoleLine(setup) != "")
        ADD_FAILURE() << "a line is left from before";
    setup.frame(strokes({typed(primed), tap(KeyEnter)}));
    setup.settle();
    Console::setVisible(start == OnTheLine);
    setup.settle();
    Camera::reset();
    Camera::update(0.0f);
    // A click of the delivery before is not the first of a double click.
    ImGui::GetIO().MouseClickedTime[0] = -DBL_MAX;

    KeyDelivery keys;
    LogCapture log;
    for (const Strokes& batch : batches)
        keys.frame(batch);
    EXPECT_TRUE(keys.settle()) << "input still changes";
    Outcome o;
    for (const LogEntry& e : log.entries(LOG_USER))
        o.logged.push_back(e.text);
    o.layers = layersShown();
    o.moving = keys.moving;
    o.line = consoleLine(keys);
    // Escape empties a line with text (on an empty one it would be the menu
    // key); Up then shows the history, newest first.
    if (!o.line.empty()) {
        keys.frame(tap(KeyEscape));
        keys.settle();
    }
    for (int i = 0; i < 2; i++) {
        keys.frame(tap(KeyUp));
        o.history.push_back(consoleLine(keys));
    }
    keys.frame(tap(KeyEscape));
    keys.settle();
    hideLayers();
    keys.settle();
    return o;
}

// Finds the places to click from the windows as the GUI drew them, each
// checked by pointing there: the console's close box; a part of the "Engine"
// window with no item and away from the console; and the scene, where no
// window is.
::testing::AssertionResult findPlaces() {
    hideLayers();
    Console::setVisible(true);
    for (int i = 0; i < 3; i++)
        frame();
    if (!findCloseBox("Console", places[static_cast<int>(Place::ConsoleCloseBox)]))
        return ::testing::AssertionFailure() << "no close box on the console's title bar";
    ImGuiWindow* console = ImGui::FindWindowByName("Console");
    bool found = false;

    UI::setVisible(true);
    for (int i = 0; i < 3; i++)
        frame();
    ImGuiWindow* engine = ImGui::FindWindowByName("Engine");
    if (engine == nullptr)
        return ::testing::AssertionFailure() << "no Engine window drawn";
    ImRect inner = engine->InnerRect;
    for (float y = inner.Max.y - 8.0f; !found && (y > inner.Min.y); y -= 8.0f) {
        ImVec2 p(inner.Min.x + 8.0f, y);
        places[static_cast<int>(Place::EngineWindow)] = glm::ivec2(p.x, p.y);
        found = !console->Rect().Contains(p) &&
                (pointedAt(p) == std::make_pair(engine, static_cast<ImGuiID>(0)));
    }
    if (!found)
        return ::testing::AssertionFailure() << "no free part of the Engine window";

    ImVec2 display = ImGui::GetIO().DisplaySize;
    found = false;
    for (float x = display.x - 2.0f; !found && (x > 0.0f); x -= 16.0f) {
        places[static_cast<int>(Place::Scene)] = glm::ivec2(x, display.y - 2.0f);
        found = (pointedAt(ImVec2(x, display.y - 2.0f)).first == nullptr);
    }
    hideLayers();
    frame();
    if (!found)
        return ::testing::AssertionFailure() << "no part of the scene free of windows";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(UITest, KeySequencesGiveOneResultHoweverFramesSplitThem) {
    loadLevel();
    Command::fillCommandList();
    NoPixels noPixels;
    // The Engine window's runtime settings open: Tab there goes to a slider.
    UI::setVisible(true);
    frame();
    ImGuiWindow* engineWindow = ImGui::FindWindowByName("Engine");
    ASSERT_NE(nullptr, engineWindow);
    engineWindow->StateStorage.SetInt(ImHashStr("RunTime Settings", 0, engineWindow->ID), 1);
    hideLayers();
    ASSERT_TRUE(findPlaces());
    struct Case {
        const char* name;
        KeyboardButton consoleKey;
        Start start;
        Strokes keys;
        std::vector<std::string> echoes; // the lines run, as logged
        std::string line;
        const char* layers;
        std::vector<bool> moving;
    };
    const Strokes grave = tap(KeyBackquote, "`"), enter = tap(KeyEnter);
    const Strokes escape = tap(KeyEscape), fly = tap(KeyW, "w");
    const Strokes tilde =
        strokes({{{KeyLeftShift, true, ""}}, tap(KeyBackquote, "~"), {{KeyLeftShift, false, ""}}});
    const Strokes closeBox = click(Place::ConsoleCloseBox), engine = click(Place::EngineWindow);
    const Strokes scene = click(Place::Scene);
    const std::vector<bool> still = {false}, flew = {false, true, false};
    const std::vector<Case> cases = {
        {"text, then the console key closing the console",
         KeyBackquote,
         OnTheLine,
         strokes({typed("get fps"), grave}),
         {},
         "get fps",
         "",
         still},
        {"Return while flying, the console key, then a line",
         KeyBackquote,
         Flying,
         strokes({enter, grave, typed("get size"), enter}),
         {"> get size"},
         "",
         "console",
         still},
        {"the console key on F1, a line with Shift, F1 closing, then flying",
         KeyF1,
         Flying,
         strokes({tap(KeyF1), typed("get SIZE"), tap(KeyF1), fly}),
         {},
         "get SIZE",
         "",
         flew},
        {"Backspace, Tab, Enter and Up on the line",
         KeyBackquote,
         OnTheLine,
         strokes({typed("gx"), tap(KeyBackspace), tap(KeyTab), typed(" size"), enter, typed("ab"),
                  tap(KeyUp), tap(KeyUp), enter}),
         {"> get size", std::string("> ") + primed},
         "",
         "console",
         still},
        {"Escape empties the line, on the empty line opens the menu, typing goes on",
         KeyBackquote,
         OnTheLine,
         strokes({typed("ab"), escape, escape, typed("get fps"), enter}),
         {"> get fps"},
         "",
         "menu console",
         still},
        {"the Engine window's key types on the line, after the console key it opens the window",
         KeyBackquote,
         OnTheLine,
         strokes({typed("qq"), grave, tap(KeyQ, "q")}),
         {},
         "qq",
         "debug",
         still},
        {"two console keys in a row, then flying",
         KeyBackquote,
         Flying,
         strokes({typed("x"), grave, grave, fly}),
         {},
         "",
         "",
         flew},
        {"the menu key, then the console key and a line",
         KeyBackquote,
         Flying,
         strokes({escape, grave, typed("get fps"), enter}),
         {"> get fps"},
         "",
         "menu console",
         still},
        {"a line, the console key closing, flying, the console key again",
         KeyBackquote,
         OnTheLine,
         strokes({typed("get fps"), enter, typed("ab"), grave, fly, grave, typed("c")}),
         {"> get fps"},
         "abc",
         "console",
         flew},
        {"text, a click on the console's close box, the console key, text",
         KeyBackquote,
         OnTheLine,
         strokes({typed("ab"), closeBox, grave, typed("cd")}),
         {},
         "abcd",
         "console",
         still},
        {"text, a click on the console's close box, flying, the Engine window's key",
         KeyBackquote,
         OnTheLine,
         strokes({typed("ab"), closeBox, fly, tap(KeyQ, "q")}),
         {},
         "ab",
         "debug",
         flew},
        {"the Engine window's and the console key, text, a click on the Engine window, text",
         KeyBackquote,
         Flying,
         strokes({tap(KeyQ, "q"), grave, typed("ab"), engine, typed("cd"), grave}),
         {},
         "ab",
         "debug",
         still},
        {"text, a click on the scene, flying, the console key, text",
         KeyBackquote,
         OnTheLine,
         strokes({typed("ab"), scene, fly, grave, typed("cd")}),
         {},
         "abcd",
         "console",
         flew},
        {"the Engine window's key, Tab into its slider, Return, the console key, a line",
         KeyBackquote,
         Flying,
         strokes({tap(KeyQ, "q"), tap(KeyTab), enter, grave, typed("get size"), enter}),
         {"> get size"},
         "",
         "console debug",
         still},
        {"a tilde with Shift, then the console key alone",
         KeyBackquote,
         OnTheLine,
         strokes({typed("a"), tilde, grave}),
         {},
         "a~",
         "",
         still},
    };
    for (const Case& c : cases) {
        RunTime::setKeyBinding(ActionConsole, c.consoleKey);
        std::vector<std::vector<Strokes>> deliveries;
        deliveries.push_back({c.keys});
        std::vector<Strokes> each;
        for (const Stroke& s : c.keys)
            each.push_back({s});
        deliveries.push_back(each);
        for (size_t at = 1; at < c.keys.size(); at++)
            deliveries.push_back({Strokes(c.keys.begin(), c.keys.begin() + at),
                                  Strokes(c.keys.begin() + at, c.keys.end())});
        Outcome first = deliver(c.start, deliveries[0]);
        std::vector<std::string> echoes;
        for (const std::string& l : first.logged) {
            if (l.rfind("> ", 0) == 0)
                echoes.push_back(l);
        }
        EXPECT_EQ(c.echoes, echoes) << c.name;
        EXPECT_EQ(c.line, first.line) << c.name;
        EXPECT_EQ(c.layers, first.layers) << c.name;
        EXPECT_EQ(c.moving, first.moving) << c.name;
        for (size_t d = 1; d < deliveries.size(); d++) {
            std::string how =
                (d == 1) ? "one event per frame" : "split after event " + std::to_string(d - 1);
            EXPECT_EQ(first, deliver(c.start, deliveries[d])) << c.name << ", " << how;
        }
    }
    RunTime::setKeyBinding(ActionConsole, KeyBackquote);
}

// ---------------------------------------------------------------------------
// Real key events from the X server: Shift and the console key make "~".

namespace {

bool xdotool(const std::string& window, const std::string& args) {
    std::string cmd = "xdotool windowfocus --sync " + window + " " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs frames until `done` holds, for at most a generous deadline.
template <typename Done> bool framesUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loopFrames(1);
    }
    return true;
}

} // namespace

namespace {

// Real key events sent to this process's own X window.
class RealKeysTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GLTestContext::videoDriver() != "x11")
            GTEST_SKIP() << "needs an X display";
        window = xWindowOf(getpid());
        ASSERT_FALSE(window.empty()) << "no window of this process found";
    }

    std::string window;
};

} // namespace

TEST_F(RealKeysTest, ShiftedConsoleKeyTypesATildeOnTheLine) {
    Menu::setVisible(true); // as at start: text input is on
    loopFrames(2);

    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return Console::isVisible() && Console::lineHasKeyboard(); }));
    LogCapture log;
    ASSERT_TRUE(xdotool(window, "type --delay 30 'set pakdir ~/qq'"));
    ASSERT_TRUE(xdotool(window, "key Return"));
    EXPECT_TRUE(framesUntil([&log] { return log.containsExact("> set pakdir ~/qq"); }))
        << log.text();
    EXPECT_TRUE(Console::isVisible()) << "the console closed on the tilde";

    ASSERT_TRUE(xdotool(window, "key grave"));
    EXPECT_TRUE(framesUntil([] { return !Console::isVisible(); }));
    ASSERT_TRUE(xdotool(window, "key grave"));
    EXPECT_TRUE(framesUntil([] { return Console::isVisible(); }));
}

// On slow frames the console key and the keys typed right after it reach the
// program in one batch, before the console has been drawn (and while the
// window system still gives keys no characters). Keys sent while no frame
// runs make such a batch; a level is shown, as when flying.
TEST_F(RealKeysTest, KeysInTheBatchOfTheConsoleKeyReachTheLine) {
    loadLevel();
    hideLayers();
    loopFrames(2);
    ASSERT_FALSE(Window::getTextInput());

    LogCapture log;
    ASSERT_TRUE(xdotool(window, "key grave type --delay 30 'get size'"));
    ASSERT_TRUE(xdotool(window, "key Return"));
    auto echoed = [&log] {
        for (const LogEntry& e : log.entries(LOG_USER)) {
            if (e.text.rfind("> ", 0) == 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(framesUntil(echoed)) << log.text();
    EXPECT_TRUE(log.containsExact("> get size")) << log.text();

    // The console key closes it, and the game key right after it flies.
    Camera::reset();
    Camera::update(0.0f);
    glm::vec3 p0 = Camera::getPosition();
    ASSERT_TRUE(xdotool(window, "key grave keydown w"));
    EXPECT_TRUE(framesUntil([] { return !Console::isVisible(); }));
    EXPECT_TRUE(framesUntil([p0] {
        Camera::update(0.05f);
        return glm::length(Camera::getPosition() - p0) > 0.001f;
    })) << "the game key did not fly";
    ASSERT_TRUE(xdotool(window, "keyup w"));
    loopFrames(3);
    Console::setVisible(true);
    loopFrames(3);
    EXPECT_TRUE(framesUntil([] { return Console::lineHasKeyboard(); }));
    pushTap(SDLK_RETURN);
    LogCapture typed;
    loopFrames(4);
    EXPECT_TRUE(typed.containsExact("> ")) << "the game key typed: " << typed.text();
}

namespace {

// Waits until the window system's queue holds `count` events of the types
// `first` to `last` (key events unless told), so that the next turn of the
// main loop takes them in one batch.
bool eventsQueued(int count, Uint32 first = SDL_KEYDOWN, Uint32 last = SDL_KEYUP) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, first, last) >= count)
            return true;
    }
    return false;
}

bool echoed(const LogCapture& log, const std::string& line) {
    return log.containsExact("> " + line);
}

} // namespace

// Slow frames: a line and the console key that closes the console arrive in
// one batch, and the line stays; Return while flying and the console key
// arrive in one batch, and keys typed after that frame still bring their
// characters.
TEST_F(RealKeysTest, BatchesOfSlowFramesKeepTheirCharacters) {
    loadLevel();
    hideLayers();
    loopFrames(2);
    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return Console::isVisible() && Console::lineHasKeyboard(); }));

    ASSERT_TRUE(xdotool(window, "type --delay 30 'get fps'"));
    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(eventsQueued(16));
    EXPECT_TRUE(framesUntil([] { return !Console::isVisible(); }));
    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return Console::isVisible() && Console::lineHasKeyboard(); }));
    LogCapture log;
    ASSERT_TRUE(xdotool(window, "key Return"));
    EXPECT_TRUE(framesUntil([&log] { return !log.entries(LOG_USER).empty(); }));
    EXPECT_TRUE(echoed(log, "get fps")) << log.text();

    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return !Console::isVisible() && !Window::getTextInput(); }));
    ASSERT_TRUE(xdotool(window, "key Return key grave"));
    ASSERT_TRUE(eventsQueued(4));
    loopFrames(1);
    ASSERT_TRUE(xdotool(window, "type --delay 30 'get size'"));
    ASSERT_TRUE(xdotool(window, "key Return"));
    log.clear();
    EXPECT_TRUE(framesUntil([&log] { return !log.entries(LOG_USER).empty(); }));
    EXPECT_TRUE(echoed(log, "get size")) << log.text();
}

// Escape on the console's line empties it; on the empty line it opens and
// closes the menu, and typing goes on.
TEST_F(RealKeysTest, EscapeOnTheConsoleLine) {
    Menu::setVisible(true);
    loopFrames(2);
    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return Console::isVisible() && Console::lineHasKeyboard(); }));
    Menu::setVisible(false);
    loopFrames(2);

    ASSERT_TRUE(xdotool(window, "type --delay 30 'ab'"));
    ASSERT_TRUE(xdotool(window, "key Escape"));
    loopFrames(6);
    EXPECT_FALSE(Menu::isVisible()) << "Escape on a line with text opened the menu";
    ASSERT_TRUE(xdotool(window, "key Escape"));
    EXPECT_TRUE(framesUntil([] { return Menu::isVisible(); }));
    loopFrames(4);
    ASSERT_TRUE(xdotool(window, "key Escape"));
    EXPECT_TRUE(framesUntil([] { return !Menu::isVisible(); }));
    EXPECT_TRUE(Console::isVisible());

    LogCapture log;
    ASSERT_TRUE(xdotool(window, "type --delay 30 'get size'"));
    ASSERT_TRUE(xdotool(window, "key Return"));
    EXPECT_TRUE(framesUntil([&log] { return log.containsExact("> get size"); })) << log.text();
}

// Slow frames with a click: a line typed right before a click on the
// console's close box stays on the line, and what is typed after the console
// key that opens it again follows it, whether all of it arrives in one batch
// or each part in a batch of its own.
TEST_F(RealKeysTest, TextAroundAClickOnTheCloseBoxStaysOnTheLine) {
    loadLevel();
    hideLayers();
    loopFrames(2);
    ASSERT_TRUE(xdotool(window, "key grave"));
    ASSERT_TRUE(framesUntil([] { return Console::isVisible() && Console::lineHasKeyboard(); }));
    glm::ivec2 box;
    ASSERT_TRUE(findCloseBox("Console", box));
    const std::string closeBox = "mousemove --window " + window + " " + std::to_string(box.x) +
                                 " " + std::to_string(box.y) + " click 1";

    // Each part: xdotool's commands, sent while no frame runs, and the key (or
    // button) events they queue.
    struct Part {
        std::vector<std::string> commands;
        int events;
        Uint32 first, last;
    };
    const Part ab{{"type ab"}, 4, SDL_KEYDOWN, SDL_KEYUP};
    const Part click{{closeBox}, 2, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP};
    const Part grave{{"key grave"}, 2, SDL_KEYDOWN, SDL_KEYUP};
    const Part cd{{"type cd"}, 4, SDL_KEYDOWN, SDL_KEYUP};
    const Part all{{"type ab", closeBox, "key grave", "type cd"}, 10, SDL_KEYDOWN, SDL_KEYUP};
    for (const std::vector<Part>& parts : {std::vector<Part>{all}, {ab, click, grave, cd}}) {
        SCOPED_TRACE((parts.size() == 1) ? "in one batch" : "each part in a batch of its own");
        for (const Part& p : parts) {
            for (const std::string& command : p.commands)
                ASSERT_TRUE(xdotool(window, command));
            ASSERT_TRUE(eventsQueued(p.events, p.first, p.last));
            loopFrames(1);
        }
        LogCapture log;
        ASSERT_TRUE(xdotool(window, "key Return"));
        EXPECT_TRUE(framesUntil([&log] { return !log.entries(LOG_USER).empty(); }));
        EXPECT_TRUE(echoed(log, "abcd")) << log.text();
        EXPECT_TRUE(Console::isVisible());
    }
}
