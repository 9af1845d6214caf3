#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <imgui.h>

#include <glm/mat4x4.hpp>

#include "Camera.h"
#include "RunTime.h"
#include "UserFolders.h"
#include "config.h"
#include "commands/Command.h"
#include "commands/configurationSearch.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "system/Font.h"
#include "system/FontTRLE.h"
#include "system/FontTTF.h"
#include "system/Window.h"
#include "utils/inputLimits.h"

namespace {

std::vector<std::string> texts(const std::vector<LogEntry>& entries) {
    std::vector<std::string> result;
    for (auto& e : entries)
        result.push_back(e.text);
    return result;
}

class CommandFramework : public ::testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        Command::fillCommandList();
        char tmpl[] = "/tmp/quillmoor-cmd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override {
        for (auto& f : files)
            std::remove(f.c_str());
        rmdir(dir.c_str());
    }

    std::string writeFile(const std::string& name, const std::string& content) {
        std::string path = dir + "/" + name;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << content;
        files.push_back(path);
        return path;
    }

    std::string dir;
    std::vector<std::string> files;
};

const std::vector<std::string> helpListing = {
    "Available commands:",
    "       help - print command help",
    "       bind - bind a keyboard/mouse action",
    "       load - load a level file",
    "        set - set a parameter",
    "        get - get a parameter",
    "      sshot - make a screenshot",
    "       quit - exit Quillmoor",
    "Use help COMMAND to get additional info",
    "Pass BOOLs as true or false",
};

} // namespace

TEST_F(CommandFramework, LinesAndTheirResults) {
    struct {
        const char* line;
        int result;
        std::vector<std::string> logged; // at LOG_USER, in order
    } cases[] = {
        {"", 0, {}},
        {"    ", 0, {}},
        {"\t \r", 0, {}},
        {"# set size 1 1", 0, {}},
        {"   # only a comment", 0, {}},
        {"HELP", -1, {"Unknown command: \"HELP\""}},
        {"Bind forward 'w'", -1, {"Unknown command: \"Bind\""}},
        {"fly to the moon", -1, {"Unknown command: \"fly\""}},
        {"quit;ls", -1, {"Unknown command: \"quit;ls\""}},
        {"help quit", 0, {"No help available!"}},
        {"help nothing", -1, {"Unknown command: \"nothing\""}},
        {"help help", -1, {"Unknown command: \"help\""}},
        {"help load", 0, {"load-Command Usage:", "  load /path/to/level"}},
        {"help   sshot  more words",
         0,
         {"sshot-Command Usage:", "  sshot", "You wont be able to capture imgui..."}},
        {"help#load", 0, helpListing},
        {"get#basedir", -1, {"get-Error: Unknown variable ()"}},
        {"get nothing # basedir", -1, {"get-Error: Unknown variable (nothing)"}},
        // A quoted run keeps its '#'; a quote never closed runs to the end.
        {"help \"#load\"", -1, {"Unknown command: \"\"#load\"\""}},
        {"help '#' # comment", -1, {"Unknown command: \"'#'\""}},
        {"help x\"#load\"", -1, {"Unknown command: \"x\"\""}},
        {"help \"#load", -1, {"Unknown command: \"\"#load\""}},
        {"help", 0, helpListing},
        {"  help  ", 0, helpListing},
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << "\"" << c.line << "\"";
        EXPECT_EQ(texts(cap.entries()), c.logged) << "\"" << c.line << "\"";
        EXPECT_EQ(cap.entries(LOG_USER).size(), cap.size()) << "\"" << c.line << "\"";
    }
}

TEST_F(CommandFramework, HelpOfEveryCommand) {
    struct {
        const char* word;
        size_t lines;
        const char* first;
        const char* last;
    } cases[] = {
        {"bind", 17, "bind-Command Usage:", "  \"leftctrl\"  for symbols and special keys"},
        {"set", 16, "set-Command Usage:", "Enclose STRINGs with \"\"!"},
        {"get", 15, "get-Command Usage:", "  fps"},
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(std::string("help ") + c.word + " ignored"), 0);
        auto lines = texts(cap.entries());
        ASSERT_EQ(lines.size(), c.lines) << c.word;
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
    }
}

TEST_F(CommandFramework, FillingTwiceKeepsOneTable) {
    Command::fillCommandList();
    Command::fillCommandList();
    LogCapture cap;
    EXPECT_EQ(Command::command("help"), 0);
    EXPECT_EQ(texts(cap.entries()), helpListing);
}

