// The real program, started as a user would: command line, configuration file,
// start-up failures, and a session driven by key presses sent to its window.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "config.h"
#include "support/FileSizeLimit.h"
#include "support/LevelWriter.h"
#include "support/ScriptWriter.h"
#include "support/TestData.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"
#include "utils/inputLimits.h"
#include "utils/sanitizedAllocations.h"

namespace {

namespace fs = std::filesystem;

const std::string programPath = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor";

// The menu's "Select Level File" button, where the file dialog opens (at the
// mouse, 400 x 300).
const int dialogLeft = 40, dialogTop = 50;

// Scratch folders with short known paths, wherever the project is checked
// out: the program shows them (the file dialog's folder line) and the test
// types them into the console.
std::string tempDir(const std::string& name) {
    return shortTempDir(name);
}

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A solid 24-bit TGA picture, top row first.
void writeTga(const std::string& path, int w, int h, unsigned char r, unsigned char g,
              unsigned char b) {
    std::vector<uint8_t> bytes = {0,
                                  0,
                                  2,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  uint8_t(w & 0xFF),
                                  uint8_t(w >> 8),
                                  uint8_t(h & 0xFF),
                                  uint8_t(h >> 8),
                                  24,
                                  0x20};
    for (int i = 0; i < w * h; i++) {
        bytes.push_back(b);
        bytes.push_back(g);
        bytes.push_back(r);
    }
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, bytes);
}

// One run of the program with its own environment, working folder and output
// files.
class Program {
public:
    Program(const std::string& dir) : dir(dir), out(dir + "/stdout.txt"), err(dir + "/stderr.txt") {
        home = dir + "/home";
        fs::create_directories(home);
        work = dir + "/work";
        fs::create_directories(work);
    }

    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void setEnv(const std::string& name, const std::string& value) { env.push_back({name, value}); }
    void unsetEnv(const std::string& name) { unset.push_back(name); }

    void start(std::vector<std::string> args) {
        args.insert(args.begin(), programPath);
        pid = fork();
        if (pid == 0) {
            int o =
                (stdoutFd >= 0) ? stdoutFd : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            for (int fd : closedStreams)
                close(fd);
            if (fileSizeLimit != RLIM_INFINITY)
                limitFileSizeOfThisProcess(fileSizeLimit);
            if (chdir(work.c_str()) != 0)
                _exit(120);
            setenv("HOME", home.c_str(), 1);
            // Under the sanitizers: the GL driver and libdbus are unloaded at
            // exit, so their own leaks can be neither symbolised nor
            // suppressed; the program's leaks are checked by the unit tests.
            std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
            setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(),
                   1);
            for (const std::string& name : unset)
                unsetenv(name.c_str());
            for (const auto& v : env)
                setenv(v.first.c_str(), v.second.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(programPath.c_str(), argv.data());
            _exit(121);
        }
    }

    // The exit status, or -1000 when the program had to be killed.
    int wait(int seconds = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1000;
    }

    int run(std::vector<std::string> args, int seconds = 60) {
        start(args);
        return wait(seconds);
    }

    // Waits until standard output holds `text`; false when it never does or
    // the program ended first.
    bool waitForOutput(const std::string& text, int seconds = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (stdoutText().find(text) != std::string::npos)
                return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return stdoutText().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // SDL turns SIGTERM into a quit request: an orderly end.
    void terminate() {
        if (pid > 0)
            kill(pid, SIGTERM);
    }

    std::string stdoutText() const { return readFileBytes(out); }
    std::string stderrText() const { return readFileBytes(err); }

    pid_t pid = -1;
    std::string dir, out, err, home, work;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    int stdoutFd = -1;                    // standard output instead of the file, when set
    std::vector<int> closedStreams;       // standard descriptors the program starts without
    rlim_t fileSizeLimit = RLIM_INFINITY; // `ulimit -f`, in bytes
};

// What descriptor fd of the process is open on, as /proc shows it.
std::string openedAs(pid_t pid, int fd) {
    std::error_code ec;
    fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
    return ec ? "(closed)" : target.string();
}

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return (d != nullptr) && (d[0] != '\0');
}

#define REQUIRE_PROGRAM()                                                                          \
    ASSERT_TRUE(fs::exists(programPath)) << "build the quillmoor target first: " << programPath

#define REQUIRE_DISPLAY()                                                                          \
    if (!haveDisplay())                                                                            \
    GTEST_SKIP() << "no DISPLAY: run under tools/with-xvfb.sh"

