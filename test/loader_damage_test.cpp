// Damaged levels: files cut anywhere, counts promising more than the file
// holds and references that name nothing. Every cut or oversized file must
// fail cleanly with the level emptied; every bad reference must be dropped so
// that the level still loads, prepares and cannot reach an assertion.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "Mesh.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/LevelLayout.h"
#include "loader/LevelMemory.h"
#include "loader/Loader.h"
#include "loader/LoaderTR1.h"
#include "loader/LoaderTR3.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "system/Sound.h"
#include "utils/binary.h"
#include "utils/inputLimits.h"

namespace {

// What the level at `path` may hold: the budget its reader takes from the
// bytes the file holds.
uint64_t levelBudget(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    uint64_t held = heldBytes(fd);
    close(fd);
    return budgetFor(held, levelLimits::heldMultiple, levelLimits::heldSlack,
                     inputLimits::levelDecodedBytes);
}

// Bytes this process has read from files so far: what the readers really
// fetched, whatever they were asked to pass over.
uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

class Damaged : public ::testing::TestWithParam<LevelGame> {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        ASSERT_EQ(Sound::initialize(), 0) << "no audio device (ALSOFT_DRIVERS=null?)";
        Game::destroy();
    }
    void TearDown() override { Game::destroy(); }

    // The level must be gone again after a failed load.
    void expectEmpty(const std::string& what) {
        World& w = getWorld();
        EXPECT_EQ(w.sizeRoom() + w.sizeMesh() + w.sizeSkeletalModel() + w.sizeStaticMesh() +
                      w.sizeSprite() + w.sizeSpriteSequence() + w.sizeEntity(),
                  0u)
            << what;
        EXPECT_EQ(TextureManager::numTiles(), 0) << what;
        EXPECT_EQ(SoundManager::sizeSoundMap() + SoundManager::sizeSoundSources(), 0u) << what;
        EXPECT_FALSE(Game::isLoaded()) << what;
    }
};

TEST_P(Damaged, CutAtAnyByteFailsWithTheLevelEmptied) {
    // Cuts at every section boundary and its neighbours of the small level,
    // then at every few bytes of the same level without its large pages.
    std::vector<std::vector<uint8_t>> cutFiles;
    LevelDescription d = smallLevel(GetParam());
    WrittenLevel w = writeLevel(d);
    for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5)})
        cutFiles.emplace_back(w.bytes.begin(), w.bytes.begin() + long(cut));
    for (auto& s : w.sections) {
        for (long delta : {-2L, -1L, 1L, 2L, 3L}) {
            long cut = long(s.second) + delta;
            if ((cut >= 0) && (size_t(cut) < w.bytes.size()))
                cutFiles.emplace_back(w.bytes.begin(), w.bytes.begin() + cut);
        }
    }
    d.texturePages = 0;
    w = writeLevel(d);
    size_t block = w.sections["fixedblock"];
    for (size_t cut = 8; cut < w.bytes.size();
         cut += ((cut > block) && (cut < block + 8192)) ? 512 : 4)
        cutFiles.emplace_back(w.bytes.begin(), w.bytes.begin() + long(cut));

    for (auto& bytes : cutFiles) {
        size_t cut = bytes.size();
        std::string path = writeTestBytes(bytes, "cut" + levelEnding(GetParam()));
        LogCapture log;
        int result = Game::loadLevel(path);
        if (cut < 4) {
            EXPECT_EQ(result, -1) << "cut at " << cut;
        } else {
            EXPECT_EQ(result, -2) << "cut at " << cut << "\n" << log.text();
            EXPECT_TRUE(log.containsExact("Error loading level (3)...")) << "cut at " << cut;
        }
        expectEmpty("cut at " + std::to_string(cut));
        if (HasFailure())
            return;
    }
}

TEST_P(Damaged, CountsBeyondTheFileFailWithoutAllocatingThem) {
    LevelGame game = GetParam();
    LevelDescription d = smallLevel(game);
    WrittenLevel w = writeLevel(d);

    // Sections whose first field is a 32-bit count, and the 16-bit ones.
    std::vector<std::string> counts32 = {
        "textures",     "floordata",    "meshdata",       "meshpointers",   "animations",
        "statechanges", "dispatches",   "commands",       "meshtrees",      "frames",
        "moveables",    "staticmeshes", "objecttextures", "spritetextures", "spritesequences",
        "cameras",      "soundsources", "boxes",          "overlaps",       "animatedtextures",
        "items",        "sounddetails"};
    if (game == LevelGame::TR1) {
        counts32.push_back("samples");
        counts32.push_back("sampleoffsets");
    } else {
        counts32.push_back("sampleindices");
    }
    for (auto& name : counts32) {
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
            std::vector<uint8_t> bytes = w.bytes;
            patchU32(bytes, w.sections.at(name), value);
            std::string path = writeTestBytes(bytes, "count" + levelEnding(game));
            LogCapture log;
            EXPECT_EQ(Game::loadLevel(path), -2) << name << " = " << value << "\n" << log.text();
            expectEmpty(name);
        }
    }
    for (const char* name : {"rooms", "cinematicframes", "demodata"}) {
        std::vector<uint8_t> bytes = w.bytes;
        patchU16(bytes, w.sections.at(name), 0xFFFF);
        std::string path = writeTestBytes(bytes, "count" + levelEnding(game));
        EXPECT_EQ(Game::loadLevel(path), -2) << name;
        expectEmpty(name);
    }
}

