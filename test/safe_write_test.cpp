// Files the program writes (screenshots, the GUI's settings, the copied splash
// picture) are whole or absent: a full disk, a link or a pipe at the name
// never leaves a partial file, writes where a link points or waits.

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "GuiSettingsFile.h"
#include "Render.h"
#include "imgui.h"
#include "support/FileSizeLimit.h"
#include "support/GLTestContext.h"
#include "support/GuiContext.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/Writes.h"
#include "utils/TemporaryFile.h"
#include "utils/inputLimits.h"
#include "utils/safeWrite.h"

namespace {

namespace fs = std::filesystem;

std::string scratch(const std::string& name) {
    return shortTempDir(name);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

size_t entriesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// One call of a writer, given "added", and what it must answer.
struct WriteCase {
    const char* name;
    const char* file; // below the test's folder
    rlim_t sizeLimit;
    int result;
    const char* reason;   // empty on success
    const char* contents; // the file afterwards; nullptr: none (or what refused it)
};

void expectWrites(int (*write)(const std::string&, const std::string&, std::string&),
                  const std::string& dir, const std::vector<WriteCase>& cases) {
    for (const WriteCase& c : cases) {
        std::string path = dir + c.file, reason;
        int result = 0;
        {
            FileSizeLimit limit(c.sizeLimit);
            result = write(path, "added", reason);
        }
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(c.reason, (result == 0) ? std::string() : reason) << c.name;
        if (c.contents != nullptr) {
            EXPECT_EQ(c.contents, readFileBytes(path)) << c.name;
        } else if (c.result != writeTaken) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.name << ": partial file left";
        }
    }
}

// True when fn returns within a generous deadline; a call that blocks (on a
// pipe, say) is ended with its child process.
template <typename Fn> bool returnsInTime(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0);
}

} // namespace

TEST(SafeWrite, ANewFileIsWholeOrAbsent) {
    const std::string dir = scratch("new-file");
    writeText(dir + "/taken", "old");
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/dangling").c_str()));
    expectWrites(writeNewFile, dir,
                 {
                     {"fresh name", "/fresh", RLIM_INFINITY, 0, "", "added"},
                     {"a file there", "/taken", RLIM_INFINITY, writeTaken, "File exists", "old"},
                     {"a dangling link there", "/dangling", RLIM_INFINITY, writeTaken,
                      "File exists", nullptr},
                     {"no such folder", "/none/file", RLIM_INFINITY, writeNotCreated,
                      "No such file or directory", nullptr},
                     {"full disk at once", "/full0", 0, writeIncomplete, "File too large", nullptr},
                     {"full disk midway", "/full1", 2, writeIncomplete, "File too large", nullptr},
                 });
    EXPECT_EQ("old", readFileBytes(dir + "/taken"));
    EXPECT_FALSE(fs::exists(dir + "/target")) << "written where the link points";
}

TEST(SafeWrite, AReplacedFileKeepsItsOldContentsUntilTheNewAreWhole) {
    const std::string dir = scratch("replace");
    const std::string path = dir + "/settings";
    std::string reason;
    ASSERT_EQ(0, replaceFile(path, "first", reason)) << reason;
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    ASSERT_EQ(0, replaceFile(path, "second", reason)) << reason;
    EXPECT_EQ("second", readFileBytes(path));
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777) << "permissions of the replaced file";

    {
        FileSizeLimit limit(3);
        EXPECT_EQ(writeIncomplete, replaceFile(path, std::string(1000, 'y'), reason));
    }
    EXPECT_EQ("File too large", reason);
    EXPECT_EQ("second", readFileBytes(path));
    EXPECT_EQ(1u, entriesIn(dir)) << "a temporary file was left";
}