TEST_F(CommandFramework, AutoComplete) {
    struct {
        const char* begin;
        const char* result;
        std::vector<std::string> logged;
    } cases[] = {
        {"", "", {"help/bind/load/set/get/sshot/quit"}},
        {"h", "help", {}},
        {"q", "quit", {}},
        {"s", "s", {"set/sshot"}},
        {"se", "set", {}},
        {"ss", "sshot", {}},
        {"help", "help", {}},
        {"helpx", "", {}},
        {"x", "", {}},
        {"S", "", {}},
        {"bind forward", "", {}},
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::autoComplete(c.begin), c.result) << "\"" << c.begin << "\"";
        EXPECT_EQ(texts(cap.entries()), c.logged) << "\"" << c.begin << "\"";
    }
}

TEST_F(CommandFramework, ConfigurationFileRunsEveryLine) {
    // Windows line ends, blank and comment lines, failures in between, and a
    // last line without a newline.
    std::string path = writeFile("test.ini", "# Quillmoor test configuration\r\n"
                                             "\r\n"
                                             "\n"
                                             "set fps false # no overlay\r\n"
                                             "nonsense here\r\n"
                                             "   \r\n"
                                             "set fps 1\n"
                                             "load level.tr2\n"
                                             "set pakdir \"/x/Tomb Raider #2\" # games\r\n"
                                             "bind jump \"space\"");
    RunTime::setShowFPS(true);
    RunTime::setKeyBinding(ActionJump, KeyUnknown);

    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    std::vector<std::pair<int, std::string>> expected = {
        {LOG_INFO, "Loading config from \"" + path + "\"..."},
        {LOG_USER, "Unknown command: \"nonsense\""},
        {LOG_ERROR, "Error Code: -1"},
        {LOG_USER, "set-fps-Error: Invalid value"},
        {LOG_ERROR, "Error Code: -8"},
        {LOG_USER, "Use load command interactively!"},
        {LOG_ERROR, "Error Code: -1"},
    };
    std::vector<std::pair<int, std::string>> got;
    for (auto& e : cap.entries())
        got.emplace_back(e.level, e.text);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(RunTime::getShowFPS());
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeySpace);
    EXPECT_EQ(RunTime::getPakDir(), "/x/Tomb Raider #2");
}

TEST_F(CommandFramework, ConfigurationFileWhoseLinesAllFail) {
    std::string path = writeFile("bad.ini", "one\ntwo\r\nbind\nset size 1\n");
    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    auto errors = texts(cap.entries(LOG_ERROR));
    std::vector<std::string> expected = {"Error Code: -1", "Error Code: -1", "Error Code: -1",
                                         "Error Code: -2"};
    EXPECT_EQ(errors, expected);
}

TEST_F(CommandFramework, MissingConfigurationFile) {
    // A folder is no file either, also one named like a configuration file; a
    // named pipe would block start-up until something writes to it.
    std::filesystem::create_directories(dir + "/folder.ini");
    ASSERT_EQ(mkfifo((dir + "/pipe.ini").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir + "/missing.ini", "not found"},
        {dir + "/folder.ini", "a folder"},
        {dir, "a folder"},
        {dir + "/pipe.ini", "not a regular file"},
    };
    for (const auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::executeFile(c.path), -1);
        std::vector<std::pair<int, std::string>> expected = {
            {LOG_INFO, "Loading config from \"" + c.path + "\"..."},
        };
        if (c.reason != "not found") // a missing file is named by the line above
            expected.push_back({LOG_ERROR, "Refusing to read \"" + c.path + "\": " + c.reason});
        expected.push_back({LOG_ERROR, "Could not open file! (" + c.reason + ")"});
        std::vector<std::pair<int, std::string>> got;
        for (auto& e : cap.entries())
            got.emplace_back(e.level, e.text);
        EXPECT_EQ(got, expected) << c.path;
    }
}