// A box room around the camera, so that every view of it shows walls: room 0
// of the small level with walls, floor and ceiling on both sides.
LevelDescription boxLevel() {
    LevelDescription d = smallLevel(LevelGame::TR2);
    d.pagePixel = 0xFC00; // opaque pure red in the 16-bit page
    LevelRoom& r = d.rooms.at(0);
    r.yBottom = 0;
    r.yTop = -2048;
    r.vertices.clear();
    for (int16_t y : {int16_t(0), int16_t(-2048)}) {
        for (auto xz : {std::pair<int16_t, int16_t>{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}}) {
            LevelVertex v;
            v.x = xz.first;
            v.y = y;
            v.z = xz.second;
            r.vertices.push_back(v);
        }
    }
    const std::vector<std::vector<uint16_t>> quads = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                                      {3, 0, 4, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    r.faces.clear();
    for (const auto& q : quads) {
        r.faces.push_back(LevelFace{q, 0});
        r.faces.push_back(LevelFace{{q[3], q[2], q[1], q[0]}, 0});
    }
    return d;
}

// Pak folder with one game: its script and its level; a splash picture of one
// colour in the data folder.
struct Install {
    std::string base, pak, data, level;
};

Install makeInstall(const std::string& dir) {
    Install i;
    i.base = dir + "/base";
    i.pak = dir + "/paks";
    i.data = dir + "/data";
    i.level = i.pak + "/data/E2E.TR2";
    fs::create_directories(i.base + "/sshots");
    fs::create_directories(i.pak + "/data");
    writeFile(i.level, writeLevel(boxLevel()).bytes);
    ScriptWriter::withLevels({{"Box Room", "DATA\\E2E.TR2"}}).writeFile(i.pak + "/TOMBPC.DAT");
    writeTga(i.data + "/splash.tga", 32, 32, 255, 0, 255);
    return i;
}

std::string configFor(const Install& i) {
    return "# end-to-end test\nset basedir " + i.base + "\nset pakdir " + i.pak + "\nset datadir " +
           i.data + "\n";
}

// Runs `xdotool` with the arguments; true on success.
bool xdotool(const std::string& args) {
    std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The program keeps every key transition in order, however slow its frames,
// so keys are sent as quick taps without pauses.
bool keyTap(const std::string& window, const std::string& key) {
    return xdotool("windowfocus --sync " + window + " key " + key);
}

bool typeText(const std::string& window, const std::string& text) {
    return xdotool("windowfocus --sync " + window + " type --delay 20 '" + text + "'");
}

// A console line typed and entered.
bool typeLine(const std::string& window, const std::string& text) {
    return typeText(window, text) && keyTap(window, "Return");
}

// The colour of one pixel of the window as shown, as "r,g,b" (0..255), or
// empty when it cannot be read.
std::string pixelOf(const std::string& window, int x, int y) {
    std::string cmd = "import -window " + window + " -crop 1x1+" + std::to_string(x) + "+" +
                      std::to_string(y) + " -depth 8 txt:- 2>/dev/null | tail -n1";
    // "0,0: (153,31,31)  #991F1F  srgb(153,31,31)"
    std::string text = firstOutputLine(cmd);
    size_t open = text.find('('), close = text.find(')');
    if ((open == std::string::npos) || (close == std::string::npos) || (close < open))
        return "";
    return text.substr(open + 1, close - open - 1);
}

// The window as shown, RGB rows from the top; empty when it cannot be taken.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    // Text and lines the GUI draws in white or light grey.
    bool bright(int x, int y) const {
        if ((x < 0) || (y < 0) || (x >= w) || (y >= h))
            return false;
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return (p[0] > 160) && (p[1] > 160) && (p[2] > 160);
    }
};

Picture pictureOf(const std::string& window, const std::string& file) {
    Picture picture;
    std::string cmd = "import -window " + window + " '" + file + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &picture.w, &picture.h, &channels, 3);
    if (pixels == nullptr)
        return Picture();
    picture.rgb.assign(pixels, pixels + static_cast<size_t>(picture.w) * picture.h * 3);
    stbi_image_free(pixels);
    return picture;
}

// A line of text: its middle row and the width of its lit pixels.
struct TextLine {
    int y = 0, width = 0;
};

// What the file dialog shows inside its frame (left, top, width, height in
// window pixels): the text lines between its title bar and its separator
// (the folder line, wrapped or not) and those below it (the entries), found
// from the picture. Rows lit across the frame are its borders and separator.
struct DialogView {
    std::vector<TextLine> folder, entries;
};

DialogView dialogViewOf(const Picture& p, int left, int top, int width, int height) {
    DialogView view;
    const int x0 = left + 2, x1 = left + width - 3;
    const int titleBar = 18;
    std::vector<TextLine>* section = nullptr; // none until past the title bar
    int lineTop = -1, minX = 0, maxX = 0;
    const int rounding = 12; // the frame's rounded bottom corners
    for (int y = top; y < top + height - rounding; y++) {
        int lit = 0, first = -1, last = -1;
        for (int x = x0; x < x1; x++) {
            if (p.bright(x, y)) {
                lit++;
                last = x;
                if (first < 0)
                    first = x;
            }
        }
        bool full = lit > (x1 - x0) * 8 / 10;
        if ((lineTop >= 0) && ((lit == 0) || full)) {
            if (section != nullptr)
                section->push_back({(lineTop + y - 1) / 2, maxX - minX + 1});
            lineTop = -1;
        }
        if (full) {
            if (y >= top + titleBar)
                section = (section == nullptr) ? &view.folder : &view.entries;
            continue;
        }
        if (y < top + titleBar)
            continue;
        if ((section == nullptr) && (lit > 0))
            section = &view.folder;
        if (lit > 0) {
            if (lineTop < 0) {
                lineTop = y;
                minX = first;
                maxX = last;
            }
            minX = std::min(minX, first);
            maxX = std::max(maxX, last);
        }
    }
    return view;
}

