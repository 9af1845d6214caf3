// The console window driven through a real GUI context without a window:
// keys and characters go straight into the GUI's input record.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Console.h"
#include "ConsoleLogView.h"
#include "Menu.h"
#include "RunTime.h"
#include "commands/Command.h"
#include "global/global.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/Writes.h"

namespace {

class ConsoleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RunTime::initialize();
        Command::fillCommandList();
    }

    void SetUp() override {
        createGui();
        Console::setVisible(true);
        frame();
        focusInput();
    }

    void createGui() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Tab] = KeyTab;
        io.KeyMap[ImGuiKey_UpArrow] = KeyUp;
        io.KeyMap[ImGuiKey_DownArrow] = KeyDown;
        io.KeyMap[ImGuiKey_Enter] = KeyEnter;
        io.KeyMap[ImGuiKey_Backspace] = KeyBackspace;
        io.KeyMap[ImGuiKey_Escape] = KeyEscape;
        io.KeyMap[ImGuiKey_A] = KeyA;
        io.KeyMap[ImGuiKey_Y] = KeyY;
        io.KeyMap[ImGuiKey_Z] = KeyZ;
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    void TearDown() override {
        // Leave nothing typed behind for the next test's console.
        enter();
        Console::setVisible(false);
        ImGui::DestroyContext();
    }

    void frame() {
        ImGui::NewFrame();
        Console::display();
        ImGui::Render();
    }

    void frames(int n) {
        for (int i = 0; i < n; i++)
            frame();
    }

    // Hovering the input line gives it the keyboard focus. It sits near the
    // bottom of the window; the mouse walks up until the line is hovered.
    void focusInput() {
        ImGuiWindow* w = ImGui::FindWindowByName("Console");
        ASSERT_NE(nullptr, w);
        ImGuiID input = ImHashStr("Command", 0, w->ID);
        ImGuiIO& io = ImGui::GetIO();
        for (float y = w->Pos.y + w->Size.y - 1; y > w->Pos.y; y -= 3) {
            io.MousePos = ImVec2(w->Pos.x + 40, y);
            frame();
            if (GImGui->HoveredId == input)
                break;
        }
        frames(2);
        io.MousePos = ImVec2(-1, -1);
        frame();
        ASSERT_TRUE(inputActive()) << "the input line did not take the focus";
    }

    // The child window holding the log lines.
    ImGuiWindow* logView() {
        for (ImGuiWindow* w : GImGui->Windows) {
            if (std::string(w->Name).rfind("Console/ConsoleText", 0) == 0)
                return w;
        }
        return nullptr;
    }

    bool inputActive() {
        ImGuiContext& g = *GImGui;
        return (g.ActiveId != 0) && (g.InputTextState.ID == g.ActiveId);
    }

    std::string line() {
        EXPECT_TRUE(inputActive());
        if (!inputActive() || (GImGui->InputTextState.TextA.Data == nullptr))
            return "(inactive)";
        return GImGui->InputTextState.TextA.Data;
    }

    void press(KeyboardButton key) {
        ImGui::GetIO().KeysDown[key] = true;
        frame();
        ImGui::GetIO().KeysDown[key] = false;
        frames(2);
    }

    // Presses the console's "Log to File" button with the log file set to
    // name; the errors logged meanwhile, one per line.
    std::string clickLogToFile(const std::string& name);

    void pressWithCtrl(KeyboardButton key) {
        ImGui::GetIO().KeyCtrl = true;
        press(key);
        ImGui::GetIO().KeyCtrl = false;
    }

    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frames(2);
    }

    void clearLine() {
        for (int i = 0; (i < 300) && inputActive() && !line().empty(); i++)
            press(KeyBackspace);
    }

    void enter(const char* text = "") {
        clearLine();
        type(text);
        press(KeyEnter);
    }
};

} // namespace