TEST(SafeWrite, OnlyARegularFileIsReplaced) {
    const std::string dir = scratch("replace-refused");
    writeText(dir + "/real", "kept");
    ASSERT_EQ(0, symlink((dir + "/real").c_str(), (dir + "/link").c_str()));
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/dangling").c_str()));
    ASSERT_EQ(0, mkfifo((dir + "/pipe").c_str(), 0600));
    fs::create_directories(dir + "/folder");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"/link", "a symbolic link"},
        {"/dangling", "a symbolic link"},
        {"/pipe", "not a regular file"},
        {"/folder", "a folder"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(writeTaken, replaceFile(dir + c.name, "new", reason)) << c.name;
        EXPECT_EQ(c.reason, reason) << c.name;
    }
    EXPECT_EQ("kept", readFileBytes(dir + "/real"));
    EXPECT_FALSE(fs::exists(dir + "/target"));
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
    EXPECT_EQ(5u, entriesIn(dir)) << "a temporary file was left";
}

TEST(SafeWrite, NumberedNamesPassOverWhatIsTaken) {
    const std::string dir = scratch("numbered");
    writeText(dir + "/shot-0.png", "mine");
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/shot-1.png").c_str()));
    int number = 0;
    std::string name, reason;
    ASSERT_EQ(0, writeNumberedFile(dir + "/shot", ".png", number, "png", name, reason)) << reason;
    EXPECT_EQ(dir + "/shot-2.png", name);
    EXPECT_EQ(3, number);
    EXPECT_EQ("mine", readFileBytes(dir + "/shot-0.png"));
    EXPECT_FALSE(fs::exists(dir + "/target"));

    // A failed write names the file it was for, not one that was there.
    number = 0;
    {
        FileSizeLimit limit(1);
        EXPECT_EQ(writeIncomplete,
                  writeNumberedFile(dir + "/shot", ".png", number, "png", name, reason));
    }
    EXPECT_EQ(dir + "/shot-3.png", name);
    EXPECT_EQ("File too large", reason);
    EXPECT_EQ(3u, entriesIn(dir)) << "a temporary or a cut file was left";
}

TEST(SafeWrite, AnAppendIsWholeOrUndone) {
    const std::string dir = scratch("append");
    writeText(dir + "/log", "old\n");
    ASSERT_EQ(0, symlink((dir + "/log").c_str(), (dir + "/link").c_str()));
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/dangling").c_str()));
    ASSERT_EQ(0, mkfifo((dir + "/pipe").c_str(), 0600));
    expectWrites(
        appendToFile, dir,
        {
            {"a new file", "/new", RLIM_INFINITY, 0, "", "added"},
            {"an existing file", "/log", RLIM_INFINITY, 0, "", "old\nadded"},
            {"full disk midway", "/log", 11, writeIncomplete, "File too large", "old\nadded"},
            {"full disk for a new file", "/full", 2, writeIncomplete, "File too large", nullptr},
            {"a link to a file", "/link", RLIM_INFINITY, writeTaken, "a symbolic link", nullptr},
            {"a dangling link", "/dangling", RLIM_INFINITY, writeTaken, "a symbolic link", nullptr},
            {"a pipe", "/pipe", RLIM_INFINITY, writeTaken, "not a regular file", nullptr},
            {"no such folder", "/none/log", RLIM_INFINITY, writeNotCreated,
             "No such file or directory", nullptr},
        });
    EXPECT_EQ("old\nadded", readFileBytes(dir + "/log"));
    EXPECT_FALSE(fs::exists(dir + "/target")) << "made where the link points";
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
}

// Appends by a child process, started once `go` closes: `make(i)` gives the
// i-th line, added until `more(i)` says no. The child sends back the numbers
// of the appends it was told succeeded.
template <typename Make, typename More>
pid_t startAppender(const std::string& path, int go, rlim_t sizeLimit, Make make, More more,
                    int report) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    alarm(240); // should this process be left behind
    char nothing = 0;
    if (read(go, &nothing, 1) != 0)
        _exit(1);
    std::vector<int> added;
    {
        FileSizeLimit limit(sizeLimit);
        std::string reason;
        for (int i = 0; more(i); i++)
            if (appendToFile(path, make(i), reason) == 0)
                added.push_back(i);
    }
    const size_t bytes = added.size() * sizeof(int);
    _exit((write(report, added.data(), bytes) == static_cast<ssize_t>(bytes)) ? 0 : 1);
}

