// Budgets sized by what a file really holds: holes buy nothing.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "utils/inputLimits.h"

// Each case expects held × multiple + slack, capped at absolute: 100 × 4 + 64 = 464, 234 × 4 + 64
// = 1000 exactly, and 250 gives 1064, so 1000. The last two cases expect the cap even where the
// product or the slack alone would pass UINT64_MAX.
TEST(InputLimits, BudgetIsTheSmallerOfTheMultipleAndTheAbsoluteFigure) {
    const struct {
        uint64_t held, multiple, slack, absolute, budget;
    } cases[] = {
        {0, 4, 64, 1000, 64},
        {100, 4, 64, 1000, 464},
        {234, 4, 64, 1000, 1000},
        {250, 4, 64, 1000, 1000},
        {UINT64_MAX / 2, 4, 64, 1000, 1000}, // no overflow
        {10, 4, UINT64_MAX, 1000, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(budgetFor(c.held, c.multiple, c.slack, c.absolute), c.budget) << c.held;
}

TEST(InputLimits, HeldBytesCountTheBlocksOfASparseFileNotItsLength) {
    std::string path = tempDir("input_limits", "held") + "/sparse.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(8192, 'x');
    }
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(heldBytes(fd), 8192u);
    // Extending the file to 4 GiB with ftruncate adds only a hole, so the held count must stay
    // near the 8192 written bytes rather than follow the new length.
    ASSERT_EQ(ftruncate(fd, off_t(1) << 32), 0);
    EXPECT_LT(heldBytes(fd), uint64_t(1) << 20); // on every file system that makes holes
    close(fd);
    EXPECT_EQ(heldBytes(-1), 0u);
}

TEST(InputLimits, AFileOverItsLimitIsNamedWithTheLimitAndItsSize) {
    LogCapture log;
    // A size equal to the limit passes; one byte over fails and logs the name, path, size and
    // limit.
    EXPECT_TRUE(withinFileLimit("Level file", "/x/a.tr2", 100, 100));
    EXPECT_FALSE(withinFileLimit("Level file", "/x/a.tr2", 101, 100));
    EXPECT_TRUE(log.containsExact(
        "Level file \"/x/a.tr2\" is 101 bytes long, past the 100 bytes it may have!"))
        << log.text();
}