TEST_P(Damaged, ACountBeyondAWholeFileNamesItsSectionAndTheFile) {
    LevelGame game = GetParam();
    WrittenLevel w = writeLevel(smallLevel(game));

    // Where the patched count lies, its value and the section the message names.
    struct Count {
        const char* where;
        uint32_t value;
        const char* section;
    };
    const Count counts[] = {{"textures", 0x10000, "Textures"},
                            {"meshpointers", 0x10000000, "Meshes"},
                            {"frames", 0x10000000, "Moveables"},
                            {"objecttextures", 0x10000000, "Textiles"},
                            {"boxes", 0x10000000, "NPC NavigationHints"},
                            {"items", 0x10000000, "Items"},
                            {"cinematicframes", 0xFFFF, "CinematicFrames"},
                            {"sounddetails", 0x10000000, "SoundDetails"}};
    for (const Count& c : counts) {
        std::vector<uint8_t> bytes = w.bytes;
        if (c.value > 0xFFFF)
            patchU32(bytes, w.sections.at(c.where), c.value);
        else
            patchU16(bytes, w.sections.at(c.where), uint16_t(c.value));
        std::string path = writeTestBytes(bytes, "whole level" + levelEnding(game));
        LogCapture log;
        EXPECT_EQ(Game::loadLevel(path), -2) << c.where << "\n" << log.text();
        EXPECT_TRUE(log.contains("Level file ends early: ", LOG_ERROR)) << log.text();
        std::string names = ": the count of " + std::to_string(c.value) + " in the " + c.section +
                            " of \"" + path + "\" asks for more than the file holds!";
        EXPECT_TRUE(log.contains(names, LOG_ERROR)) << c.where << "\n" << log.text();
    }
}

// A sparse file is as large as it says without taking disk space, so a count
// that fits its size can still ask for far more than the file holds: the
// level's budget, sized by the bytes the file holds, refuses it before
// anything is made, pages, blocks and records alike.
TEST_P(Damaged, SparseFilesPastWhatALevelMayHoldAreRefused) {
    LevelGame game = GetParam();
    LevelDescription d;
    d.game = game;
    WrittenLevel w = writeLevel(d);
    const LevelRecords& records = (game == LevelGame::TR1) ? recordsTR1 : recordsTR2;
    uint64_t page = LevelRecords::page8 + records.page16;
    struct Case {
        const char* where;
        uint64_t recordBytes;
        uint64_t memory; // what a record claims
        std::string message;
    };
    // Each count claims 40 MB, far past the budget of a file holding a few
    // kilobytes, in a file within the level file limit.
    std::vector<Case> cases = {
        {"textures", page, 0,
         "The count of 129 in the Textures of \"%\" is past the limit of " +
             std::to_string(levelLimits::texturePages) + " pages!"},
        {"meshdata", LevelRecords::word, LevelRecords::word,
         "The Meshes of \"%\" would take 40000000 bytes, past the @ bytes a level may hold!"},
        // The records that become objects: the message names the section.
        {"meshpointers", LevelRecords::meshPointer, recordMemory::mesh,
         "The Meshes of \"%\" would take "},
        {"animations", LevelRecords::animation, sizeof(Animation_t),
         "The Moveables of \"%\" would take "},
        {"meshtrees", LevelRecords::meshTree, recordMemory::meshTree,
         "The Moveables of \"%\" would take "},
        {"moveables", LevelRecords::moveable, recordMemory::moveable,
         "The Moveables of \"%\" would take "},
        {"staticmeshes", LevelRecords::staticMesh, recordMemory::staticMesh,
         "The StaticMeshes of \"%\" would take "},
        {"objecttextures", LevelRecords::objectTexture, recordMemory::objectTexture,
         "The Textiles of \"%\" would take "},
        {"spritetextures", LevelRecords::spriteTexture, recordMemory::sprite,
         "The Sprites of \"%\" would take "},
        {"spritesequences", LevelRecords::spriteSequence, recordMemory::spriteSequence,
         "The Sprites of \"%\" would take "},
        {"soundsources", LevelRecords::soundSource, recordMemory::soundSource,
         "The SoundSources of \"%\" would take "},
        {"animatedtextures", LevelRecords::word, recordMemory::animatedTextureWord,
         "The Animated Textures of \"%\" would take "},
        {"items", records.item(), recordMemory::item, "The Items of \"%\" would take "},
        {"sounddetails", LevelRecords::soundDetail, recordMemory::soundDetail,
         "The SoundDetails of \"%\" would take "},
        (game == LevelGame::TR1)
            ? Case{"sampleoffsets", LevelRecords::sampleIndex, recordMemory::sampleIndex,
                   "The SoundSamples of \"%\" would take "}
            : Case{"sampleindices", LevelRecords::sampleIndex, recordMemory::sampleIndex,
                   "The SampleIndices of \"%\" would take "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        uint32_t count =
            (c.memory == 0) ? levelLimits::texturePages + 1 : uint32_t(40000000 / c.memory) + 1;
        if (c.memory == LevelRecords::word)
            count = 20000000;
        size_t at = w.sections.at(c.where);
        std::vector<uint8_t> bytes(w.bytes.begin(), w.bytes.begin() + long(at + 4));
        patchU32(bytes, at, count);
        std::string path =
            writeTestBytes(bytes, std::string("sparse ") + c.where + levelEnding(game));
        // Room for the sections after the records, so that the TR1 palette
        // search takes the file's layout as written.
        uint64_t size = at + 4 + count * c.recordBytes + 65536;
        ASSERT_LE(size, inputLimits::levelFileBytes);
        ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);

        LogCapture log;
        EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
        std::string message = c.message;
        message.replace(message.find('%'), 1, path);
        if (message.find('@') != std::string::npos)
            message.replace(message.find('@'), 1, std::to_string(levelBudget(path)));
        EXPECT_TRUE(log.contains(message, LOG_ERROR)) << message << "\n" << log.text();
        EXPECT_TRUE(log.contains("Error loading level (5)...", LOG_ERROR)) << log.text();
        expectEmpty(c.where);
        unlink(path.c_str());
    }
    EXPECT_LT(peakResidentBytes(), uint64_t(1) << 30);
}

