// Opening the console always gives a console in front, whole, whose line takes
// the keyboard and runs the next typed line, whatever the GUI was doing before:
// a table of GUI states, then long seeded random input. What is typed as the
// line takes the keyboard reaches it.

#include <cctype>
#include <cfloat>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Console.h"
#include "Menu.h"
#include "RunTime.h"
#include "UI.h"
#include "commands/Command.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "system/Keys.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "support/LogCapture.h"
#include "support/UITest.h"

namespace {

// A key as `bind` names it, for the story of a random sequence.
std::string nameOf(KeyboardButton key) {
    if (((key >= KeyA) && (key <= KeyZ)) || ((key >= Key0) && (key <= Key9)))
        return std::string(1, static_cast<char>(key));
    for (const KeyRow& row : keyTable()) {
        if ((row.key == key) && (row.bindName != nullptr))
            return row.bindName;
    }
    return std::to_string(key);
}

bool opensALayer(KeyboardButton key) {
    return keyMatches(key, ActionConsole) || keyMatches(key, ActionDebug) ||
           keyMatches(key, ActionMenu);
}

// The character a key types, with Shift held or not; none for the others.
std::string characterOf(KeyboardButton key, bool shift) {
    if ((key >= KeyA) && (key <= KeyZ))
        return std::string(1, static_cast<char>(shift ? std::toupper(key) : key));
    if ((key >= Key0) && (key <= Key9))
        return shift ? "" : std::string(1, static_cast<char>(key));
    if (key == KeySpace)
        return " ";
    if (key == KeyBackquote)
        return shift ? "~" : "`";
    return "";
}

// A user's hands on the keyboard and the mouse, through the GUI's handlers as
// the window layer calls them. A key's press carries its character while text
// input is on, or when the key opens a layer (the window starts text input
// as such a key is queued). Frames run only when asked for, so that input
// piles up in batches as on slow frames.
class Hands {
public:
    void press(KeyboardButton key) {
        bool shift = held.count(KeyLeftShift) > 0;
        bool textOn = textInput || opensALayer(key);
        held.insert(key);
        UI::handleKeyboard(key, true);
        std::string c = characterOf(key, shift);
        if (textOn && !c.empty())
            UI::handleText(&c[0], false);
    }

    void release(KeyboardButton key) {
        held.erase(key);
        UI::handleKeyboard(key, false);
    }

    void tap(KeyboardButton key) {
        press(key);
        release(key);
    }

    // Each key of the line in a frame of its own, then Enter.
    void typeLine(const std::string& line) {
        for (char c : line) {
            tap((c == ' ') ? KeySpace : static_cast<KeyboardButton>(c));
            frames(1);
        }
        tap(KeyEnter);
        settle();
    }

    void moveTo(ImVec2 at) {
        pointer = at;
        UI::handleMouseMotion(0, 0, static_cast<int>(at.x), static_cast<int>(at.y));
    }

    void button(bool down) {
        buttonHeld = down;
        UI::handleMouseClick(static_cast<unsigned int>(pointer.x),
                             static_cast<unsigned int>(pointer.y), KeyLeftMouse, !down);
    }

    void click(ImVec2 at) {
        moveTo(at);
        button(true);
        button(false);
    }

    void drag(ImVec2 from, ImVec2 to) {
        moveTo(from);
        button(true);
        frames(1);
        for (int step = 1; step <= 4; step++) {
            moveTo(ImVec2(from.x + (to.x - from.x) * static_cast<float>(step) / 4.0f,
                          from.y + (to.y - from.y) * static_cast<float>(step) / 4.0f));
            frames(1);
        }
        button(false);
    }

    // Lets go of every key and the button, as hands leave the keyboard.
    void letGo() {
        std::set<KeyboardButton> keys = held;
        for (KeyboardButton k : keys)
            release(k);
        if (buttonHeld)
            button(false);
    }

    void frames(int n) {
        for (int i = 0; i < n; i++) {
            frame();
            textInput = Window::getTextInput();
        }
    }

    // Frames until all that waited has reached the GUI.
    bool settle() {
        int still = 0;
        for (int i = 0; (i < 2000) && (still < 4); i++) {
            std::vector<long> before = guiSeen();
            frames(1);
            still = (before == guiSeen()) ? still + 1 : 0;
        }
        return still >= 4;
    }

