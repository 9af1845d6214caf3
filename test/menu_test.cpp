// The start menu's script search, level lookup and page, drawn through a real
// GUI context without a window; the page's text is read with the GUI's own
// log capture, which also opens every tree node.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Menu.h"
#include "MenuSearch.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "config.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "imguifilesystem.h"
#include "system/Window.h"
#include "support/GuiContext.h"
#include "support/LevelWriter.h"
#include "support/LogCapture.h"
#include "support/ScriptWriter.h"
#include "support/TestData.h"
#include "support/TestHelpers.h"
#include "utils/FolderSearch.h"
#include "utils/inputLimits.h"
#include "utils/strings.h"

namespace {

// A fresh empty folder below the build tree for one test's files.
std::string tempDir(const std::string& name) {
    return ::tempDir("test-ui", name);
}

// The menu of a walk of the pak folder on `figures`, as "New Menu" makes it.
int menuOnAWalkOf(const FolderFigures& figures) {
    ScriptSearch found;
    searchPak({&found}, &found, figures);
    return Menu::initialize(nullptr, &found);
}

void touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, {0x20, 0, 0, 0});
}

class MenuPage : public testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        createGuiContext(ImVec2(1280, 720));
        Menu::setVisible(true);
    }

    void TearDown() override {
        Menu::shutdown();
        Menu::setVisible(false);
        ImGui::DestroyContext();
    }

    // The text of one frame of the page. The capture ends with the page's
    // window and hands the text to the clipboard hook.
    std::string page() {
        static std::string captured;
        captured.clear();
        ImGui::GetIO().SetClipboardTextFn = [](void*, const char* text) { captured = text; };
        ImGui::NewFrame();
        ImGui::LogToClipboard(8);
        Menu::display();
        if (GImGui->LogEnabled)
            ImGui::LogFinish();
        ImGui::Render();
        return captured;
    }

    // One frame of the page as the program draws it.
    void frame() {
        ImGui::NewFrame();
        Menu::display();
        ImGui::Render();
    }
};

} // namespace