std::string describe(const DialogView& v) {
    std::ostringstream os;
    os << "folder lines:";
    for (const TextLine& l : v.folder)
        os << " (y " << l.y << ", " << l.width << " px)";
    os << "; entries:";
    for (const TextLine& l : v.entries)
        os << " (y " << l.y << ", " << l.width << " px)";
    return os.str();
}

// Waits until the dialog shows what `wanted` accepts; the last view seen.
template <typename Wanted>
bool waitForDialog(const std::string& window, const std::string& file, Wanted wanted,
                   DialogView& view, int seconds = 120) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Picture p = pictureOf(window, file);
        if (p.w > 0) {
            view = dialogViewOf(p, dialogLeft, dialogTop, 400, 300);
            if (wanted(view))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Waits until the menu page is drawn: its first button (red) is on screen.
bool waitForMenu(const std::string& window, int seconds = 120) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int r = 0, g = 0, b = 0;
        if ((std::sscanf(pixelOf(window, 40, 50).c_str(), "%d,%d,%d", &r, &g, &b) == 3) &&
            (r > 100) && (g < 80) && (b < 80))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits until the file exists; false when it never does.
bool waitForFile(const std::string& path, int seconds = 120) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fs::exists(path);
}

TEST(EndToEnd, HelpVersionAndBadOptions) {
    REQUIRE_PROGRAM();
    std::string dir = tempDir("options");

    {
        Program p(dir);
        EXPECT_EQ(0, p.run({"-h"}));
        std::string out = p.stdoutText();
        for (const char* text :
             {"-c, --config <file>", "select config file to use", "-h, --help",
              "output help information", "-V, --version", "output program version"})
            EXPECT_NE(std::string::npos, out.find(text)) << text << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("Initializing ")) << "started after -h";
    }
    {
        Program p(dir);
        EXPECT_EQ(0, p.run({"--version"}));
        EXPECT_EQ(std::string(VERSION) + "\n", p.stdoutText());
    }
    const std::vector<std::vector<std::string>> bad = {{"--bogus"}, {"-c"}, {"-x", "-h"}};
    for (const auto& args : bad) {
        Program p(dir);
        EXPECT_EQ(1, p.run(args)) << args.front();
        EXPECT_FALSE(p.stderrText().empty()) << args.front();
        EXPECT_EQ(std::string::npos, p.stdoutText().find("Initializing ")) << args.front();
    }
}

TEST(EndToEnd, StartUpFailuresEndWithTheirCode) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("failures");
    Install install = makeInstall(dir);
    std::string config = dir + "/test.ini";
    writeText(config, configFor(install));

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string configFile;
        const char* message;
        int status; // the code main returns, as the exit status shows it
    };
    const std::vector<Case> cases = {
        {"window",
         {{"SDL_VIDEODRIVER", "no-such-driver"}},
         config,
         "Could not initialize Window (",
         256 - 1},
    };
    for (const Case& c : cases) {
        Program p(dir + "/" + c.name);
        for (const auto& e : c.env)
            p.setEnv(e.first, e.second);
        int status = p.run({"-c", c.configFile}, 60);
        std::string out = p.stdoutText();
        EXPECT_EQ(c.status, status) << c.name << "\n" << out;
        size_t at = out.find(c.message);
        ASSERT_NE(std::string::npos, at) << c.name << "\n" << out;
        size_t close = out.find(")!", at);
        ASSERT_NE(std::string::npos, close) << c.name;
        std::string code = out.substr(at + strlen(c.message), close - at - strlen(c.message));
        EXPECT_LT(std::atoi(code.c_str()), 0) << c.name << ": code \"" << code << "\"";
        EXPECT_EQ(std::string::npos, out.find("Starting ")) << c.name;
        EXPECT_EQ(std::string::npos, out.find("Thanks for testing")) << c.name;
    }
}

// A run with no display but those the case names: no desktop's variables,
// no Wayland runtime folder, no driver chosen.
void leaveOnlyNamedDisplays(Program& p) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"})
        p.unsetEnv(name);
}