// The history lives for the whole run, so this test comes first and sees it
// empty.
TEST_F(ConsoleTest, HistoryBrowsing) {
    // Empty history, not browsing: Up and Down leave the typed line alone.
    type("typed");
    press(KeyUp);
    EXPECT_EQ("typed", line());
    press(KeyDown);
    EXPECT_EQ("typed", line());

    enter("a");
    enter("b");
    type("x");
    // Each step: the key pressed, then the line expected.
    const std::vector<std::pair<KeyboardButton, std::string>> steps = {
        {KeyUp, "b"},   {KeyUp, "a"},   {KeyUp, "a"}, {KeyDown, "b"},
        {KeyDown, "x"}, {KeyDown, "x"}, {KeyUp, "b"}, {KeyDown, "x"},
    };
    int n = 0;
    for (const auto& step : steps) {
        press(step.first);
        EXPECT_EQ(step.second, line()) << "step " << n;
        n++;
    }

    // Down while not browsing after some browsing: still the typed line.
    clearLine();
    type("y");
    press(KeyDown);
    EXPECT_EQ("y", line());

    // No immediate repeats: history a, b, help, zz; the third Up reaches "b"
    // (with the repeat kept it would show the second "help").
    enter("help");
    enter("help");
    enter("zz");
    press(KeyUp);
    EXPECT_EQ("zz", line());
    press(KeyUp);
    EXPECT_EQ("help", line());
    press(KeyUp);
    EXPECT_EQ("b", line());
}

TEST_F(ConsoleTest, EnterEchoesRunsAndReportsTheCode) {
    LogCapture cap;
    enter("foo");
    std::vector<LogEntry> user = cap.entries(LOG_USER);
    ASSERT_GE(user.size(), 3u) << cap.text();
    EXPECT_EQ("> foo", user.front().text);
    EXPECT_TRUE(cap.contains("Unknown command")) << cap.text();
    EXPECT_EQ("Error code: -1", user.back().text);
    // Typing goes on after a command.
    EXPECT_TRUE(inputActive());
    EXPECT_EQ("", line());

    cap.clear();
    enter("");
    ASSERT_EQ(1u, cap.entries(LOG_USER).size()) << cap.text();
    EXPECT_EQ("> ", cap.entries(LOG_USER).front().text);
}

// The console's line runs as a configuration line does: a quoted value keeps
// its blanks and '#'.
TEST_F(ConsoleTest, QuotedValueKeepsBlanksAndHash) {
    std::string pakDir = RunTime::getPakDir();
    LogCapture cap;
    enter("set pakdir \"/x/Tomb Raider #2/\" # the games");
    EXPECT_EQ("/x/Tomb Raider #2/", RunTime::getPakDir()) << cap.text();
    EXPECT_FALSE(cap.contains("Error")) << cap.text();
    RunTime::setPakDir(pakDir);
}

TEST_F(ConsoleTest, TabCompletesTheCommandWord) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"lo", "load"},
        {"qu", "quit"},
        {"s", "s"},             // set and sshot: candidates listed, line kept
        {"load x", "load x"},   // arguments: nothing to complete
        {"nothing", "nothing"}, // no candidate
    };
    for (const Case& c : cases) {
        clearLine();
        type(c.typed);
        LogCapture cap;
        press(KeyTab);
        EXPECT_EQ(c.expected, line()) << c.typed;
        if (std::string(c.typed) == "s") {
            EXPECT_TRUE(cap.contains("set")) << cap.text();
            EXPECT_TRUE(cap.contains("sshot")) << cap.text();
        }
    }
}

// Each copy adds the shown lines to the end of the file.
TEST_F(ConsoleTest, LogToFileAddsTheShownLines) {
    std::string name = tempDir("console", "log-copy") + "/imgui_log.txt";
    Log::get(LOG_INFO) << "a line to copy" << '\n';
    EXPECT_EQ("", clickLogToFile(name));
    std::string once = readFileBytes(name);
    EXPECT_NE(std::string::npos, once.find("a line to copy\n")) << once;
    EXPECT_EQ("", clickLogToFile(name));
    std::string twice = readFileBytes(name);
    EXPECT_EQ(0u, twice.find(once));
    EXPECT_NE(std::string::npos, twice.find("a line to copy\n", once.size())) << twice;
}