std::vector<int> reportOf(int report) {
    std::vector<int> added;
    int number = 0;
    while (read(report, &number, sizeof(number)) == static_cast<ssize_t>(sizeof(number)))
        added.push_back(number);
    return added;
}

// Two runs add to one log at once, one of them under a file-size limit that
// it soon reaches: its failed appends take back only their own bytes, so
// every line either reported as added is there, whole, once and in order.
TEST(SafeWrite, AFailedAppendNeverCutsAnotherWritersLines) {
    const std::string dir = scratch("two-appenders");
    const std::string path = dir + "/imgui_log.txt", finished = dir + "/finished";
    const int linesOfFree = 500;
    int go[2], freeReport[2], limitedReport[2];
    ASSERT_EQ(0, pipe2(go, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(freeReport, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(limitedReport, O_CLOEXEC));
    close(go[1]); // the children start at once, together
    auto freeLine = [](int i) { return "free " + std::to_string(i) + "\n"; };
    auto limitedLine = [](int i) {
        return "limited " + std::to_string(i) + std::string(30, '.') + "\n";
    };
    pid_t free = startAppender(
        path, go[0], RLIM_INFINITY, freeLine,
        [&](int i) {
            if (i < linesOfFree)
                return true;
            writeText(finished, "");
            return false;
        },
        freeReport[1]);
    pid_t limited = startAppender(
        path, go[0], 4096, limitedLine, [&](int) { return !fs::exists(finished); },
        limitedReport[1]);
    close(go[0]);
    close(freeReport[1]);
    close(limitedReport[1]);
    const std::vector<int> freeAdded = reportOf(freeReport[0]);
    const std::vector<int> limitedAdded = reportOf(limitedReport[0]);
    close(freeReport[0]);
    close(limitedReport[0]);
    for (pid_t pid : {free, limited}) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << status;
    }

    EXPECT_EQ(static_cast<size_t>(linesOfFree), freeAdded.size());
    EXPECT_FALSE(limitedAdded.empty());
    std::vector<int> freeFound, limitedFound;
    std::istringstream lines(readFileBytes(path));
    int stray = 0;
    for (std::string line; std::getline(lines, line);) {
        int number = -1;
        if (std::sscanf(line.c_str(), "free %d", &number) == 1 && (line + "\n" == freeLine(number)))
            freeFound.push_back(number);
        else if (std::sscanf(line.c_str(), "limited %d", &number) == 1 &&
                 (line + "\n" == limitedLine(number)))
            limitedFound.push_back(number);
        else
            stray++;
    }
    EXPECT_EQ(freeAdded, freeFound) << freeFound.size() << " of " << freeAdded.size() << " left";
    EXPECT_EQ(limitedAdded, limitedFound);
    EXPECT_EQ(0, stray) << "cut or foreign lines";
}

// A process ended mid-write (here by a size limit it does not ignore) leaves
// no numbered file: an unnamed temporary goes with it, a named one stays
// behind until the clean-up removes it.
TEST(SafeWrite, ANumberedFileAppearsOnlyWhenWhole) {
    const struct {
        const char* name;
        bool named;
    } cases[] = {{"unnamed where the file system can", false}, {"named", true}};
    for (const auto& c : cases) {
        const std::string dir = scratch("killed");
        pid_t pid = fork();
        if (pid == 0) {
            limitFileSizeOfThisProcess(100);
            std::string reason;
            TemporaryFile temporary;
            if (c.named)
                temporary.openNamed(dir + "/shot-0.png", 0600, reason);
            else
                temporary.open(dir + "/shot-0.png", 0600, reason);
            temporary.fill(std::string(1000, 'x'), reason);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGXFSZ)) << c.name << status;
        std::vector<std::string> left = namesIn(dir);
        EXPECT_GE(1u, left.size()) << c.name;
        if (c.named) {
            EXPECT_EQ(1u, left.size()) << c.name;
        }
        for (const std::string& name : left)
            EXPECT_EQ(0u, name.find(".shot-0.png.quillmoor-tmp-")) << c.name << ": " << name;

        LogCapture log;
        removeUnfinishedNumberedWrites(dir + "/shot", ".png");
        EXPECT_EQ(0u, entriesIn(dir)) << c.name;
        for (const std::string& name : left)
            EXPECT_TRUE(log.containsExact("Removed unfinished file \"" + dir + "/" + name + "\""))
                << log.text();
    }
}

