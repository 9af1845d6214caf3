#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "RunTime.h"
#include "commands/Command.h"
#include "config.h"
#include "support/GLTestContext.h"
#include "support/LevelWriter.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "support/TestHelpers.h"
#include "support/Writes.h"
#include "system/Window.h"
#include "utils/WriteQueue.h"

namespace {

std::vector<std::string> texts(const LogCapture& cap) {
    std::vector<std::string> result;
    for (auto& e : cap.entries())
        result.push_back(e.text);
    return result;
}

std::vector<std::string> listFolder(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if ((n != ".") && (n != ".."))
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

class CommandEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        Command::fillCommandList();
        RunTime::setRunning(false);
        char tmpl[] = "/tmp/quillmoor-engine-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override {
        RunTime::setRunning(false);
        for (auto& sub : {dir + "/sshots", dir}) {
            for (auto& n : listFolder(sub))
                std::remove((sub + "/" + n).c_str());
            rmdir(sub.c_str());
        }
    }

    std::string dir;
};

} // namespace

TEST_F(CommandEngineTest, LoadAndScreenshotNeedTheMainLoop) {
    RunTime::setBaseDir(dir);
    mkdir((dir + "/sshots").c_str(), 0755);
    struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"load", "Use load command interactively!"},
        {"load /some/level.tr2", "Use load command interactively!"},
        {"sshot", "Use sshot command interactively!"},
        {"sshot now", "Use sshot command interactively!"},
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), -1) << c.line;
        EXPECT_EQ(texts(cap), std::vector<std::string>{c.message}) << c.line;
    }
    EXPECT_TRUE(listFolder(dir + "/sshots").empty());
    EXPECT_FALSE(Game::isLoaded());
}

TEST_F(CommandEngineTest, QuitClearsTheRunningFlag) {
    for (const char* line : {"quit", "quit now # really", "quit\r"}) {
        RunTime::setRunning(true);
        LogCapture cap;
        EXPECT_EQ(Command::command(line), 0) << line;
        EXPECT_FALSE(RunTime::isRunning()) << line;
        EXPECT_EQ(cap.size(), 0U) << line;
    }
}

TEST_F(CommandEngineTest, QuitInAConfigurationFileIsHarmless) {
    std::string path = dir + "/quit.ini";
    std::ofstream(path) << "quit\nset fps false\n";
    RunTime::setShowFPS(true);
    LogCapture cap;
    EXPECT_EQ(Command::executeFile(path), 0);
    EXPECT_TRUE(cap.entries(LOG_ERROR).empty()) << cap.text();
    EXPECT_FALSE(RunTime::getShowFPS()); // the lines after it still ran
    EXPECT_FALSE(RunTime::isRunning());
}

TEST_F(CommandEngineTest, ScreenshotsAreNumberedAndNeverOverwritten) {
    QUILLMOOR_REQUIRE_GL();
    RunTime::setBaseDir(dir);
    ASSERT_EQ(mkdir((dir + "/sshots").c_str(), 0755), 0);
    RunTime::setRunning(true);

    EXPECT_EQ(Command::command("sshot"), 0);
    EXPECT_EQ(Command::command("sshot ignored words"), 0);
    waitForWrites();
    auto files = listFolder(dir + "/sshots");
    ASSERT_EQ(files.size(), 2U);
    for (auto& f : files) {
        EXPECT_EQ(f.rfind(std::string(VERSION_SHORT) + "-", 0), 0U) << f;
        EXPECT_EQ(f.substr(f.size() - 4), ".png") << f;
    }
    EXPECT_NE(files[0], files[1]);
}

