// The GUI's settings file as hostile input: whatever it holds, a load ends
// quickly with the user's window places or the default ones, logs what it
// refused, and the GUI draws on. Each case loads into a fresh GUI context and
// draws frames with the console, a table and the library's demonstration
// window (whose tables are the only ones the program has).

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Console.h"
#include "GuiSettingsFile.h"
#include "GuiWindowFit.h"
#include "RunTime.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "support/GuiContext.h"
#include "support/GuiPlaces.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/Writes.h"

namespace {

const ImVec2 display(800, 600);
const char* const tableWindow = "Tables";
const int tableColumns = 3;

// The id the GUI gives the table the frames draw.
unsigned int drawnTableId() {
    return ImHashStr("t", 0, ImHashStr(tableWindow));
}

std::string tableHeader(unsigned int id, long columns) {
    char header[64];
    std::snprintf(header, sizeof(header), "[Table][0x%08X,%ld]\n", id, columns);
    return header;
}

class GuiSettingsLoad : public testing::Test {
protected:
    static void SetUpTestSuite() { RunTime::initialize(); }

    void SetUp() override {
        path = tempDir("test-ui", "settings-load") + "/imgui.ini";
        createGuiContext(display);
    }

    void TearDown() override {
        Console::setVisible(false);
        frame(); // the console forgets it was shown
        ImGui::DestroyContext();
    }

    int load(const std::string& text) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        return GuiSettingsFile::load(path);
    }

    void frame() {
        ImGui::NewFrame();
        fit.fitWindows();
        Console::display();
        ImGui::Begin(tableWindow);
        if (ImGui::BeginTable("t", tableColumns,
                              ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                  ImGuiTableFlags_Hideable | ImGuiTableFlags_Sortable)) {
            for (int c = 0; c < tableColumns; c++)
                ImGui::TableSetupColumn("c");
            ImGui::TableHeadersRow();
            ImGui::EndTable();
        }
        ImGui::End();
        ImGui::ShowDemoWindow();
        ImGui::Render();
    }

    std::string path;
    GuiWindowFit fit;
};

const char* const consolePlace = "[Window][Console]\nPos=30,40\nSize=300,200\n";

// Hostile shapes, each after or before the console's place: the place is
// read unless the file is refused, and the frames after it draw.
TEST_F(GuiSettingsLoad, HostileShapesLoadQuicklyAndDraw) {
    const unsigned int id = drawnTableId();
    const std::string ownTable = tableHeader(id, tableColumns);
    std::string longLine(1 << 20, 'P');
    const char nulBytes[] = "[Win\0dow][x]\nPos=1,1\n[Window][Con\0sole]\nPos=5,5\n";
    const std::string nul(nulBytes, sizeof(nulBytes) - 1);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a table of 100000000 columns, twice",
         tableHeader(1, 100000000) + tableHeader(2, 100000000) + "Column 0 Width=5\n"},
        {"a table of 2^32 + 3 columns", tableHeader(1, (1L << 32) + 3)},
        {"every column of the drawn table hidden",
         ownTable + "Column 0 Visible=0\nColumn 1 Visible=0\nColumn 2 Visible=0\n"},
        {"more columns named than drawn, those drawn hidden",
         tableHeader(id, 4) + "Column 0 Visible=0\nColumn 1 Visible=0\nColumn 2 Visible=0\n"},
        {"impossible column values",
         ownTable + "RefScale=nan\nColumn 0 Width=-2147483648 Order=99 Sort=-7v\n"
                    "Column 1 Weight=inf Order=-1\nColumn 2 Weight=1e38 Sort=100^\n"},
        {"the console's place out of range, then its own",
         "[Window][Console]\nPos=99999999999,-99999999999\nSize=32767,32767\nCollapsed=7\n"},
        {"a 1 MB line in a window section", "[Window][Other]\n" + longLine + "\n"},
        {"sections of unknown types", "[Docking][Data]\nDockSpace ID=0x1\n[][x]\n[x][]\nPos=1,1\n"},
        {"headers that are none",
         "[Window][Other]\n[Window]\nPos=1,1\n[Window][\n[Window]x]\n]\n[\n;[Window][y]\n"},
        {"NUL bytes in headers", nul},
        {"carriage returns only", "[Window][Other]\rPos=1,1\r\r\rSize=50,50\r"},
    };
    for (const Case& c : cases) {
        for (bool consoleFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (consoleFirst ? ", console first" : ""));
            ImGui::DestroyContext();
            createGuiContext(display);
            fit = GuiWindowFit();
            std::string text = consoleFirst ? consolePlace + c.text : c.text + consolePlace;
            EXPECT_EQ(0, load(text));
            EXPECT_EQ(0, GImGui->SettingsTables.size()) << "a table's record made";
            Console::setVisible(true);
            for (int i = 0; i < 3; i++)
                frame();
            ImGuiWindow* console = ImGui::FindWindowByName("Console");
            ASSERT_NE(nullptr, console);
            if (consoleFirst && (c.text.rfind("[Window][Console]", 0) == 0)) {
                EXPECT_TRUE(console->Collapsed) << "its own place, collapsed";
            } else {
                EXPECT_EQ("(30, 40)", describe(console->Pos));
                EXPECT_EQ("(300, 200)", describe(console->SizeFull));
            }
            int shown = 0;
            EXPECT_TRUE(titleBarsInside(display, shown));
        }
    }
}