TEST(MenuLevelLookup, MatchesTheWholeFileNameWithoutRegardToCase) {
    std::string dir = tempDir("menu-lookup");
    for (const char* f : {"level.phd", "data/OTHERWALL.TR2", "data/WALL.TR2", "sub/LEVEL.PHD",
                          "sub/deep/Castle.tr2"})
        touch(dir + "/" + f);

    struct Case {
        const char* stored; // as the script names it
        const char* found;  // below dir, empty for none
    };
    const Case cases[] = {
        {"DATA\\WALL.TR2", "data/WALL.TR2"}, // not OTHERWALL.TR2, which sorts first
        {"data/wall.tr2", "data/WALL.TR2"},
        {"WALL.TR2", "data/WALL.TR2"},
        {"LEVEL.PHD", "level.phd"}, // first in the walk: own files before sub-folders
        {"x\\y\\CASTLE.TR2", "sub/deep/Castle.tr2"},
        {"ALL.TR2", ""}, // merely the end of other names
        {"missing.tr2", ""},
        {"data\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string found = Menu::findLevelFile(dir, c.stored);
        if (c.found[0] == '\0') {
            EXPECT_EQ("", found) << c.stored;
        } else {
            EXPECT_EQ(std::filesystem::path(dir + "/" + c.found).lexically_normal(),
                      std::filesystem::path(found).lexically_normal())
                << c.stored;
        }
    }
}

TEST_F(MenuPage, ListsReadableScriptsAndSkipsBrokenOnes) {
    std::string dir = tempDir("menu-scripts");
    std::filesystem::create_directories(dir + "/a");
    std::filesystem::create_directories(dir + "/b/deeper");
    ASSERT_TRUE(writeFile(dir + "/a/TOMBPC.DAT", {1, 2, 3})) << "broken script";
    // Gigabytes once every name is copied: refused, not the end of the start.
    std::filesystem::create_directories(dir + "/c");
    ASSERT_TRUE(writeFile(dir + "/c/TOMBPC.DAT", ScriptWriter::sharedText(65535, 65534, 1)));
    // Past the length a script may have: refused before it is read.
    std::filesystem::create_directories(dir + "/d");
    ASSERT_TRUE(
        writeFile(dir + "/d/TOMBPC.DAT", ScriptWriter::withLevels({{"L", "L.TR2"}}).bytes()));
    std::filesystem::resize_file(dir + "/d/TOMBPC.DAT", uint64_t(1) << 30);
    ScriptWriter w = ScriptWriter::withLevels(
        {{"First Level", "DATA\\ONE.TR2"}, {"Second Level", "DATA\\TWO.TR2"}});
    w.description = "Synthetic game";
    ASSERT_TRUE(w.writeFile(dir + "/b/deeper/tombpc.dat"));
    RunTime::setPakDir(dir);

    LogCapture cap;
    EXPECT_EQ(0, Menu::initialize());
    EXPECT_TRUE(cap.contains("Invalid Script: \"", LOG_ERROR)) << cap.text();
    EXPECT_TRUE(cap.contains("a/TOMBPC.DAT\"!", LOG_ERROR)) << cap.text();
    EXPECT_TRUE(cap.contains("c/TOMBPC.DAT\"!", LOG_ERROR)) << cap.text();
    EXPECT_TRUE(cap.contains("c/TOMBPC.DAT\" would take ", LOG_ERROR)) << cap.text();
    EXPECT_TRUE(cap.contains("d/TOMBPC.DAT\"!", LOG_ERROR)) << cap.text();
    EXPECT_TRUE(cap.contains("d/TOMBPC.DAT\" is 1073741824 bytes long", LOG_ERROR)) << cap.text();

    std::string text = page();
    for (const char* expected :
         {"Description: Synthetic game", "2 Levels", "First Level", "DATA\\ONE.TR2", "Second Level",
          "0 Cut-Scenes", "0 Videos", "1 Pictures", "pix/title.pcx", "1 Titles",
          "Real Gameplay not yet implemented!", "Select Level File", "Toggle Console",
          "Toggle Debug Window"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
    EXPECT_EQ(std::string::npos, text.find("could not find any suitable")) << text;

    // A new search starts from nothing.
    std::filesystem::remove_all(dir + "/b");
    Menu::initialize();
    EXPECT_NE(std::string::npos, page().find("could not find any suitable"));
}

// One search reads inputLimits::menuScripts scripts, the first found; the
// rest are counted in one line, in the log and on the page.
TEST_F(MenuPage, ReadsAsManyScriptsAsItsFigure) {
    std::string dir = tempDir("menu-many");
    auto script = [&dir](unsigned long i) {
        ScriptWriter w = ScriptWriter::withLevels({{"Level", "LEVEL.TR2"}});
        w.description = "Game " + std::to_string(1000 + i);
        return w.writeFile(dir + "/" + std::to_string(1000 + i) + ".tombpc.dat");
    };
    for (unsigned long i = 0; i < inputLimits::menuScripts; i++)
        ASSERT_TRUE(script(i));
    RunTime::setPakDir(dir);
    const std::string last = "Game " + std::to_string(999 + inputLimits::menuScripts);
    const std::string past = "Game " + std::to_string(1000 + inputLimits::menuScripts);
    for (bool pastIt : {false, true}) {
        if (pastIt) {
            ASSERT_TRUE(script(inputLimits::menuScripts));
        }
        LogCapture cap;
        ASSERT_EQ(0, Menu::initialize());
        EXPECT_EQ(cap.containsExact("Menu: " + std::to_string(inputLimits::menuScripts + 1) +
                                    " scripts found below \"" + dir + "\", past the " +
                                    std::to_string(inputLimits::menuScripts) +
                                    " it reads: the rest are passed over!"),
                  pastIt)
            << cap.text();
        EXPECT_EQ(cap.entries(LOG_ERROR).size(), pastIt ? 1u : 0u) << cap.text();
        std::string text = page();
        EXPECT_NE(std::string::npos, text.find("Description: " + last)) << pastIt;
        EXPECT_EQ(std::string::npos, text.find("Description: " + past)) << pastIt;
        EXPECT_EQ(text.find(cap.entries(LOG_ERROR).empty()
                                ? std::string("scripts found below")
                                : cap.entries(LOG_ERROR)[0].text) != std::string::npos,
                  pastIt)
            << text;
    }
}

// The scripts one search reads are as long together as one script may be.
TEST_F(MenuPage, ScriptsReadAreAsLongTogetherAsOneMayBe) {
    ScriptWriter a = ScriptWriter::withLevels({{"Level A", "A.TR2"}});
    a.description = "Game A";
    ScriptWriter b = ScriptWriter::withLevels({{"Level B", "B.TR2"}});
    b.description = "Game B";
    const uint64_t bLength = b.bytes().size();
    for (uint64_t over : {0, 1}) {
        std::string dir = tempDir("menu-long-together-" + std::to_string(over));
        std::filesystem::create_directories(dir + "/a");
        std::filesystem::create_directories(dir + "/b");
        ASSERT_TRUE(a.writeFile(dir + "/a/TOMBPC.DAT"));
        ASSERT_TRUE(b.writeFile(dir + "/b/TOMBPC.DAT"));
        // What follows the last package is never read: holes.
        std::filesystem::resize_file(dir + "/a/TOMBPC.DAT",
                                     inputLimits::menuScriptBytes - bLength + over);
        RunTime::setPakDir(dir);
        LogCapture cap;
        ASSERT_EQ(0, Menu::initialize());
        std::string text = page();
        EXPECT_NE(std::string::npos, text.find("Description: Game A")) << over;
        EXPECT_EQ(std::string::npos == text.find("Description: Game B"), over == 1) << over;
        EXPECT_EQ(cap.containsExact("Script: \"" + dir + "/b/TOMBPC.DAT\" is " +
                                    std::to_string(bLength) + " bytes, past the " +
                                    std::to_string(bLength - 1) + " bytes left of the " +
                                    std::to_string(inputLimits::menuScriptBytes) +
                                    " bytes the menu's scripts may hold!"),
                  over == 1)
            << cap.text();
        EXPECT_EQ(cap.contains("Invalid Script: \"" + dir + "/b/TOMBPC.DAT\"!"), over == 1)
            << cap.text();
    }
}

// A script as deep as a folder walk goes is found, one deeper is not; links
// are not followed, so one that loops finds nothing twice.
TEST_F(MenuPage, FindsScriptsAsDeepAsAWalkGoes) {
    for (unsigned int depth : {inputLimits::folderDepth, inputLimits::folderDepth + 1}) {
        std::string dir = tempDir("menu-deep-" + std::to_string(depth));
        std::string folder = dir;
        for (unsigned int i = 0; i < depth; i++)
            folder += "/d";
        ScriptWriter w = ScriptWriter::withLevels({{"Level", "LEVEL.TR2"}});
        w.description = "Deep game";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(w.writeFile(folder + "/TOMBPC.DAT"));
        ASSERT_EQ(0, symlink(".", (dir + "/d/loop").c_str()));
        RunTime::setPakDir(dir);
        LogCapture cap;
        ASSERT_EQ(0, Menu::initialize());
        std::string text = page();
        size_t first = text.find("Description: Deep game");
        EXPECT_EQ(first == std::string::npos, depth > inputLimits::folderDepth) << text;
        if (first != std::string::npos) {
            EXPECT_EQ(std::string::npos, text.find("Description: Deep game", first + 1)) << text;
        }
        EXPECT_EQ(cap.contains(" folders deep, as deep as a folder walk goes: "),
                  depth > inputLimits::folderDepth)
            << cap.text();
    }
}

// Two games beside a folder that sorts before them and would take the whole
// walk if one folder could (many files, a deep tree; a stand-in at small
// figures) or that loops: both games are listed. Where the walk passed
// something over, the page says where the search stopped.
TEST_F(MenuPage, ListsEveryGameWhateverElseThePakFolderHolds) {
    struct Case {
        const char* name;
        std::function<void(const std::string& aaa)> fill;
        uint64_t reads; // the walk's figure
        bool stops;
    };
    const Case cases[] = {
        {"many files",
         [](const std::string& aaa) {
             for (int i = 0; i < 200; i++)
                 touch(aaa + "/" + std::to_string(i) + ".bin");
         },
         64, true},
        {"a deep tree",
         [](const std::string& aaa) {
             std::string folder = aaa;
             for (unsigned int i = 0; i < inputLimits::folderDepth + 10; i++, folder += "/d")
                 touch(folder + "/x.bin");
         },
         inputLimits::folderEntriesRead, true},
        {"a link loop",
         [](const std::string& aaa) {
             std::filesystem::create_directories(aaa + "/d");
             for (const char* link : {"self", "d/up", "d/top"})
                 ASSERT_EQ(0, symlink(link[0] == 's'   ? "."
                                      : link[2] == 'u' ? ".."
                                                       : "../..",
                                      (aaa + "/" + link).c_str()));
         },
         inputLimits::folderEntriesRead, false},
    };
    for (const Case& c : cases) {
        std::string dir = tempDir(std::string("menu-beside-") + c.name);
        c.fill(dir + "/aaa");
        for (const char* game : {"zz_tr2", "zz_tr3/data"}) {
            ScriptWriter w = ScriptWriter::withLevels({{"Level", "LEVEL.TR2"}});
            w.description = std::string("Game ") + game;
            std::filesystem::create_directories(dir + "/" + game);
            ASSERT_TRUE(w.writeFile(dir + "/" + game + "/TOMBPC.DAT"));
        }
        RunTime::setPakDir(dir);
        FolderFigures figures;
        figures.reads = c.reads;
        LogCapture cap;
        ASSERT_EQ(0, menuOnAWalkOf(figures));
        std::string text = page();
        for (const char* game : {"Description: Game zz_tr2", "Description: Game zz_tr3/data"})
            EXPECT_NE(std::string::npos, text.find(game)) << c.name << ": " << game << "\n" << text;
        EXPECT_EQ(std::string::npos, text.find("could not find any suitable")) << c.name;
        EXPECT_EQ(text.find("stopped at the folder \"" + dir + "/aaa/") != std::string::npos,
                  c.stops)
            << c.name << "\n"
            << text;
        EXPECT_EQ(cap.entries(LOG_ERROR).size(), c.stops ? 1u : 0u) << c.name << "\n" << cap.text();
    }
}

// A script's title picture is chosen uniformly among the pictures of its
// folder's tree, however deep, and never from beside it.
TEST(MenuTitlePicture, IsUniformAmongThePicturesOfItsScriptsTree) {
    std::string dir = tempDir("menu-title-picture");
    for (const char* f : {"game/TOMBPC.DAT", "game/a.png", "game/sub/b.jpg",
                          "game/sub/deeper/c.png", "game/sub/deeper/d.txt", "other/e.png"}) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + f).parent_path());
        ASSERT_TRUE(writeFile(dir + "/" + f, {0}));
    }
    std::map<std::string, int> picked;
    const int runs = 3000;
    for (int i = 0; i < runs; i++) {
        ScriptSearch search;
        FolderWalk walk;
        searchTree(dir, walk, {&search});
        ASSERT_EQ(search.scripts().size(), 1u);
        picked[getLastPathElement(search.scripts()[0].picture.chosen())]++;
    }
    ASSERT_EQ(picked.size(), 3u);
    for (auto& p : picked) // each a third, far inside what chance gives
        EXPECT_NEAR(p.second, runs / 3, runs / 10) << p.first;
}