// With no display to show its window on (none named, or one naming no
// server, which is asked again for a moment), the program says so and ends
// with the window's code before it writes anything; the offscreen driver,
// which shows nothing, runs only when asked for by name.
TEST(EndToEnd, WithNoDisplayItSaysSoAndEnds) {
    REQUIRE_PROGRAM();
    if (consoleDisplayOpenable())
        GTEST_SKIP() << "a GPU's console could show the window";
    const FreeDisplay noServer;
    ASSERT_TRUE(noServer.held()) << "no display number could be held";
    const std::string absent = noServer.display();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string displays; // as the refusal names them; "": the program starts
        bool askedAgain;
    } cases[] = {
        {"no display", {}, "(DISPLAY is not set, WAYLAND_DISPLAY is not set)", false},
        {"no server",
         {{"DISPLAY", absent}},
         "(DISPLAY is \"" + absent + "\", WAYLAND_DISPLAY is not set)",
         true},
        {"offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}, "", false},
    };
    for (const auto& c : cases) {
        Program p(tempDir(std::string("no-display-") + c.name));
        leaveOnlyNamedDisplays(p);
        for (const auto& e : c.env)
            p.setEnv(e.first, e.second);
        if (c.displays.empty()) {
            p.start({});
            ASSERT_TRUE(p.waitForOutput("Starting ")) << c.name << "\n" << p.stdoutText();
            p.terminate();
            EXPECT_EQ(0, p.wait()) << c.name << "\n" << p.stdoutText();
            continue;
        }
        EXPECT_EQ(256 - 1, p.run({})) << c.name << "\n" << p.stdoutText();
        const std::string out = p.stdoutText();
        EXPECT_NE(std::string::npos, out.find("No display could be opened " + c.displays))
            << c.name << "\n"
            << out;
        EXPECT_NE(std::string::npos, out.find("\nSDL_Init Error: x11 ")) << c.name << "\n" << out;
        EXPECT_NE(std::string::npos, out.find("Could not initialize Window (-1)!")) << c.name;
        EXPECT_EQ(c.askedAgain ? 1u : 0u, countOf(out, "No display opened yet " + c.displays))
            << c.name << "\n"
            << out;
        EXPECT_EQ(std::string::npos, out.find("Starting ")) << c.name;
        EXPECT_TRUE(fs::is_empty(p.home)) << c.name << ": something was written";
        EXPECT_TRUE(fs::is_empty(p.work)) << c.name << ": something was written";
    }
}

// A display named before its server takes connections (a server starting,
// or resetting as its last client left) is taken once it does: here a
// server's socket appears under the name after the first try failed.
TEST(EndToEnd, ADisplayThatOpensLateIsTaken) {
    REQUIRE_PROGRAM();
    if (!XServer::xvfbInstalled())
        GTEST_SKIP() << "no Xvfb";
    if (consoleDisplayOpenable())
        GTEST_SKIP() << "a GPU's console could show the window";
    XServer server;
    ASSERT_TRUE(server.start()) << server.failure;
    const FreeDisplay late;
    ASSERT_TRUE(late.held()) << "no display number could be held";
    Program p(tempDir("late-display"));
    leaveOnlyNamedDisplays(p);
    p.setEnv("DISPLAY", late.display());
    p.start({});
    ASSERT_TRUE(p.waitForOutput("No display opened yet (DISPLAY is \"" + late.display()))
        << p.stdoutText();
    std::error_code ec;
    fs::rename(server.socketPath(), late.socketPath(), ec);
    ASSERT_FALSE(ec) << ec.message();
    const bool started = p.waitForOutput("Starting ");
    // Its clients reach the server by its own name's abstract socket.
    const std::string window = started ? xWindowOf(p.pid, server.display()) : "";
    p.terminate();
    const int status = p.wait();
    ASSERT_TRUE(started) << p.stdoutText();
    EXPECT_FALSE(window.empty()) << "window not found";
    EXPECT_EQ(0, status) << p.stdoutText();
    EXPECT_EQ(std::string::npos, p.stdoutText().find("No display could be opened"));
}

// A splash picture that cannot be used (an empty copy a full disk left, a
// damaged file, a folder, a data folder that cannot be made) gives way to the
// shipped one with a warning; an empty copy is made again.
TEST(EndToEnd, AnUnusableSplashPictureStillStarts) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("bad-splash");
    fs::create_directories(dir + "/paks");
    writeText(dir + "/blocked", "a file");
    const std::string shipped = readFileBytes(std::string(SOURCE_DATA_DIR) + "/splash.tga");
    const struct {
        const char* name;
        const char* data; // the data folder, below dir
        bool copiedAgain;
    } cases[] = {
        {"empty", "/empty", true},
        {"damaged", "/damaged", false},
        {"folder", "/folder", false},
        {"data folder below a file", "/blocked/data", false},
    };
    writeText(dir + "/empty/splash.tga", "");
    writeText(dir + "/damaged/splash.tga", "not a picture");
    fs::create_directories(dir + "/folder/splash.tga");
    for (const auto& c : cases) {
        std::string config = dir + "/" + c.name + ".ini";
        writeText(config, "set pakdir " + dir + "/paks\nset datadir " + dir + c.data + "\n");
        Program p(dir + "/run-" + std::to_string(&c - cases));
        p.start({"-c", config});
        ASSERT_TRUE(p.waitForOutput("Starting ")) << c.name << "\n" << p.stdoutText();
        p.terminate();
        EXPECT_EQ(0, p.wait()) << c.name << "\n" << p.stdoutText();
        std::string out = p.stdoutText();
        EXPECT_EQ(std::string::npos, out.find("Splash Texture")) << c.name << "\n" << out;
        bool fallback = out.find("No usable splash picture; showing \"") != std::string::npos;
        EXPECT_NE(c.copiedAgain, fallback) << c.name << "\n" << out;
        if (c.copiedAgain) {
            EXPECT_EQ(shipped, readFileBytes(dir + c.data + "/splash.tga")) << c.name;
        }
    }
}

// Started with standard input, output and error closed (`<&- >&- 2>&-`): each
// is opened on /dev/null before anything else can take its number, so log
// text never reaches a file or connection the program opened later.
TEST(EndToEnd, ClosedStandardStreamsAreOpenedOnTheNullDevice) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    Program p(tempDir("closed-streams"));
    p.closedStreams = {0, 1, 2};
    p.start({});
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    for (int fd = 0; fd <= 2; fd++)
        EXPECT_EQ("/dev/null", openedAs(p.pid, fd)) << fd;
    p.terminate();
    EXPECT_EQ(0, p.wait());
}

