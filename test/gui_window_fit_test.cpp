// GUI windows kept inside small displays, drawn through a real GUI context
// without a window: the console, the file dialog, the style editor and the GUI
// library's own demonstration window, each in a fresh context so that first
// use is first. The user's moves and resizes are the GUI's own, driven by the
// mouse state it reads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Console.h"
#include "GuiSettingsFile.h"
#include "GuiWindowFit.h"
#include "RunTime.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "imguifilesystem.h"
#include "support/GuiContext.h"
#include "support/GuiPlaces.h"
#include "support/TestHelpers.h"
#include "support/Writes.h"

namespace {

class GuiWindowFitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { RunTime::initialize(); }

    void TearDown() override { finish(); }

    void finish() {
        if (ImGui::GetCurrentContext() == nullptr)
            return;
        Console::setVisible(false);
        frame(); // the console forgets it was shown
        ImGui::DestroyContext();
    }

    // A fresh GUI (first use of every window) with a display of `size`.
    void start(ImVec2 size, const char* savedPlaces = "") {
        createGuiContext(size);
        ImGui::LoadIniSettingsFromMemory(savedPlaces);
        fit = GuiWindowFit();
    }

    void resize(ImVec2 size) { ImGui::GetIO().DisplaySize = size; }

    // One frame: the windows fitted as the program fits them, then drawn.
    void frame() {
        ImGui::NewFrame();
        fit.fitWindows();
        Console::display();
        if (withDialog) {
            // Opened as the menu opens it: at the pointer, here near the
            // display's lower right corner.
            ImVec2 d = ImGui::GetIO().DisplaySize;
            static const std::string folder = tempDir("test-ui", "fit-dialog");
            dialog.chooseFileDialog(!dialogOpened, folder.c_str(), ".phd;.psx;.tub;.tr2", nullptr,
                                    ImVec2(400, 300), ImVec2(d.x - 20, d.y - 20), 0.875f);
            dialogOpened = true;
        }
        if (withDemo)
            ImGui::ShowDemoWindow();
        if (withStyleEditor) {
            // As the Engine window opens it: sized by its contents.
            ImGui::Begin("Style Editor");
            ImGui::ShowStyleEditor();
            ImGui::End();
        }
        ImGui::Render();
    }

    void frames(int n) {
        for (int i = 0; i < n; i++)
            frame();
    }

    // The left mouse button pressed at `from`, moved to `to` and let go.
    void drag(ImVec2 from, ImVec2 to) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        frame();
        io.MouseDown[0] = true;
        frame();
        const int steps = 4;
        for (int i = 1; i <= steps; i++) {
            float t = static_cast<float>(i) / steps;
            io.MousePos = ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            frame();
        }
        io.MouseDown[0] = false;
        frames(2);
    }

    GuiWindowFit fit;
    ImGuiFs::Dialog dialog;
    bool withDialog = false;
    bool dialogOpened = false;
    bool withDemo = false;
    bool withStyleEditor = false;
};

ImGuiWindow* window(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    EXPECT_NE(nullptr, w) << name;
    return w;
}

// The whole of the window `name` lies inside `display`.
::testing::AssertionResult wholeWindowInside(const char* name, ImVec2 display) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    if (w == nullptr)
        return ::testing::AssertionFailure() << "no window " << name;
    if ((w->Pos.x >= 0.0f) && (w->Pos.y >= 0.0f) && (w->Pos.x + w->SizeFull.x <= display.x) &&
        (w->Pos.y + w->SizeFull.y <= display.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " at " << describe(w->Pos) << ", "
                                         << describe(w->SizeFull) << " in " << describe(display);
}

// A point on the title bar of `w`, clear of its collapse and close buttons.
ImVec2 onTitleBar(const ImGuiWindow* w) {
    return ImVec2(w->Pos.x + w->SizeFull.x / 2.0f, w->Pos.y + w->TitleBarHeight() / 2.0f);
}

// A point on the resize grip in the lower right corner of `w`.
ImVec2 onResizeGrip(const ImGuiWindow* w) {
    return ImVec2(w->Pos.x + w->SizeFull.x - 3.0f, w->Pos.y + w->SizeFull.y - 3.0f);
}

ImVec2 offset(ImVec2 p, ImVec2 by) {
    return ImVec2(p.x + by.x, p.y + by.y);
}

} // namespace

// On first use and after the display shrinks from a large one, every shown
// window's title bar and the console's input line are on screen.
TEST_F(GuiWindowFitTest, ShownWindowsFitSmallDisplays) {
    struct Case {
        ImVec2 display;
        bool firstUse; // else first drawn at 1600 x 1000, then shrunk
    };
    const Case cases[] = {
        {ImVec2(640, 400), true},
        {ImVec2(640, 400), false},
        {ImVec2(320, 240), true},
        {ImVec2(320, 240), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display.x << " x " << c.display.y
                                        << (c.firstUse ? ", first use" : ", shrunk"));
        start(c.firstUse ? c.display : ImVec2(1600, 1000));
        withDialog = withDemo = true;
        dialogOpened = false;
        frame();
        Console::setVisible(true); // opened last, its line has the keyboard
        frames(3);
        resize(c.display);
        frames(3);

        int shown = 0;
        EXPECT_TRUE(titleBarsInside(c.display, shown));
        EXPECT_EQ(3, shown) << "the console, the dialog and the demonstration window";
        EXPECT_TRUE(consoleLineInside(c.display));
        finish();
    }
}