// A search that stopped says so, never that there are no scripts, and names
// the folder and the figure, or the share of it that a folder had; on the
// start's walk, shared with the splash's search, the folder is logged once.
TEST_F(MenuPage, StoppedSearchSaysWhereItStopped) {
    std::string dir = tempDir("menu-stopped");
    for (int i = 0; i < 100; i++)
        touch(dir + "/aaa/" + std::to_string(i) + ".png");
    std::filesystem::create_directories(dir + "/zz");
    ASSERT_TRUE(
        ScriptWriter::withLevels({{"Level", "LEVEL.TR2"}}).writeFile(dir + "/zz/TOMBPC.DAT"));
    RunTime::setPakDir(dir);
    const std::string stopped = "The search for TR2/TR3 script files (called \"TOMBPC.DAT\") in "
                                "your PAK folder \"" +
                                dir + "\" stopped at the folder \"";
    const std::string notListed = ": a script in or past it is not listed.";
    const std::string button = " Use the \"Select Level File\" Button to load a single level "
                               "without starting the entire game.";

    FolderFigures figures;
    figures.kept = 1; // the pak folder keeps "aaa" alone
    {
        LogCapture cap;
        ASSERT_EQ(0, menuOnAWalkOf(figures));
        std::string text = page();
        EXPECT_NE(
            std::string::npos,
            text.find(stopped + dir + "/\", past the 1 entries a folder walk keeps" + notListed))
            << text;
        EXPECT_EQ(std::string::npos, text.find("could not find any suitable")) << text;
        EXPECT_EQ(cap.entries(LOG_ERROR).size(), 1u) << cap.text();
    }

    figures = FolderFigures();
    figures.reads = 64;
    LogCapture cap;
    FileChoice splash{FileFilter(TextureManager::pictureEndings())};
    ScriptSearch scripts;
    searchPak({&splash, &scripts}, &scripts, figures);
    EXPECT_NE(splash.chosen(), "");
    ASSERT_EQ(0, Menu::initialize(nullptr, &scripts));
    std::string text = page();
    EXPECT_NE(std::string::npos,
              text.find(stopped + dir +
                        "/aaa/\", past its share, 24 of the 64 entries a folder walk reads" +
                        notListed))
        << text;
    EXPECT_EQ(std::string::npos, text.find(button)) << text;
    EXPECT_NE(std::string::npos, text.find("1 Levels")) << text;
    EXPECT_EQ(cap.entries(LOG_ERROR).size(), 1u) << cap.text();
}