// A level file may be as large as the limit and no larger, whatever its
// holes: the size is checked before anything is read.
TEST_P(Damaged, LevelFilesPastTheLimitAreRefusedAtOpen) {
    LevelGame game = GetParam();
    WrittenLevel w = writeLevel(smallLevel(game));
    const uint64_t limit = inputLimits::levelFileBytes;
    struct Case {
        const char* name;
        uint64_t size;
        bool dense;
        int result;
    };
    const Case cases[] = {
        {"at the limit", limit, true, 0},
        {"one byte past it", limit + 1, false, -2},
        {"far past it", uint64_t(16) << 30, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.dense) {
            std::vector<uint8_t> bytes = w.bytes;
            bytes.resize(c.size, 0);
            path = writeTestBytes(bytes, "limit" + levelEnding(game));
        } else {
            // A hole fills the rest: the size counts, not the bytes held.
            path = writeTestBytesWithHole(w.bytes, w.bytes.size(), c.size - w.bytes.size(),
                                          "limit" + levelEnding(game));
        }
        LogCapture log;
        uint64_t before = bytesReadSoFar();
        EXPECT_EQ(Game::loadLevel(path), c.result) << log.text();
        std::string refusal = "Level file \"" + path + "\" is " + std::to_string(c.size) +
                              " bytes long, past the " + std::to_string(limit) +
                              " bytes it may have!";
        if (c.result == 0) {
            EXPECT_FALSE(log.contains("bytes long, past the ")) << log.text();
        } else {
            EXPECT_TRUE(log.containsExact(refusal)) << log.text();
            EXPECT_TRUE(log.containsExact("Error loading level (6)...")) << log.text();
            EXPECT_LT(bytesReadSoFar() - before, uint64_t(1) << 20);
            expectEmpty(c.name);
        }
        Game::destroy();
        unlink(path.c_str());
    }
}

// Records that make nothing are passed over with one seek: a sparse file
// claiming tens of megabytes of them loads without their bytes being read.
// The overlap entries ending a list are counted where the file holds bytes;
// where the file system cannot tell holes, the whole list is read, which the
// level file limit bounds, and the count is the same.
TEST_P(Damaged, RecordsPassedOverInASparseFileAreNotRead) {
    LevelGame game = GetParam();
    std::string prefix = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
    struct Case {
        const char* where;
        uint32_t count;
        uint64_t recordBytes;
        // Words the file holds in the hole, by offset from its start.
        std::vector<std::pair<uint64_t, uint16_t>> words;
        std::string line;
        bool holesKnown;
        // Bytes the load may read, and must read (the whole list where the
        // holes are not told).
        uint64_t mostRead, leastRead;
    };
    const uint64_t mb = uint64_t(1) << 20;
    const uint32_t overlaps = 30 << 20;
    const std::vector<std::pair<uint64_t, uint16_t>> ends = {{0, 0x8001},
                                                             {20 * mb, 0x8000},
                                                             {20 * mb + 2, 0x7FFF},
                                                             {2 * uint64_t(overlaps) - 2, 0x8002}};
    const std::string overlapLine = prefix + "Found NPC NavigationHints (1, " +
                                    std::to_string(overlaps) + ", 3), unimplemented!";
    const Case cases[] = {
        {"cameras",
         0x380000,
         LevelRecords::camera,
         {{0, 0x8000}, {40 * mb, 0xFFFF}},
         "LoaderTR2: Found 3670016 Cameras, unimplemented!",
         true,
         8 * mb,
         0},
        {"cameras",
         0x380000,
         LevelRecords::camera,
         {{0, 0x8000}, {40 * mb, 0xFFFF}},
         "LoaderTR2: Found 3670016 Cameras, unimplemented!",
         false,
         8 * mb,
         0},
        {"overlaps", overlaps, LevelRecords::overlap, ends, overlapLine, true, 8 * mb, 0},
        {"overlaps", overlaps, LevelRecords::overlap, ends, overlapLine, false,
         2 * inputLimits::levelFileBytes, 2 * uint64_t(overlaps)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.holesKnown ? "" : ", holes not told"));
        LevelDescription d = smallLevel(game);
        d.cameras = 0;
        d.overlaps.clear();
        WrittenLevel w = writeLevel(d);
        size_t at = w.sections.at(c.where);
        patchU32(w.bytes, at, c.count);
        std::string path = writeTestBytesWithHole(w.bytes, at + 4, c.count * c.recordBytes,
                                                  "sparse" + levelEnding(game), c.words);

        LogCapture log;
        BinaryFile::pretendHolesUnknown(!c.holesKnown);
        uint64_t before = bytesReadSoFar();
        int result = Game::loadLevel(path);
        uint64_t read = bytesReadSoFar() - before;
        BinaryFile::pretendHolesUnknown(false);
        ASSERT_EQ(result, 0) << log.text();
        EXPECT_LT(read, c.mostRead);
        EXPECT_GE(read, c.leastRead);
        EXPECT_TRUE(log.containsExact(c.line)) << log.text();
        Game::destroy();
        unlink(path.c_str());
    }
}