TEST_F(CommandEngineTest, ScreenshotThatCannotBeWrittenFails) {
    QUILLMOOR_REQUIRE_GL();
    RunTime::setBaseDir(dir);
    RunTime::setRunning(true);
    // No "sshots" folder below the base folder, then a file of that name. The
    // command hands the picture over; what became of it is told once the
    // writer is done with it, in a later frame.
    for (bool blockingFile : {false, true}) {
        if (blockingFile)
            std::ofstream(dir + "/sshots") << "not a folder";
        LogCapture cap;
        EXPECT_EQ(Command::command("sshot"), 0) << blockingFile;
        EXPECT_EQ(0u, cap.size()) << cap.text();
        waitForWrites();
        EXPECT_TRUE(cap.contains("Error saving image", LOG_ERROR)) << cap.text();
        EXPECT_TRUE(cap.containsExact("sshot-Error: Screenshot not written (-2)")) << cap.text();
        EXPECT_TRUE(RunTime::isRunning());
        EXPECT_EQ(listFolder(dir).size(), blockingFile ? 1u : 0u);
    }
}

// While the disk is slow, screenshots wait in memory only up to a bound: past
// it one is refused at once, named by the number it was for.
TEST_F(CommandEngineTest, AScreenshotPastTheBytesWaitingIsRefused) {
    QUILLMOOR_REQUIRE_GL();
    RunTime::setBaseDir(dir);
    ASSERT_EQ(mkdir((dir + "/sshots").c_str(), 0755), 0);
    RunTime::setRunning(true);
    WriteGate slowDisk;
    holdWrites(slowDisk, pendingWriteBytes);
    LogCapture cap;
    EXPECT_EQ(Command::command("sshot"), -2);
    slowDisk.release();
    waitForWrites();
    std::vector<std::string> lines = texts(cap);
    ASSERT_EQ(2u, lines.size()) << cap.text();
    const std::string stem = dir + "/sshots/" + VERSION_SHORT + "-";
    const std::string reason =
        ".png\"! (" + std::to_string(pendingWriteBytes) + " bytes wait to be written already)";
    EXPECT_EQ(0u, lines[0].rfind("Error saving image \"" + stem, 0)) << lines[0];
    EXPECT_EQ(lines[0].size() - reason.size(), lines[0].rfind(reason)) << lines[0];
    EXPECT_EQ("sshot-Error: Screenshot not written (-5)", lines[1]);
    EXPECT_TRUE(listFolder(dir + "/sshots").empty());
}