    // The console key until it has opened the console: a shown console closes
    // on the first press. False when a press did something else.
    bool openConsoleByKey() {
        settle();
        if (Console::isVisible()) {
            tap(KeyBackquote);
            settle();
            if (Console::isVisible())
                return false;
        }
        tap(KeyBackquote);
        settle();
        return Console::isVisible();
    }

private:
    std::set<KeyboardButton> held;
    bool buttonHeld = false;
    ImVec2 pointer = ImVec2(-1, -1);
    bool textInput = Window::getTextInput();
};

ImGuiWindow* windowNamed(const char* name) {
    return ImGui::FindWindowByName(name);
}

ImGuiID itemOf(ImGuiWindow* window, const char* label) {
    return ImHashStr(label, 0, window->ID);
}

// Where the pointer finds the item: the left part of every row of the window
// is tried, top to bottom.
bool findItem(const char* windowName, const char* label, ImVec2& at) {
    ImGuiWindow* w = windowNamed(windowName);
    if (w == nullptr)
        return false;
    const ImGuiID id = itemOf(w, label);
    for (float y = w->Pos.y + 1.0f; y < w->Pos.y + w->Size.y; y += 3.0f) {
        at = ImVec2(w->Pos.x + 40.0f, y);
        if (pointedAt(at).second == id)
            return true;
    }
    return false;
}

// A point of the window with no item under it and no other window over it.
bool findFreePart(const char* windowName, ImVec2& at) {
    ImGuiWindow* w = windowNamed(windowName);
    if (w == nullptr)
        return false;
    for (float y = w->InnerRect.Max.y - 6.0f; y > w->InnerRect.Min.y; y -= 6.0f) {
        for (float x = w->InnerRect.Min.x + 6.0f; x < w->InnerRect.Max.x; x += 24.0f) {
            at = ImVec2(x, y);
            if (pointedAt(at) == std::make_pair(w, static_cast<ImGuiID>(0)))
                return true;
        }
    }
    return false;
}

ImVec2 titleBarOf(const char* windowName) {
    ImGuiWindow* w = windowNamed(windowName);
    return (w == nullptr) ? ImVec2(-1, -1)
                          : ImVec2(w->Pos.x + w->Size.x / 3.0f, w->TitleBarRect().GetCenter().y);
}

// Who has the keyboard, and which keys the GUI holds down.
std::string guiState() {
    const ImGuiContext& g = *GImGui;
    std::ostringstream os;
    os << "console " << Console::isVisible() << ", engine " << UI::isVisible() << ", menu "
       << Menu::isVisible() << "; active " << g.ActiveId << " in "
       << (g.ActiveIdWindow ? g.ActiveIdWindow->Name : "-") << ", text field "
       << g.InputTextState.ID << ", nav window " << (g.NavWindow ? g.NavWindow->Name : "-")
       << ", keyboard wanted " << g.IO.WantCaptureKeyboard << ", line "
       << Console::lineHasKeyboard() << "; keys down:";
    for (int k = 0; k < 512; k++) {
        if (g.IO.KeysDown[k])
            os << " " << k;
    }
    return os.str();
}

// The console is the front window, whole, and its line holds the keyboard.
::testing::AssertionResult consoleTakesTheKeyboard() {
    const ImGuiContext& g = *GImGui;
    ImGuiWindow* console = windowNamed("Console");
    if ((console == nullptr) || !Console::isVisible())
        return ::testing::AssertionFailure() << "the console is not shown";
    if (console->Collapsed)
        return ::testing::AssertionFailure() << "the console is collapsed";
    if (g.Windows.back()->RootWindow != console)
        return ::testing::AssertionFailure()
               << "\"" << g.Windows.back()->RootWindow->Name << "\" is in front of the console";
    if (g.ActiveId != itemOf(console, "Command")) {
        ImGuiWindow* other = g.ActiveIdWindow;
        return ::testing::AssertionFailure()
               << "the keyboard is with " << (other ? other->Name : "no window") << "'s item "
               << g.ActiveId;
    }
    return ::testing::AssertionSuccess();
}

// The text of the field that holds the keyboard.
std::string lineText() {
    const ImGuiInputTextState& state = GImGui->InputTextState;
    return (state.TextA.Data == nullptr) ? "" : state.TextA.Data;
}

// The line runs: its echo is logged. Text left on it from before is emptied
// first, by Escape.
::testing::AssertionResult aLineRuns(Hands& hands) {
    if (!lineText().empty()) {
        hands.tap(KeyEscape);
        hands.settle();
        if (!lineText().empty())
            return ::testing::AssertionFailure() << "Escape left \"" << lineText() << "\"";
    }
    LogCapture log;
    hands.typeLine("get size");
    if (log.containsExact("> get size"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the typed line did not run:\n" << log.text();
}

const char* const engineHeaders[] = {
    "Render Settings##render", "RunTime Settings", "Performance",
    "Texture Viewer",          "Textile Viewer",   "Animated Textile Viewer",
    "Sprite Sequence Viewer",  "Sound Sources",    "Sound Details",
    "Sound Map Player"};

// Opens or closes the Engine window's sections, as their headers keep it.
void showSections(bool open, const char* const* headers, size_t count) {
    ImGuiWindow* engine = windowNamed("Engine");
    for (size_t i = 0; (engine != nullptr) && (i < count); i++)
        engine->StateStorage.SetInt(itemOf(engine, headers[i]), open ? 1 : 0);
}

class ConsoleFocus : public UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        Command::fillCommandList();
        ImGui::GetIO().MouseClickedTime[0] = -DBL_MAX;
    }

    void TearDown() override {
        ImGui::GetIO().MouseDoubleClickTime = doubleClickTime;
        UITest::TearDown();
        frame();
    }

    // The Engine window shown with its runtime settings, opened by a click on
    // their header.
    void showRuntimeSettings() {
        UI::setVisible(true);
        hands.frames(3);
        showSections(false, engineHeaders, sizeof(engineHeaders) / sizeof(engineHeaders[0]));
        hands.frames(1);
        ImVec2 header;
        ASSERT_TRUE(findItem("Engine", "RunTime Settings", header));
        hands.click(header);
        hands.moveTo(ImVec2(-1, -1));
        hands.frames(3);
        ASSERT_TRUE(findItem("Engine", "Volume##runtime", volume));
        hands.moveTo(ImVec2(-1, -1));
        hands.frames(1);
    }

    void showConsole() {
        Console::setVisible(true);
        hands.frames(3);
        ASSERT_TRUE(consoleTakesTheKeyboard());
    }

    void doubleClick(ImVec2 at) {
        ImGui::GetIO().MouseDoubleClickTime = 60.0f; // however slow the frames
        hands.moveTo(at);
        hands.frames(2);
        hands.click(at);
        hands.frames(3);
        hands.click(at);
        hands.frames(3);
        ImGui::GetIO().MouseDoubleClickTime = doubleClickTime;
    }

    Hands hands;
    ImVec2 volume;
    const float doubleClickTime = ImGui::GetIO().MouseDoubleClickTime;
};

} // namespace