TEST_F(MenuPage, WithoutScriptsNamesThePakFolder) {
    std::string dir = tempDir("menu-empty");
    RunTime::setPakDir(dir);
    Menu::initialize();
    std::string text = page();
    EXPECT_NE(std::string::npos, text.find("could not find any suitable TR2/TR3 script files "
                                           "(called \"TOMBPC.DAT\") in your PAK folder \"" +
                                           dir + "\"!"))
        << text;
    EXPECT_NE(std::string::npos, text.find("Select Level File")) << text;
}

TEST_F(MenuPage, HiddenMenuDrawsNothing) {
    Menu::setVisible(false);
    EXPECT_EQ(std::string::npos, page().find("Select Level File"));
}

TEST_F(MenuPage, ListsTheRealGameScripts) {
    QUILLMOOR_REQUIRE_TEST_DATA(tr2, "tr2/TOMBPC.DAT");
    QUILLMOOR_REQUIRE_TEST_DATA(tr3, "tr3/TOMBPC.DAT");
    // The data folder holds one folder per game; it is the pak folder here.
    RunTime::setPakDir(std::filesystem::path(tr2).parent_path().parent_path().string());

    LogCapture cap;
    Menu::initialize();
    EXPECT_FALSE(cap.contains("Invalid Script")) << cap.text();
    std::string text = page();
    for (const char* expected : {"The Great Wall", "Jungle", "Levels", "Language: "})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
}

