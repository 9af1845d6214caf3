// Inputs found by the fuzz targets, kept as small cases of what they broke.

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Game.h"
#include "Log.h"
#include "Room.h"
#include "World.h"
#include "loader/Loader.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "system/Sound.h"
#include "utils/inputLimits.h"

World& getWorld();

namespace {

// Resident memory of this process in bytes (0 where it cannot be read).
uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

} // namespace

// A damaged level whose room records name thousands of missing vertices (and
// sprite sequences thousands of missing sprites) logged one entry per record:
// each load of such a file grew the log by a multiple of the file's size until
// the fuzzer ran out of memory. The drops are now named a few times, then counted.
TEST(FuzzRegression, RecordsDroppedInBulkLogAFewEntries) {
    QUILLMOOR_REQUIRE_GL();
    for (LevelGame game : {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3}) {
        LevelDescription d = smallLevel(game);
        for (int i = 0; i < 2000; i++) {
            d.rooms[0].sprites.push_back({0xFFFF, 0});
            d.spriteSequences.push_back({1000 + i, -5, 0x7FFF});
        }
        std::string path = writeTestLevel(d);

        unsigned long before = Log::size();
        EXPECT_EQ(readLevel(path), 0);
        EXPECT_LT(Log::size() - before, 100u);
        ASSERT_GE(getWorld().sizeRoom(), 1u);
        EXPECT_EQ(getWorld().getRoom(0)->sizeSprites(), 1u); // the one good sprite stays
        getWorld().destroy();
    }
}

// Every other kind of dropped record logged one entry per record as well: a
// 4 MB file of a million bad mesh pointers added a million entries and kept
// a million empty stand-in meshes (about 460 MB). Each kind is now named a
// few times, then counted, and the stand-ins spend the decoding budget. The
// floods are as large as a level may count them (inputLimits).
TEST(FuzzRegression, FloodsOfBadRecordsKeepLogAndMemorySmall) {
    QUILLMOOR_REQUIRE_GL();
    Sound::initialize(); // the TR1 samples load where there is an audio device
    struct Flood {
        const char* name;
        // Damages the small level; false where the game has no such record.
        std::function<bool(LevelDescription&, const WrittenLevel&)> damage;
    };
    auto meshDataEnd = [](const WrittenLevel& w) {
        return uint32_t(w.sections.at("meshpointers") - w.sections.at("meshdata") - 4);
    };
    const Flood floods[] = {
        {"odd mesh pointers",
         [](LevelDescription& d, const WrittenLevel&) {
             d.extraMeshPointers.assign(inputLimits::levelMeshes - d.meshes.size(), 1);
             return true;
         }},
        {"mesh pointers past the mesh data",
         [&](LevelDescription& d, const WrittenLevel& w) {
             d.extraMeshPointers.assign(inputLimits::levelMeshes - d.meshes.size(),
                                        meshDataEnd(w) + 2);
             return true;
         }},
        {"mesh records running past the mesh data",
         [&](LevelDescription& d, const WrittenLevel& w) {
             d.extraMeshPointers.assign(inputLimits::levelMeshes - d.meshes.size(),
                                        meshDataEnd(w) - 4);
             return true;
         }},
        {"meshes with faces naming missing vertices",
         [](LevelDescription& d, const WrittenLevel&) {
             d.meshes[0].texturedFaces[0].vertices[0] = 9;
             d.extraMeshPointers.assign(inputLimits::levelMeshes - d.meshes.size(), 0);
             return true;
         }},
        {"static meshes naming missing meshes",
         [](LevelDescription& d, const WrittenLevel&) {
             d.staticMeshes.assign(inputLimits::levelStaticMeshes, d.staticMeshes[0]);
             for (auto& s : d.staticMeshes)
                 s.mesh = 999;
             return true;
         }},
        {"moveables naming missing meshes",
         [](LevelDescription& d, const WrittenLevel&) {
             d.moveables[0].startingMesh = 60000;
             d.moveables.resize(inputLimits::levelMoveables, d.moveables[0]);
             return true;
         }},
        {"moveables whose key frames run past the frame data",
         [](LevelDescription& d, const WrittenLevel&) {
             d.moveables[0].frameOffset = uint32_t(d.frames.size() * 2 - 4);
             d.moveables.resize(inputLimits::levelMoveables, d.moveables[0]);
             return true;
         }},
        {"rooms each with a bad polygon, sprite and portal",
         [](LevelDescription& d, const WrittenLevel&) {
             LevelRoom r = d.rooms[1];
             r.faces.push_back({{0, 1, 7}, 0});
             r.sprites = {{9, 0}};
             r.portals.push_back(r.portals[0]);
             r.portals.back().room = 0xFFFF;
             d.rooms.resize(inputLimits::levelRooms, r);
             return true;
         }},
        {"samples past the sample block",
         [](LevelDescription& d, const WrittenLevel&) {
             d.sampleOffsets.assign(200000, 0x7FFFFFFF);
             return d.game == LevelGame::TR1;
         }},
        {"samples that are no samples",
         [](LevelDescription& d, const WrittenLevel&) {
             d.sampleOffsets.assign(200000, 1);
             return d.game == LevelGame::TR1;
         }},
    };

    for (LevelGame game : {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3}) {
        for (auto& flood : floods) {
            SCOPED_TRACE(std::string(flood.name) + " in game " + std::to_string(int(game)));
            LevelDescription d = smallLevel(game);
            if (!flood.damage(d, writeLevel(d)))
                continue;
            std::string path = writeTestLevel(d);

            unsigned long entries = Log::size();
            uint64_t memory = residentBytes();
            int result = readLevel(path);
            // Either the bad records are dropped, or the load gives up as
            // damaged or refuses them as more than a level may hold; never
            // one log entry, or a mesh, per bad record.
            EXPECT_TRUE((result == Loader::loadOk) || (result == Loader::loadDamaged) ||
                        (result == Loader::loadTooLarge))
                << result;
            EXPECT_LT(Log::size() - entries, 100u);
            uint64_t after = residentBytes();
            EXPECT_LT(after - std::min(memory, after), 64u << 20);
            EXPECT_LT(getWorld().sizeMesh(), 100000u);
            Game::destroy();
        }
    }
}