// A log file in a missing folder or below a file, a named pipe (whose open
// would wait for a reader) or a link, dangling or not: the copy is refused
// with the reason, nothing is written where a link points, and the console
// goes on.
TEST_F(ConsoleTest, LogToFileWithAnUnwritableFileKeepsRunning) {
    const std::string dir = tempDir("console", "log");
    const std::string pipe = dir + "/pipe/imgui_log.txt";
    const std::string linked = dir + "/linked.txt", dangling = dir + "/dangling.txt";
    { std::ofstream(linked) << "kept"; }
    { std::ofstream(dir + "/file") << "not a folder"; }
    const struct {
        std::string name;
        std::string linkTo; // the link made at name, if any
        const char* reason;
    } cases[] = {
        {"/nonexistent-quillmoor-folder/imgui_log.txt", "", "No such file or directory"},
        {dir + "/file/imgui_log.txt", "", "Not a directory"},
        {pipe, "", "not a regular file"},
        {dir + "/link/imgui_log.txt", linked, "a symbolic link"},
        {dir + "/dangling/imgui_log.txt", dangling, "a symbolic link"},
    };
    std::filesystem::create_directories(dir + "/pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& c : cases) {
        if (!c.linkTo.empty()) {
            std::filesystem::create_directories(std::filesystem::path(c.name).parent_path());
            ASSERT_EQ(0, symlink(c.linkTo.c_str(), c.name.c_str()));
        }
        EXPECT_EQ("Could not open log file \"" + c.name + "\"! (" + c.reason + ")",
                  clickLogToFile(c.name));
        EXPECT_TRUE(Console::isVisible());
        if (!c.linkTo.empty()) {
            EXPECT_TRUE(std::filesystem::is_symlink(c.name)) << c.name;
        }
    }
    EXPECT_EQ("kept", readFileBytes(linked)) << "written where the link points";
    EXPECT_FALSE(std::filesystem::exists(dangling)) << "made where the link points";
}

// A full disk midway: the file keeps what it held, and the console says why.
TEST_F(ConsoleTest, LogToFileOnAFullDiskKeepsTheFileAsItWas) {
    std::string name = tempDir("console", "log-full") + "/imgui_log.txt";
    { std::ofstream(name) << "before\n"; }
    std::string error;
    {
        FileSizeLimit limit(10);
        error = clickLogToFile(name);
    }
    EXPECT_EQ("Error writing log file \"" + name + "\"! (File too large)", error);
    EXPECT_EQ("before\n", readFileBytes(name));
}

std::string ConsoleTest::clickLogToFile(const std::string& name) {
    Console::setLogFile(name);
    ImGuiWindow* w = ImGui::FindWindowByName("Console");
    if (w == nullptr) {
        ADD_FAILURE() << "no console window";
        return "";
    }

    // Second row, third button.
    const ImGuiStyle& style = ImGui::GetStyle();
    float rowY = w->DC.CursorStartPos.y + ImGui::GetFrameHeight() + style.ItemSpacing.y +
                 ImGui::GetFrameHeight() / 2;
    float x = w->DC.CursorStartPos.x;
    for (const char* label : {"Log to TTY", "Log to Clipboard"})
        x += ImGui::CalcTextSize(label).x + style.FramePadding.x * 2 + style.ItemSpacing.x;
    x += 5;

    LogCapture cap;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, rowY);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frames(2);
    waitForWrites();
    Console::setLogFile("");
    std::string errors;
    for (const LogEntry& entry : cap.entries(LOG_ERROR))
        errors += (errors.empty() ? "" : "\n") + entry.text;
    return errors;
}

TEST_F(ConsoleTest, OverlongLineIsCutToTheBufferAndRun) {
    std::string text = "set fps " + std::string(10000, 'x');
    LogCapture cap;
    enter(text.c_str());
    std::vector<LogEntry> user = cap.entries(LOG_USER);
    ASSERT_GE(user.size(), 2u) << cap.text();
    EXPECT_EQ("> " + text.substr(0, Console::bufferLength - 1), user.front().text);
    EXPECT_TRUE(cap.contains("set-fps-Error: Invalid value")) << cap.text();
    EXPECT_TRUE(inputActive());
    EXPECT_EQ("", line());
}