TEST(MenuFileDialog, FilterEndings) {
    EXPECT_EQ((std::vector<std::string>{".phd", ".psx", ".tub", ".tr2"}),
              ImGuiFs::Dialog::parseFilter(".phd;.PSX;.tub;;.tr2;"));
    EXPECT_TRUE(ImGuiFs::Dialog::parseFilter(nullptr).empty());

    const std::vector<std::string> endings = ImGuiFs::Dialog::parseFilter(".phd;.tr2");
    struct Case {
        const char* name;
        bool shown;
    };
    const Case cases[] = {{"LEVEL1.PHD", true}, {"wall.tr2", true},   {"wall.TR2", true},
                          {"tr2", false},       {"notes.txt", false}, {"a.tr2.bak", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, ImGuiFs::Dialog::matchesFilter(c.name, endings)) << c.name;
    EXPECT_TRUE(ImGuiFs::Dialog::matchesFilter("anything", {}));
}

TEST_F(MenuPage, FileDialogBrowsesFoldersAndChoosesAFile) {
    std::string dir = tempDir("menu-dialog");
    for (const char* f : {"b.tr2", "A.PHD", "readme.txt", ".hidden.tr2", "sub/c.tub"})
        touch(dir + "/" + f);
    std::filesystem::create_directories(dir + "/.dotfolder");

    ImGuiFs::Dialog dialog;
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_STREQ("", dialog.getChosenPath());

    ImGui::NewFrame();
    dialog.chooseFileDialog(true, dir.c_str(), ".phd;.psx;.tub;.tr2", nullptr, ImVec2(400, 300),
                            ImVec2(0, 0), 0.875f);
    ImGui::Render();
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(std::filesystem::path(dir).lexically_normal().string(), dialog.getCurrentFolder());
    EXPECT_EQ((std::vector<std::string>{"sub"}), dialog.getFolders());
    EXPECT_EQ((std::vector<std::string>{"A.PHD", "b.tr2"}), dialog.getFiles());

    ASSERT_TRUE(dialog.openFolder(dir + "/sub"));
    EXPECT_EQ((std::vector<std::string>{"c.tub"}), dialog.getFiles());
    EXPECT_FALSE(dialog.openFolder(dir + "/missing"));
    EXPECT_EQ((std::vector<std::string>{"c.tub"}), dialog.getFiles()) << "listing kept";

    dialog.choose("c.tub");
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(std::filesystem::path(dir + "/sub/c.tub").lexically_normal().string(),
              std::string(dialog.getChosenPath()));

    // Opening again forgets the last choice.
    ImGui::NewFrame();
    dialog.chooseFileDialog(true, (dir + "/missing").c_str(), ".tr2");
    ImGui::Render();
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_STREQ("", dialog.getChosenPath());
}

// The three script columns stay ordered, a little apart, at every window
// width: out-of-order borders make the GUI's clip rectangles invalid.
TEST_F(MenuPage, ColumnsStayOrderedAtEveryWidth) {
    std::string dir = tempDir("menu-narrow");
    ScriptWriter w = ScriptWriter::withLevels({{"Only Level", "DATA\\ONE.TR2"}});
    ASSERT_TRUE(w.writeFile(dir + "/TOMBPC.DAT"));
    RunTime::setPakDir(dir);
    ASSERT_EQ(0, Menu::initialize());

    const glm::ivec2 sizes[] = {{640, 480}, {1, 1},     {200, 150}, {340, 240},  {400, 300},
                                {500, 300}, {560, 300}, {640, 480}, {1280, 720}, {200, 720}};
    for (glm::ivec2 size : sizes) {
        Window::setSize(size);
        for (int i = 0; i < 2; i++) // the second frame draws with the offsets set
            page();
        ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
        ASSERT_NE(nullptr, menu);
        ASSERT_EQ(1, menu->ColumnsStorage.Size) << size.x;
        const ImGuiOldColumns& columns = menu->ColumnsStorage[0];
        ASSERT_EQ(4, columns.Columns.Size) << size.x;
        float width = columns.OffMaxX - columns.OffMinX;
        if (width >= 360.0f) {
            // The page's own layout, also after a resize, wherever it fits in
            // order with room between: notes 200 wide.
            EXPECT_NEAR(140.0f, columns.OffMinX + columns.Columns[1].OffsetNorm * width, 1.0f)
                << size.x;
            EXPECT_NEAR(columns.OffMaxX - 200.0f,
                        columns.OffMinX + columns.Columns[2].OffsetNorm * width, 1.0f)
                << size.x;
        }
        for (int c = 1; c < columns.Columns.Size; c++) {
            float gap = (columns.Columns[c].OffsetNorm - columns.Columns[c - 1].OffsetNorm) * width;
            EXPECT_GT(gap, 0.0f) << "borders " << c - 1 << " and " << c << " at " << size.x;
            if (width >= 100.0f) {
                EXPECT_GE(gap, 6.0f) << "borders " << c - 1 << " and " << c << " at " << size.x;
            }
        }
    }
    Window::setSize(glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT));
}