// `quillmoor | head -1`: the reader goes away after the first line; the
// program runs on and ends normally, its later lines only unechoed.
TEST(EndToEnd, AReaderThatGoesAwayCostsOnlyTheEcho) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC)); // the program holds no reading end
    Program p(tempDir("gone-reader"));
    p.stdoutFd = fds[1];
    p.start({});
    close(fds[1]);
    std::string first;
    char c = 0;
    while ((read(fds[0], &c, 1) == 1) && (c != '\n'))
        first += c;
    close(fds[0]);
    EXPECT_EQ(0u, first.find("Initializing ")) << first;
    std::string window = xWindowOf(p.pid);
    EXPECT_FALSE(window.empty()) << "window not found";
    p.terminate();
    EXPECT_EQ(0, p.wait()) << p.stderrText();
}

// A new user: an empty home, no configuration, no game files. The program
// makes its folders, shows the splash it ships and the menu page that names
// the pak folder.
TEST(EndToEnd, FreshHomeStartsWithTheMenu) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    Program p(tempDir("fresh"));
    p.start({});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    EXPECT_TRUE(waitForMenu(window)) << pixelOf(window, 40, 50);
    p.terminate();
    EXPECT_EQ(0, p.wait()) << p.stdoutText();
    std::string out = p.stdoutText();
    EXPECT_EQ(std::string::npos, out.find("Splash Texture")) << out;
    for (const char* folder : {"/.Quillmoor/paks", "/.Quillmoor/data", "/.Quillmoor/sshots"})
        EXPECT_TRUE(fs::is_directory(p.home + folder)) << folder;
    EXPECT_TRUE(fs::exists(p.home + "/.Quillmoor/data/splash.tga"));
}

// The middles of the collapsed section headers of a window, top to bottom,
// found down the column x: rows of the header colour over the window's black.
std::vector<int> headerRowsOf(const Picture& p, int x, int top, int bottom) {
    std::vector<int> middles;
    int start = -1;
    for (int y = top; y <= bottom; y++) {
        bool header = false;
        if ((x >= 0) && (x < p.w) && (y >= 0) && (y < p.h)) {
            const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
            header = (std::abs(px[0] - 24) < 8) && (std::abs(px[1] - 62) < 8) &&
                     (std::abs(px[2] - 115) < 8);
        }
        if (header && (start < 0))
            start = y;
        if (!header && (start >= 0)) {
            middles.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return middles;
}

// After Tab into the Volume slider of the Engine window's runtime settings
// and Return, the console key gives a console whose line runs what is typed.
TEST(EndToEnd, TheConsoleRunsALineAfterTabAndReturnInTheEngineWindow) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("focus");
    Program p(dir + "/run");
    p.start({});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    ASSERT_TRUE(waitForMenu(window)) << pixelOf(window, 40, 50);

    // The Engine window opens at (60, 60), 500 wide, its sections closed:
    // the second header is the runtime settings'.
    ASSERT_TRUE(keyTap(window, "q"));
    const std::string shot = dir + "/window.png";
    std::vector<int> headers;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((headers.size() < 3) && (std::chrono::steady_clock::now() < end)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        headers = headerRowsOf(pictureOf(window, shot), 460, 60, 400);
    }
    ASSERT_GE(headers.size(), 3u) << "the Engine window's headers are not shown";
    ASSERT_TRUE(xdotool("windowfocus --sync " + window + " mousemove --window " + window + " 460 " +
                        std::to_string(headers[1]) + " click 1"));
    // Opened, the section pushes the header below it down.
    std::vector<int> opened = headers;
    end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((opened.size() >= 3) && (opened[2] == headers[2]) &&
           (std::chrono::steady_clock::now() < end)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        opened = headerRowsOf(pictureOf(window, shot), 460, 60, 600);
    }
    ASSERT_TRUE((opened.size() >= 3) && (opened[2] > headers[2])) << "the section did not open";

    for (const char* key : {"Tab", "Return", "grave"})
        ASSERT_TRUE(keyTap(window, key)) << key;
    ASSERT_TRUE(typeLine(window, "get size"));
    EXPECT_TRUE(p.waitForOutput("> get size", 120)) << p.stdoutText();
    ASSERT_TRUE(typeLine(window, "quit"));
    EXPECT_EQ(0, p.wait(120)) << p.stdoutText();
}

// Under a file-size limit (`ulimit -f 10`) a first start cannot copy the
// splash picture, nor can a screenshot be written: each write fails and is
// reported, naming the file it was for (not an earlier screenshot), the
// program runs on, and no cut file is left behind. The quit typed right after
// the screenshot waits for its write, whose lines come before the exit lines.
TEST(EndToEnd, AFileSizeLimitFailsTheWriteNotTheProgram) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    Program p(tempDir("size-limit"));
    const std::string base = p.home + "/.Quillmoor";
    const std::string earlier = base + "/sshots/" + VERSION_SHORT + "-0.png";
    fs::create_directories(base + "/sshots");
    writeText(earlier, "an earlier screenshot");
    p.fileSizeLimit = 10 << 10;
    p.start({});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    ASSERT_TRUE(keyTap(window, "grave")) << "console key";
    ASSERT_TRUE(typeLine(window, "sshot"));
    ASSERT_TRUE(typeLine(window, "quit"));
    EXPECT_EQ(0, p.wait(120)) << p.stdoutText();

    std::string out = p.stdoutText();
    size_t notWritten = out.find("sshot-Error: Screenshot not written (-2)");
    EXPECT_NE(std::string::npos, notWritten) << out;
    EXPECT_LT(notWritten, out.find("Thanks for testing ")) << out;
    EXPECT_NE(std::string::npos, out.find("\" to \"" + base + "/data/splash.tga\": File too large"))
        << out;
    EXPECT_NE(std::string::npos, out.find("Error saving image \"" + base + "/sshots/" +
                                          VERSION_SHORT + "-1.png\"! (File too large)"))
        << out;
    EXPECT_TRUE(fs::is_empty(base + "/data")) << "a cut file was left";
    EXPECT_EQ(1, std::distance(fs::directory_iterator(base + "/sshots"), {}))
        << "a cut file was left";
    EXPECT_EQ("an earlier screenshot", readFileBytes(earlier));
}