TEST_F(CommandFramework, ConfigurationPathExpandsHome) {
    std::string path = writeFile("home.ini", "set fps false\n");
    const char* oldHome = std::getenv("HOME");
    std::string saved = oldHome ? oldHome : "";
    setenv("HOME", dir.c_str(), 1);
    RunTime::setShowFPS(true);

    LogCapture cap;
    EXPECT_EQ(Command::executeFile("~/home.ini"), 0);
    EXPECT_TRUE(cap.containsExact("Loading config from \"" + path + "\"..."));
    EXPECT_FALSE(RunTime::getShowFPS());

    if (oldHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(CommandFramework, ConfigurationFilesOfAnyContentAreRead) {
    std::string garbage;
    for (int i = 0; i < 1024; i++)
        garbage += static_cast<char>((i * 131) % 256); // every byte value, newlines too
    std::string large;
    while (large.size() < (10u << 20))
        large += "# a comment line that pads the configuration to ten megabytes\n";
    struct {
        const char* name;
        std::string content;
        bool fps; // the overlay switch after the file ran
    } cases[] = {
        {"empty.ini", "", false},
        {"garbage.ini", garbage, false},
        {"garbage-then-setting.ini", garbage + "\nset fps true\n", true},
        {"large.ini", large + "set fps true", true},
        {"no-final-newline.ini", "set fps true", true},
    };
    for (const auto& c : cases) {
        RunTime::setShowFPS(false);
        std::string path = writeFile(c.name, c.content);
        LogCapture cap;
        EXPECT_EQ(Command::executeFile(path), 0) << c.name;
        EXPECT_EQ(RunTime::getShowFPS(), c.fps) << c.name;
        ASSERT_FALSE(cap.entries().empty()) << c.name;
        EXPECT_EQ(cap.entries().front().text, "Loading config from \"" + path + "\"...");
    }
}

// A line whose part before the comment is past configLineBytes is refused
// with its number and passed over without being kept (no log line holds it),
// and the lines around it run; a line of exactly that length runs. A comment
// costs nothing, however long: the line before it runs, a comment alone logs
// nothing. A '#' inside quotes starts no comment. A file past configFileBytes
// runs no line.
TEST_F(CommandFramework, ConfigurationLinesAndFilesPastTheirLimits) {
    const size_t limit = inputLimits::configLineBytes;
    // A command padded to `bytes` with an argument it ignores.
    auto lineOf = [](const std::string& command, size_t bytes) {
        return command + " " + std::string(bytes - command.size() - 1, 'x');
    };
    const std::string longComment = "#" + std::string(limit + 10, 'c');
    std::string path =
        writeFile("long.ini", "set fps false\n" + lineOf("set fps true", limit + 1) +
                                  "\r\nbind jump \"space\"" + longComment + "\n" + longComment +
                                  "\nset pakdir \"/x/#" + std::string(limit, 'p') + "\"\n" +
                                  lineOf("set fps true", limit));
    RunTime::setShowFPS(false);
    RunTime::setKeyBinding(ActionJump, KeyUnknown);
    RunTime::setPakDir("/p");
    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    auto refusal = [&](int line) {
        return "Line " + std::to_string(line) + " of \"" + path + "\" is longer than " +
               std::to_string(limit) + " bytes, not run!";
    };
    const std::string code = "Error Code: " + std::to_string(Command::lineTooLong);
    std::vector<std::string> expected = {"Loading config from \"" + path + "\"...", refusal(2),
                                         code, refusal(5), code};
    EXPECT_EQ(texts(cap.entries()), expected);
    EXPECT_TRUE(RunTime::getShowFPS()); // the last line, exactly at the limit
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeySpace);
    EXPECT_EQ(RunTime::getPakDir(), "/p");

    // A line given to the interpreter directly, as the console does.
    cap.clear();
    EXPECT_EQ(Command::command(lineOf("set fps false", limit + 1) + longComment),
              Command::lineTooLong);
    EXPECT_EQ(texts(cap.entries()),
              std::vector<std::string>{"Command line of " + std::to_string(limit + 1) +
                                       " bytes is longer than the " + std::to_string(limit) +
                                       " bytes a line may have!"});
    EXPECT_TRUE(RunTime::getShowFPS());
    cap.clear();
    EXPECT_EQ(Command::command("set fps false" + longComment), 0);
    EXPECT_EQ(Command::command(longComment), 0);
    EXPECT_EQ(cap.size(), 0U);
    EXPECT_FALSE(RunTime::getShowFPS());

    // Past the file limit by one byte (a hole, no disk space).
    std::string large = writeFile("large.ini", "set fps true\n");
    ASSERT_EQ(truncate(large.c_str(), off_t(inputLimits::configFileBytes + 1)), 0);
    cap.clear();
    EXPECT_EQ(Command::executeFile(large), Command::fileTooLarge);
    expected = {"Loading config from \"" + large + "\"...",
                "Configuration file \"" + large + "\" is " +
                    std::to_string(inputLimits::configFileBytes + 1) + " bytes long, past the " +
                    std::to_string(inputLimits::configFileBytes) + " bytes it may have!"};
    EXPECT_EQ(texts(cap.entries()), expected);
    EXPECT_FALSE(RunTime::getShowFPS());
}

// The first failing lines of a file log as ever; the rest are counted in one
// line, and what they log (the command's message, its code) is dropped. Lines
// that work keep every line they log, also past the shown failures.
TEST_F(CommandFramework, ConfigurationFailuresAreLoggedUpToTheirCap) {
    const unsigned long shown = CappedLog::defaultShown, more = 7;
    std::string content;
    for (unsigned long i = 0; i < shown + more; i++)
        content += (i == shown) ? "get fps\nhelp quit\n" : "nosuchcommand\n";
    content += "set fps true\n";
    std::string path = writeFile("failing.ini", content);
    RunTime::setShowFPS(false);
    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    std::vector<std::string> expected = {"Loading config from \"" + path + "\"..."};
    for (unsigned long i = 0; i < shown; i++) {
        expected.push_back("Unknown command: \"nosuchcommand\"");
        expected.push_back("Error Code: -1");
    }
    expected.push_back("false");
    expected.push_back("No help available!");
    expected.push_back("Configuration file \"" + path + "\": " + std::to_string(more - 1) +
                       " more lines failed, not logged!");
    EXPECT_EQ(texts(cap.entries()), expected);
    EXPECT_TRUE(RunTime::getShowFPS());
}

// A file runs its first configCommandLines command lines; comment and blank
// lines are not counted, and the lines past the figure are counted in one
// line.
TEST_F(CommandFramework, ConfigurationRunsUpToItsCommandLines) {
    const unsigned long figure = inputLimits::configCommandLines;
    std::string content;
    for (unsigned long i = 0; i + 1 < figure; i++)
        content += "bind jump \"space\"\n# a comment\n   \r\n";
    content += "set fps true\nset fps false\nnosuchcommand\n";
    std::string path = writeFile("many.ini", content);
    RunTime::setShowFPS(false);
    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    std::vector<std::string> expected = {"Loading config from \"" + path + "\"...",
                                         "Configuration file \"" + path +
                                             "\": 2 more command lines not run, past the " +
                                             std::to_string(figure) + " it may run!"};
    EXPECT_EQ(texts(cap.entries()), expected);
    EXPECT_TRUE(RunTime::getShowFPS());
}

namespace {

std::vector<std::string> repeated(const std::string& line, unsigned long times) {
    return std::vector<std::string>(times, line);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// The size the window reports, the one it has, and the sizes the GUI and the
// viewport draw at and the camera's aspect.
typedef std::tuple<glm::ivec2, glm::ivec2, glm::ivec2, glm::ivec2, float> Drawn;

Drawn drawn() {
    const ImVec2 gui = ImGui::GetIO().DisplaySize;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::mat4 projection = Camera::getProjectionMatrix();
    return Drawn(Window::getSize(), Window::getDrawableSize(), glm::ivec2(gui.x, gui.y),
                 glm::ivec2(viewport[2], viewport[3]), projection[1][1] / projection[0][0]);
}

std::string sizeText(glm::ivec2 s) {
    return std::to_string(s.x) + "x" + std::to_string(s.y);
}

std::string drawnText(const Drawn& d) {
    return sizeText(std::get<0>(d)) + " reported, the window " + sizeText(std::get<1>(d)) +
           ", GUI " + sizeText(std::get<2>(d)) + ", viewport " + sizeText(std::get<3>(d)) +
           ", camera at " + std::to_string(std::get<4>(d));
}

// The picture is whole: the window has the size reported, and the GUI, the
// viewport and the camera draw at it.
bool drawnWhole(const Drawn& d) {
    const glm::ivec2 reported = std::get<0>(d);
    const float aspect = float(reported.x) / float(reported.y);
    return (std::get<1>(d) == reported) && (std::get<2>(d) == reported) &&
           (std::get<3>(d) == reported) && (std::fabs(std::get<4>(d) - aspect) <= 1e-4f * aspect);
}

// What a configuration file leaves that its costly lines set: the sizes drawn
// at, the window's mode, the fonts and the folders. A bitmap font stays
// loaded once one is (each page loaded is stored anew): `page` is the page
// stored before the file ran.
typedef std::tuple<Drawn, bool, std::string, bool, bool, std::string, std::string> CostlyEnd;

CostlyEnd costlyEnd(int page) {
    return CostlyEnd(drawn(), Window::getFullscreen(), Font::getFontName(), FontTTF::isLoaded(),
                     FontTRLE::getFontTexture() != page, RunTime::getDataDir(),
                     RunTime::getPakDir());
}

// The sizes drawn at once full screen is left: the windowed size it returns
// to.
Drawn drawnOutOfFullscreen() {
    Window::setFullscreen(false);
    return drawn();
}

std::string shownText(const CostlyEnd& end) {
    return drawnText(std::get<0>(end)) + (std::get<1>(end) ? ", full screen" : "") + ", font " +
           std::get<2>(end);
}

} // namespace

// The lines that are costly however short (a font loaded, the window's mode
// switched or its size changed): of those that get as far as their costly
// part only the last few of each kind run, the earlier ones counted in one
// line; one that fails before it runs in its place. Either way the file ends
// as running every line one by one ends, also where later lines fail, and a
// `get` shows what the lines before it set. What a line passed over sets at
// no cost is still set: a size, a full-screen mode and the windowed size it
// records. Where no line has made the value a `get` would show (a font passed
// over, the desktop's size after a switch to full screen passed over), it
// answers at the file's end.
TEST_F(CommandFramework, ConfigurationEndsAsIfEveryLineHadRun) {
    QUILLMOOR_REQUIRE_GL();
    const std::string fonts = dir + "/fonts", empty = dir + "/empty";
    std::filesystem::create_directories(fonts + "/folder.ttf");
    std::filesystem::create_directories(empty);
    ASSERT_TRUE(writeFontFile(fonts + "/good.ttf", trueTypeFont({})));
    ASSERT_TRUE(writeFontFile(fonts + "/other.ttf", trueTypeFont({})));
    ASSERT_TRUE(writeFontFile(fonts + "/damaged.ttf", std::string("no font")));
    ASSERT_TRUE(FontPageWriter().write(fonts + "/good.pc"));
    ASSERT_TRUE(FontPageWriter().write(fonts + "/short.pc", -1));
    const std::string refused = "set size 100000 100000";
    const unsigned long sizes = inputLimits::configWindowSizes,
                        switches = inputLimits::configScreenModeSwitches;
    std::vector<std::string> sizesPast;
    for (unsigned long i = 0; i <= sizes; i++)
        sizesPast.push_back("set size " + std::to_string(100 + i) + " 100");
    std::vector<std::string> switchesPast;
    for (unsigned long i = 0; i <= switches; i++)
        switchesPast.push_back(std::string("set fullscreen ") + ((i % 2 == 0) ? "true" : "false"));

    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> gets;         // what the file's last lines log
        bool trueType = false, bitmap = false; // a TrueType font loaded, a bitmap page stored
        const char* passedOver = nullptr;      // the kind of line passed over, if any
        unsigned long figure = 0;
        unsigned long passed = 1;          // lines of that kind passed over
        std::vector<size_t> deferred = {}; // the `get` lines that answer at the end
    } cases[] = {
        {"a size, then refused ones",
         joined({{"set size 800 600"}, repeated(refused, sizes), {"get size"}}),
         {"800 600"}},
        {"refused sizes, then one",
         joined({repeated(refused, sizes),
                 {"set size 0 5", "set size 7", "set size 800 600"},
                 {"get size"}}),
         {"800 600"}},
        {"every size refused", joined({repeated(refused, sizes + 1), {"get size"}}), {"1280 720"}},
        {"gets between sizes",
         joined({{"set size 640 480", "get size"},
                 repeated(refused, sizes),
                 {"get size", "set size 800 600", "get size"}}),
         {"640 480", "800 600"}},
        {"full screen, then refused values",
         joined(
             {{"set fullscreen true"}, repeated("set fullscreen 1", switches), {"get fullscreen"}}),
         {"true"}},
        {"every full-screen value refused",
         joined({repeated("set fullscreen 1", switches + 1), {"get fullscreen"}}),
         {"false"}},
        {"a font, then missing ones",
         {"set font $(datadir)/good.ttf", "set font $(datadir)/missing.ttf",
          "set font $(datadir)/folder.ttf", "get font"},
         {fonts + "/folder.ttf"},
         true},
        {"missing fonts, then one",
         {"set font $(datadir)/folder.ttf", "set font $(datadir)/missing.ttf",
          "set font $(datadir)/good.ttf", "get font"},
         {fonts + "/good.ttf"},
         true},
        {"a bitmap font, then a damaged one",
         {"set font $(datadir)/good.pc", "set font $(datadir)/short.pc", "get font"},
         {fonts + "/short.pc"},
         false,
         true},
        {"every font missing",
         {"set font $(datadir)/missing.ttf", "set font $(datadir)/missing.pc", "get font"},
         {fonts + "/missing.pc"}},
        {"fonts of both formats, then a missing one",
         {"set font $(datadir)/good.ttf", "set font $(datadir)/good.pc",
          "set font $(datadir)/missing.ttf", "get font"},
         {fonts + "/missing.ttf"},
         true,
         true},
        {"fonts named by the folders set before them",
         {"set font $(datadir)/good.ttf", "set datadir " + empty, "set font $(datadir)/good.ttf",
          "set pakdir $(pakdir)/x", "get font", "get pakdir"},
         {empty + "/good.ttf", "/p/x"},
         true},
        {"a font, then a damaged one, which drops it",
         {"set font $(datadir)/good.ttf", "set font $(datadir)/damaged.ttf", "get font"},
         {fonts + "/damaged.ttf"},
         false,
         false,
         "\"set font\"",
         inputLimits::configFontLoads},
        {"fonts past their figure",
         {"set font $(datadir)/good.ttf", "set font $(datadir)/other.ttf",
          "set font $(datadir)/missing.ttf", "get font"},
         {fonts + "/missing.ttf"},
         true,
         false,
         "\"set font\"",
         inputLimits::configFontLoads},
        {"sizes past their figure",
         joined({sizesPast, repeated(refused, sizes), {"get size"}}),
         {std::to_string(100 + sizes) + " 100"},
         false,
         false,
         "\"set size\"",
         sizes},
        {"gets among the sizes passed over",
         joined({{sizesPast.front(), "get size"},
                 std::vector<std::string>(sizesPast.begin() + 1, sizesPast.end()),
                 {"get size"}}),
         {"100 100", std::to_string(100 + sizes) + " 100"},
         false,
         false,
         "\"set size\"",
         sizes},
        {"a get among the fonts passed over",
         {"set font $(datadir)/good.ttf", "get font", "set font $(datadir)/other.ttf"},
         {fonts + "/other.ttf"},
         true,
         false,
         "\"set font\"",
         inputLimits::configFontLoads,
         1,
         {1}},
        {"full-screen switches past their figure",
         joined({switchesPast, repeated("set fullscreen 1", switches), {"get fullscreen"}}),
         {(switches % 2 == 0) ? "true" : "false"},
         false,
         false,
         "\"set fullscreen\"",
         switches},
        // Full screen is left for the windowed size recorded on entering it
        // or asked for in it, also where the line that recorded it was
        // passed over. Full screen keeps its size: the test's display has no
        // window manager, so the window keeps the one it had.
        {"a size asked for in full screen, then leaving it",
         {"set size 800 600", "set fullscreen true", "set size 640 480", "get size",
          "set fullscreen false", "get size"},
         {"800 600", "640 480"}},
        {"a size asked for in full screen, entered after one passed over",
         {"set size 800 600", "set fullscreen true", "set fullscreen false", "set fullscreen true",
          "set size 640 480", "get size", "set fullscreen false", "get size"},
         {"800 600", "640 480"},
         false,
         false,
         "\"set fullscreen\"",
         switches,
         2},
        {"sizes asked for in full screen, ending in it",
         {"set size 800 600", "set fullscreen true", "set fullscreen false", "set fullscreen true",
          "set size 640 480", "set size 1000 700", "get size"},
         {"800 600"},
         false,
         false,
         "\"set fullscreen\"",
         switches},
        {"full screen passed over, then left",
         {"set size 800 600", "get size", "set fullscreen true", "set size 1000 700", "get size",
          "set fullscreen false", "get size", "set fullscreen false", "get size"},
         {"800 600", "1000 700", "1000 700", "1000 700"},
         false,
         false,
         "\"set fullscreen\"",
         switches,
         1,
         {4}},
        {"sizes passed over, then full screen",
         joined({{"set size 800 600", "set fullscreen true"},
                 sizesPast,
                 {"get size", "set fullscreen false", "get size"}}),
         {"800 600", std::to_string(100 + sizes) + " 100"},
         false,
         false,
         "\"set size\"",
         sizes,
         2},
        {"sizes passed over in full screen",
         joined({{"set fullscreen true"},
                 sizesPast,
                 {"get size", "set fullscreen false", "get size"}}),
         {"1280 720", std::to_string(100 + sizes) + " 100"},
         false,
         false,
         "\"set size\"",
         sizes},
        {"full screen passed over, a get of the desktop's size",
         {"set size 640 480", "set fullscreen true", "get size", "get fullscreen",
          "set fullscreen false", "get size", "set fullscreen true", "get fullscreen",
          "set size 700 500", "set fullscreen false", "get size"},
         {"true", "640 480", "true", "700 500", "700 500"},
         false,
         false,
         "\"set fullscreen\"",
         switches,
         2,
         {2}},
        {"sizes, full screen and failing lines between",
         {"set size 640 480", "set size 0 5", "set fullscreen true", "set fullscreen 1",
          "set size 100000 100000", "set size 1000 700", "get size", "set fullscreen false",
          "get size", "set fullscreen yes", "set fullscreen true", "set size 7",
          "set fullscreen false", "get size", "get fullscreen"},
         {"1000 700", "false", "1000 700"},
         false,
         false,
         "\"set fullscreen\"",
         switches,
         2,
         {6}},
        {"ending in full screen after one passed over",
         {"set size 800 600", "set fullscreen true", "set fullscreen false", "set size 900 700",
          "set fullscreen true", "get fullscreen"},
         {"true"},
         false,
         false,
         "\"set fullscreen\"",
         switches},
        // `get font` shows the last font line of either format.
        {"a get after a bitmap font, a TrueType one passed over",
         {"set font $(datadir)/good.ttf", "set font $(datadir)/good.pc", "get font",
          "set font $(datadir)/other.ttf", "get font"},
         {fonts + "/good.pc", fonts + "/other.ttf"},
         true,
         true,
         "\"set font\"",
         inputLimits::configFontLoads},
        {"a get after a TrueType font, a bitmap one passed over",
         {"set font $(datadir)/good.pc", "set font $(datadir)/good.ttf", "get font",
          "set font $(datadir)/good.pc", "get font"},
         {fonts + "/good.ttf", fonts + "/good.pc"},
         true,
         true,
         "\"set font\"",
         inputLimits::configFontLoads},
        {"a get after a missing font, one passed over",
         {"set font $(datadir)/good.ttf", "set font \"$(datadir)/open",
          "set font $(datadir)/missing.pc", "get font", "set font $(datadir)/other.ttf",
          "get font"},
         {fonts + "/missing.pc", fonts + "/other.ttf"},
         true,
         false,
         "\"set font\"",
         inputLimits::configFontLoads},
        {"a get after fonts passed over, a line failing between",
         {"set font $(datadir)/good.pc", "set font $(datadir)/good.ttf", "set font \"open",
          "get font", "set size 0 0", "set font $(datadir)/other.ttf", "get font"},
         {fonts + "/other.ttf", fonts + "/other.ttf"},
         true,
         true,
         "\"set font\"",
         inputLimits::configFontLoads,
         1,
         {3}},
        // Every kind together.
        {"sizes, full screen and fonts of both formats",
         joined({{"set font $(datadir)/good.ttf", "set size 800 600"},
                 repeated(refused, 2),
                 {"set fullscreen true", "set font $(datadir)/good.pc", "get font",
                  "set size 1000 700", "set fullscreen false", "get size",
                  "set font $(datadir)/other.ttf", "set fullscreen true", "get font",
                  "set fullscreen false", "get size", "get fullscreen"}}),
         {fonts + "/good.pc", "1000 700", fonts + "/other.ttf", "1000 700", "false"},
         true,
         true,
         "\"set fullscreen\"",
         switches,
         2},
    };
    int page = 0;
    auto reset = [&] {
        Font::shutdown();
        Font::initialize("");
        Window::setFullscreen(false);
        Window::setSize(glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT));
        RunTime::setDataDir(fonts);
        RunTime::setPakDir("/p");
        page = FontTRLE::getFontTexture();
    };
    for (const auto& c : cases) {
        std::string content;
        for (const std::string& line : c.lines)
            content += line + "\n";
        std::string path = writeFile("costly.ini", content);

        // Every line run one by one; what each logs, the deferred `get`
        // lines asked once all have run.
        reset();
        std::vector<std::string> everyLineShows;
        {
            LogCapture each;
            std::vector<std::vector<std::string>> eachShows;
            for (const std::string& line : c.lines) {
                size_t before = each.entries(LOG_USER).size();
                Command::command(line);
                std::vector<std::string> all = texts(each.entries(LOG_USER));
                eachShows.emplace_back(all.begin() + before, all.end());
            }
            size_t atEnd = each.entries(LOG_USER).size();
            for (size_t i : c.deferred)
                Command::command(c.lines.at(i));
            std::vector<std::string> all = texts(each.entries(LOG_USER));
            for (size_t i = 0; i < c.lines.size(); i++) {
                if (std::find(c.deferred.begin(), c.deferred.end(), i) == c.deferred.end())
                    everyLineShows.insert(everyLineShows.end(), eachShows[i].begin(),
                                          eachShows[i].end());
            }
            everyLineShows.insert(everyLineShows.end(), all.begin() + atEnd, all.end());
        }
        CostlyEnd everyLine = costlyEnd(page);
        Drawn everyLineWindowed = drawnOutOfFullscreen();

        reset();
        LogCapture cap;
        EXPECT_EQ(Command::executeFile(path), 0) << c.name;
        CostlyEnd fileEnd = costlyEnd(page);
        EXPECT_EQ(fileEnd, everyLine)
            << c.name << ": " << shownText(fileEnd) << ", not " << shownText(everyLine);
        EXPECT_TRUE(drawnWhole(std::get<0>(fileEnd))) << c.name << ": " << shownText(fileEnd);
        Drawn fileWindowed = drawnOutOfFullscreen();
        EXPECT_EQ(fileWindowed, everyLineWindowed) << c.name << ": " << drawnText(fileWindowed)
                                                   << ", not " << drawnText(everyLineWindowed);
        EXPECT_TRUE(drawnWhole(fileWindowed)) << c.name << ": " << drawnText(fileWindowed);
        EXPECT_EQ(std::get<3>(everyLine), c.trueType) << c.name;
        EXPECT_EQ(std::get<4>(everyLine), c.bitmap) << c.name;
        auto shown = texts(cap.entries(LOG_USER));
        EXPECT_EQ(shown, everyLineShows) << c.name;
        ASSERT_GE(shown.size(), c.gets.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(shown.end() - c.gets.size(), shown.end()), c.gets)
            << c.name;
        if (c.passedOver == nullptr) {
            EXPECT_FALSE(cap.contains(" not run, past the ")) << c.name << ": " << cap.text();
        } else {
            EXPECT_TRUE(cap.containsExact(
                "Configuration file \"" + path + "\": " + std::to_string(c.passed) + " earlier " +
                c.passedOver + ((c.passed == 1) ? " line" : " lines") + " not run, past the " +
                std::to_string(c.figure) + " it may run!"))
                << c.name << ": " << cap.text();
        }
    }
    reset();
    std::filesystem::remove_all(fonts);
    std::filesystem::remove_all(empty);
}