// A long list draws only the entries in view, yet the page looks as with
// every entry drawn (as while the GUI logs it): as tall, and the same within
// the window wherever it is scrolled to, at any width.
TEST_F(MenuPage, LongListsDrawOnlyWhatIsInView) {
    std::string dir = tempDir("menu-long");
    std::vector<std::pair<std::string, std::string>> levels;
    for (int i = 0; i < 100; i++) {
        std::string name = "Level " + std::to_string(i);
        // One longer than the GUI shows of a formatted text.
        for (int w = 0; w < ((i == 75) ? 700 : (i % 5) * 2); w++)
            name += " " + std::string(1 + (i + w) % 6, 'w');
        levels.push_back({name, "DATA\\L" + std::to_string(i) + ".TR2"});
    }
    ScriptWriter w = ScriptWriter::withLevels(levels);
    // File names are shown whole, however long.
    std::string picture = "pix/";
    for (int i = 0; i < 800; i++)
        picture += std::string(1 + i % 7, 'p') + " ";
    w.pictureFilenames = std::vector<std::string>(2, picture);
    ASSERT_TRUE(w.writeFile(dir + "/TOMBPC.DAT"));
    RunTime::setPakDir(dir);
    ASSERT_EQ(0, Menu::initialize());
    frame();
    ASSERT_TRUE(openMenuLists(1));
    ImGuiWindow* menu = ImGui::FindWindowByName("Menu");
    auto height = [menu] { return menu->DC.CursorMaxPos.y - menu->DC.CursorStartPos.y; };
    // What the frame shows, vertex by vertex: those inside the clip rectangle
    // of their draw command (the log also draws what lies outside or only
    // touches its edge).
    auto drawn = [menu] {
        const ImDrawList& list = *menu->DrawList;
        std::vector<float> v;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            const ImVec4& clip = cmd.ClipRect;
            for (unsigned int i = 0; i < cmd.ElemCount; i++) {
                const ImDrawVert& d =
                    list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i]];
                if ((d.pos.x > clip.x) && (d.pos.y > clip.y) && (d.pos.x < clip.z) &&
                    (d.pos.y < clip.w))
                    v.insert(v.end(), {d.pos.x, d.pos.y, d.uv.x, d.uv.y, float(d.col)});
            }
        }
        return v;
    };

    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(600, 300)}) {
        Window::setSize(size);
        page();
        page();
        ASSERT_GT(height(), 100.0f * 17.0f) << size.x << ": the levels are not listed";
        for (float at : {0.0f, 0.37f, 1.0f}) {
            float scroll = std::floor(at * menu->ScrollMax.y);
            ImGui::SetScrollY(menu, scroll);
            page();
            const float whole = height();
            const std::vector<float> all = drawn();
            ImGui::SetScrollY(menu, scroll);
            frame();
            EXPECT_EQ(height(), whole) << size.x << " at " << at;
            EXPECT_TRUE(drawn() == all) << size.x << " at " << at;
        }
    }
    Window::setSize(glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT));
}