// The shapes that once made a small file cost gigabytes of memory or
// minutes: records naming the same data over and over, and many tiny
// records, behind a hole that takes no disk space. What they may make and
// read follows from the bytes the file holds, so each is refused early.
TEST_P(Damaged, SparseFilesBuyNeitherMemoryNorTime) {
    LevelGame game = GetParam();
    const uint64_t hole = uint64_t(56) << 20;
    struct Case {
        const char* name;
        std::function<void(LevelDescription&)> damage;
        int code;
    };
    const Case cases[] = {
        {"one large mesh behind many pointers",
         [](LevelDescription& d) {
             d.meshes[0].vertices.resize(5000);
             d.extraMeshPointers.assign(2000, 0);
         },
         4},
        {"moveables copying a mesh-tree list",
         [](LevelDescription& d) {
             d.meshTrees.resize(4000);
             d.moveables.resize(inputLimits::levelMoveables, d.moveables[0]);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d = smallLevel(game);
        c.damage(d);
        WrittenLevel w = writeLevel(d);
        // The hole lies at the end of the records and is taken for the
        // sections after them: the file's size, not what it holds, grows.
        std::string path =
            writeTestBytesWithHole(w.bytes, w.bytes.size(), hole, "holes" + levelEnding(game));
        LogCapture log;
        uint64_t before = bytesReadSoFar();
        EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
        EXPECT_LT(bytesReadSoFar() - before, uint64_t(8) << 20);
        EXPECT_TRUE(log.containsExact("Error loading level (" + std::to_string(c.code) + ")..."))
            << log.text();
        expectEmpty(c.name);
        unlink(path.c_str());
    }

    // Millions of tiny mesh-tree records in a hole: their count alone is
    // past what the file may make, and none is read.
    LevelDescription d = smallLevel(game);
    WrittenLevel w = writeLevel(d);
    size_t at = w.sections.at("meshtrees");
    const uint32_t trees = 12 << 20;
    patchU32(w.bytes, at, trees);
    std::string path = writeTestBytesWithHole(w.bytes, at + 4, trees * LevelRecords::meshTree,
                                              "trees" + levelEnding(game));
    LogCapture log;
    uint64_t before = bytesReadSoFar();
    EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
    EXPECT_LT(bytesReadSoFar() - before, uint64_t(8) << 20);
    EXPECT_TRUE(log.contains("The Moveables of \"" + path + "\" would take ", LOG_ERROR))
        << log.text();
    EXPECT_TRUE(log.containsExact("Error loading level (5)...")) << log.text();
    expectEmpty("mesh trees");
    unlink(path.c_str());
    EXPECT_LT(peakResidentBytes(), uint64_t(1) << 30);
}

// A line that a load writes per record is written for the first 100
// records; one line counts the rest.
TEST_P(Damaged, LinesPerRecordStopAtAHundredAndCountTheRest) {
    LevelGame game = GetParam();
    struct Case {
        const char* name;
        std::function<void(LevelDescription&)> damage;
        const char* line;
        const char* closing;
    };
    std::vector<Case> cases = {
        {"sound sources of no sound",
         [](LevelDescription& d) {
             d.soundSources.assign(250, LevelSoundSource{0, 0, 0, 9999, 0});
         },
         "Invalid SoundSource ID (", "SoundSources: 150 more could not play!"},
        {"meshes with faces of no tile",
         [](LevelDescription& d) {
             LevelMesh mesh = d.meshes[0];
             for (auto& face : mesh.texturedFaces)
                 face.texture = 999;
             d.meshes.insert(d.meshes.end(), 250, mesh);
         },
         " polygons with an unknown texture tile or colour",
         "Mesh: 150 more meshes skipped polygons"},
        {"empty rooms", [](LevelDescription& d) { d.rooms.resize(d.rooms.size() + 250); },
         " seems invalid: ", "LoaderTR2: 150 more Rooms seem invalid!"},
    };
    if (game == LevelGame::TR1)
        cases.push_back({"samples the audio layer refuses",
                         [](LevelDescription& d) {
                             d.samples = {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}};
                             d.sampleOffsets.assign(250, 0);
                         },
                         "SoundAL Error: ", "SoundAL Error: 150 more errors like these!"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d = smallLevel(game);
        c.damage(d);
        std::string path = writeTestLevel(d);

        LogCapture log;
        ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
        auto entries = log.entries();
        long shown = std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
            return (e.text.find(c.line) != std::string::npos) && (e.text != c.closing);
        });
        EXPECT_EQ(shown, 100) << log.text();
        EXPECT_TRUE(log.containsExact(c.closing)) << log.text();
        Game::destroy();
    }
}

// The closing line of capped lines comes also when the load fails after
// them: here the file ends in the last of 250 empty rooms.
TEST_P(Damaged, CappedLinesAreCountedAlsoWhenTheLoadThenFails) {
    LevelGame game = GetParam();
    LevelDescription d = smallLevel(game);
    d.rooms.resize(d.rooms.size() + 250);
    WrittenLevel w = writeLevel(d);
    w.bytes.resize(w.sections.at("floordata") - 1);
    std::string path = writeTestBytes(w.bytes, "capped" + levelEnding(game));

    LogCapture log;
    EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
    auto entries = log.entries();
    long shown = std::count_if(entries.begin(), entries.end(), [](const LogEntry& e) {
        return e.text.find(" seems invalid: ") != std::string::npos;
    });
    EXPECT_EQ(shown, 100) << log.text();
    EXPECT_TRUE(log.containsExact("LoaderTR2: 149 more Rooms seem invalid!")) << log.text();
    EXPECT_TRUE(log.containsExact("Error loading level (3)...")) << log.text();
    expectEmpty("rooms");
}

// Rooms full of vertices in a sparse file: the vertices are claimed as they
// are read, so the rooms run out of what a level may hold long before the
// reader has gone through the file's apparent size.
TEST_P(Damaged, SparseRoomsFullOfVerticesAreRefusedByTheBudget) {
    LevelGame game = GetParam();
    const LevelRecords& records = (game == LevelGame::TR1) ? recordsTR1 : recordsTR2;
    const size_t rooms = 80; // within the level file limit
    LevelDescription d = smallLevel(game);
    d.rooms.assign(rooms, LevelRoom{});
    WrittenLevel w = writeLevel(d);
    size_t first = w.sections.at("rooms") + 2;
    size_t roomBytes = (w.sections.at("floordata") - first) / rooms;
    std::vector<std::pair<size_t, uint64_t>> holes;
    for (size_t i = 0; i < rooms; i++) {
        size_t count = first + i * roomBytes + LevelRecords::roomHeader;
        patchU16(w.bytes, count, 0xFFFF);
        holes.push_back({count + 2, 0xFFFF * records.roomVertex});
    }
    std::string path = writeTestBytesWithHoles(w.bytes, holes, "vertices" + levelEnding(game));

    LogCapture log;
    uint64_t before = bytesReadSoFar();
    EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
    EXPECT_LT(bytesReadSoFar() - before, levelBudget(path) * 2);
    EXPECT_TRUE(log.contains("The Rooms of \"" + path + "\" would take ", LOG_ERROR)) << log.text();
    EXPECT_TRUE(log.contains("Error loading level (5)...", LOG_ERROR)) << log.text();
    expectEmpty("rooms");
    unlink(path.c_str());
}

// Records of a modest count each still add up: many rooms full of faces
// run out of what the level may hold part-way, and the message says what
// the sections before have left. The faces lie in holes (zeros: quads on
// vertex 0), so the file holds little and its budget is small.
TEST_P(Damaged, RecordsAddUpInOneBudgetForTheWholeLevel) {
    LevelGame game = GetParam();
    const LevelRecords& records = (game == LevelGame::TR1) ? recordsTR1 : recordsTR2;
    const size_t rooms = 24;
    LevelDescription d = smallLevel(game);
    LevelRoom room = d.rooms[0];
    room.portals.clear();
    room.faces.clear();
    d.rooms.assign(rooms, room);
    WrittenLevel w = writeLevel(d);
    size_t first = w.sections.at("rooms") + 2;
    size_t roomBytes = (w.sections.at("floordata") - first) / rooms;
    std::vector<std::pair<size_t, uint64_t>> holes;
    for (size_t i = 0; i < rooms; i++) {
        size_t quads = first + i * roomBytes + LevelRecords::roomHeader + 2 +
                       room.vertices.size() * records.roomVertex;
        patchU16(w.bytes, quads, 0xFFFF);
        holes.push_back({quads + 2, 0xFFFF * LevelRecords::quad});
    }
    std::string path = writeTestBytesWithHoles(w.bytes, holes, "faces" + levelEnding(game));

    LogCapture log;
    EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
    EXPECT_TRUE(log.contains("The Rooms of \"" + path + "\" would take ", LOG_ERROR)) << log.text();
    EXPECT_TRUE(log.contains(" bytes left of the " + std::to_string(levelBudget(path)) +
                                 " bytes a level may hold!",
                             LOG_ERROR))
        << log.text();
    EXPECT_TRUE(log.contains("Error loading level (5)...", LOG_ERROR)) << log.text();
    expectEmpty("rooms");
}