// Opening the console gives its input line the keyboard at once, every time,
// without the mouse over it.
TEST_F(ConsoleTest, OpeningTakesTheKeyboard) {
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    for (int i = 0; i < 2; i++) {
        Console::setVisible(false);
        frames(2);
        EXPECT_FALSE(inputActive());
        Console::setVisible(true);
        frames(2);
        ASSERT_TRUE(inputActive()) << "opening " << i;
        type("x");
        EXPECT_EQ("x", line());
        clearLine();
    }
}

// Escape empties the line and the GUI lets go of it; the console, still in
// front, gives it the keyboard again, so typing goes on without a click.
TEST_F(ConsoleTest, TypingGoesOnAfterEscape) {
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    type("ab");
    ImGui::GetIO().KeysDown[KeyEscape] = true;
    frame();
    ImGui::GetIO().KeysDown[KeyEscape] = false;
    EXPECT_FALSE(inputActive()) << "Escape kept the line";
    frames(2);
    ASSERT_TRUE(inputActive()) << "the line did not take the keyboard back";
    EXPECT_TRUE(Console::lineHasKeyboard());
    LogCapture cap;
    enter("get size");
    EXPECT_TRUE(cap.containsExact("> get size")) << cap.text();
}

// Escape on a line with text empties it, also text the line had when it took
// the keyboard; on an empty line Escape is the menu's key. The line keeps the
// keyboard throughout.
TEST_F(ConsoleTest, EscapeEmptiesTheLineOrTogglesTheMenu) {
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    Menu::setVisible(false);
    type("ab");
    // Closed and opened again, the line takes the keyboard with "ab" in it.
    Console::setVisible(false);
    frames(2);
    Console::setVisible(true);
    frames(2);
    ASSERT_EQ("ab", line());
    const struct {
        const char* typed;
        bool menu; // after Escape
    } steps[] = {{"", false}, {"", true}, {"cd", true}, {"", false}};
    for (const auto& step : steps) {
        type(step.typed);
        press(KeyEscape);
        EXPECT_EQ(step.menu, Menu::isVisible()) << "after \"" << step.typed << "\"";
        ASSERT_TRUE(inputActive()) << "the line did not keep the keyboard";
        EXPECT_EQ("", line());
    }
    LogCapture cap;
    enter("get size");
    EXPECT_TRUE(cap.containsExact("> get size")) << cap.text();
}

// With the menu on another key, Escape on an empty line leaves it alone.
TEST_F(ConsoleTest, EscapeIsTheMenuKeyOnlyWhereItIsBoundToIt) {
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    Menu::setVisible(false);
    RunTime::setKeyBinding(ActionMenu, KeyF2);
    press(KeyEscape);
    RunTime::setKeyBinding(ActionMenu, KeyEscape);
    EXPECT_FALSE(Menu::isVisible());
    EXPECT_TRUE(inputActive()) << "the line did not keep the keyboard";
}

// The console replaces the line on Enter, on history recall and on Tab. Undo
// and redo afterwards must neither reach into the old text (a write past the
// line in the sanitizer build, the GUI's "pos <= text_len" assertion) nor
// change the new one.
TEST_F(ConsoleTest, UndoAfterTheConsoleReplacedTheLine) {
    enter("help");
    pressWithCtrl(KeyZ);
    type("x");
    EXPECT_EQ("x", line());

    enter("ab");
    type("abcdefghij");
    press(KeyUp);
    ASSERT_EQ("ab", line());
    pressWithCtrl(KeyZ);
    pressWithCtrl(KeyY);
    type("x");
    EXPECT_EQ("abx", line());

    clearLine();
    type("lo");
    press(KeyTab);
    ASSERT_EQ("load", line());
    pressWithCtrl(KeyZ);
    EXPECT_EQ("load", line());
    pressWithCtrl(KeyY);
    type("!");
    EXPECT_EQ("load!", line());
}