// Only what our writers leave goes: regular files named exactly like their
// temporaries, that no running writer holds. A user's own hidden copies, even
// those shaped like temporaries of an older form, stay.
TEST(SafeWrite, OnlyOurLeftoversAreRemoved) {
    const std::string dir = scratch("leftovers");
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".imgui.ini.quillmoor-tmp-Ab3dE9", true},
        {".shot-0.png.quillmoor-tmp-Q1w2E3", true},
        {".shot-12.png.quillmoor-tmp-zzzzzz", true},
        {"imgui.ini", false},
        {".imgui.ini", false},
        {".keep", false},
        {".imgui.ini.backup", false},
        {".imgui.ini.Ab3dE9", false},                 // the older form
        {".shot-0.png.Q1w2E3", false},                // the older form
        {".imgui.ini.quillmoor-tmp-Ab3dE", false},    // five characters
        {".imgui.ini.quillmoor-tmp-Ab3dE9x", false},  // seven
        {".imgui.ini.quillmoor-tmp-Ab-dE9", false},   // not a letter or digit
        {".imgui.ini.quillmoor-tmp.Ab3dE9", false},   // no dash before them
        {".imgui.ini-quillmoor-tmp-Ab3dE9", false},   // no dot before the marker
        {".imgui.ini.Quillmoor-tmp-Ab3dE9", false},   // another marker
        {"..imgui.ini.quillmoor-tmp-Ab3dE9", false},  // another name
        {".other.ini.quillmoor-tmp-Ab3dE9", false},   // another file's
        {".shot-.png.quillmoor-tmp-Q1w2E3", false},   // no number
        {".shot-1x.png.quillmoor-tmp-Q1w2E3", false}, // not a number
        {".shot-3.jpg.quillmoor-tmp-Q1w2E3", false},  // another ending
        {".shotgun-3.png.quillmoor-tmp-Q1w2E3", false},
        {".shot-3.png.quillmoor-tmp-Busy00", false}, // a writer holds it
    };
    for (const auto& f : files)
        writeText(dir + "/" + f.name, "x");
    fs::create_directories(dir + "/.imgui.ini.quillmoor-tmp-F0lder");
    ASSERT_EQ(
        0, symlink((dir + "/.keep").c_str(), (dir + "/.imgui.ini.quillmoor-tmp-L1nk00").c_str()));
    int busy = open((dir + "/.shot-3.png.quillmoor-tmp-Busy00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(0, flock(busy, LOCK_EX));

    removeUnfinishedWrites(dir + "/imgui.ini");
    removeUnfinishedNumberedWrites(dir + "/shot", ".png");
    close(busy);
    for (const auto& f : files)
        EXPECT_EQ(f.removed, !fs::exists(dir + "/" + f.name)) << f.name;
    EXPECT_TRUE(fs::is_directory(dir + "/.imgui.ini.quillmoor-tmp-F0lder"));
    EXPECT_TRUE(fs::is_symlink(dir + "/.imgui.ini.quillmoor-tmp-L1nk00"));
}

// Another run's start-up clean-up sweeps the folder over and over while this
// one writes: every write lands, through an unnamed temporary and through a
// named one, since each is locked from the moment it has a name.
TEST(SafeWrite, AWriteInProgressSurvivesAnotherRunsCleanUp) {
    const std::string dir = scratch("sweep-race");
    const std::string path = dir + "/imgui.ini";
    int ready[2];
    ASSERT_EQ(0, pipe2(ready, O_CLOEXEC));
    pid_t sweeper = fork();
    if (sweeper == 0) {
        alarm(300); // should this process be left behind
        removeUnfinishedWrites(path);
        if (write(ready[1], "r", 1) != 1)
            _exit(1);
        for (;;)
            removeUnfinishedWrites(path);
    }
    close(ready[1]);
    char started = 0;
    ASSERT_EQ(1, read(ready[0], &started, 1));
    close(ready[0]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
    int writes = 0, lost = 0;
    std::string firstLoss;
    for (; (writes < 10000) && (Clock::now() < deadline); writes++) {
        const std::string bytes = std::to_string(writes);
        std::string reason;
        int error = 0;
        if ((writes % 2) == 0) {
            error = replaceFile(path, bytes, reason);
        } else {
            TemporaryFile temporary;
            error = temporary.openNamed(path, 0600, reason);
            if (error == 0)
                error = temporary.fill(bytes, reason);
            if (error == 0)
                error = temporary.replace(path, reason);
        }
        if ((error != 0) || (readFileBytes(path) != bytes)) {
            if (lost++ == 0)
                firstLoss = bytes + ": " + std::to_string(error) + " " + reason;
        }
    }
    kill(sweeper, SIGKILL);
    waitpid(sweeper, nullptr, 0);
    EXPECT_EQ(0, lost) << "of " << writes << " writes; first: " << firstLoss;
    EXPECT_EQ(std::vector<std::string>{"imgui.ini"}, namesIn(dir));
}

// ---------------------------------------------------------------------------
// The GUI's settings file.

class GuiSettings : public testing::Test {
protected:
    void SetUp() override {
        createGuiContext(ImVec2(800, 600));
        dir = scratch("gui-settings");
        path = dir + "/imgui.ini";
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame with a window at a place of its own, so there is something to
    // save.
    static void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(120, 80));
        ImGui::Begin("Saved");
        ImGui::End();
        ImGui::Render();
    }

    // Where the window of frame() is in a fresh GUI that read path.
    ImVec2 placeReadBack() const {
        ImGui::DestroyContext();
        createGuiContext(ImVec2(800, 600));
        GuiSettingsFile::load(path);
        ImGui::NewFrame();
        ImGui::Begin("Saved");
        ImVec2 pos = ImGui::GetWindowPos();
        ImGui::End();
        ImGui::Render();
        return pos;
    }

    std::string dir, path;
};

TEST_F(GuiSettings, SavedSettingsAreReadBack) {
    frame();
    GuiSettingsFile::save(path);
    waitForWrites();
    std::string saved = readFileBytes(path);
    EXPECT_NE(std::string::npos, saved.find("[Window][Saved]\nPos=120,80")) << saved;

    ImVec2 pos = placeReadBack();
    EXPECT_EQ(120.0f, pos.x);
    EXPECT_EQ(80.0f, pos.y);
}

// The limits of inputLimits.h at their figure and one past: past them the
// file is not handed to the GUI, and the windows take their default places.
TEST_F(GuiSettings, SettingsPastTheirLimitsAreNotRead) {
    const uint32_t windows = inputLimits::guiSettingsWindows;
    const uint64_t bytes = inputLimits::guiSettingsFileBytes;
    auto settings = [](uint32_t count) {
        std::string text = "[Window][Saved]\nPos=120,80\nSize=50,50\n";
        for (uint32_t i = 1; i < count; i++)
            text += "[Window][Other " + std::to_string(i) + "]\nPos=1,1\n";
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        uint64_t size; // holes up to this size; 0: none
        std::string message;
    } cases[] = {
        {"at the window figure", settings(windows), 0, ""},
        {"a window past it", settings(windows + 1), 0,
         "GUI settings \"" + path + "\" hold more than " + std::to_string(windows) + " windows (" +
             std::to_string(windows + 1) + "); the windows start at their default places"},
        {"at the size figure", settings(1), bytes, ""},
        {"a byte past it", settings(1), bytes + 1,
         "File \"" + path + "\" is larger than " + std::to_string(bytes) + " bytes (" +
             std::to_string(bytes + 1) + " bytes long)!"},
        {"sparse, far past it", settings(1), uint64_t(1) << 40,
         "File \"" + path + "\" is larger than " + std::to_string(bytes) + " bytes (" +
             std::to_string(uint64_t(1) << 40) + " bytes long)!"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        if (c.size > 0)
            std::filesystem::resize_file(path, c.size);
        LogCapture log;
        ImVec2 pos = placeReadBack();
        bool read = c.message.empty();
        EXPECT_EQ(read, (pos.x == 120.0f) && (pos.y == 80.0f)) << c.what;
        if (!read) {
            EXPECT_TRUE(log.containsExact(c.message)) << c.what << "\n" << log.text();
        }
    }
}

// A pipe put in the file's place while the program runs is passed over at
// the next save: nothing waits for a reader, and the pipe stays.
TEST_F(GuiSettings, APipeAtTheNameNeverBlocks) {
    frame();
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    EXPECT_TRUE(returnsInTime([this] {
        GuiSettingsFile::save(path);
        waitForWrites();
    }));
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST_F(GuiSettings, AFailedSaveIsReportedOnceAndKeepsTheOldFile) {
    frame();
    writeText(path, "[Window][Old]\nPos=1,1\n");
    LogCapture log;
    {
        FileSizeLimit limit(4);
        GuiSettingsFile::save(path);
        waitForWrites();
        GuiSettingsFile::save(path);
        waitForWrites();
    }
    std::vector<LogEntry> errors = log.entries(LOG_ERROR);
    ASSERT_EQ(1u, errors.size()) << log.text();
    EXPECT_EQ("Error saving GUI settings \"" + path + "\"! (File too large)", errors[0].text);
    EXPECT_EQ("[Window][Old]\nPos=1,1\n", readFileBytes(path));

    GuiSettingsFile::save(path);
    waitForWrites();
    EXPECT_NE(std::string::npos, readFileBytes(path).find("[Window][Saved]"));
    EXPECT_EQ(1u, log.entries(LOG_ERROR).size()) << log.text();

    // A link at the name: refused, nothing written where it points.
    ASSERT_EQ(0, unlink(path.c_str()));
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), path.c_str()));
    GuiSettingsFile::save(path);
    waitForWrites();
    EXPECT_TRUE(log.contains("(a symbolic link)", LOG_ERROR)) << log.text();
    EXPECT_FALSE(fs::exists(dir + "/target"));
}