// Every offset naming a TR1 sample copies it into the audio layer: the copies
// are claimed too. Room quads are claimed as counted, also when they name a
// vertex the room does not have and are dropped; these leave 5 MB for 30
// copies of a 256 kB sample.
TEST_P(Damaged, SampleCopiesCountAgainstTheBudget) {
    if (GetParam() != LevelGame::TR1)
        return;
    LevelDescription d;
    d.game = LevelGame::TR1;
    d.samples = {makeWave(11025, 1 << 18)};
    d.sampleOffsets.assign(30, 0);
    // The file holds enough bytes for the whole of what a level may hold.
    const uint64_t quads = (inputLimits::levelDecodedBytes - (5 << 20)) / recordMemory::quad;
    const size_t rooms = size_t(quads / 0xFFFF) + 1;
    d.rooms.assign(rooms, LevelRoom{});
    WrittenLevel w = writeLevel(d);
    const size_t first = w.sections.at("rooms") + 2;
    const size_t roomBytes = (w.sections.at("floordata") - first) / rooms;
    const uint8_t quad[LevelRecords::quad] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0};
    std::vector<uint8_t> bytes(w.bytes.begin(), w.bytes.begin() + long(first));
    bytes.reserve(w.bytes.size() + quads * sizeof(quad));
    for (size_t i = 0; i < rooms; i++) {
        auto room = w.bytes.begin() + long(first + i * roomBytes);
        auto count = room + LevelRecords::roomHeader + 2; // after the vertex count
        bytes.insert(bytes.end(), room, count);
        uint16_t n = uint16_t(std::min<uint64_t>(quads - i * 0xFFFF, 0xFFFF));
        bytes.push_back(uint8_t(n & 0xFF));
        bytes.push_back(uint8_t(n >> 8));
        for (uint16_t f = 0; f < n; f++)
            bytes.insert(bytes.end(), quad, quad + sizeof(quad));
        bytes.insert(bytes.end(), count + 2, room + long(roomBytes));
    }
    bytes.insert(bytes.end(), w.bytes.begin() + long(first + rooms * roomBytes), w.bytes.end());
    std::string path = writeTestBytes(bytes, "level.phd");

    LogCapture log;
    EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
    EXPECT_TRUE(log.contains("The SoundSamples of \"" + path + "\" would take ", LOG_ERROR))
        << log.text();
    EXPECT_TRUE(log.contains("Error loading level (5)...", LOG_ERROR)) << log.text();
    expectEmpty("samples");
}

// The reader of the game, cutting its file to `cutTo` bytes when it reaches
// the floor data: the file shrinks while it is read.
template <typename Reader> class CutWhileRead : public Reader {
public:
    CutWhileRead(std::string path, off_t cutTo) : path(std::move(path)), cutTo(cutTo) {}

    void loadFloorData() override {
        EXPECT_EQ(truncate(path.c_str(), cutTo), 0);
        Reader::loadFloorData();
    }

private:
    std::string path;
    off_t cutTo;
};

std::unique_ptr<Loader> cutWhileRead(LevelGame game, const std::string& path, off_t cutTo) {
    if (game == LevelGame::TR1)
        return std::make_unique<CutWhileRead<LoaderTR1>>(path, cutTo);
    if (game == LevelGame::TR2)
        return std::make_unique<CutWhileRead<LoaderTR2>>(path, cutTo);
    return std::make_unique<CutWhileRead<LoaderTR3>>(path, cutTo);
}