// What a run ended mid-write left (the temporaries of the GUI's settings, of
// the splash copy and of a screenshot) is removed at the next start; other
// hidden files stay, a user's copies and those of the older form too.
TEST(EndToEnd, LeftoversOfAnEndedRunAreRemovedAtStart) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    Program p(tempDir("leftovers"));
    const std::string base = p.home + "/.Quillmoor";
    const struct {
        std::string path;
        bool removed;
    } files[] = {
        {base + "/.imgui.ini.quillmoor-tmp-Ab3dE9", true},
        {base + "/data/.splash.tga.quillmoor-tmp-Zx9Yw8", true},
        {base + "/sshots/." + VERSION_SHORT + "-4.png.quillmoor-tmp-Q1w2E3", true},
        {base + "/.imgui.ini.swp", false},
        {base + "/.imgui.ini.backup", false},
        {base + "/.imgui.ini.Ab3dE9", false},
        {base + "/data/.splash.tga", false},
        {base + "/data/.splash.tga.backup", false},
        {base + "/sshots/." + VERSION_SHORT + "-4.png.Q1w2E3", false},
        {base + "/sshots/.notes", false},
    };
    for (const auto& f : files)
        writeText(f.path, "cut");
    p.start({});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    p.terminate();
    EXPECT_EQ(0, p.wait()) << p.stdoutText();
    for (const auto& f : files)
        EXPECT_EQ(f.removed, !fs::exists(f.path)) << f.path;
}

// The GUI's settings file is a named pipe: it is passed over (a plain open
// would wait for a writer forever) and the menu shows as on a fresh start.
TEST(EndToEnd, APipeAsTheSettingsFileIsPassedOver) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    Program p(tempDir("pipe-ini"));
    fs::create_directories(p.home + "/.Quillmoor");
    std::string ini = p.home + "/.Quillmoor/imgui.ini";
    ASSERT_EQ(0, mkfifo(ini.c_str(), 0600));
    p.start({});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    EXPECT_TRUE(waitForMenu(window)) << p.stdoutText();
    p.terminate();
    EXPECT_EQ(0, p.wait()) << p.stdoutText();
    EXPECT_NE(std::string::npos, p.stdoutText().find("Refusing to read \"" + ini + "\""))
        << p.stdoutText();
    EXPECT_TRUE(fs::is_fifo(ini));
}

// A configuration that names other folders: those are made, and nothing in
// the default place.
TEST(EndToEnd, TheConfiguredFoldersAreMade) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("configured");
    std::string mine = dir + "/mine";
    std::string config = dir + "/test.ini";
    writeText(config, "set basedir " + mine + "/base\nset pakdir " + mine + "/paks\nset datadir " +
                          mine + "/data\n");
    Program p(dir + "/run");
    p.start({"-c", config});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    p.terminate();
    EXPECT_EQ(0, p.wait()) << p.stdoutText();
    EXPECT_FALSE(fs::exists(p.home + "/.Quillmoor")) << "the default folders were made";
    for (const char* folder : {"/base", "/base/sshots", "/paks", "/data"})
        EXPECT_TRUE(fs::is_directory(mine + folder)) << folder;
    EXPECT_TRUE(fs::exists(mine + "/data/splash.tga"));
}