// A flood of lines before a command (more than the log keeps): the command's
// answer is there after the next frame.
TEST_F(ConsoleTest, AnswersAfterAFlood) {
    for (unsigned long i = 0; i < Log::maxKeptEntries * 2; i++)
        Log::get(LOG_DEBUG) << "flood line " << i << '\n';
    frame();

    LogCapture cap;
    enter("get fps");
    EXPECT_TRUE(cap.containsExact("> get fps")) << cap.text();
    EXPECT_TRUE(cap.containsExact("false") || cap.containsExact("true")) << cap.text();
}

// Entries wider than the window wrap and stand taller than one line: the view
// still scrolls to the real end, where the last command's answer stands.
TEST_F(ConsoleTest, ViewEndsAtTheLastEntryAfterWrappedOnes) {
    for (int i = 0; i < 40; i++) {
        std::string words;
        for (int w = 0; w < 30 + i; w++)
            words += "wrapped" + std::to_string(w) + " ";
        Log::get(LOG_INFO) << words << '\n';
    }
    frame();
    LogCapture cap;
    enter("get fps");
    frames(3);
    ASSERT_TRUE(cap.containsExact("> get fps")) << cap.text();
    ImGuiWindow* view = logView();
    ASSERT_NE(nullptr, view);
    ASSERT_GT(view->ScrollMax.y, 0.0f);
    EXPECT_FLOAT_EQ(view->ScrollMax.y, view->Scroll.y) << "not at the end";
    // The last line drawn (the answer) ends inside the view, not below it.
    EXPECT_LE(view->DC.CursorMaxPos.y, view->InnerRect.Max.y + 1.0f)
        << "content to " << view->DC.CursorMaxPos.y << ", view to " << view->InnerRect.Max.y;
}

// Long entries logged while the console was closed wrap into many lines: the
// console opens at their end all the same, when it was open before and when
// it opens for the first time (after a configuration file).
TEST_F(ConsoleTest, OpensAtTheEndOfEntriesLoggedWhileClosed) {
    const struct {
        bool firstOpening;
        int entries;
        size_t length;
    } cases[] = {{false, 5, 3000}, {true, 5, 3000}, {true, 40, 700}, {true, 2000, 2000}};
    for (const auto& c : cases) {
        Console::setVisible(false);
        frames(2);
        if (c.firstOpening) {
            ImGui::DestroyContext();
            createGui();
        }
        std::string words;
        while (words.size() < c.length)
            words += "wrapped" + std::to_string(words.size()) + " ";
        for (int i = 0; i < c.entries; i++)
            Log::get(LOG_INFO) << words << i << '\n';
        Console::setVisible(true);
        frames(3);
        ImGuiWindow* view = logView();
        ASSERT_NE(nullptr, view);
        ASSERT_GT(view->ScrollMax.y, 0.0f) << c.entries;
        EXPECT_FLOAT_EQ(view->ScrollMax.y, view->Scroll.y)
            << c.entries << " entries: not at the end";
    }
}

// Entries far longer than one draw call can hold (four vertices a character,
// at most 65536) are shortened on screen; the log keeps them whole. The line
// and its echo are cut to the line's buffer.
TEST_F(ConsoleTest, OverlongEntriesAreShownShortened) {
    const std::string mid(17000, 'm'), big(100000, 'b');
    for (int i = 0; i < 8; i++)
        Log::get(LOG_INFO) << mid << '\n';
    unsigned long midEntry = Log::size() - 1;
    Log::get(LOG_ERROR) << big << '\n';
    unsigned long bigEntry = Log::size() - 1;
    frames(3);
    enter(("set pakdir " + big).c_str());
    frames(3);
    EXPECT_EQ(mid, Log::getEntry(midEntry).text);
    EXPECT_EQ(big, Log::getEntry(bigEntry).text);
    EXPECT_TRUE(Console::isVisible());

    // What is shown: a cut at a whole character, the rest counted in characters.
    const std::string head(ConsoleLogView::shownBytes - 1, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {mid, mid.substr(0, ConsoleLogView::shownBytes) + " ... (15000 more characters)"},
        {head + "\xc3\xa9" + std::string(100, 'b'), head + " ... (101 more characters)"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shown, ConsoleLogView::shownText(text)) << text.substr(0, 10);
}
