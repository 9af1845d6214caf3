// The GUI's input queue, the layer-toggle decision and the action router,
// with a GUI context only: no window, display or GL.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ActionRouter.h"
#include "GuiInputQueue.h"
#include "RunTime.h"
#include "imgui.h"
#include "support/GuiContext.h"
#include "utils/time.h"

namespace {

// One input the queue is given.
struct Input {
    enum Kind { Key, Text, Click } kind;
    int code; // key or button
    bool down;
    std::string text;
};

Input press(int key) {
    return {Input::Key, key, true, ""};
}
Input release(int key) {
    return {Input::Key, key, false, ""};
}
Input text(const char* t) {
    return {Input::Text, 0, false, t};
}
Input click(bool down) {
    return {Input::Click, 0, down, ""};
}

// What the GUI saw in one frame: the watched key held, the characters typed.
struct Seen {
    bool down;
    std::string text;
    bool operator==(const Seen& o) const { return (down == o.down) && (text == o.text); }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << (s.down ? "down" : "up") << ", \"" << s.text << "\"}";
}

// The layers and keyboard state the key sink decides with, moved on by what
// it decides as the program's does; the toggles and the presses that reach
// the game (with no layer shown).
GuiLayers sinkShown;
KeyContext sinkContext;
int sinkToggles = 0;
std::vector<int> gameKeys;
int frameIndex = 0;
std::vector<int> toggleFrames; // the frame of each toggle
std::vector<int> pressFrames;  // the frame each key press reached the sink
std::vector<int> buttonFrames; // the frame of each button transition

bool layerSink(int key, bool down) {
    GuiLayers t =
        GuiLayers::toggledBy(static_cast<KeyboardButton>(key), down, sinkContext, sinkShown);
    if (down && !sinkShown.any() && !t.any())
        gameKeys.push_back(key);
    if (down)
        pressFrames.push_back(frameIndex);
    LayersAhead ahead{sinkShown, sinkContext.focus};
    ahead.take(t);
    sinkShown = ahead.shown;
    sinkContext.focus = ahead.focus;
    if (t.any()) {
        sinkToggles++;
        toggleFrames.push_back(frameIndex);
    }
    return t.any();
}

void buttonSink(int, bool) {
    buttonFrames.push_back(frameIndex);
}

// The sink's decision for a press if it got it now, without taking it.
bool layerCheck(int key) {
    return GuiLayers::toggledBy(static_cast<KeyboardButton>(key), true, sinkContext, sinkShown)
        .any();
}

class GuiInput : public testing::Test {
protected:
    void SetUp() override {
        queue = GuiInputQueue();
        RunTime::initialize();
        createGuiContext(ImVec2(640, 480));
        for (KeyboardButton k :
             {KeyLeft, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyDel, KeyBackspace})
            queue.setEditingKey(k);
        for (KeyboardButton k : {KeyTab, KeyEnter, KeyEscape})
            queue.setFocusEditingKey(k);
        queue.setCtrlKey(KeyLeftCtrl);
        queue.setShiftKey(KeyLeftShift);
        queue.setShortcutKey(KeyZ);
        queue.setKeySink(&layerSink);
        queue.setFocusCheck(&layerCheck);
        queue.setButtonSink(&buttonSink);
        sinkShown = GuiLayers();
        sinkContext = KeyContext();
        sinkToggles = 0;
        gameKeys.clear();
        frameIndex = 0;
        toggleFrames.clear();
        pressFrames.clear();
        buttonFrames.clear();
    }

    void TearDown() override { ImGui::DestroyContext(); }

    void give(const Input& in) {
        switch (in.kind) {
        case Input::Key:
            queue.key(in.code, in.down);
            break;
        case Input::Text:
            queue.characters(in.text);
            break;
        case Input::Click:
            queue.mouseButton(0, in.down, 5.0f, 5.0f);
            break;
        }
    }

    // Gives each frame's inputs, then runs that frame; what the GUI saw of
    // `watched` and of typed text, frame by frame.
    std::vector<Seen> run(const std::vector<std::vector<Input>>& frames, int watched) {
        std::vector<Seen> seen;
        ImGuiIO& io = ImGui::GetIO();
        for (const auto& inputs : frames) {
            frameIndex = static_cast<int>(seen.size());
            queue.nextFrame();
            for (const Input& in : inputs)
                give(in);
            Seen s{io.KeysDown[watched], ""};
            for (ImWchar c : io.InputQueueCharacters)
                s.text += static_cast<char>(c);
            seen.push_back(s);
            ImGui::NewFrame();
            ImGui::Render();
        }
        return seen;
    }

