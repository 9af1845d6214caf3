// Recognising a level by its version word, the reader chosen for it and the
// results of load() that come before any section is read.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "World.h"
#include "loader/Loader.h"
#include "loader/LoaderTR1.h"
#include "loader/LoaderTR2.h"
#include "loader/LoaderTR3.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"

namespace {

struct VersionCase {
    std::vector<uint8_t> start;
    const char* name;
    LevelVersion version;
};

TEST(LoaderVersion, FirstWordDecidesAloneWhatReaderIsMade) {
    const VersionCase cases[] = {
        {{0x20, 0, 0, 0}, "a.phd", VersionTR1},
        {{0x2D, 0, 0, 0}, "a.tr2", VersionTR2},
        {{0x2D, 0, 0, 0}, "a.phd", VersionTR2}, // the ending plays no part
        {{0x38, 0, 0x08, 0xFF}, "a.tr2", VersionTR3},
        {{0x38, 0, 0x18, 0xFF}, "a.tr2", VersionTR3},
        {{'T', 'R', '4', 0}, "a.tr4", VersionTR4},
        {{0xF0, 0xFF, 0xFF, 0xFF}, "a.tr4", VersionTR4},
        {{0, 0, 0, 0}, "a.tr2", VersionUnknown},
        {{0x2D, 0, 0, 1}, "a.tr2", VersionUnknown},
        {{0x38, 0, 0x28, 0xFF}, "a.tr2", VersionUnknown},
        {{0x2D, 0, 0}, "short.tr2", VersionUnknown}, // fewer than 4 bytes
        {{}, "empty.tr2", VersionUnknown},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.start;
        // Inputs shorter than four bytes keep their length, so the short and empty cases really
        // are cut files; any other start is padded with zeros to 64 bytes, e.g. {0x20,0,0,0}
        // becomes 64 bytes and {0x2D,0,0} stays 3.
        bytes.resize(bytes.size() < 4 ? bytes.size() : 64, 0);
        std::string path = writeTestBytes(bytes, c.name);
        EXPECT_EQ(Loader::checkFile(path), c.version) << c.name;

        auto loader = Loader::createLoader(path);
        // The reader type is checked against the expected version: TR2 is accepted as any non-null
        // reader that is neither the TR1 nor the TR3 type, and TR4 falls to the default branch, so
        // a file recognised as TR4 is still expected to get no reader.
        switch (c.version) {
        case VersionTR1:
            EXPECT_NE(dynamic_cast<LoaderTR1*>(loader.get()), nullptr);
            break;
        case VersionTR2:
            ASSERT_NE(loader, nullptr);
            EXPECT_EQ(dynamic_cast<LoaderTR1*>(loader.get()), nullptr);
            EXPECT_EQ(dynamic_cast<LoaderTR3*>(loader.get()), nullptr);
            break;
        case VersionTR3:
            EXPECT_NE(dynamic_cast<LoaderTR3*>(loader.get()), nullptr);
            break;
        default:
            EXPECT_EQ(loader, nullptr) << c.name;
        }
    }
}

// An empty path, a directory and a missing file must all give VersionUnknown and no reader, and
// must do so without writing a single log line.
TEST(LoaderVersion, NamesThatAreNoReadableFileAreUnknown) {
    LogCapture log;
    for (std::string path : {std::string(""), testLevelDir(), testLevelDir() + "/missing.tr2"}) {
        EXPECT_EQ(Loader::checkFile(path), VersionUnknown) << path;
        EXPECT_EQ(Loader::createLoader(path), nullptr) << path;
    }
    EXPECT_EQ(log.size(), 0u) << log.text();
}

// The smallest valid file of each game, for the results below.
std::string smallest(LevelGame game, const std::string& name = "") {
    LevelDescription d;
    d.game = game;
    return writeTestLevel(d, name);
}

// Each case uses a fresh reader, and the world must hold no rooms afterwards, even after loadOk,
// because the smallest levels have no rooms. Game::destroy clears shared state before the next
// case. The tr3old level writes 0xFF080038, the little-endian word of the first test's
// {0x38,0,0x08,0xFF} start, so both TR3 version words pass load().
TEST(LoaderResult, OpenAndVersionFailuresComeBeforeAnySection) {
    std::string tr1 = smallest(LevelGame::TR1);
    std::string tr2 = smallest(LevelGame::TR2);
    std::string tr3 = smallest(LevelGame::TR3, "tr3.tr2");
    LevelDescription old;
    old.game = LevelGame::TR3;
    old.version = 0xFF080038;
    std::string tr3old = writeTestLevel(old, "old.tr2");
    // A TR2 file named like an "Unfinished Business" level is still refused by TR1's reader.
    std::string tub = smallest(LevelGame::TR2, "level.tub");

    // The reader is held by unique_ptr, so Case is move-only and the cases are built with
    // push_back of temporaries.
    struct Case {
        std::unique_ptr<Loader> loader;
        std::string path;
        int result;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<LoaderTR2>(), tr2, Loader::loadOk});
    cases.push_back({std::make_unique<LoaderTR2>(), tr1, Loader::loadWrongVersion});
    cases.push_back({std::make_unique<LoaderTR2>(), tr3, Loader::loadWrongVersion});
    cases.push_back({std::make_unique<LoaderTR1>(), tr1, Loader::loadOk});
    cases.push_back({std::make_unique<LoaderTR1>(), tub, Loader::loadWrongVersion});
    cases.push_back({std::make_unique<LoaderTR3>(), tr3, Loader::loadOk});
    cases.push_back({std::make_unique<LoaderTR3>(), tr3old, Loader::loadOk});
    cases.push_back({std::make_unique<LoaderTR3>(), tr2, Loader::loadWrongVersion});
    cases.push_back({std::make_unique<LoaderTR2>(), "", Loader::loadCannotOpen});
    cases.push_back({std::make_unique<LoaderTR2>(), tr2 + ".missing", Loader::loadCannotOpen});
    cases.push_back({std::make_unique<LoaderTR1>(), testLevelDir(), Loader::loadCannotOpen});

