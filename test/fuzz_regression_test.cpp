// Inputs found by the fuzz targets, kept as small cases of what they broke.

#include <gtest/gtest.h>

#include "Log.h"
#include "Room.h"
#include "World.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"

World& getWorld();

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