// ---------------------------------------------------------------------------
// Screenshots.

TEST(SafeScreenshot, AFullDiskLeavesNoFileAndSaysWhy) {
    QUILLMOOR_REQUIRE_GL(glm::ivec2(64, 48));
    const std::string dir = scratch("full-shot");
    LogCapture log;
    int result = 0;
    {
        FileSizeLimit limit(16);
        result = screenShotWritten(dir + "/shot");
    }
    EXPECT_LT(result, 0);
    EXPECT_EQ(0u, entriesIn(dir)) << "a partial screenshot was left";
    std::vector<LogEntry> errors = log.entries(LOG_ERROR);
    ASSERT_EQ(1u, errors.size()) << log.text();
    EXPECT_EQ(0u, errors[0].text.find("Error saving image \"" + dir + "/shot-")) << errors[0].text;
    EXPECT_NE(std::string::npos, errors[0].text.find(".png\"! (File too large)")) << errors[0].text;
}

// The screenshot counter lives for the whole run: a probe shot tells the
// next number.
TEST(SafeScreenshot, ALinkAtTheNameIsNotWrittenThrough) {
    QUILLMOOR_REQUIRE_GL(glm::ivec2(64, 48));
    const std::string dir = scratch("link-shot");
    const std::string base = dir + "/shot";
    ASSERT_EQ(0, screenShotWritten(dir + "/probe"));
    int next = -1;
    for (const auto& entry : fs::directory_iterator(dir))
        next = std::stoi(entry.path().stem().string().substr(6)) + 1;
    ASSERT_GE(next, 1);
    auto name = [&](int n) { return base + "-" + std::to_string(n) + ".png"; };
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), name(next).c_str()));

    ASSERT_EQ(0, screenShotWritten(base));
    EXPECT_FALSE(fs::exists(dir + "/target")) << "written where the link points";
    EXPECT_TRUE(fs::is_symlink(name(next)));
    EXPECT_GT(fs::file_size(name(next + 1)), 0u);
}
