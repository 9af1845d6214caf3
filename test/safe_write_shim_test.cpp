// The safe writers on a file system without locks (NFSv3 without its lock
// daemon, Lustre mounted noflock) and without unnamed files (O_TMPFILE), and
// the order of the calls that decide what survives a crash. The program runs
// under test/shim/filesystem_shim.cpp, preloaded: started without it, it
// starts itself again with it (after the ASan runtime, which must come first).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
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
#include "utils/safeWrite.h"

namespace {

namespace fs = std::filesystem;

const char* const restarted = "QUILLMOOR_SHIM_RESTARTED";

// The path of the shared ASan runtime this program runs with; empty when it
// has none (or one linked in).
std::string sanitizerRuntime() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            std::string name = (info->dlpi_name != nullptr) ? info->dlpi_name : "";
            std::string file = name.substr(name.find_last_of('/') + 1);
            if ((file.rfind("libasan.so", 0) == 0) || (file.rfind("libclang_rt.asan", 0) == 0))
                *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

bool shimLoaded() {
    return dlsym(RTLD_DEFAULT, "quillmoorShimCalls") != nullptr;
}

// Starts this program again with the shim preloaded, once, before the tests.
struct RestartUnderShim {
    RestartUnderShim() {
        if (shimLoaded() || (std::getenv(restarted) != nullptr))
            return;
        std::string preload = sanitizerRuntime();
        preload += (preload.empty() ? "" : ":") + std::string(QUILLMOOR_FILESYSTEM_SHIM);
        if (const char* before = std::getenv("LD_PRELOAD"))
            preload += std::string(":") + before;
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(cmdline, word, '\0');)
            words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv(restarted, "1", 1);
        execv("/proc/self/exe", argv.data()); // on failure the tests say so
    }
} restartUnderShim;

std::string shimCalls() {
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "quillmoorShimCalls"));
    return (calls != nullptr) ? calls() : "";
}

// The noted calls that decide what survives a crash, without the locks.
std::vector<std::string> syncsAndNames() {
    std::vector<std::string> kept;
    std::istringstream lines(shimCalls());
    for (std::string line; std::getline(lines, line);)
        if (line != "flock")
            kept.push_back(line);
    return kept;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What the shim plays while the object lives: the errno flock fails with
// (0: real locks), whether O_TMPFILE works, the errno linkat fails with (0:
// the real one).
class Play {
public:
    Play(int flockRefusal, bool unnamedFiles, int linkatRefusal = 0) {
        setenv("QUILLMOOR_SHIM_FLOCK", std::to_string(flockRefusal).c_str(), 1);
        setenv("QUILLMOOR_SHIM_TMPFILE", unnamedFiles ? "1" : "0", 1);
        setenv("QUILLMOOR_SHIM_LINKAT", std::to_string(linkatRefusal).c_str(), 1);
        reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "quillmoorShimForget"))();
    }
    ~Play() {
        unsetenv("QUILLMOOR_SHIM_FLOCK");
        unsetenv("QUILLMOOR_SHIM_TMPFILE");
        unsetenv("QUILLMOOR_SHIM_LINKAT");
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;
};

class ShimmedFileSystem : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(shimLoaded()) << "started without " << QUILLMOOR_FILESYSTEM_SHIM
                                  << " preloaded, and could not start again with it";
    }
};