// A page first drawn in a narrow window: the borders are placed once the page
// starts, so this runs in a fresh process.
TEST_F(MenuPage, NarrowFirstPageKeepsItsColumnsInOrder) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::string dir = tempDir("menu-narrow-first");
    ScriptWriter w = ScriptWriter::withLevels({{"Only Level", "DATA\\ONE.TR2"}});
    ASSERT_TRUE(w.writeFile(dir + "/TOMBPC.DAT"));
    for (int width : {200, 340}) {
        EXPECT_EXIT(
            {
                RunTime::setPakDir(dir);
                Window::setSize(glm::ivec2(width, 300));
                Menu::initialize();
                page();
                page();
                const ImGuiOldColumns& c = ImGui::FindWindowByName("Menu")->ColumnsStorage[0];
                bool ordered = (c.Columns[0].OffsetNorm < c.Columns[1].OffsetNorm) &&
                               (c.Columns[1].OffsetNorm < c.Columns[2].OffsetNorm) &&
                               (c.Columns[2].OffsetNorm < c.Columns[3].OffsetNorm);
                std::exit(ordered ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << width;
    }
}

// Layouts as users keep their pak folders, scaled down.
namespace {

// The real figures divided by 100 (the depth as it is), and the layouts
// with them: 40,000 entries read, 1,000 kept.
const FolderFigures scaled{inputLimits::folderEntriesRead / 100,
                           inputLimits::folderEntriesKept / 100, inputLimits::folderPathBytes / 100,
                           inputLimits::folderDepth};

std::string numbered(const char* format, int i) {
    char name[256];
    std::snprintf(name, sizeof(name), format, i);
    return name;
}

void emptyFiles(const std::string& folder, const char* format, int count) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; i++)
        close(open((folder + "/" + numbered(format, i)).c_str(), O_WRONLY | O_CREAT, 0600));
}

// A game as a store installs it: data/TOMBPC.DAT naming `levels` levels,
// each an empty file in data/, and a title picture there (pictures of the
// script's folder's tree are its title pictures).
struct Game {
    std::string folder; // below the pak folder
    int levels;
    std::string description() const { return "Game " + folder; }
};

void install(const std::string& pak, const Game& game) {
    std::vector<std::pair<std::string, std::string>> levels;
    for (int i = 0; i < game.levels; i++)
        levels.emplace_back("Level " + std::to_string(i), numbered("DATA\\LEVEL%02d.TR2", i));
    ScriptWriter script = ScriptWriter::withLevels(levels);
    script.description = game.description();
    std::string folder = pak + "/" + game.folder;
    emptyFiles(folder + "/data", "LEVEL%02d.TR2", game.levels);
    emptyFiles(folder + "/data/pix", "TITLE%d.PNG", 1);
    ASSERT_TRUE(script.writeFile(folder + "/data/TOMBPC.DAT"));
}

const std::vector<Game> storefront = {{"steam/steamapps/common/Tomb Raider II", 22},
                                      {"steam/steamapps/common/Tomb Raider III", 21}};

void photos(const std::string& folder, int years, int perMonth) {
    for (int year = 0; year < years; year++)
        for (int month = 1; month <= 12; month++)
            emptyFiles(folder + numbered("/%d", 2010 + year) + numbered("/%02d", month),
                       "IMG_%04d.jpg", perMonth);
}

// Code projects with node_modules, documents, downloads, music with covers
// and photos, `scale` times as many.
void homeFolder(const std::string& home, int scale) {
    for (int p = 0; p < 2 * scale; p++) {
        std::string project = home + numbered("/code/project%d", p);
        emptyFiles(project + "/src", "file%03d.cpp", 100);
        for (int m = 0; m < 20; m++)
            emptyFiles(project + numbered("/node_modules/package%02d", m), "module%d.js", 15);
    }
    emptyFiles(home + "/Documents", "letter%04d.odt", 200 * scale);
    emptyFiles(home + "/Downloads", "download%04d.zip", 500 * scale);
    for (int artist = 0; artist < 10 * scale; artist++)
        for (int album = 0; album < 4; album++) {
            std::string folder =
                home + numbered("/Music/Artist %02d", artist) + numbered("/Album %d", album);
            emptyFiles(folder, "%02d.flac", 12);
            emptyFiles(folder, "cover%d.jpg", 1);
        }
    photos(home + "/Pictures", 3 * scale, 25);
}

// The part of the page of one game's script: from its description to the
// next script's.
std::string gamePart(const std::string& page, const Game& game) {
    size_t at = page.find("Description: " + game.description() + "\n");
    if (at == std::string::npos)
        return "";
    return page.substr(at, page.find("Description: ", at + 1) - at);
}

// A pak folder of its own in a fresh temporary folder.
class MenuLayouts : public MenuPage {
protected:
    void SetUp() override {
        MenuPage::SetUp();
        char name[] = "/tmp/quillmoor_layout_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        pak = name;
        RunTime::setPakDir(pak);
    }
    void TearDown() override {
        MenuPage::TearDown();
        std::filesystem::remove_all(pak);
    }

    // Each game listed with its level count on the page, and its last level
    // found as "Play level" finds it.
    void expectEveryGame(const std::vector<Game>& games, const std::string& by) {
        std::string text = page();
        for (const Game& game : games) {
            std::string part = gamePart(text, game);
            EXPECT_NE(part, "") << by << ": " << game.folder << "\n" << text;
            EXPECT_NE(part.find(std::to_string(game.levels) + " Levels"), std::string::npos)
                << by << ": " << game.folder << "\n"
                << part;
            std::string level = numbered("DATA\\LEVEL%02d.TR2", game.levels - 1);
            EXPECT_EQ(Menu::findLevelFile(pak + "/" + game.folder, level),
                      pak + "/" + game.folder + "/data/" + level.substr(5))
                << by << ": " << game.folder;
        }
        EXPECT_EQ(text.find("could not find any suitable"), std::string::npos) << by;
    }

    std::string pak;
};

} // namespace