// The number a refused screenshot's line names is never taken by a later
// one, not even by one asked for before it whose own name was taken: that
// file would hold another picture than the line says was not saved.
TEST_F(CommandEngineTest, ARefusedScreenshotsNumberIsNeverTaken) {
    QUILLMOOR_REQUIRE_GL();
    RunTime::setBaseDir(dir);
    const std::string shots = dir + "/sshots", stem = std::string(VERSION_SHORT) + "-";
    ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
    RunTime::setRunning(true);
    auto name = [&stem](int n) { return stem + std::to_string(n) + ".png"; };
    auto numberIn = [&stem](const std::string& text) {
        size_t at = text.find(stem);
        return (at == std::string::npos) ? -1 : std::atoi(text.c_str() + at + stem.size());
    };

    // The number this run gives next, then a file of another's at the one after.
    ASSERT_EQ(Command::command("sshot"), 0);
    waitForWrites();
    ASSERT_EQ(listFolder(shots).size(), 1u);
    const int first = numberIn(listFolder(shots)[0]);
    ASSERT_GE(first, 0);
    std::ofstream(shots + "/" + name(first + 1)) << "another picture";

    // While the disk is slow, one screenshot waits and the next is refused.
    const glm::ivec2 size = Window::getDrawableSize();
    const size_t shot = size_t(size.x) * size_t(size.y) * 3;
    WriteGate slowDisk;
    holdWrites(slowDisk, pendingWriteBytes - shot - shot / 2);
    LogCapture cap;
    EXPECT_EQ(Command::command("sshot"), 0);
    EXPECT_EQ(Command::command("sshot"), -2);
    slowDisk.release();
    waitForWrites();
    EXPECT_EQ(Command::command("sshot"), 0);
    waitForWrites();

    const std::vector<LogEntry> errors = cap.entries(LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u) << cap.text();
    const int refused = numberIn(errors[0].text);
    EXPECT_EQ(refused, first + 2) << errors[0].text;
    std::vector<std::string> files = listFolder(shots);
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {name(first), name(first + 1), name(first + 3),
                                         name(first + 4)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

TEST_F(CommandEngineTest, LoadPassesTheLoaderResultOn) {
    QUILLMOOR_REQUIRE_GL();
    std::string junk = dir + "/junk.tr2";
    std::ofstream(junk, std::ios::binary) << "not a level file at all";
    // Files that are no level: none may hang (a pipe blocks on opening) or crash.
    ASSERT_EQ(mkdir((dir + "/folder.tr2").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.tr2").c_str(), 0600), 0);
    std::ofstream(dir + "/empty.tr2", std::ios::binary).flush();
    std::ofstream(dir + "/three.tr2", std::ios::binary) << std::string("\x20\0\0", 3);
    std::ofstream(dir + "/with space.tr2", std::ios::binary) << "x";
    RunTime::setRunning(true);
    struct {
        std::string line;
        int result;
    } cases[] = {
        {"load", -1},                               // empty path: no reader
        {"load " + dir + "/missing.tr2", -1},       // no such file
        {"load " + junk, -1},                       // unknown version word
        {"load ~/quillmoor-no-such-level.tr2", -1}, // "~" is not expanded
        {"load " + dir + "/folder.tr2", -1},
        {"load " + dir + "/pipe.tr2", -1},
        {"load /dev/zero", -1},
        {"load " + dir + "/empty.tr2", -1},
        {"load " + dir + "/three.tr2", -1},      // shorter than the version word
        {"load " + dir + "/with space.tr2", -1}, // cut at the blank
        {"load \"" + dir + "/junk.tr2\"", -1},   // quotes removed: unknown version word
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << c.line;
        EXPECT_FALSE(Game::isLoaded()) << c.line;
        EXPECT_TRUE(RunTime::isRunning()) << c.line;
        EXPECT_TRUE(cap.contains("Loading ", LOG_INFO)) << c.line << "\n" << cap.text();
        EXPECT_GE(cap.entries().size(), 2u) << c.line << ": no reason given\n" << cap.text();
    }
}

// A quoted path keeps its blanks and '#'; a bare one ends at the first blank
// or '#'; a quote never closed loads nothing.
TEST_F(CommandEngineTest, LoadTakesQuotedPaths) {
    QUILLMOOR_REQUIRE_GL();
    std::string folder = dir + "/Tomb Raider #2";
    std::string level = folder + "/LV#1.TR2";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(level, writeLevel(smallLevel(LevelGame::TR2)).bytes));
    RunTime::setRunning(true);
    struct {
        std::string line;
        int result;
        std::string tried; // the path of the "Loading" line, empty for none
    } cases[] = {
        {"load \"" + level + "\"", 0, level}, {"load '" + level + "' # comment", 0, level},
        {"load " + level, -1, dir + "/Tomb"}, {"load " + dir + "/lv#1.TR2", -1, dir + "/lv"},
        {"load \"" + level, -1, ""},
    };
    for (auto& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << c.line;
        EXPECT_EQ(Game::isLoaded(), c.result == 0) << c.line;
        if (c.tried.empty()) {
            EXPECT_EQ(texts(cap),
                      std::vector<std::string>{"load-Error: Missing closing quote (\")"})
                << c.line;
        } else {
            EXPECT_TRUE(cap.containsExact("Loading " + c.tried)) << c.line << "\n" << cap.text();
        }
        Game::destroy();
    }
    std::remove(level.c_str());
    rmdir(folder.c_str());
}

TEST_F(CommandEngineTest, LoadRealLevel) {
    QUILLMOOR_REQUIRE_TEST_DATA(level, "tr2/WALL.TR2");
    QUILLMOOR_REQUIRE_GL();
    // "load" takes one word: the test data may lie below a path with blanks.
    std::string link = shortTempDir("load-real") + "/WALL.TR2";
    ASSERT_EQ(0, symlink(level.c_str(), link.c_str()));
    RunTime::setRunning(true);
    EXPECT_EQ(Command::command("load " + link), 0);
    EXPECT_TRUE(Game::isLoaded());
    Game::destroy();
}