TEST(EndToEnd, ConfigurationFileChoice) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("config");
    Install install = makeInstall(dir);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        // A Quillmoor.ini in the working folder; one too large to run comes
        // with one in ~/.Quillmoor, which must not run in its place.
        enum { None, File, Folder, TooLarge } inWorkingDir;
        size_t failedOpens;
        bool runsWorkingDirFile;
    };
    const std::vector<Case> cases = {
        {"missing -c file", {"-c", dir + "/nonexistent.ini"}, Case::File, 1, false},
        {"folder as -c file", {"-c", dir}, Case::File, 1, false},
        {"empty -c", {"-c", ""}, Case::File, 0, true},
        {"no file anywhere", {}, Case::None, 3, false},
        {"working folder", {}, Case::File, 0, true},
        {"folder named like the file", {}, Case::Folder, 3, false},
        {"file too large", {}, Case::TooLarge, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        Program p(dir + "/case" + std::to_string(n++));
        // The working folder's file sets the pak folder, so the menu finds the
        // script only when it ran. The defaults lack a splash picture, so the
        // data folder comes from the environment's home in every case.
        fs::create_directories(p.home + "/.Quillmoor/data");
        writeTga(p.home + "/.Quillmoor/data/splash.tga", 8, 8, 0, 255, 0);
        if (c.inWorkingDir == Case::Folder)
            fs::create_directories(p.work + "/Quillmoor.ini");
        if ((c.inWorkingDir == Case::File) || (c.inWorkingDir == Case::TooLarge))
            writeText(p.work + "/Quillmoor.ini", "set pakdir " + install.pak + "\nnosuchcommand\n");
        if (c.inWorkingDir == Case::TooLarge) {
            ASSERT_EQ(0, truncate((p.work + "/Quillmoor.ini").c_str(),
                                  off_t(inputLimits::configFileBytes + 1)));
            writeText(p.home + "/.Quillmoor/Quillmoor.ini", "nosuchhomecommand\n");
        }
        p.start(c.args);
        ASSERT_TRUE(p.waitForOutput("Starting ")) << c.name << "\n" << p.stdoutText();
        p.terminate();
        EXPECT_EQ(0, p.wait()) << c.name;
        std::string out = p.stdoutText();
        EXPECT_EQ(c.failedOpens, countOf(out, "Could not open file!")) << c.name << "\n" << out;
        EXPECT_EQ(c.runsWorkingDirFile, out.find("nosuchcommand") != std::string::npos)
            << c.name << "\n"
            << out;
        EXPECT_EQ(std::string::npos, out.find("nosuchhomecommand")) << c.name << "\n" << out;
        EXPECT_NE(std::string::npos, out.find("Thanks for testing ")) << c.name;
    }
}

TEST(EndToEnd, ConsoleSessionLoadsALevelAndTakesAScreenshot) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("session");
    Install install = makeInstall(dir);
    std::string config = dir + "/test.ini";
    writeText(config, configFor(install));

    Program p(dir + "/run");
    p.start({"-c", config});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";

    // The console takes the keyboard when it opens; the line typed at once
    // waits for it.
    ASSERT_TRUE(keyTap(window, "grave")) << "console key";
    ASSERT_TRUE(typeLine(window, "load " + install.level));
    ASSERT_TRUE(p.waitForOutput("Loading " + install.level, 120)) << p.stdoutText();
    // Typed while the level may still be loading: it arrives afterwards.
    ASSERT_TRUE(typeLine(window, "sshot"));
    std::string shot = install.base + "/sshots/" + VERSION_SHORT + "-0.png";
    ASSERT_TRUE(waitForFile(shot)) << shot << "\n" << p.stdoutText();
    ASSERT_TRUE(typeLine(window, "quit"));

    int status = p.wait(120);
    std::string out = p.stdoutText();
    EXPECT_EQ(0, status) << out;

    for (const std::string& line :
         {std::string("Initializing ") + VERSION, std::string("Starting ") + VERSION,
          "> load " + install.level, "Loading " + install.level, std::string("> sshot"),
          std::string("> quit"), std::string("Thanks for testing ") + VERSION,
          std::string("Build host: ") + BUILD_HOST, std::string("Build date: "),
          std::string("Web site  : "), std::string("Contact   : ")})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
    EXPECT_EQ(std::string::npos, out.find("Error loading level")) << out;
    EXPECT_EQ(std::string::npos, out.find("Error code:")) << out;
    EXPECT_LT(out.find("> quit"), out.find("Thanks for testing "));

    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(nullptr, pixels);
    int splash = 0, blank = 0, other = 0;
    for (int i = 0; i < w * h; i++) {
        const unsigned char* px = pixels + i * 3;
        if ((px[0] > 240) && (px[1] < 16) && (px[2] > 240))
            splash++;
        else if ((px[0] < 8) && (px[1] < 8) && (px[2] > 94) && (px[2] < 110))
            blank++;
        else
            other++;
    }
    stbi_image_free(pixels);
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
    EXPECT_LT(splash, w * h / 100) << "the splash screen is shown";
    EXPECT_GT(other, w * h / 2) << "the level is not drawn (blank " << blank << ")";
}