// Every writer once, each file checked whole; nothing else is left.
void expectEveryWriterWrites(const std::string& dir, const std::string& label) {
    std::string reason, name;
    writeText(dir + "/imgui.ini", "old");
    ASSERT_EQ(0, chmod((dir + "/imgui.ini").c_str(), 0600));
    writeText(dir + "/shot-0.png", "taken");
    writeText(dir + "/log.txt", "old\n");
    EXPECT_EQ(0, replaceFile(dir + "/imgui.ini", "settings", reason)) << label << reason;
    EXPECT_EQ(0, replaceFile(dir + "/splash.tga", "splash", reason)) << label << reason;
    EXPECT_EQ(0, writeNewFile(dir + "/new", "new", reason)) << label << reason;
    int number = 0;
    EXPECT_EQ(0, writeNumberedFile(dir + "/shot", ".png", number, "png", name, reason))
        << label << reason;
    EXPECT_EQ(dir + "/shot-1.png", name) << label;
    EXPECT_EQ(0, appendToFile(dir + "/log.txt", "added\n", reason)) << label << reason;
    EXPECT_EQ(0, appendToFile(dir + "/fresh.txt", "first\n", reason)) << label << reason;

    EXPECT_EQ("settings", readFileBytes(dir + "/imgui.ini")) << label;
    struct stat info;
    ASSERT_EQ(0, stat((dir + "/imgui.ini").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777) << label << ": permissions of the replaced file";
    EXPECT_EQ("splash", readFileBytes(dir + "/splash.tga")) << label;
    EXPECT_EQ("new", readFileBytes(dir + "/new")) << label;
    EXPECT_EQ("taken", readFileBytes(dir + "/shot-0.png")) << label;
    EXPECT_EQ("png", readFileBytes(dir + "/shot-1.png")) << label;
    EXPECT_EQ("old\nadded\n", readFileBytes(dir + "/log.txt")) << label;
    EXPECT_EQ("first\n", readFileBytes(dir + "/fresh.txt")) << label;

    // A full disk still leaves the old contents and no temporary.
    {
        FileSizeLimit limit(4);
        EXPECT_EQ(writeIncomplete, replaceFile(dir + "/imgui.ini", "longer", reason)) << label;
        EXPECT_EQ(writeIncomplete,
                  writeNumberedFile(dir + "/shot", ".png", number, "longer", name, reason))
            << label;
        EXPECT_EQ(writeIncomplete, appendToFile(dir + "/log.txt", "more\n", reason)) << label;
    }
    EXPECT_EQ("settings", readFileBytes(dir + "/imgui.ini")) << label;
    EXPECT_EQ("old\nadded\n", readFileBytes(dir + "/log.txt")) << label;
    EXPECT_EQ((std::vector<std::string>{"fresh.txt", "imgui.ini", "log.txt", "new", "shot-0.png",
                                        "shot-1.png", "splash.tga"}),
              namesIn(dir))
        << label;
}

} // namespace

// Each answer of a file system that gives no locks, with no unnamed files
// either: every write goes on, unlocked, through a named temporary.
TEST_F(ShimmedFileSystem, EveryWriteIsWholeWithoutLocksOrUnnamedFiles) {
    const struct {
        const char* name;
        int refusal;
    } systems[] = {
        {"ENOLCK", ENOLCK}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}};
    for (const auto& system : systems) {
        Play play(system.refusal, false);
        expectEveryWriterWrites(shortTempDir(std::string("no-locks-") + system.name), system.name);
        EXPECT_NE(std::string::npos, shimCalls().find("flock")) << system.name << ": no lock tried";
    }
}

// An unnamed file the file system will not link in is written again under a
// name: the files are whole all the same.
TEST_F(ShimmedFileSystem, ARefusedLinkFallsBackToANamedTemporary) {
    const struct {
        const char* name;
        int refusal;
    } refusals[] = {{"EPERM", EPERM}, {"EXDEV", EXDEV}, {"ENOENT", ENOENT}};
    for (const auto& refusal : refusals) {
        Play play(0, true, refusal.refusal);
        expectEveryWriterWrites(shortTempDir(std::string("link-refused-") + refusal.name),
                                refusal.name);
        EXPECT_NE(std::string::npos, shimCalls().find("linkat"))
            << refusal.name << ": no unnamed file was tried";
    }
}