TEST_F(MenuLayouts, EveryGameIsListedWhateverElseThePakFolderHolds) {
    struct Layout {
        const char* name;
        std::vector<Game> games;
        std::function<void(const std::string& pak)> fill;
        bool stops; // past a figure: the page names where
        FolderFigures figures = scaled;
    };
    const std::vector<Game> tr2 = {{"TR2", 22}};
    const std::vector<Game> first = {{"aaa/" + storefront[0].folder, 22},
                                     {"aaa/" + storefront[1].folder, 21}};
    const std::vector<Game> last = {{"zzz/" + storefront[0].folder, 22},
                                    {"zzz/" + storefront[1].folder, 21}};
    auto folders = [](const std::string& pak) {
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 40; j++)
                std::filesystem::create_directories(pak + numbered("/zz_big/%02d", i) +
                                                    numbered("/%02d", j));
    };
    auto bigTree = [](const std::string& pak) {
        for (int i = 0; i < 50; i++)
            emptyFiles(pak + numbered("/tree/%02d", i), "%04d", 1000);
    };
    // TR2 `depth` folders down a chain of folders "a", each beside `beside`
    // folders "b..." that sort after it, of `files` empty files each.
    auto chainGame = [](int depth) {
        std::string folder;
        for (int i = 0; i < depth; i++)
            folder += "a/";
        return std::vector<Game>{{folder + "Tomb Raider II", 22}};
    };
    auto chain = [](int depth, int beside, int files) {
        return [=](const std::string& pak) {
            std::string folder = pak;
            for (int i = 0; i < depth; i++, folder += "/a")
                for (int j = 1; j <= beside; j++)
                    emptyFiles(folder + numbered("/b%d", j), "%03d", files);
        };
    };
    const Layout layouts[] = {
        {"TR2 beside 40 x 40 empty folders", tr2, folders, false},
        {"a storefront beside photos", storefront,
         [](const std::string& pak) { photos(pak + "/Pictures", 6, 40); }, false},
        {"a home folder", storefront, [](const std::string& pak) { homeFolder(pak, 1); }, false},
        {"a home folder four times as full", storefront,
         [](const std::string& pak) { homeFolder(pak, 4); }, false},
        {"files in many folders", storefront,
         [](const std::string& pak) {
             for (int i = 0; i < 100; i++)
                 emptyFiles(pak + numbered("/aaa/%02d", i), "%03d.dat", 100);
         },
         false},
        {"games before a tree past the reads", first, bigTree, true},
        {"games after a tree past the reads", last, bigTree, true},
        // Chains within the real figures, a few hundred to 24,000 entries.
        {"TR2 24 down beside 8 empty folders each", chainGame(24), chain(24, 8, 0), false, {}},
        {"TR2 45 down beside 2 empty folders each", chainGame(45), chain(45, 2, 0), false, {}},
        {"TR2 14 down beside 1000 empty folders each",
         chainGame(14),
         chain(14, 1000, 0),
         false,
         {}},
        {"TR2 12 down beside 20 folders of 100 files each",
         chainGame(12),
         chain(12, 20, 100),
         false,
         {}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (const Game& game : layout.games)
            install(pak, game);
        layout.fill(pak);

        LogCapture cap;
        FileChoice splash{FileFilter(TextureManager::pictureEndings())};
        ScriptSearch scripts;
        searchPak({&splash, &scripts}, &scripts, layout.figures);
        EXPECT_NE(splash.chosen(), "");
        ASSERT_EQ(scripts.scripts().size(), layout.games.size());
        for (ScriptSearch::Script& script : scripts.scripts())
            EXPECT_NE(script.picture.chosen().find("/data/pix/TITLE0.PNG"), std::string::npos)
                << script.path << ": " << script.picture.chosen();
        ASSERT_EQ(0, Menu::initialize(nullptr, &scripts));
        expectEveryGame(layout.games, "the start's walk");
        std::string text = page();
        EXPECT_EQ(text.find("stopped at the folder \"" + pak + "/tree/") != std::string::npos,
                  layout.stops)
            << text;
        size_t walkLines = 0; // the title pictures are empty files, refused
        for (auto& entry : cap.entries(LOG_ERROR))
            walkLines += (entry.text.find(" a folder walk ") != std::string::npos) ? 1 : 0;
        EXPECT_EQ(walkLines, layout.stops ? 1u : 0u) << cap.text();

        ScriptSearch again;
        searchPak({&again}, &again, layout.figures);
        ASSERT_EQ(0, Menu::initialize(nullptr, &again));
        expectEveryGame(layout.games, "New Menu");

        TearDown();
        SetUp();
    }
}
