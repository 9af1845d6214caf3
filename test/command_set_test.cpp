/*
 * Runs console lines through Command::command and checks the return code, the lines logged while a
 * LogCapture is alive, and the values that reach Camera, Sound, RunTime and Window. SetUp calls
 * RunTime::initialize and Command::fillCommandList before every test. The fixture saves HOME, and
 * TearDown restores it, because several tests set HOME to check "~" expansion. The helper get
 * turns "get VAR" into its single logged line, so most checks compare settings as text. The helper
 * expanded calls expandNames directly, so the name rules can be tested apart from the command
 * parser.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Camera.h"
#include "RunTime.h"
#include "commands/Command.h"
#include "commands/CommandSet.h"
#include "support/GLTestContext.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "system/Font.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/inputLimits.h"

namespace {

// Keeps the entries' texts in logging order, so a whole logged output can be checked with one
// vector comparison.
std::vector<std::string> texts(const LogCapture& cap) {
    std::vector<std::string> result;
    for (auto& e : cap.entries())
        result.push_back(e.text);
    return result;
}

// The one line "get VAR" logs.
std::string get(const std::string& var) {
    // This capture lives only for this call, so it holds only what "get" logs.
    LogCapture cap;
    EXPECT_EQ(Command::command("get " + var), 0) << var;
    auto lines = texts(cap);
    EXPECT_EQ(lines.size(), 1U) << var;
    // If nothing was logged, "<nothing>" is returned; the caller's comparison then fails with a
    // readable value instead of reading an empty vector.
    return lines.empty() ? "<nothing>" : lines.front();
}

class CommandSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        Command::fillCommandList();
        // getenv gives null when HOME is unset; hadHome keeps that apart from an empty HOME, so
        // TearDown can unset HOME rather than set it to "".
        const char* h = std::getenv("HOME");
        oldHome = h ? h : "";
        hadHome = (h != nullptr);
    }

    void TearDown() override {
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    std::string oldHome;
    bool hadHome = false;
};

// The name as "set" would take it; empty when it is refused.
std::string expanded(std::string name) {
    // expandNames rewrites name in place and returns false when it refuses it. An input of ""
    // gives "" whether it is accepted or refused.
    return expandNames(name) ? name : std::string();
}

} // namespace

TEST_F(CommandSetTest, SetThenGetRoundTrips) {
    struct {
        const char* set;
        const char* var;
        const char* shown;
    } cases[] = {
        {"set fps false", "fps", "false"},
        {"set fps true", "fps", "true"},
        {"set audio false", "audio", "false"},
        {"set audio true trailing words", "audio", "true"},
        {"set volume 0.25", "volume", "0.25"},
        {"set volume 1", "volume", "1"},
        {"set volume 0", "volume", "0"},
        {"set volume 2.5", "volume", "2.5"}, // amplifies
        {"set mouse_x 45", "mouse_x", "45"},
        {"set mouse_x -90", "mouse_x", "-90"}, // turns the other way
        {"set mouse_x 360", "mouse_x", "360"},
        {"set mouse_y -360", "mouse_y", "-360"},
        {"set mouse_y 0", "mouse_y", "0"},
        {"set mouse_y 90", "mouse_y", "90"},
        {"set mouse_y 0.5", "mouse_y", "0.5"},
        {"set basedir /tmp/quillmoor-base", "basedir", "/tmp/quillmoor-base"},
        {"set pakdir \"/tmp/paks\"", "pakdir", "/tmp/paks"},
        {"set audiodir '/tmp/music'", "audiodir", "/tmp/music"},
        {"set datadir /tmp/data # comment", "datadir", "/tmp/data"},
        {"set font", "font", ""},
    };
    // Each accepted line must return 0 and log nothing. "set audio true trailing words" shows that
    // extra words are ignored, the "# comment" case shows that comments are dropped, and a bare
    // "set font" stores an empty name.
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.set), 0) << c.set;
        EXPECT_EQ(cap.size(), 0U) << c.set << ": " << cap.text();
        EXPECT_EQ(get(c.var), c.shown) << c.set;
    }
}

TEST_F(CommandSetTest, SettingsReachTheirOwners) {
    EXPECT_EQ(Command::command("set mouse_x 45"), 0);
    // Sensitivity is typed in degrees and stored in radians: 45 becomes pi/4, about 0.785398, and
    // 180 becomes pi.
    EXPECT_NEAR(Camera::getSensitivityX(), M_PI / 4, 1e-6);
    EXPECT_EQ(Command::command("set mouse_y 180"), 0);
    EXPECT_NEAR(Camera::getSensitivityY(), M_PI, 1e-6);
    EXPECT_EQ(Command::command("set volume 0.5"), 0);
    EXPECT_FLOAT_EQ(Sound::getVolume(), 0.5f);
    EXPECT_EQ(Command::command("set audio false"), 0);
    EXPECT_FALSE(Sound::getEnabled());
    EXPECT_EQ(Command::command("set audio true"), 0);
    EXPECT_TRUE(Sound::getEnabled());
    EXPECT_EQ(Command::command("set fps false"), 0);
    EXPECT_FALSE(RunTime::getShowFPS());
}

// Each refused line returns a code for its variable, from -1 for an unknown name to -14 for font.
// It logs exactly one line and changes none of the twelve variables. For example, "set size 640 #
// 480" leaves only one number once the comment is cut, so it is invalid. "1e39" is past float
// range and so is invalid, while "3.4e38" parses but falls outside -360..360.
TEST_F(CommandSetTest, InvalidValuesChangeNothing) {
    struct {
        const char* line;
        int result;
        const char* message;
    } cases[] = {
        {"set", -1, "set-Error: Unknown variable ()"},
        {"set Size 640 480", -1, "set-Error: Unknown variable (Size)"},
        {"set nothing 1", -1, "set-Error: Unknown variable (nothing)"},
        {"set size", -2, "set-size-Error: Invalid value(s)"},
        {"set size 640", -2, "set-size-Error: Invalid value(s)"},
        {"set size 640 # 480", -2, "set-size-Error: Invalid value(s)"},
        {"set size wide high", -2, "set-size-Error: Invalid value(s)"},
        {"set size 99999999999 480", -2, "set-size-Error: Invalid value(s)"},
        {"set size 0 0", -2, "set-size-Error: Width and height must be at least 1"},
        {"set size 640 0", -2, "set-size-Error: Width and height must be at least 1"},
        {"set size -1 480", -2, "set-size-Error: Width and height must be at least 1"},
        {"set size 640 -480", -2, "set-size-Error: Width and height must be at least 1"},
        {"set fullscreen", -3, "set-fullscreen-Error: Invalid value"},
        {"set fullscreen 1", -3, "set-fullscreen-Error: Invalid value"},
        {"set fullscreen TRUE", -3, "set-fullscreen-Error: Invalid value"},
        {"set audio 0", -4, "set-audio-Error: Invalid value"},
        {"set audio yes", -4, "set-audio-Error: Invalid value"},
        {"set volume", -5, "set-volume-Error: Invalid value"},
        {"set volume loud", -5, "set-volume-Error: Invalid value"},
        {"set volume nan", -5, "set-volume-Error: Invalid value"},
        {"set volume inf", -5, "set-volume-Error: Invalid value"},
        {"set volume 1e39", -5, "set-volume-Error: Invalid value"},
        {"set volume -1", -5, "set-volume-Error: Volume must be at least 0"},
        {"set volume -0.001", -5, "set-volume-Error: Volume must be at least 0"},
        {"set mouse_x", -6, "set-mouse_x-Error: Invalid value"},
        {"set mouse_x fast", -6, "set-mouse_x-Error: Invalid value"},
        {"set mouse_x 3.4e38", -6,
         "set-mouse_x-Error: Sensitivity must be from -360 to 360 degrees"},
        {"set mouse_x -360.5", -6,
         "set-mouse_x-Error: Sensitivity must be from -360 to 360 degrees"},
        {"set mouse_y", -7, "set-mouse_y-Error: Invalid value"},
        {"set mouse_y 361", -7, "set-mouse_y-Error: Sensitivity must be from -360 to 360 degrees"},
        {"set mouse_y nan", -7, "set-mouse_y-Error: Invalid value"},
        {"set fps 1", -8, "set-fps-Error: Invalid value"},
        {"set fps", -8, "set-fps-Error: Invalid value"},
        {"set basedir '/x", -10, "set-basedir-Error: Missing closing quote (')"},
        {"set pakdir \"/home/me/Tomb Raider II/", -11,
         "set-pakdir-Error: Missing closing quote (\")"},
        {"set pakdir \"", -11, "set-pakdir-Error: Missing closing quote (\")"},
        {"set audiodir \"/x'", -12, "set-audiodir-Error: Missing closing quote (\")"},
        {"set datadir \"/x # not a comment", -13, "set-datadir-Error: Missing closing quote (\")"},
        {"set font '/x/font.ttf\"", -14, "set-font-Error: Missing closing quote (')"},
    };
    // These twelve variables are read before the cases and again after each case; every snapshot
    // must equal the first.
    const char* vars[] = {"size", "fullscreen", "audio",  "volume",   "mouse_x", "mouse_y",
                          "fps",  "basedir",    "pakdir", "audiodir", "datadir", "font"};
    std::vector<std::string> before;
    for (auto v : vars)
        before.push_back(get(v));

    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << c.line;
        EXPECT_EQ(texts(cap), std::vector<std::string>{c.message}) << c.line;
        std::vector<std::string> after;
        for (auto v : vars)
            after.push_back(get(v));
        // This comparison covers all twelve values at once, so a refused line that changed any
        // other variable also fails here.
        EXPECT_EQ(after, before) << c.line;
    }
}

// Both helps come from the one table of variables: every line as shown.
TEST_F(CommandSetTest, HelpListsEveryVariable) {
    const std::vector<std::string> set = {"set-Command Usage:",   "  set VAR VAL",
                                          "Available Variables:", "  basedir    STRING",
                                          "  pakdir     STRING",  "  audiodir   STRING",
                                          "  datadir    STRING",  "  font       STRING",
                                          "  size       INT INT", "  fullscreen BOOL",
                                          "  audio      BOOL",    "  volume     FLOAT",
                                          "  mouse_x    FLOAT",   "  mouse_y    FLOAT",
                                          "  fps        BOOL",    "Enclose STRINGs with \"\"!"};
    const std::vector<std::string> get = {"get-Command Usage:", "  get VAR", "Available Variables:",
                                          "  basedir",          "  pakdir",  "  audiodir",
                                          "  datadir",          "  font",    "  size",
                                          "  fullscreen",       "  audio",   "  volume",
                                          "  mouse_x",          "  mouse_y", "  fps"};
    // Each help output is compared line by line, with its order and padding.
    for (const auto& c : {std::make_pair("help set", set), std::make_pair("help get", get)}) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.first), 0);
        EXPECT_EQ(texts(cap), c.second) << c.first;
    }
}

TEST_F(CommandSetTest, GetUnknownVariable) {
    for (const char* line : {"get", "get nothing", "get FPS", "get #fps"}) {
        LogCapture cap;
        EXPECT_EQ(Command::command(line), -1) << line;
        ASSERT_EQ(cap.size(), 1U) << line;
        // rfind with position 0 only matches at the start, so this checks the prefix whatever name
        // is echoed. "get FPS" shows that names are case sensitive, and "get #fps" leaves no name
        // once the comment is cut.
        EXPECT_EQ(cap.entries().front().text.rfind("get-Error: Unknown variable (", 0), 0U);
    }
}

TEST_F(CommandSetTest, ExpandNames) {
    // HOME and the four folders get known values, so each expansion below has one exact result.
    setenv("HOME", "/home/tester", 1);
    RunTime::setBaseDir("/b");
    RunTime::setPakDir("/p");
    RunTime::setAudioDir("/a");
    RunTime::setDataDir("/d");
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"\"quoted\"", "quoted"},
        {"'single'", "single"},
        {"\"x\"", "x"},
        {"\"\"", "\"\""},
        {"''", "''"},
        {"\"mixed'", "\"mixed'"},
        {"\"open", "\"open"},
        {"$(basedir)/levels", "/b/levels"},
        {"$(pakdir)$(audiodir)$(datadir)$(basedir)", "/p/a/d/b"},
        {"$(basedir)/$(basedir)", "/b//b"},
        {"\"$(datadir)/x\"", "/d/x"},
        {"$(BASEDIR)", "$(BASEDIR)"},
        {"$(basedir", "$(basedir"},
        {"~/fonts", "/home/tester/fonts"},
        {"'~/fonts'", "/home/tester/fonts"},
        {"a~/fonts", "a~/fonts"},
    };
    // Quotes are stripped only when both ends hold the same kind and text lies between them:
    // "\"\"" and "\"mixed'" stay as typed. "~" expands only as the first character, also inside
    // quotes. An unknown or unclosed token stays literal.
    for (auto& c : cases)
        EXPECT_EQ(expanded(c.in), c.out) << c.in;

    // A later token is replaced inside an earlier replacement, not the reverse.
    RunTime::setPakDir("$(basedir)/paks");
    // "$(pakdir)" first becomes "$(basedir)/paks", and that basedir token is then replaced, giving
    // "/b/paks".
    EXPECT_EQ(expanded("$(pakdir)"), "/b/paks");
    RunTime::setPakDir("/p");
    RunTime::setBaseDir("$(pakdir)");
    // "$(basedir)" becomes "$(pakdir)", and pakdir is not looked at again, so the result stays
    // literal.
    EXPECT_EQ(expanded("$(basedir)"), "$(pakdir)");
    // Text inserted for a token is not searched for the same token again.
    RunTime::setBaseDir("$(basedir)");
    // Expansion ends even though basedir refers to itself; the inserted text is left as it is.
    EXPECT_EQ(expanded("$(basedir)/x"), "$(basedir)/x");
}

// Tokens are expanded when the value is set, and the result is stored. Changing basedir later
// leaves pakdir at "/base/levels".
TEST_F(CommandSetTest, DirectoriesExpandOnceWhenSet) {
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(Command::command("set basedir /base"), 0);
    EXPECT_EQ(Command::command("set pakdir $(basedir)/levels"), 0);
    EXPECT_EQ(get("pakdir"), "/base/levels");
    EXPECT_EQ(Command::command("set basedir /other"), 0);
    EXPECT_EQ(get("pakdir"), "/base/levels");
    EXPECT_EQ(Command::command("set datadir ~/data"), 0);
    EXPECT_EQ(get("datadir"), "/home/tester/data");
}

// A name may grow to configNameBytes, its folders and "~" put in, and no
// further: a name that holds itself twice doubles with every line until then.
TEST_F(CommandSetTest, NamesPastTheirFigureAreRefused) {
    // The length is checked after expansion. "/home/tester/" is 13 bytes, so "~/" plus limit-13
    // bytes expands to exactly limit bytes, while limit-12 bytes expands to limit+1 and is
    // refused. The half+half case grows to twice half; the extra "x" makes it one byte longer.
    const size_t limit = inputLimits::configNameBytes;
    const std::string half(limit / 2, 'p');
    setenv("HOME", "/home/tester", 1);
    struct {
        std::string pakdir; // before the line
        std::string value;
        std::string stored; // empty: refused, pakdir unchanged
    } cases[] = {
        {"/p", std::string(limit, 'x'), std::string(limit, 'x')},
        {"/p", std::string(limit + 1, 'x'), ""},
        {half, "$(pakdir)$(pakdir)", half + half},
        {half, "$(pakdir)$(pakdir)x", ""},
        {"/p", "~/" + std::string(limit - 13, 'x'), "/home/tester/" + std::string(limit - 13, 'x')},
        {"/p", "~/" + std::string(limit - 12, 'x'), ""},
    };
    for (auto& c : cases) {
        // pakdir is set directly so that each case starts from its own value, even one as long as
        // half.
        RunTime::setPakDir(c.pakdir);
        LogCapture cap;
        int result = Command::command("set pakdir " + c.value);
        // An empty stored field marks a refused case. The line must then return -11, log only the
        // length error and leave pakdir as it was before.
        if (c.stored.empty()) {
            EXPECT_EQ(result, -11) << c.value.size();
            EXPECT_EQ(texts(cap), std::vector<std::string>{"set-pakdir-Error: Name longer than " +
                                                           std::to_string(limit) + " bytes"});
            EXPECT_EQ(RunTime::getPakDir(), c.pakdir);
        } else {
            EXPECT_EQ(result, 0) << c.value.size();
            EXPECT_EQ(RunTime::getPakDir(), c.stored);
        }
    }
}

// A value that begins with a quote runs to the closing quote, blanks and '#'
// included; a bare word ends at the first blank, and '#' outside quotes
// starts a comment.
TEST_F(CommandSetTest, QuotedValuesKeepBlanksAndHashes) {
    setenv("HOME", "/home/tester", 1);
    RunTime::setBaseDir("/b");
    struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"\"/home/me/Tomb Raider II/\"", "/home/me/Tomb Raider II/"},
        {"'/x/with space/'", "/x/with space/"},
        {"\"/x/lv#1\"", "/x/lv#1"},
        {"\"/x/a  b\" # comment", "/x/a  b"},
        {"\"/x/a b\" ignored words", "/x/a b"},
        {"\"/x/it's here\"", "/x/it's here"},
        {"'say \"hi\" #1'", "say \"hi\" #1"},
        {"\"$(basedir)/Tomb Raider\"", "/b/Tomb Raider"},
        {"\"~/Tomb Raider\"", "/home/tester/Tomb Raider"},
        {"\"/tmp/paks\"", "/tmp/paks"},
        {"\"\"", "\"\""},           // two quotes alone stay as typed
        {"\"a\"b", "\"a\"b"},       // so does text after the closing quote
        {"\"a b\"c d", "\"a b\"c"}, // up to the next blank
        {"/x/plain word", "/x/plain"},
        {"/x/it's", "/x/it's"}, // a quote inside a word is a character
        {"/x/lv#1", "/x/lv"},   // '#' outside quotes starts a comment
        {"/x/a\\ b", "/x/a\\"}, // no escapes
    };
    // The same cases run for each of the four folder variables, since they share one parser.
    for (const char* var : {"basedir", "pakdir", "audiodir", "datadir"}) {
        for (auto& c : cases) {
            std::string line = std::string("set ") + var + " " + c.value;
            LogCapture cap;
            EXPECT_EQ(Command::command(line), 0) << line;
            EXPECT_EQ(cap.size(), 0U) << line << ": " << cap.text();
            EXPECT_EQ(get(var), c.stored) << line;
            // basedir is reset after each case. The basedir run overwrites it, and the
            // "$(basedir)" case expects "/b".
            RunTime::setBaseDir("/b");
        }
    }
    // A font name that holds blanks is also taken whole when quoted, and the file does not have to
    // exist for the line to return 0.
    EXPECT_EQ(Command::command("set font \"/x/no such/font.ttf\""), 0);
    EXPECT_EQ(get("font"), "/x/no such/font.ttf");
}

TEST_F(CommandSetTest, ValuesAreNeverRunAsShellCommands) {
    char tmpl[] = "/tmp/quillmoor-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string marker = std::string(tmpl) + "/ran";
    // The value has no blanks and uses ${IFS} instead, because a bare word ends at the first
    // blank. If a shell ever ran it, either form would create the marker file.
    std::string value = "$(touch${IFS}" + marker + ");`touch${IFS}" + marker + "`";
    EXPECT_EQ(Command::command("set basedir " + value), 0);
    EXPECT_EQ(Command::command("set font " + value), 0);
    struct stat info;
    // stat fails when the marker does not exist, so a nonzero result means no command ran.
    EXPECT_NE(stat(marker.c_str(), &info), 0);
    // "$(touch..." is not a known token, so the value is stored exactly as typed.
    EXPECT_EQ(get("basedir"), value);
    // rmdir removes only an empty folder, so it leaves the temp folder behind if the marker was
    // made.
    rmdir(tmpl);
}

TEST_F(CommandSetTest, FontFailureIsReportedNotCounted) {
    // Named pipes would freeze the program in open() until a writer comes.
    // "set" takes one word, and the build folder's path may hold blanks.
    std::string dir = shortTempDir("fonts");
    std::string pipeTTF = dir + "/pipe.ttf", pipePC = dir + "/pipe.pc";
    ASSERT_EQ(mkfifo(pipeTTF.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(pipePC.c_str(), 0600), 0);
    struct {
        std::string value;
        std::string name;
    } cases[] = {
        {"/nonexistent/quillmoor/font.ttf", "/nonexistent/quillmoor/font.ttf"},
        {"\"/nonexistent/quillmoor/font.pc\"", "/nonexistent/quillmoor/font.pc"},
        {"font.xyz", "font.xyz"},
        {pipeTTF, pipeTTF},
        {pipePC, pipePC},
    };
    for (auto& c : cases) {
        LogCapture cap;
        // A font that cannot be loaded still returns 0. The failure shows only as a user-level log
        // line.
        EXPECT_EQ(Command::command(std::string("set font ") + c.value), 0) << c.value;
        auto user = cap.entries(LOG_USER);
        ASSERT_EQ(user.size(), 1U) << c.value << ": " << cap.text();
        std::string prefix = std::string("Error initializing font: ") + c.name + "(";
        // The message must begin with the name followed by "(" and end with ")". The text between
        // them is not checked.
        EXPECT_EQ(user.front().text.rfind(prefix, 0), 0U) << user.front().text;
        EXPECT_EQ(user.front().text.back(), ')');
        // The name is stored even though loading failed.
        EXPECT_EQ(get("font"), c.name);
    }
    // A bare "set font" clears the name again and returns 0.
    EXPECT_EQ(Command::command("set font"), 0);
    EXPECT_EQ(get("font"), "");
}

// Window size and full-screen mode need the real window.
TEST_F(CommandSetTest, WindowSettings) {
    // The rest of this test runs only with a GL context, since Window::getSize and the drawable
    // limit come from the real window.
    QUILLMOOR_REQUIRE_GL();
    EXPECT_EQ(Command::command("set size 640 480"), 0);
    EXPECT_EQ(get("size"), "640 480");
    EXPECT_EQ(Window::getSize(), glm::ivec2(640, 480));
    EXPECT_EQ(Command::command("set size 1 1"), 0);
    EXPECT_EQ(get("size"), "1 1");
    // A refused size leaves the earlier "1 1" in place.
    EXPECT_EQ(Command::command("set size 0 0"), -2);
    EXPECT_EQ(get("size"), "1 1");
    EXPECT_EQ(Command::command("set size 1280 720"), 0);
    EXPECT_EQ(get("size"), "1280 720");

    // The pixels of a 4K display in any shape are taken; more pixels, or a
    // side past what GL draws, are refused, and the window keeps its size.
    for (const char* size : {"5120 1440", "1440 5120", "2160 3840", "3840 2160"}) {
        LogCapture cap;
        EXPECT_EQ(Command::command(std::string("set size ") + size), 0) << cap.text();
        EXPECT_EQ(get("size"), size);
    }
    // A known size is set first, so every refused case can check that it stays "1280 720".
    EXPECT_EQ(Command::command("set size 1280 720"), 0);
    // The GL limit depends on the driver, so the expected message is built from
    // Window::getDrawableLimit at run time.
    const std::string gl = std::to_string(Window::getDrawableLimit().x) + "x" +
                           std::to_string(Window::getDrawableLimit().y);
    // 3841x2160 gives 8296560 pixels and fails the pixel cap. 70000x720 also has more pixels than
    // the cap, yet it reports the GL side limit, so the side check comes first.
    const struct {
        const char* size;
        std::string message;
    } refused[] = {
        {"3841 2160", "set-size-Error: 3841x2160 has 8296560 pixels, more than the 8294400 a "
                      "window may have"},
        {"5120 2880", "set-size-Error: 5120x2880 has 14745600 pixels, more than the 8294400 a "
                      "window may have"},
        {"2000000000 2000000000",
         "set-size-Error: 2000000000x2000000000 is larger than " + gl + ", the most GL can draw"},
        {"70000 720", "set-size-Error: 70000x720 is larger than " + gl + ", the most GL can draw"},
    };
    for (const auto& c : refused) {
        LogCapture cap;
        // containsExact is used because the refused line may log more than this one message.
        EXPECT_EQ(Command::command(std::string("set size ") + c.size), CommandSet::sizeTooLarge);
        EXPECT_TRUE(cap.containsExact(c.message)) << cap.text();
        EXPECT_EQ(get("size"), "1280 720") << c.size;
    }

    // Full-screen mode is switched both ways on the real window, and each change is read back
    // through "get".
    EXPECT_EQ(Command::command("set fullscreen true"), 0);
    EXPECT_EQ(get("fullscreen"), "true");
    EXPECT_EQ(Command::command("set fullscreen false"), 0);
    EXPECT_EQ(get("fullscreen"), "false");
}