TEST_F(ConsoleFocus, TheConsoleKeyGivesALineThatRunsAfterAnyUseOfTheGUI) {
    NoPixels noPixels;
    const struct {
        const char* name;
        void (*setup)(ConsoleFocus&, Hands&);
    } cases[] = {
        {"Tab into the Volume slider, Return",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             h.tap(KeyTab);
             h.frames(3);
             h.tap(KeyEnter);
             h.frames(3);
         }},
        {"Tab into the Volume slider and Return at once",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             h.tap(KeyTab);
             h.tap(KeyEnter);
             h.settle();
         }},
        {"Tab into the Volume slider, Escape",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             h.tap(KeyTab);
             h.frames(3);
             h.tap(KeyEscape);
             h.frames(3);
         }},
        {"Tab twice, Return",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             h.tap(KeyTab);
             h.frames(3);
             h.tap(KeyTab);
             h.frames(3);
             h.tap(KeyEnter);
             h.frames(3);
         }},
        {"Ctrl+click on the Volume slider, Return",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             h.press(KeyLeftCtrl);
             h.click(t.volume);
             h.frames(2);
             h.release(KeyLeftCtrl);
             h.moveTo(ImVec2(-1, -1));
             h.frames(2);
             h.tap(KeyEnter);
             h.frames(3);
         }},
        {"a text field left with Enter",
         [](ConsoleFocus& t, Hands& h) {
             t.showRuntimeSettings();
             ImVec2 field;
             ASSERT_TRUE(findItem("Engine", "PakDir##runtime", field));
             h.click(field);
             h.settle();
             // While the field holds the keyboard, the console key types there.
             h.tap(KeyBackquote);
             h.settle();
             ASSERT_FALSE(Console::isVisible());
             ASSERT_NE(std::string::npos, lineText().find('`')) << lineText();
             h.tap(KeyBackspace);
             h.tap(KeyEnter);
             h.settle();
         }},
        {"the console collapsed by a double click on its title bar",
         [](ConsoleFocus& t, Hands&) {
             t.showConsole();
             t.doubleClick(titleBarOf("Console"));
             ASSERT_TRUE(windowNamed("Console")->Collapsed);
         }},
        {"the Engine window clicked in front of the open console",
         [](ConsoleFocus& t, Hands& h) {
             t.showConsole();
             UI::setVisible(true);
             h.frames(3);
             ImVec2 free;
             ASSERT_TRUE(findFreePart("Engine", free));
             h.click(free);
             h.frames(3);
             ASSERT_EQ(windowNamed("Engine"), GImGui->Windows.back()->RootWindow);
         }},
        {"the menu's file dialog open",
         [](ConsoleFocus&, Hands& h) {
             Menu::setVisible(true);
             h.settle();
             ImVec2 button;
             ASSERT_TRUE(findItem("Menu", "Select Level File", button));
             h.click(button);
             h.settle();
             ImGuiWindow* dialog = windowNamed("Select a file##filedialog");
             ASSERT_TRUE((dialog != nullptr) && dialog->WasActive);
         }},
        {"the console moved by its title bar",
         [](ConsoleFocus& t, Hands& h) {
             t.showConsole();
             ImVec2 from = titleBarOf("Console");
             h.drag(from, ImVec2(from.x + 40.0f, from.y + 30.0f));
             h.frames(3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hideLayers();
        hands.moveTo(ImVec2(-1, -1));
        hands.frames(3);
        c.setup(*this, hands);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(hands.openConsoleByKey());
        EXPECT_TRUE(consoleTakesTheKeyboard());
        EXPECT_TRUE(aLineRuns(hands));
    }
    // The file dialog would show again with the menu: closed by its box.
    hideLayers();
    Menu::setVisible(true);
    hands.settle();
    glm::ivec2 box;
    ASSERT_TRUE(findCloseBox("Select a file##filedialog", box));
    hands.click(ImVec2(static_cast<float>(box.x), static_cast<float>(box.y)));
    hands.settle();
    EXPECT_FALSE(windowNamed("Select a file##filedialog")->WasActive);
}

// The pointer over the line of a console that lost the keyboard gives the line
// the keyboard in the next frame: what is typed in that frame (the GUI drops
// the characters of the frame a field takes the keyboard so) reaches it too,
// typed a key a frame or all at once.
TEST_F(ConsoleFocus, TypingAsThePointerGivesTheLineTheKeyboardLosesNothing) {
    NoPixels noPixels;
    for (bool keyAFrame : {true, false}) {
        SCOPED_TRACE(keyAFrame ? "a key a frame" : "all at once");
        hideLayers();
        Menu::setVisible(true);
        Console::setVisible(true);
        hands.settle();
        // A click on the menu's page, which stays behind the console, takes
        // the keyboard from the line.
        ImVec2 line, page;
        ASSERT_TRUE(findItem("Console", "Command", line));
        ASSERT_TRUE(findFreePart("Menu", page));
        hands.click(page);
        hands.settle();
        ASSERT_TRUE(Console::isVisible());
        ASSERT_FALSE(Console::lineHasKeyboard());

        hands.moveTo(line);
        hands.frames(1);
        ASSERT_EQ(itemOf(windowNamed("Console"), "Command"), GImGui->HoveredId);
        LogCapture log;
        if (keyAFrame) {
            hands.typeLine("get size");
        } else {
            for (char c : std::string("get size"))
                hands.tap((c == ' ') ? KeySpace : static_cast<KeyboardButton>(c));
            hands.tap(KeyEnter);
            hands.settle();
        }
        EXPECT_TRUE(log.containsExact("> get size")) << log.text();
    }
}

namespace {

// Long random input over the Engine window's sections and the viewers, with
// the console now and then: keys with and without Shift and Ctrl, presses and
// releases apart, clicks, double clicks, drags and the wheel, in batches of
// any size between frames.
class RandomInput {
public:
    RandomInput(unsigned int seed, Hands& hands) : rng(seed), hands(hands) {}

    void run(int events) {
        for (int i = 0; i < events; i++) {
            oneEvent();
            if (chance(2))
                hands.frames(pick(3));
        }
    }

    std::string said() const { return story.str(); }

private:
    static constexpr KeyboardButton keys[] = {
        KeyA,     KeyE,    KeyQ,     KeyS,      KeyW,         Key1,         Key9,
        KeySpace, KeyTab,  KeyEnter, KeyEscape, KeyBackspace, KeyBackquote, KeyUp,
        KeyDown,  KeyLeft, KeyRight, KeyZ,      KeyV};

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int inN) { return pick(inN) == 0; }

    // A point over the Engine window, or the console while it is shown.
    ImVec2 somewhere() {
        ImGuiWindow* w = windowNamed((Console::isVisible() && chance(3)) ? "Console" : "Engine");
        if ((w == nullptr) || !w->WasActive)
            return ImVec2(static_cast<float>(pick(600)), static_cast<float>(pick(400)));
        return ImVec2(w->Pos.x + static_cast<float>(pick(static_cast<int>(w->Size.x) + 1)),
                      w->Pos.y + static_cast<float>(pick(static_cast<int>(w->Size.y) + 1)));
    }

    void oneEvent() {
        KeyboardButton key = keys[pick(sizeof(keys) / sizeof(keys[0]))];
        ImVec2 at = somewhere();
        switch (pick(8)) {
        case 0:
        case 1:
        case 2:
            story << " " << nameOf(key);
            hands.tap(key);
            break;
        case 3: {
            KeyboardButton modifier = chance(2) ? KeyLeftShift : KeyLeftCtrl;
            story << " " << nameOf(modifier) << "+" << nameOf(key);
            hands.press(modifier);
            hands.tap(key);
            hands.release(modifier);
            break;
        }
        case 4: {
            bool down = chance(2);
            story << " " << nameOf(key) << (down ? "-down" : "-up");
            if (down)
                hands.press(key);
            else
                hands.release(key);
            break;
        }
        case 5:
            story << " click(" << at.x << "," << at.y << ")";
            hands.click(at);
            break;
        case 6: {
            ImVec2 to = somewhere();
            story << " drag(" << at.x << "," << at.y << "->" << to.x << "," << to.y << ")";
            hands.drag(at, to);
            break;
        }
        default:
            story << " wheel";
            hands.moveTo(at);
            UI::handleMouseScroll(0, chance(2) ? 1 : -1);
            break;
        }
    }

    std::mt19937 rng;
    Hands& hands;
    std::ostringstream story;
};

constexpr KeyboardButton RandomInput::keys[];

} // namespace