TEST_P(Damaged, AFileCutWhileItIsReadFailsWhereTheReadCameUpShort) {
    LevelGame game = GetParam();
    LevelDescription d = smallLevel(game);
    // Floor data far larger than the reader's window of the file: what follows
    // it must come from the file again.
    d.floorData = 1 << 20;
    WrittenLevel w = writeLevel(d);
    size_t meshes = w.sections.at("meshdata");
    // Where the file is cut, and where the first read finds the end.
    const std::pair<off_t, size_t> cuts[] = {{0, meshes}, {off_t(meshes + 2), meshes + 2}};
    for (auto& cut : cuts) {
        std::string path = writeTestBytes(w.bytes, "cut while read" + levelEnding(game));
        LogCapture log;
        EXPECT_EQ(cutWhileRead(game, path, cut.first)->load(path), Loader::loadFileEnded)
            << log.text();
        std::string expected =
            std::string((game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ") +
            "Level file ends early: it was cut while being read, the read at "
            "offset " +
            std::to_string(cut.second) + " came up short in the Meshes of \"" + path + "\"!";
        // The load stops there: nothing after the cut is read as zeros.
        ASSERT_FALSE(log.entries().empty());
        EXPECT_EQ(log.entries().back().text, expected) << log.text();
        EXPECT_EQ(log.entries().back().level, LOG_ERROR);
        Game::destroy();
    }
}

TEST_P(Damaged, RecordsNamedOverAndOverCannotMultiplyTheFile) {
    LevelGame game = GetParam();
    struct Case {
        const char* name;
        std::function<void(LevelDescription&)> damage;
    };
    const Case cases[] = {
        {"one large mesh behind every pointer",
         [](LevelDescription& d) {
             d.meshes[0].vertices.resize(5000);
             d.extraMeshPointers.assign(inputLimits::levelMeshes - d.meshes.size(), 0);
         }},
        {"many moveables copying a long mesh-tree list",
         [](LevelDescription& d) {
             d.meshTrees.resize(20000);
             d.moveables.resize(inputLimits::levelMoveables, d.moveables[0]);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d = smallLevel(game);
        c.damage(d);
        LogCapture log;
        EXPECT_EQ(Game::loadLevel(writeTestLevel(d)), -2);
        EXPECT_TRUE(log.containsExact("Error loading level (4)...")) << log.text();
        expectEmpty(c.name);
    }
    if (game == LevelGame::TR1) {
        // One large sample named by every offset.
        LevelDescription d = smallLevel(game);
        d.samples = {makeWave(11025, 200000)};
        d.sampleOffsets.assign(100, 0);
        LogCapture log;
        EXPECT_EQ(Game::loadLevel(writeTestLevel(d)), -2);
        EXPECT_TRUE(log.containsExact("Error loading level (4)...")) << log.text();
        expectEmpty("samples");
    }
}

// The models that every draw a frame counts: an empty level of one room whose
// items each draw `bones` meshes of one textured quad on the one page, all the
// same record behind their own pointers. `quads` widens the first mesh.
LevelDescription drawingItems(LevelGame game, uint32_t items, uint16_t bones, uint16_t quads = 1) {
    LevelDescription d;
    d.game = game;
    d.texturePages = 1;
    d.objectTextures.resize(1);
    d.rooms.resize(1);
    LevelMesh mesh;
    mesh.vertices.resize(4);
    mesh.texturedFaces.assign(quads, LevelFace{{0, 1, 2, 3}, 0});
    d.meshes = {mesh};
    d.extraMeshPointers.assign(bones - 1, 0);
    d.meshTrees.assign(4 * size_t(bones - 1), 0);
    LevelMoveable model;
    model.id = 7;
    model.numMeshes = bones;
    model.frameOffset = addKeyFrame(d, {0, 0, 0}, std::vector<LevelAngles>(bones));
    d.moveables = {model};
    d.items.assign(items, LevelItem{7, 0, 0, 0, 0, 0});
    return d;
}

// A count figure: what the refusal names, the figure, and a small level
// holding `n` records of the kind. What they place draws nothing (no room,
// static mesh, sprite or drawable has their numbers), so the frame figures
// do not refuse them first.
struct CountFigure {
    const char* what;
    const char* section;
    uint64_t figure;
    std::function<LevelDescription(LevelGame, uint64_t n)> level;
    bool everyGame = false; // the games lay these records out differently
};

LevelDescription withSmall(LevelGame game, std::function<void(LevelDescription&)> grow) {
    LevelDescription d = smallLevel(game);
    grow(d);
    return d;
}

// A small level whose list holds `n` copies of its first record.
template <typename List>
std::function<LevelDescription(LevelGame, uint64_t)> repeatingFirst(List LevelDescription::*list) {
    return [list](LevelGame g, uint64_t n) {
        return withSmall(g, [list, n](LevelDescription& d) { (d.*list).resize(n, (d.*list)[0]); });
    };
}

std::vector<CountFigure> countFigures() {
    return {
        {"rooms", "Rooms", inputLimits::levelRooms,
         [](LevelGame g, uint64_t n) {
             return withSmall(g, [n](LevelDescription& d) { d.rooms.resize(n); });
         },
         true},
        {"portals", "Rooms", inputLimits::levelPortals,
         [](LevelGame g, uint64_t n) {
             return withSmall(g, [n](LevelDescription& d) { // a room counts up to 65535
                 d.rooms[0].portals.assign(n / 2, LevelPortal{999, {}, {}});
                 d.rooms[1].portals.assign(n - n / 2, LevelPortal{999, {}, {}});
             });
         }},
        {"static objects placed", "Rooms", inputLimits::levelRoomStatics,
         [](LevelGame g, uint64_t n) {
             return withSmall(g, [n](LevelDescription& d) {
                 d.rooms[1].statics.assign(n - d.rooms[0].statics.size(), {0, 0, 0, 0, 999});
             });
         },
         true},
        {"sprites placed", "Rooms", inputLimits::levelRoomSprites,
         [](LevelGame g, uint64_t n) {
             return withSmall(g, [n](LevelDescription& d) {
                 d.rooms[0].sprites.assign(n, {0, 999});
             });
         }},
        {"meshes", "Meshes", inputLimits::levelMeshes,
         [](LevelGame g, uint64_t n) {
             // Behind the pointers, a mesh of no faces; floor data, passed over,
             // holds the bytes that decoding them takes.
             return withSmall(g, [n](LevelDescription& d) {
                 d.floorData = 1 << 20;
                 d.meshes.push_back(LevelMesh{});
                 uint32_t empty = writeLevel(d).meshPointers.back();
                 d.extraMeshPointers.assign(n - d.meshes.size(), empty);
             });
         }},
        {"moveables", "Moveables", inputLimits::levelMoveables,
         repeatingFirst(&LevelDescription::moveables)},
        {"static meshes", "StaticMeshes", inputLimits::levelStaticMeshes,
         repeatingFirst(&LevelDescription::staticMeshes)},
        {"object textures", "Textiles", inputLimits::levelObjectTextures,
         repeatingFirst(&LevelDescription::objectTextures)},
        {"sprites", "Sprites", inputLimits::levelSprites,
         repeatingFirst(&LevelDescription::spriteTextures)},
        {"sprite sequences", "Sprites", inputLimits::levelSpriteSequences,
         repeatingFirst(&LevelDescription::spriteSequences)},
        {"sound sources", "SoundSources", inputLimits::levelSoundSources,
         repeatingFirst(&LevelDescription::soundSources)},
        {"words", "Animated Textures", inputLimits::levelAnimatedTextureWords,
         [](LevelGame g, uint64_t n) {
             // No range: the words after the range count are left over.
             return withSmall(g, [n](LevelDescription& d) { d.animatedTextures.assign(n, 0); });
         }},
        {"items", "Items", inputLimits::levelItems,
         [](LevelGame g, uint64_t n) {
             return withSmall(g, [n](LevelDescription& d) {
                 d.items.resize(n, {999, 0, 0, 0, 0, 0});
             });
         },
         true},
    };
}

// At its figure a level loads; one record more and it is refused, saying
// which figure and how many it found. A count is checked by the one reader
// all games share: each row runs in one of the games, those whose records the
// games lay out differently in all three.
TEST_P(Damaged, CountsPastTheirFigureAreRefused) {
    LevelGame game = GetParam();
    std::string prefix = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
    std::vector<CountFigure> figures = countFigures();
    for (size_t row = 0; row < figures.size(); row++) {
        const CountFigure& c = figures[row];
        if (!c.everyGame && (row % 3 != size_t(game)))
            continue;
        SCOPED_TRACE(c.what);
        std::string path = writeTestLevel(c.level(game, c.figure));
        LogCapture log;
        ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
        Game::destroy();

        path = writeTestLevel(c.level(game, c.figure + 1));
        log.clear();
        EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
        EXPECT_TRUE(log.containsExact(prefix + "The count of " + std::to_string(c.figure + 1) +
                                      " " + c.what + " in the " + c.section + " of \"" + path +
                                      "\" is past the limit of " + std::to_string(c.figure) + "!"))
            << log.text();
        EXPECT_TRUE(log.containsExact("Error loading level (7)...")) << log.text();
        expectEmpty(c.what);
    }
}

// What one frame would draw with every room in view: at the figures the level
// loads, a polygon more (one room quad, a draw call too) and it is refused.
TEST_P(Damaged, FramesPastTheirFigureAreRefused) {
    LevelGame game = GetParam();
    std::string prefix = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
    struct Case {
        const char* what;
        uint64_t figure;
        LevelDescription level;
    };
    const Case cases[] = {
        {"draw calls", inputLimits::levelFrameDraws,
         drawingItems(game, inputLimits::levelFrameDraws / 4, 4)},
        {"polygons", inputLimits::levelFramePolygons,
         drawingItems(game, 16, 1, inputLimits::levelFramePolygons / 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ASSERT_EQ(Game::loadLevel(writeTestLevel(c.level)), 0) << log.text();
        Game::destroy();

        LevelDescription more = c.level;
        more.rooms[0].vertices.resize(4);
        more.rooms[0].faces = {LevelFace{{0, 1, 2, 3}, 0}};
        std::string path = writeTestLevel(more);
        log.clear();
        EXPECT_EQ(Game::loadLevel(path), -2) << log.text();
        EXPECT_TRUE(log.containsExact(prefix + "A frame of \"" + path +
                                      "\" with every room in view would take " +
                                      std::to_string(c.figure + 1) + " " + c.what +
                                      ", past the limit of " + std::to_string(c.figure) + "!"))
            << log.text();
        EXPECT_TRUE(log.containsExact("Error loading level (7)...")) << log.text();
        expectEmpty(c.what);
    }
}

// One damaged reference: how to make it, the LOG_DEBUG text that reports it
// (empty: none expected), and what must hold in the loaded level.
struct BadReference {
    const char* name;
    std::function<void(LevelDescription&, const WrittenLevel&)> damage;
    const char* debugText;
    std::function<void()> check;
};

std::vector<BadReference> badReferences() {
    World& w = getWorld();
    return {
        {"room face vertex past the room's vertices",
         [](LevelDescription& d, const WrittenLevel&) { d.rooms[0].faces[0].vertices[3] = 5; },
         "Room 0: dropped 1 polygons",
         [&w] { EXPECT_EQ(w.getRoom(0)->getRoomMesh().getFaceCorners().size(), 3u); }},
        {"room sprite on a vertex past the room's vertices",
         [](LevelDescription& d, const WrittenLevel&) { d.rooms[0].sprites[0].vertex = 5; },
         "sprite on vertex 5", [&w] { EXPECT_EQ(w.getRoom(0)->sizeSprites(), 0u); }},
        {"room sprite one past the last sprite texture",
         [](LevelDescription& d, const WrittenLevel&) { d.rooms[0].sprites[0].sprite = 2; },
         "Dropped 1 room sprites", [&w] { EXPECT_EQ(w.getRoom(0)->sizeSprites(), 0u); }},
        {"portal into a room that does not exist",
         [](LevelDescription& d, const WrittenLevel&) { d.rooms[0].portals[0].room = 2; },
         "portal into room 2", [&w] { EXPECT_EQ(w.getRoom(0)->sizePortals(), 0u); }},
        {"odd mesh pointer",
         [](LevelDescription& d, const WrittenLevel&) {
             d.extraMeshPointers = {1, 0};
         },
         "Invalid Mesh: odd offset 1",
         [&w] {
             // The empty placeholder keeps the later mesh at its pointer index.
             ASSERT_EQ(w.sizeMesh(), 5u);
             EXPECT_TRUE(w.getMesh(3)->getFaceIndices().empty());
             EXPECT_EQ(w.getMesh(4)->getFaceIndices(), w.getMesh(0)->getFaceIndices());
         }},
        {"mesh pointer at the end of the mesh data",
         [](LevelDescription& d, const WrittenLevel& wl) {
             size_t words = (wl.sections.at("meshpointers") - wl.sections.at("meshdata") - 4) / 2;
             d.extraMeshPointers = {uint32_t(words * 2)};
         },
         "Invalid Mesh: ", [&w] { EXPECT_EQ(w.sizeMesh(), 4u); }},
        {"mesh pointer past the mesh data",
         [](LevelDescription& d, const WrittenLevel& wl) {
             size_t words = (wl.sections.at("meshpointers") - wl.sections.at("meshdata") - 4) / 2;
             d.extraMeshPointers = {uint32_t(words * 2 + 2)};
         },
         " > ", [&w] { EXPECT_EQ(w.sizeMesh(), 4u); }},
        {"mesh record running past the mesh data",
         [](LevelDescription& d, const WrittenLevel& wl) {
             size_t words = (wl.sections.at("meshpointers") - wl.sections.at("meshdata") - 4) / 2;
             d.extraMeshPointers = {uint32_t(words * 2 - 4)};
         },
         "runs past the mesh data", [&w] { EXPECT_EQ(w.sizeMesh(), 4u); }},
        {"mesh face vertex past the mesh's vertices",
         [](LevelDescription& d, const WrittenLevel&) {
             d.meshes[0].texturedFaces[0].vertices[0] = 4;
         },
         "Mesh 0: dropped 1 faces", [&w] { EXPECT_TRUE(w.getMesh(0)->getFaceIndices().empty()); }},
        {"coloured mesh face vertex past the mesh's vertices",
         [](LevelDescription& d, const WrittenLevel&) {
             d.meshes[2].coloredFaces[1].vertices[2] = 9;
         },
         "Mesh 2: dropped 1 faces", [] {}},
        {"static mesh naming a mesh past the table",
         [](LevelDescription& d, const WrittenLevel&) { d.staticMeshes[0].mesh = 3; },
         "StaticMesh 10 names mesh 3", [&w] { EXPECT_EQ(w.sizeStaticMesh(), 0u); }},
        {"moveable whose meshes run past the table",
         [](LevelDescription& d, const WrittenLevel&) { d.moveables[0].startingMesh = 2; },
         "past the 3 meshes", [&w] { EXPECT_EQ(w.sizeSkeletalModel(), 0u); }},
        {"moveable whose mesh tree runs past the list",
         [](LevelDescription& d, const WrittenLevel&) { d.moveables[0].meshTree = 1; },
         "key frame or mesh tree past its data", [&w] { EXPECT_EQ(w.sizeSkeletalModel(), 0u); }},
        {"moveable whose key frame runs past the frame data",
         [](LevelDescription& d, const WrittenLevel&) {
             d.moveables[0].frameOffset = uint32_t(d.frames.size() * 2 - 4);
         },
         "key frame or mesh tree past its data", [&w] { EXPECT_EQ(w.sizeSkeletalModel(), 0u); }},
        {"moveable whose key frame starts on the last byte of the frame data",
         [](LevelDescription& d, const WrittenLevel&) {
             d.moveables[0].frameOffset = uint32_t(d.frames.size() * 2 - 1);
         },
         "key frame or mesh tree past its data", [&w] { EXPECT_EQ(w.sizeSkeletalModel(), 0u); }},
        {"moveable whose frame offset is the end of the frame data",
         [](LevelDescription& d, const WrittenLevel&) {
             d.moveables[0].frameOffset = uint32_t(d.frames.size() * 2);
         },
         "", [&w] { EXPECT_EQ(w.sizeSkeletalModel(), 0u); }},
        {"sprite sequence longer than the sprite textures",
         [](LevelDescription& d, const WrittenLevel&) { d.spriteSequences[0].negativeLength = -3; },
         "SpriteSequence 200 (-3, 0)", [&w] { EXPECT_EQ(w.sizeSpriteSequence(), 0u); }},
        {"sprite sequence of length 0",
         [](LevelDescription& d, const WrittenLevel&) { d.spriteSequences[0].negativeLength = 0; },
         "SpriteSequence 200 (0, 0)", [&w] { EXPECT_EQ(w.sizeSpriteSequence(), 0u); }},
        {"sprite sequence with a negative start",
         [](LevelDescription& d, const WrittenLevel&) { d.spriteSequences[0].offset = -1; },
         "SpriteSequence 200 (-2, -1)", [&w] { EXPECT_EQ(w.sizeSpriteSequence(), 0u); }},
        {"animated texture naming a tile past the object textures",
         [](LevelDescription& d, const WrittenLevel&) {
             d.animatedTextures = {2, 0, 1, 0, 7};
         },
         "Dropped 1 Animated Textures",
         [] {
             // The good range keeps number 0.
             ASSERT_EQ(TextureManager::numAnimatedTiles(), 1);
             EXPECT_EQ(TextureManager::getFirstTileAnimation(0), 1);
         }},
        {"animated textures with a word count of 0",
         [](LevelDescription& d, const WrittenLevel&) { d.animatedTextures = {}; }, "",
         [] { EXPECT_EQ(TextureManager::numAnimatedTiles(), 0); }},
        {"animated textures naming more ranges than their words hold",
         [](LevelDescription& d, const WrittenLevel&) {
             d.animatedTextures = {3, 0, 1};
         },
         "AnimatedTextures name 3 ranges",
         [] { EXPECT_EQ(TextureManager::numAnimatedTiles(), 1); }},
        {"words left over after the animated texture ranges",
         [](LevelDescription& d, const WrittenLevel&) { d.animatedTextures = {2, 0, 1, 0, 0, 1}; },
         "LoaderTR2: Extra bytes at end of AnimatedTextures?!",
         [] { EXPECT_EQ(TextureManager::numAnimatedTiles(), 2); }},
        {"animated texture range running past the words",
         [](LevelDescription& d, const WrittenLevel&) {
             d.animatedTextures = {1, 5, 6, 7};
         },
         "Invalid AnimatedTextures (6 >= 3)!",
         [] { EXPECT_EQ(TextureManager::numAnimatedTiles(), 0); }},
        {"room and mesh faces naming a tile past the object textures",
         [](LevelDescription& d, const WrittenLevel&) {
             d.rooms[0].faces[0].texture = 2;
             d.meshes[0].texturedFaces[0].texture = 9;
         },
         "2 polygons name none of the 2 Textiles", [] {}},
        {"object texture and sprite on pages past the textures",
         [](LevelDescription& d, const WrittenLevel&) {
             d.objectTextures[0].page = 1;
             d.spriteTextures[1].page = 4;
         },
         "2 Textiles and Sprites name none of the 1 Textures", [] {}},
        {"object texture corner with an unknown marker",
         [](LevelDescription& d, const WrittenLevel&) { d.objectTextures[1].corners[3][0] = 7; },
         "1 Textile corners with unknown markers", [] {}},
    };
}

TEST_P(Damaged, BadReferencesAreDroppedAndTheLevelStillLoads) {
    LevelGame game = GetParam();
    for (auto& bad : badReferences()) {
        SCOPED_TRACE(bad.name);
        LevelDescription d = smallLevel(game);
        bad.damage(d, writeLevel(d));
        std::string path = writeTestLevel(d);

        LogCapture log;
        ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
        if (std::string(bad.debugText).empty()) {
            EXPECT_TRUE(log.entries(LOG_DEBUG).empty()) << log.text();
        } else {
            EXPECT_TRUE(log.contains(bad.debugText, LOG_DEBUG)) << log.text();
        }
        bad.check();
        Game::destroy();
    }
}

INSTANTIATE_TEST_SUITE_P(Games, Damaged,
                         ::testing::Values(LevelGame::TR1, LevelGame::TR2, LevelGame::TR3),
                         gameName);

} // namespace