// The data reach the disk before the file takes its name, and the folder's
// entry after: a crash leaves the old file or the new one, whole.
TEST_F(ShimmedFileSystem, DataAreSyncedBeforeTheNameAndTheFolderAfter) {
    using Calls = std::vector<std::string>;
    const std::string dir = shortTempDir("sync-order");
    writeText(dir + "/log.txt", "old\n");
    const struct {
        const char* name;
        bool unnamedFiles;
        int (*write)(const std::string& dir);
        Calls calls;
    } cases[] = {
        {"replaceFile, named",
         false,
         [](const std::string& d) {
             std::string reason;
             return replaceFile(d + "/imgui.ini", "a", reason);
         },
         {"fsync file", "rename", "fsync folder"}},
        {"replaceFile, unnamed",
         true,
         [](const std::string& d) {
             std::string reason;
             return replaceFile(d + "/imgui.ini", "b", reason);
         },
         {"fsync file", "linkat", "rename", "fsync folder"}},
        {"writeNumberedFile, named",
         false,
         [](const std::string& d) {
             std::string reason, name;
             int number = 0;
             return writeNumberedFile(d + "/shot", ".png", number, "png", name, reason);
         },
         {"fsync file", "renameat2", "fsync folder"}},
        {"writeNumberedFile, unnamed",
         true,
         [](const std::string& d) {
             std::string reason, name;
             int number = 0;
             return writeNumberedFile(d + "/shot", ".png", number, "png", name, reason);
         },
         {"fsync file", "linkat", "fsync folder"}},
        {"writeNewFile",
         true,
         [](const std::string& d) {
             std::string reason;
             return writeNewFile(d + "/new", "new", reason);
         },
         {"fsync file", "fsync folder"}},
        {"appendToFile, a new file",
         true,
         [](const std::string& d) {
             std::string reason;
             return appendToFile(d + "/fresh.txt", "line\n", reason);
         },
         {"fsync file", "fsync folder"}},
        {"appendToFile, an existing file",
         true,
         [](const std::string& d) {
             std::string reason;
             return appendToFile(d + "/log.txt", "line\n", reason);
         },
         {"fsync file"}},
    };
    for (const auto& c : cases) {
        Play play(0, c.unnamedFiles);
        EXPECT_EQ(0, c.write(dir)) << c.name;
        EXPECT_EQ(c.calls, syncsAndNames()) << c.name;
    }
}

// A leftover the start-up clean-up cannot lock may be a running writer's on a
// file system without locks: it stays, and goes once it can be locked.
TEST_F(ShimmedFileSystem, TheCleanUpLeavesALeftoverItCannotLock) {
    const std::string dir = shortTempDir("unlockable-leftover");
    const std::vector<std::string> leftovers = {".imgui.ini.quillmoor-tmp-Ab3dE9",
                                                ".shot-0.png.quillmoor-tmp-Q1w2E3"};
    for (const std::string& name : leftovers)
        writeText(dir + "/" + name, "x");
    {
        Play play(ENOLCK, false);
        LogCapture log;
        removeUnfinishedWrites(dir + "/imgui.ini");
        removeUnfinishedNumberedWrites(dir + "/shot", ".png");
        EXPECT_EQ(leftovers, namesIn(dir));
        EXPECT_FALSE(log.contains("Removed unfinished file")) << log.text();
    }
    Play play(0, false);
    removeUnfinishedWrites(dir + "/imgui.ini");
    removeUnfinishedNumberedWrites(dir + "/shot", ".png");
    EXPECT_TRUE(namesIn(dir).empty());
}

// What the program itself writes there, through its writer thread: its GUI
// settings and a screenshot, each synced before its name and its folder after.
TEST_F(ShimmedFileSystem, SettingsAndScreenshotsAreSavedWithoutLocks) {
    QUILLMOOR_REQUIRE_GL(glm::ivec2(64, 48));
    const std::string dir = shortTempDir("program-files");
    Play play(ENOLCK, false);
    LogCapture log;
    createGuiContext(ImVec2(800, 600));
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(120, 80));
    ImGui::Begin("Saved");
    ImGui::End();
    ImGui::Render();
    GuiSettingsFile::save(dir + "/imgui.ini");
    ImGui::DestroyContext();
    ASSERT_EQ(0, screenShotWritten(dir + "/shot"));

    EXPECT_TRUE(log.entries(LOG_ERROR).empty()) << log.text();
    EXPECT_EQ((std::vector<std::string>{"fsync file", "rename", "fsync folder", "fsync file",
                                        "renameat2", "fsync folder"}),
              syncsAndNames());
    EXPECT_NE(std::string::npos, readFileBytes(dir + "/imgui.ini").find("[Window][Saved]"));
    std::vector<std::string> names = namesIn(dir);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("imgui.ini", names[0]);
    EXPECT_EQ(0u, readFileBytes(dir + "/" + names[1]).find("\x89PNG")) << names[1];
}