// A table naming a column count no table can have gets a line of its own,
// naming the file, the limit and the count; the windows' places are read.
TEST_F(GuiSettingsLoad, ImpossibleColumnCountsAreNamed) {
    struct Case {
        long columns;
        bool named;
    };
    const Case cases[] = {{1, false}, {64, false}, {65, true},
                          {0, true},  {-5, true},  {100000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        LogCapture log;
        EXPECT_EQ(0, load(std::string(consolePlace) + "\n" + tableHeader(1, c.columns) +
                          "Column 0 Width=5\n"));
        std::string line = "GUI settings \"" + path + "\" line 5: a table of " +
                           std::to_string(c.columns) +
                           " columns, outside the 1 to 64 a table can have; passed over";
        EXPECT_EQ(c.named, log.containsExact(line)) << log.text();
        EXPECT_NE(nullptr, ImGui::FindWindowSettings(ImHashStr("Console")));
    }

    // Each is named up to a hundred, then counted.
    std::string many;
    for (int i = 0; i < 150; i++)
        many += tableHeader(unsigned(i), 1000);
    LogCapture log;
    EXPECT_EQ(0, load(many));
    EXPECT_EQ(101u, log.size()) << log.text();
    EXPECT_TRUE(log.containsExact("GUI settings \"" + path +
                                  "\": 50 more tables of impossible column counts passed over"))
        << log.text();
}

// What a session of the program writes reads back the same: the window
// places and nothing of the tables, which the frames write anew.
TEST_F(GuiSettingsLoad, WellFormedSettingsReadBack) {
    Console::setVisible(true);
    frame();
    ImGui::SetWindowPos("Console", ImVec2(30, 40));
    ImGui::SetWindowSize("Console", ImVec2(300, 200));
    frame();
    GuiSettingsFile::save(path, &fit);
    waitForWrites();
    std::string saved = readFileBytes(path);
    ASSERT_NE(std::string::npos, saved.find(consolePlace)) << saved;
    ASSERT_NE(std::string::npos, saved.find(tableHeader(drawnTableId(), tableColumns))) << saved;

    Console::setVisible(false);
    frame();
    ImGui::DestroyContext();
    createGuiContext(display);
    fit = GuiWindowFit();
    LogCapture log;
    EXPECT_EQ(0, GuiSettingsFile::load(path));
    EXPECT_EQ(0u, log.size()) << log.text();
    Console::setVisible(true);
    frame();
    EXPECT_EQ("(30, 40)", describe(ImGui::FindWindowByName("Console")->Pos));
    EXPECT_EQ("(300, 200)", describe(ImGui::FindWindowByName("Console")->SizeFull));
}

} // namespace