// Start-up runs the first configuration file it finds: one that opens ends
// the search, whether it ran or was refused, and only files that cannot be
// opened (missing, a folder) give way to the next place.
TEST_F(CommandFramework, ConfigurationSearch) {
    EXPECT_EQ(configurationFiles("/x/chosen.ini"), std::vector<std::string>{"/x/chosen.ini"});
    EXPECT_EQ(configurationFiles(""),
              (std::vector<std::string>{"Quillmoor.ini", "~/.Quillmoor/Quillmoor.ini",
                                        installShareFolder() + "/Quillmoor.ini"}));

    enum Kind { Missing, Runs, TooLarge, Folder, OutOfMemory };
    struct {
        std::vector<Kind> places;
        int result;
        size_t tried; // places given to the runner
        int ran;      // the place whose lines ran, -1 none
    } cases[] = {
        {{Runs, Runs, Runs}, 0, 1, 0},
        {{Missing, Runs, Runs}, 0, 2, 1},
        {{Missing, Folder, Runs}, 0, 3, 2},
        {{Missing, Missing, Missing}, Command::fileNotOpened, 3, -1},
        {{TooLarge, Runs, Runs}, Command::fileTooLarge, 1, -1},
        {{Missing, TooLarge, Runs}, Command::fileTooLarge, 2, -1},
        {{OutOfMemory, Runs, Runs}, Command::fileOutOfMemory, 1, -1},
        {{Missing, Missing, OutOfMemory}, Command::fileOutOfMemory, 3, -1},
    };
    int n = 0;
    for (auto& c : cases) {
        std::vector<std::string> places;
        for (size_t i = 0; i < c.places.size(); i++) {
            std::string path = dir + "/case" + std::to_string(n) + "-" + std::to_string(i) + ".ini";
            places.push_back(path);
            std::string lines = "set datadir /ran/" + std::to_string(i) + "\n";
            if ((c.places[i] == Runs) || (c.places[i] == OutOfMemory))
                writeFile(path.substr(dir.size() + 1), lines);
            if (c.places[i] == TooLarge) {
                writeFile(path.substr(dir.size() + 1), lines);
                ASSERT_EQ(truncate(path.c_str(), off_t(inputLimits::configFileBytes + 1)), 0);
            }
            if (c.places[i] == Folder)
                std::filesystem::create_directories(path);
        }
        n++;
        // Memory that runs out is played by the runner: the file is opened by
        // no one, and its lines never run.
        std::vector<std::string> tried;
        auto execute = [&](const std::string& file) {
            tried.push_back(file);
            size_t i = tried.size() - 1;
            if (c.places[i] == OutOfMemory)
                return Command::fileOutOfMemory;
            return Command::executeFile(file);
        };
        RunTime::setDataDir("/none");
        EXPECT_EQ(runConfiguration(places, execute), c.result) << n;
        EXPECT_EQ(tried, std::vector<std::string>(places.begin(), places.begin() + c.tried)) << n;
        EXPECT_EQ(RunTime::getDataDir(), c.ran < 0 ? "/none" : "/ran/" + std::to_string(c.ran))
            << n;
        for (auto& p : places)
            std::filesystem::remove(p);
    }
}