TEST_F(ConsoleFocus, AfterRandomInputEscapeAndTheConsoleKeyGiveALineThatRuns) {
    loadLevel();
    NoPixels noPixels;
    const glm::ivec2 size = Window::getSize();
    const std::string dirs[] = {RunTime::getBaseDir(), RunTime::getPakDir(), RunTime::getAudioDir(),
                                RunTime::getDataDir()};
    const char* const kept[] = {"ImGui/Debug UI Help", "ShaderTexture Test"};
    const unsigned int firstSeed = 20261218;
    for (unsigned int seed = firstSeed; seed < firstSeed + 60; seed++) {
        // Each sequence starts where the one before left the GUI, with the
        // Engine window's sections open.
        UI::setVisible(true);
        hands.frames(1);
        showSections(true, engineHeaders, sizeof(engineHeaders) / sizeof(engineHeaders[0]));
        showSections(false, kept, sizeof(kept) / sizeof(kept[0]));

        RandomInput input(seed, hands);
        input.run(30);
        hands.letGo();
        ASSERT_TRUE(hands.settle()) << "seed " << seed << ": input still changes";
        hands.tap(KeyEscape);
        hands.settle();
        bool opened = hands.openConsoleByKey();
        ::testing::AssertionResult taken = consoleTakesTheKeyboard();
        ::testing::AssertionResult ran =
            (opened && taken) ? aLineRuns(hands) : ::testing::AssertionFailure();
        ASSERT_TRUE(opened && taken && ran)
            << "seed " << seed << ":" << input.said() << "\n"
            << (opened ? "" : "the console key did not open the console: " + guiState() + "\n")
            << taken.message() << "\n"
            << ran.message();

        // What the sequence may have changed beyond the GUI.
        Window::setFullscreen(false);
        Window::setSize(size);
        RunTime::setRunning(true);
        RunTime::setBaseDir(dirs[0]);
        RunTime::setPakDir(dirs[1]);
        RunTime::setAudioDir(dirs[2]);
        RunTime::setDataDir(dirs[3]);
        Sound::setEnabled(true);
    }
}
