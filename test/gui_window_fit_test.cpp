// GUI windows kept inside small displays, drawn through a real GUI context
// without a window: the console, the file dialog and the GUI library's own
// demonstration window, each in a fresh context so that first use is first.

#include <string>

#include <gtest/gtest.h>

#include "Console.h"
#include "GuiWindowFit.h"
#include "RunTime.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "imguifilesystem.h"
#include "support/GuiContext.h"
#include "support/GuiPlaces.h"
#include "support/TestHelpers.h"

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
        ImGui::Render();
    }

    void frames(int n) {
        for (int i = 0; i < n; i++)
            frame();
    }

    GuiWindowFit fit;
    ImGuiFs::Dialog dialog;
    bool withDialog = false;
    bool dialogOpened = false;
    bool withDemo = false;
};

ImGuiWindow* window(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    EXPECT_NE(nullptr, w) << name;
    return w;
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
// small display gets its size back as the display grows again, unless the
// user resized it meanwhile.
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