// Places that fit are kept, set by the user or saved; a window shrunk for a
// small display gets its size and place back as the display grows again,
// unless the user resized it meanwhile.
TEST_F(GuiWindowFitTest, PlacesThatFitAreKept) {
    start(ImVec2(1280, 720));
    Console::setVisible(true);
    frames(2);
    ImGuiWindow* console = window("Console");
    ASSERT_NE(nullptr, console);
    EXPECT_EQ("(600, 400)", describe(console->SizeFull)) << "its first-use size";

    // Moved and resized as by the user, then the display shrinks around it.
    ImGui::SetWindowPos(console, ImVec2(15, 25));
    ImGui::SetWindowSize(console, ImVec2(300, 200));
    frame();
    for (ImVec2 d : {ImVec2(640, 400), ImVec2(320, 240)}) {
        resize(d);
        frames(2);
        EXPECT_EQ("(15, 25)", describe(console->Pos)) << d.x;
        EXPECT_EQ("(300, 200)", describe(console->SizeFull)) << d.x;
    }

    // Shrunk at 200 x 150, its size comes back at 1280 x 720.
    resize(ImVec2(200, 150));
    frames(2);
    EXPECT_EQ("(200, 150)", describe(console->SizeFull));
    EXPECT_TRUE(consoleLineInside(ImVec2(200, 150)));
    resize(ImVec2(1280, 720));
    frames(2);
    EXPECT_EQ("(300, 200)", describe(console->SizeFull)) << "not given back";
    EXPECT_EQ("(15, 25)", describe(console->Pos)) << "not given back";

    // Resized by the user while shrunk: that size stays.
    resize(ImVec2(200, 150));
    frames(2);
    ImGui::SetWindowSize(console, ImVec2(180, 120));
    frame();
    resize(ImVec2(1280, 720));
    frames(2);
    EXPECT_EQ("(180, 120)", describe(console->SizeFull));
    finish();

    // A saved place that fits is used as it is; one that does not is fitted
    // before the window is made.
    struct Saved {
        const char* place;
        const char* pos;
        const char* size;
    };
    const Saved saved[] = {
        {"Pos=10,20\nSize=300,200", "(10, 20)", "(300, 200)"},
        {"Pos=-300,500\nSize=900,700", "(0, 0)", "(320, 240)"},
    };
    for (const Saved& c : saved) {
        SCOPED_TRACE(c.place);
        start(ImVec2(320, 240), (std::string("[Window][Console]\n") + c.place).c_str());
        Console::setVisible(true);
        frame();
        console = window("Console");
        ASSERT_NE(nullptr, console);
        EXPECT_EQ(c.pos, describe(console->Pos));
        EXPECT_EQ(c.size, describe(console->SizeFull));
        frame();
        EXPECT_TRUE(consoleLineInside(ImVec2(320, 240)));
        finish();
    }
}

// Windows that size themselves to their contents do so in the frames after
// they appear: they are fitted then too, and drawn wholly inside.
TEST_F(GuiWindowFitTest, SelfSizedWindowsFit) {
    struct Case {
        const char* name;
        const char* saved; // the console's saved place, if it is the one shown
    };
    const Case cases[] = {
        {"Style Editor", nullptr},
        {"Console", "[Window][Console]\nPos=10,700\nSize=0,0\n"},
    };
    for (ImVec2 display : {ImVec2(320, 240), ImVec2(1280, 720)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in " << describe(display));
            start(display, c.saved == nullptr ? "" : c.saved);
            withStyleEditor = (c.saved == nullptr);
            Console::setVisible(c.saved != nullptr);
            frames(4);
            EXPECT_TRUE(wholeWindowInside(c.name, display));
            int shown = 0;
            EXPECT_TRUE(titleBarsInside(display, shown));
            EXPECT_EQ(1, shown);
            if (c.saved != nullptr) {
                EXPECT_TRUE(consoleLineInside(display));
            }
            withStyleEditor = false;
            finish();
        }
    }
}