    GuiInputQueue queue;
};

} // namespace

TEST_F(GuiInput, QueueHandsOnEveryTransitionInOrder) {
    struct Case {
        const char* name;
        std::vector<std::vector<Input>> frames;
        int watched;
        std::vector<Seen> seen;
    };
    const std::vector<Case> cases = {
        {"quick tap in one frame",
         {{press(KeyEnter), release(KeyEnter)}, {}, {}},
         KeyEnter,
         {{true, ""}, {false, ""}, {false, ""}}},
        {"press, release, press",
         {{press(KeyBackspace), release(KeyBackspace), press(KeyBackspace)}, {}, {}},
         KeyBackspace,
         {{true, ""}, {false, ""}, {true, ""}}},
        // Enter may move the keyboard focus, which the GUI does a frame later.
        {"text after Enter",
         {{press(KeyEnter), release(KeyEnter), text("ab")}, {}, {}, {}},
         KeyEnter,
         {{true, ""}, {false, ""}, {false, "ab"}, {false, ""}}},
        // A field that takes the keyboard with Tab ignores the editing keys of
        // that frame too; after other editing keys they only wait their turn.
        {"Enter after Tab",
         {{press(KeyTab), release(KeyTab), press(KeyEnter), release(KeyEnter)}, {}, {}, {}},
         KeyEnter,
         {{false, ""}, {false, ""}, {true, ""}, {false, ""}}},
        {"Enter after Backspace",
         {{press(KeyBackspace), release(KeyBackspace), press(KeyEnter), release(KeyEnter)}, {}, {}},
         KeyEnter,
         {{false, ""}, {true, ""}, {false, ""}}},
        {"text before Enter",
         {{text("ab"), press(KeyEnter)}, {release(KeyEnter)}},
         KeyEnter,
         {{true, "ab"}, {false, ""}}},
        // A click may move the focus: what is typed after it waits for it.
        {"a click and its release",
         {{click(true), click(false), text("x")}, {}, {}, {}},
         KeyUnknown,
         {{false, ""}, {false, ""}, {false, ""}, {false, "x"}}},
        // Auto-repeat changes nothing the GUI reads: it cannot pile up.
        {"key repeat",
         {{press(KeyBackspace), press(KeyBackspace), press(KeyBackspace), press(KeyBackspace),
           release(KeyBackspace), text("x")},
          {},
          {},
          {}},
         KeyBackspace,
         {{true, ""}, {false, ""}, {false, "x"}, {false, ""}}},
        {"keys the GUI does not read",
         {{press(KeyW), release(KeyW), press(KeyW)}},
         KeyW,
         {{true, ""}}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(c.seen, run(c.frames, c.watched)) << c.name;
    }
}

namespace {

KeyContext focusedOn(KeyboardFocus focus, bool modifierHeld = false) {
    KeyContext c;
    c.focus = focus;
    c.modifierHeld = modifierHeld;
    return c;
}

} // namespace

// A press that toggles a layer moves the keyboard focus: its own character
// is no text, and what is typed after it waits for the new focus. A console
// key that does not toggle types its character like any other key.
TEST_F(GuiInput, ALayerKeysCharacterIsNoText) {
    struct Case {
        const char* name;
        GuiLayers shown;
        KeyContext context;
        KeyboardButton key;
        const char* character;
        int toggles;
        std::string typed; // what reaches the GUI in all
    };
    GuiLayers console, menu;
    console.console = true;
    menu.menu = true;
    const KeyContext line = focusedOn(KeyboardFocus::ConsoleLine);
    const KeyContext shiftOnLine = focusedOn(KeyboardFocus::ConsoleLine, true);
    const KeyContext field = focusedOn(KeyboardFocus::TextField);
    const std::vector<Case> cases = {
        {"console key opens the console", menu, KeyContext(), KeyBackquote, "`", 1, "ok"},
        {"console key while the line is focused", console, line, KeyBackquote, "`", 1, "ok"},
        {"Shift+console key on the line", console, shiftOnLine, KeyBackquote, "~", 0, "~ok"},
        {"console key in another field", console, field, KeyBackquote, "`", 0, "`ok"},
        {"debug key while the line is focused", console, line, KeyQ, "q", 0, "qok"},
        {"debug key with no field focused", console, KeyContext(), KeyQ, "q", 1, "ok"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        sinkShown = c.shown;
        sinkContext = c.context;
        std::vector<Seen> seen =
            run({{press(c.key), text(c.character), release(c.key), text("ok")}, {}, {}, {}},
                KeyUnknown);
        std::string typed;
        for (const Seen& s : seen)
            typed += s.text;
        EXPECT_EQ(c.toggles, sinkToggles) << c.name;
        EXPECT_EQ(c.typed, typed) << c.name;
    }
}

namespace {

// A tap as the window system gives it: press, its character, release.
std::vector<Input> tap(int key, const char* character) {
    std::vector<Input> in{press(key)};
    if (character[0] != '\0')
        in.push_back(text(character));
    in.push_back(release(key));
    return in;
}

std::vector<Input> batch(std::initializer_list<std::vector<Input>> taps) {
    std::vector<Input> all;
    for (const auto& t : taps)
        all.insert(all.end(), t.begin(), t.end());
    return all;
}

} // namespace

// On slow frames a layer key and the keys typed right after it arrive in one
// batch, before the GUI has drawn a frame with the layer. Each key is judged
// by where the keys before it leave the keyboard, and what the GUI reads
// waits until the keyboard has moved (the frame after the next), in order.
TEST_F(GuiInput, KeysInTheBatchOfALayerKeyGoWhereItLeavesTheKeyboard) {
    struct Case {
        const char* name;
        GuiLayers shown;
        KeyboardFocus focus;
        KeyboardButton consoleKey;
        std::vector<Input> batch;
        GuiLayers after;
        std::vector<Seen> seen; // Enter held and text, frame by frame
        std::vector<int> game;
    };
    GuiLayers none, console, menuAndConsole, debugAndMenu;
    console.console = true;
    menuAndConsole.menu = menuAndConsole.console = true;
    debugAndMenu.debug = debugAndMenu.menu = true;
    const std::vector<Seen> lineInThirdFrame = {
        {false, ""}, {false, ""}, {true, "qget"}, {false, ""}};
    const std::vector<Case> cases = {
        {"console key, then a line with the debug key in it",
         none,
         KeyboardFocus::None,
         KeyBackquote,
         batch({tap(KeyBackquote, "`"), tap(KeyQ, "q"), tap(KeyG, "g"), tap(KeyE, "e"),
                tap(KeyT, "t"), tap(KeyEnter, "")}),
         console,
         lineInThirdFrame,
         {}},
        {"console key without a character, then a line",
         none,
         KeyboardFocus::None,
         KeyF1,
         batch({tap(KeyF1, ""), tap(KeyQ, "q"), tap(KeyG, "g"), tap(KeyE, "e"), tap(KeyT, "t"),
                tap(KeyEnter, "")}),
         console,
         lineInThirdFrame,
         {}},
        {"console key, then Enter at once",
         none,
         KeyboardFocus::None,
         KeyBackquote,
         batch({tap(KeyBackquote, ""), tap(KeyEnter, "")}),
         console,
         {{false, ""}, {false, ""}, {true, ""}, {false, ""}},
         {}},
        {"console key closes, then a game key",
         console,
         KeyboardFocus::ConsoleLine,
         KeyBackquote,
         batch({tap(KeyBackquote, "`"), tap(KeyW, "w")}),
         none,
         {{false, ""}, {false, ""}, {false, "w"}, {false, ""}},
         {KeyW}},
        {"Escape opens the menu, then its console key and a line",
         none,
         KeyboardFocus::None,
         KeyBackquote,
         batch({tap(KeyEscape, ""), tap(KeyBackquote, "`"), tap(KeyQ, "q"), tap(KeyEnter, "")}),
         menuAndConsole,
         // Escape's release waits a frame behind its press, the rest behind it.
         {{false, ""}, {false, ""}, {false, ""}, {true, "q"}, {false, ""}},
         {}},
        {"debug key, then a word and the menu key",
         none,
         KeyboardFocus::None,
         KeyBackquote,
         batch({tap(KeyQ, "q"), tap(KeyA, "a"), tap(KeyEscape, "")}),
         debugAndMenu,
         {{false, ""}, {false, ""}, {false, "a"}, {false, ""}},
         {}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        RunTime::setKeyBinding(ActionConsole, c.consoleKey);
        sinkShown = c.shown;
        sinkContext.focus = c.focus;
        std::vector<std::vector<Input>> frames(c.seen.size());
        frames[0] = c.batch;
        EXPECT_EQ(c.seen, run(frames, KeyEnter)) << c.name;
        EXPECT_EQ(c.after.debug, sinkShown.debug) << c.name;
        EXPECT_EQ(c.after.console, sinkShown.console) << c.name;
        EXPECT_EQ(c.after.menu, sinkShown.menu) << c.name;
        EXPECT_EQ(c.game, gameKeys) << c.name;
    }
    RunTime::setKeyBinding(ActionConsole, KeyBackquote);
}

// A layer key after a press the GUI reads, a click or characters waits for a
// frame of its own: the GUI's frame first gives them to the window they were
// typed for, which the key may close. Releases, keys the GUI does not read and
// other toggles hold nothing back.
TEST_F(GuiInput, ALayerKeyWaitsUntilEarlierInputHasReachedTheGUI) {
    const KeyboardFocus line = KeyboardFocus::ConsoleLine;
    struct Case {
        const char* name;
        KeyboardFocus focus; // with the console shown
        std::vector<Input> before;
        std::vector<int> toggleFrames;
    };
    const std::vector<Case> cases = {
        {"characters", line, {text("ab")}, {1}},
        {"an editing key", line, {press(KeyBackspace)}, {1}},
        // A button acts as it is let go, a frame after its press.
        {"a click", line, {click(true), click(false)}, {2}},
        {"a release", line, {release(KeyEnter)}, {0}},
        {"a key the GUI does not read", line, {press(KeyW), release(KeyW)}, {0}},
        {"another toggle", KeyboardFocus::None, {press(KeyQ), release(KeyQ)}, {0, 0}},
    };
    GuiLayers console;
    console.console = true;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        sinkShown = console;
        sinkContext.focus = c.focus;
        std::vector<Input> batch = c.before;
        batch.push_back(press(KeyBackquote));
        batch.push_back(release(KeyBackquote));
        run({batch, {}, {}}, KeyUnknown);
        EXPECT_EQ(c.toggleFrames, toggleFrames) << c.name;
    }
}

// A click may take the keyboard's focus or close the window it was typed for,
// as a layer key may: it waits for a frame of its own behind a press the GUI
// reads or characters. It also ends its frame, and what is typed after it
// waits for the focus it may have moved.
TEST_F(GuiInput, AClickWaitsForEarlierInputAndEndsItsFrame) {
    struct Case {
        const char* name;
        std::vector<Input> batch;
        std::vector<int> buttonFrames; // the click's press and release
        std::vector<int> pressFrames;  // every key press
        std::vector<std::string> text; // the characters, frame by frame
    };
    const std::vector<std::string> noText(5, "");
    const std::vector<Case> cases = {
        {"characters before",
         {text("ab"), click(true), click(false)},
         {1, 2},
         {},
         {"ab", "", "", "", ""}},
        {"a press the GUI reads before",
         {press(KeyBackspace), click(true), click(false)},
         {1, 2},
         {0},
         noText},
        {"a key the GUI does not read before",
         {press(KeyW), release(KeyW), click(true), click(false)},
         {0, 1},
         {0},
         noText},
        {"a release before", {release(KeyEnter), click(true), click(false)}, {0, 1}, {}, noText},
        {"a layer key before",
         {press(KeyBackquote), click(true), click(false)},
         {2, 3},
         {0},
         noText},
        {"a key and characters after",
         {click(true), click(false), press(KeyW), text("w")},
         {0, 1},
         {2},
         {"", "", "", "w", ""}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::vector<std::vector<Input>> frames(c.text.size());
        frames[0] = c.batch;
        std::vector<std::string> text;
        for (const Seen& s : run(frames, KeyUnknown))
            text.push_back(s.text);
        EXPECT_EQ(c.buttonFrames, buttonFrames) << c.name;
        EXPECT_EQ(c.pressFrames, pressFrames) << c.name;
        EXPECT_EQ(c.text, text) << c.name;
    }
}

// The GUI's own key repeat (its delay, then every 0.05 s) follows real time
// when its frame time comes from the frame clock, even for frames far shorter
// than a millisecond. Each frame lasts at least 0.2 ms: the GUI adds frame
// times up in single precision, which drifts for frames of a microsecond or so.
TEST_F(GuiInput, HeldKeyRepeatsInRealTime) {
    ImGuiIO& io = ImGui::GetIO();
    FrameClock clock;
    queue.key(KeyEnter, true);
    auto start = std::chrono::steady_clock::now();
    int presses = 0;
    float elapsed = 0.0f;
    while (elapsed < 0.5f) {
        auto frameStart = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - frameStart < std::chrono::microseconds(200)) {
        }
        queue.nextFrame();
        io.DeltaTime = clock.tick();
        ImGui::NewFrame();
        if (ImGui::IsKeyPressed(KeyEnter, true))
            presses++;
        ImGui::Render();
        elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    }
    // The first press, then one each time the held time passes a repeat.
    int most = 3 + static_cast<int>((elapsed - io.KeyRepeatDelay) / io.KeyRepeatRate);
    EXPECT_GE(presses, 1);
    EXPECT_LE(presses, most) << "in " << elapsed << " s";
}

TEST(LayerToggle, ByKeyLayersAndKeyboardFocus) {
    RunTime::initialize();
    GuiLayers none, console, menu, debug;
    console.console = true;
    menu.menu = true;
    debug.debug = true;
    KeyContext free, systemKey, shift = focusedOn(KeyboardFocus::None, true);
    systemKey.systemKeyHeld = true;
    const KeyContext line = focusedOn(KeyboardFocus::ConsoleLine);
    const KeyContext shiftOnLine = focusedOn(KeyboardFocus::ConsoleLine, true);
    const KeyContext field = focusedOn(KeyboardFocus::TextField);
    const KeyContext button = focusedOn(KeyboardFocus::OtherItem);
    struct Case {
        const char* name;
        KeyboardButton key;
        bool pressed;
        KeyContext context;
        GuiLayers shown;
        bool debug, console, menu; // toggled
    };
    const Case cases[] = {
        {"debug key", KeyQ, true, free, none, true, false, false},
        {"console key", KeyBackquote, true, free, menu, false, true, false},
        {"menu key", KeyEscape, true, free, debug, false, false, true},
        {"release", KeyQ, false, free, none, false, false, false},
        {"system key held", KeyBackquote, true, systemKey, console, false, false, false},
        {"unbound key", KeyUnknown, true, free, none, false, false, false},
        {"console key closes a focused console", KeyBackquote, true, line, console, false, true,
         false},
        {"Shift+console key types on the line", KeyBackquote, true, shiftOnLine, console, false,
         false, false},
        {"Shift+console key leaves a shown console open", KeyBackquote, true, shift, console, false,
         false, false},
        {"Shift+console key still opens it", KeyBackquote, true, shift, none, false, true, false},
        {"console key types into another field", KeyBackquote, true, field, console, false, false,
         false},
        {"console key closes with a button held", KeyBackquote, true, button, console, false, true,
         false},
        {"debug key types into the focused console", KeyQ, true, line, console, false, false,
         false},
        {"console key types into a focused menu field", KeyBackquote, true, field, menu, false,
         false, false},
        {"menu key leaves a focused field alone", KeyEscape, true, field, menu, false, false,
         false},
    };
    for (const Case& c : cases) {
        GuiLayers t = GuiLayers::toggledBy(c.key, c.pressed, c.context, c.shown);
        EXPECT_EQ(c.debug, t.debug) << c.name;
        EXPECT_EQ(c.console, t.console) << c.name;
        EXPECT_EQ(c.menu, t.menu) << c.name;
    }

    // A key bound to two layers toggles both.
    RunTime::setKeyBinding(ActionMenu, KeyQ);
    GuiLayers t = GuiLayers::toggledBy(KeyQ, true, free, none);
    EXPECT_TRUE(t.debug && t.menu && !t.console);
}

// A console key on a letter, digit or space types that while the console's
// line has the keyboard (else no command with it could be typed, "bind"
// included); elsewhere it toggles the console as any console key.
TEST(LayerToggle, ConsoleKeyThatTypesTextIsText) {
    GuiLayers none, console;
    console.console = true;
    const KeyContext line = focusedOn(KeyboardFocus::ConsoleLine);
    const KeyContext button = focusedOn(KeyboardFocus::OtherItem);
    for (KeyboardButton key : {KeyE, Key0, KeyZ, KeySpace, KeyF1, KeySlash}) {
        RunTime::initialize();
        RunTime::setKeyBinding(ActionConsole, key);
        bool text = (key != KeyF1) && (key != KeySlash);
        EXPECT_EQ(!text, GuiLayers::toggledBy(key, true, line, console).console) << key;
        EXPECT_TRUE(GuiLayers::toggledBy(key, true, button, console).console) << key;
        EXPECT_TRUE(GuiLayers::toggledBy(key, true, KeyContext(), console).console) << key;
        EXPECT_TRUE(GuiLayers::toggledBy(key, true, KeyContext(), none).console) << key;
    }
    RunTime::initialize();
}

// ---------------------------------------------------------------------------
// The action router, with a stand-in game that, like the real one, passes on
// a start or an end only when the action's held state changes.

namespace {

std::vector<std::string> gameLog;
bool held[ActionEventCount];

void game(ActionEvents action, bool ended) {
    if (held[action] == !ended)
        return;
    held[action] = !ended;
    gameLog.push_back(std::to_string(action) + (ended ? "-" : "+"));
}

} // namespace

TEST(ActionRouter, ActionsReachTheGameOncePerFrameAtLeast) {
    RunTime::initialize();
    struct Step {
        enum Op { Frame, Key, Layers } op;
        KeyboardButton key;
        bool on; // pressed, or a layer shown
    };
    auto frame = [](bool layerShown) { return Step{Step::Frame, KeyUnknown, layerShown}; };
    auto key = [](KeyboardButton k, bool pressed) { return Step{Step::Key, k, pressed}; };
    auto layers = [](bool shown) { return Step{Step::Layers, KeyUnknown, shown}; };
    const std::string fwd = std::to_string(ActionForward), left = std::to_string(ActionLeft);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> log; // "|" where a frame begins
    };
    const std::vector<Case> cases = {
        {"quick tap in one frame",
         {key(KeyW, true), key(KeyW, false), frame(false), frame(false)},
         {fwd + "+", "|", fwd + "-", "|"}},
        {"press, release, press in one frame",
         {key(KeyW, true), key(KeyW, false), key(KeyW, true), frame(false), frame(false)},
         {fwd + "+", "|", "|"}},
        {"release in a later frame",
         {key(KeyW, true), frame(false), key(KeyW, false), frame(false)},
         {fwd + "+", "|", fwd + "-", "|"}},
        {"key repeat",
         {key(KeyA, true), key(KeyA, true), frame(false), key(KeyA, true)},
         {left + "+", "|"}},
        {"a layer opens while a movement key is held",
         {key(KeyW, true), frame(false), layers(true), key(KeyW, false), layers(true)},
         {fwd + "+", "|", fwd + "-"}},
        {"a layer opens in the frame of the tap",
         {key(KeyW, true), key(KeyW, false), layers(true), frame(true)},
         {fwd + "+", fwd + "-", "|"}},
        {"toggle keys reach no action",
         {key(KeyQ, true), key(KeyEscape, true), frame(false)},
         {"|"}},
    };
    for (const Case& c : cases) {
        gameLog.clear();
        for (bool& h : held)
            h = false;
        ActionRouter router(&game);
        router.beginFrame();
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Step::Frame:
                router.endFrame(s.on);
                gameLog.push_back("|");
                EXPECT_TRUE(router.beginFrame()) << c.name;
                EXPECT_FALSE(router.beginFrame()) << c.name;
                break;
            case Step::Key:
                router.routeKey(s.key, s.on);
                break;
            case Step::Layers:
                router.layersShown(s.on);
                break;
            }
        }
        EXPECT_EQ(c.log, gameLog) << c.name;
    }
}