// Every console command the README shows (its indented example lines and its
// inline `set ...`, `get ...`, `bind ...` spans with a value) works as shown
// when run as a configuration file.
TEST_F(CommandFramework, ReadmeCommandsWork) {
    std::ifstream readme(std::string(QUILLMOOR_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.is_open());
    // A whole command: "get" and its variable, "set" and "bind" with their
    // two words; a bare `set size` in the text names the command only.
    auto isCommand = [](const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
        if (words.empty() || (text.find('<') != std::string::npos))
            return false;
        if (words[0] == "get")
            return words.size() == 2;
        return ((words[0] == "set") || (words[0] == "bind")) && (words.size() >= 3);
    };
    std::string config;
    int count = 0;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("    ", 0) == 0) {
            std::string code = line.substr(line.find_first_not_of(' '));
            if (isCommand(code)) {
                config += code + "\n";
                count++;
            }
            continue;
        }
        for (size_t open = line.find('`'); open != std::string::npos;) {
            size_t close = line.find('`', open + 1);
            if (close == std::string::npos)
                break;
            std::string span = line.substr(open + 1, close - open - 1);
            if (isCommand(span)) {
                config += span + "\n";
                count++;
            }
            open = line.find('`', close + 1);
        }
    }
    EXPECT_GE(count, 3) << "the README's example configuration";

    LogCapture cap;
    EXPECT_EQ(Command::executeFile(writeFile("readme.ini", config)), 0);
    EXPECT_EQ(texts(cap.entries(LOG_ERROR)), std::vector<std::string>()) << config;
}