    for (auto& c : cases) {
        EXPECT_EQ(c.loader->load(c.path), c.result) << c.path;
        EXPECT_EQ(getWorld().sizeRoom(), 0u);
        Game::destroy();
    }
}

// A reader is good for one load only: calling load() a second time on the same path returns
// loadCannotOpen instead of reading again.
TEST(LoaderResult, OneReaderServesOneLoad) {
    std::string path = smallest(LevelGame::TR2);
    LoaderTR2 loader;
    EXPECT_EQ(loader.load(path), Loader::loadOk);
    EXPECT_EQ(loader.load(path), Loader::loadCannotOpen);
    Game::destroy();
}

// The reader is picked while the file is a TR2 level. The file is then overwritten with a TR1
// level of the same name, and load() re-checks the version word and refuses it rather than
// trusting the earlier choice.
TEST(LoaderResult, FileReplacedAfterTheCheckIsRefused) {
    std::string path = smallest(LevelGame::TR2);
    auto loader = Loader::createLoader(path);
    ASSERT_NE(loader, nullptr);
    smallest(LevelGame::TR1, std::filesystem::path(path).filename().string());
    EXPECT_EQ(loader->load(path), Loader::loadWrongVersion);
    Game::destroy();
}

// loadFileEnded must differ from the other three codes. Cutting one byte off a valid level must
// produce it and must log an error.
TEST(LoaderResult, EarlyEndHasItsOwnCode) {
    EXPECT_NE(Loader::loadFileEnded, Loader::loadOk);
    EXPECT_NE(Loader::loadFileEnded, Loader::loadCannotOpen);
    EXPECT_NE(Loader::loadFileEnded, Loader::loadWrongVersion);

    LevelDescription d;
    auto bytes = writeLevel(d).bytes;
    bytes.resize(bytes.size() - 1);
    LogCapture log;
    EXPECT_EQ(readLevel(writeTestBytes(bytes, "cut.tr2")), Loader::loadFileEnded);
    EXPECT_TRUE(log.contains("Level file ends early", LOG_ERROR)) << log.text();
    Game::destroy();
}

TEST(LoaderPaletteIndex, ColourWordToPaletteEntry) {
    LoaderTR1 tr1;
    LoaderTR2 tr2;
    LoaderTR3 tr3;
    struct Case {
        unsigned short colour;
        int tr1, tr2;
    };
    // TR2 and TR3 use the high byte; TR1 the low byte, so no index passes 255.
    for (auto c : {Case{0x1234, 0x34, 0x12}, Case{0x00FF, 0xFF, 0x00}, Case{0xFF00, 0x00, 0xFF},
                   Case{0xFFFF, 0xFF, 0xFF}, Case{0x0107, 0x07, 0x01}}) {
        // TR1 takes the low byte of the colour word and TR2 and TR3 the high byte, e.g. 0x0107
        // gives 0x07 for TR1 and 0x01 for the other two.
        EXPECT_EQ(tr1.getPaletteIndex(c.colour), c.tr1) << c.colour;
        EXPECT_EQ(tr2.getPaletteIndex(c.colour), c.tr2) << c.colour;
        EXPECT_EQ(tr3.getPaletteIndex(c.colour), c.tr2) << c.colour;
    }
}

} // namespace