TEST(EndToEnd, MenuFileDialogLoadsALevel) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
    std::string dir = tempDir("dialog");
    Install install = makeInstall(dir);
    std::string config = dir + "/test.ini";
    writeText(config, configFor(install));

    Program p(dir + "/run");
    p.start({"-c", config});
    ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText();
    std::string window = xWindowOf(p.pid);
    ASSERT_FALSE(window.empty()) << "window not found";
    // A click can only hit what has been drawn.
    ASSERT_TRUE(waitForMenu(window)) << "the menu page is not shown: " << pixelOf(window, 40, 50);

    // The page's first button opens the dialog where the mouse is. It lists
    // "../", then the pak folder's only folder "data/"; in there "../" and
    // the level. Each click waits until the dialog shows what it expects, and
    // finds its row from the picture. Quick clicks: the program keeps each
    // press, release and motion in order.
    auto click = [&](int x, int y) {
        return xdotool("windowfocus --sync " + window + " mousemove --window " + window + " " +
                       std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    const std::string shot = dir + "/window.png";
    ASSERT_TRUE(click(dialogLeft, dialogTop));
    DialogView pak;
    auto twoEntries = [](const DialogView& v) {
        // "../" and one longer name below it.
        return !v.folder.empty() && (v.entries.size() == 2) &&
               (v.entries[1].width > v.entries[0].width);
    };
    ASSERT_TRUE(waitForDialog(window, shot, twoEntries, pak)) << describe(pak);

    ASSERT_TRUE(click(dialogLeft + 20, pak.entries[1].y));
    DialogView data;
    auto inData = [&](const DialogView& v) {
        // The folder line grew by "/data"; "E2E.TR2" is longer than "data/".
        return twoEntries(v) && (v.folder.back().width > pak.folder.back().width) &&
               (v.entries[1].width > pak.entries[1].width);
    };
    ASSERT_TRUE(waitForDialog(window, shot, inData, data))
        << "in the pak folder " << describe(pak) << "\nlast seen " << describe(data);

    ASSERT_TRUE(click(dialogLeft + 20, data.entries[1].y));
    EXPECT_TRUE(p.waitForOutput("Loading " + install.level, 120)) << p.stdoutText();

    p.terminate();
    EXPECT_EQ(0, p.wait());
    std::string out = p.stdoutText();
    EXPECT_EQ(std::string::npos, out.find("Error loading level")) << out;
    EXPECT_EQ(std::string::npos, out.find("No suitable loader")) << out;
}

// The program on the allocator the process has: one preloaded for speed or
// to find leaks, or the C library's checking one. A session shows a level
// (TR3's first where the real files are, else a synthetic one), answers a
// get, takes its screenshot and quits with 0: every block goes back to the
// allocator that gave it.
TEST(EndToEnd, ASessionOnEachAllocatorTheProcessMayHave) {
    REQUIRE_PROGRAM();
    REQUIRE_DISPLAY();
#ifdef QUILLMOOR_SANITIZED_ALLOCATIONS
    GTEST_SKIP() << "a sanitizer's allocator must come first in the process";
#endif
    const std::string libs = "/usr/lib/x86_64-linux-gnu/";
    struct Allocator {
        const char* name;
        std::string library;
        std::vector<std::pair<std::string, std::string>> env;
    };
    const Allocator allocators[] = {
        {"jemalloc", libs + "libjemalloc.so.2", {}},
        {"tcmalloc", libs + "libtcmalloc_minimal.so.4", {}},
        {"mimalloc", libs + "libmimalloc.so.2", {}},
        {"checking", libs + "libc_malloc_debug.so.0", {{"MALLOC_CHECK_", "3"}}},
    };
    std::string dir = tempDir("allocators");
    Install install = makeInstall(dir);
    std::string real = testDataPath("tr3/JUNGLE.TR2");
    std::string level = real.empty() ? install.level : real;
    std::string config = dir + "/test.ini";
    writeText(config, configFor(install));
    for (const Allocator& a : allocators) {
        SCOPED_TRACE(a.name);
        if (access(a.library.c_str(), R_OK) != 0) {
            ADD_FAILURE() << a.library << " missing: tools/install-deps.sh installs it";
            continue;
        }
        fs::remove_all(install.base + "/sshots");
        fs::create_directories(install.base + "/sshots");
        Program p(dir + "/" + a.name);
        p.setEnv("LD_PRELOAD", a.library);
        for (const auto& v : a.env)
            p.setEnv(v.first, v.second);
        p.start({"-c", config});
        ASSERT_TRUE(p.waitForOutput("Starting ")) << p.stdoutText() << p.stderrText();
        std::string window = xWindowOf(p.pid);
        ASSERT_FALSE(window.empty()) << "window not found";
        ASSERT_TRUE(keyTap(window, "grave"));
        ASSERT_TRUE(typeLine(window, "load " + level));
        ASSERT_TRUE(p.waitForOutput("Loading " + level, 120)) << p.stdoutText();
        ASSERT_TRUE(typeLine(window, "get size"));
        ASSERT_TRUE(typeLine(window, "sshot"));
        std::string shot = install.base + "/sshots/" + VERSION_SHORT + "-0.png";
        ASSERT_TRUE(waitForFile(shot)) << shot << "\n" << p.stdoutText();
        ASSERT_TRUE(typeLine(window, "quit"));
        EXPECT_EQ(0, p.wait(120)) << p.stdoutText() << p.stderrText();
        std::string out = p.stdoutText();
        EXPECT_NE(std::string::npos, out.find("> get size\n1280 720\n")) << out;
        for (const char* failure : {"Error loading level", "Error code:", "Out of memory"})
            EXPECT_EQ(std::string::npos, out.find(failure)) << out;
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
        EXPECT_NE(nullptr, pixels) << "screenshot not whole";
        stbi_image_free(pixels);
    }
}

} // namespace