// The user's move is kept while the window's whole title bar, with its close
// box, stays on the display; past that the window is held back.
TEST_F(GuiWindowFitTest, UserMovesKeepTheTitleBarInside) {
    const ImVec2 display(1280, 720);
    struct Case {
        ImVec2 by;
        const char* pos; // where the console ends, from (60, 60); "" for "at the bottom"
    };
    const Case cases[] = {
        {ImVec2(100, 50), "(160, 110)"},
        {ImVec2(0, 500), "(60, 560)"}, // its lower part below the display
        {ImVec2(700, 0), "(680, 60)"}, // the close box would leave the display
        {ImVec2(0, 650), ""},          // the title bar would leave it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.by));
        start(display);
        Console::setVisible(true);
        frames(2);
        ImGuiWindow* console = window("Console");
        ASSERT_NE(nullptr, console);
        ASSERT_EQ("(60, 60)", describe(console->Pos));
        drag(onTitleBar(console), offset(onTitleBar(console), c.by));
        if (*c.pos != '\0')
            EXPECT_EQ(c.pos, describe(console->Pos));
        else
            EXPECT_EQ(describe(ImVec2(60, display.y - console->TitleBarHeight())),
                      describe(console->Pos));
        EXPECT_EQ("(600, 400)", describe(console->SizeFull));
        finish();
    }
}

// A start in a small display shrinks the windows, not the places the settings
// file keeps: the next start in a large display has them as the user left
// them, whether the console was shown in the small start or not. Neither the
// fit nor the GUI's own clamping while the display is tiny (it keeps windows
// reachable, which moves them off the display below its padding) is a place
// anybody gave: the file read back after every display of the sequence holds
// the user's place and the default one of the GUI's own "Debug" window.
TEST_F(GuiWindowFitTest, SavedPlacesKeepTheUsersPlaces) {
    const std::string path = tempDir("test-ui", "fit-saved") + "/imgui.ini";
    const char* userPlace = "[Window][Console]\nPos=100,80\nSize=600,500\n";
    const char* debugPlace = "[Window][Debug##Default]\nPos=60,60\nSize=400,400\n";
    struct Case {
        const char* what;
        bool shownWhenSmall;
        // The displays of the small start, each for some frames; two in one
        // entry change between the same two frames, as a window manager does.
        std::vector<std::vector<ImVec2>> displays;
    };
    const Case cases[] = {
        {"640 x 400, shown", true, {{ImVec2(640, 400)}}},
        {"640 x 400, not shown", false, {{ImVec2(640, 400)}}},
        {"1 x 1 and back", true, {{ImVec2(640, 400)}, {ImVec2(1, 1)}, {ImVec2(1280, 720)}}},
        {"1 x 1 from the start and back", true, {{ImVec2(1, 1)}, {ImVec2(1280, 720)}}},
        {"1 x 1 from the start, not shown", false, {{ImVec2(1, 1)}, {ImVec2(1280, 720)}}},
        {"a resize from outside",
         true,
         {{ImVec2(900, 500)},
          {ImVec2(300, 200), ImVec2(30, 20)},
          {ImVec2(12, 7)},
          {ImVec2(2, 2), ImVec2(1, 1)},
          {ImVec2(1, 300)},
          {ImVec2(700, 30)},
          {ImVec2(1280, 720)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        // Moved and sized by the user, from its first-use place.
        start(ImVec2(1280, 720));
        Console::setVisible(true);
        frames(2);
        ImGuiWindow* console = window("Console");
        ASSERT_NE(nullptr, console);
        drag(onResizeGrip(console), offset(onResizeGrip(console), ImVec2(0, 100)));
        drag(onTitleBar(console), offset(onTitleBar(console), ImVec2(40, 20)));
        ASSERT_EQ("(600, 500)", describe(console->SizeFull));
        ASSERT_EQ("(100, 80)", describe(console->Pos));
        GuiSettingsFile::save(path, &fit);
        waitForWrites();
        ASSERT_NE(std::string::npos, readFileBytes(path).find(userPlace));
        finish();

        start(c.displays.front().front());
        GuiSettingsFile::load(path);
        Console::setVisible(c.shownWhenSmall);
        for (const std::vector<ImVec2>& changes : c.displays) {
            for (ImVec2 d : changes)
                resize(d);
            ImVec2 display = changes.back();
            SCOPED_TRACE(describe(display));
            frames(5); // the GUI's clamping goes back and forth in a tiny one
            if (c.shownWhenSmall && (display.x >= 320) && (display.y >= 240)) {
                EXPECT_TRUE(wholeWindowInside("Console", display));
                EXPECT_TRUE(consoleLineInside(display));
            }
            GuiSettingsFile::save(path, &fit); // as the GUI saves now and then
            waitForWrites();
            std::string saved = readFileBytes(path);
            EXPECT_NE(std::string::npos, saved.find(userPlace)) << saved;
            EXPECT_NE(std::string::npos, saved.find(debugPlace)) << saved;
        }
        if (c.shownWhenSmall && (c.displays.back().back().x >= 1280)) {
            console = window("Console");
            ASSERT_NE(nullptr, console);
            EXPECT_EQ("(100, 80)", describe(console->Pos)) << "its place given back";
            EXPECT_EQ("(600, 500)", describe(console->SizeFull));
        }
        finish();

        start(ImVec2(1280, 720));
        GuiSettingsFile::load(path);
        Console::setVisible(true);
        frames(2);
        console = window("Console");
        ASSERT_NE(nullptr, console);
        EXPECT_EQ("(100, 80)", describe(console->Pos));
        EXPECT_EQ("(600, 500)", describe(console->SizeFull));
        finish();
    }
}
