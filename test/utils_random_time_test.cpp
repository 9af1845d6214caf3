/*
 * Checks randomInteger, which takes the upper bound first and returns values in [min, max] with
 * both ends included, and the millisecond timer, whose count restarts at each systemTimerReset.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <unistd.h>

#include "utils/random.h"
#include "utils/time.h"

TEST(Random, SingleValueRangeReturnsIt) {
    EXPECT_EQ(randomInteger(0, 0), 0);
    EXPECT_EQ(randomInteger(5, 5), 5);
    EXPECT_EQ(randomInteger(-3, -3), -3);
}

// In every case max comes before min, matching randomInteger's argument order; negative ranges and
// a range crossing zero are included.
TEST(Random, ResultsStayInsideTheRangeAndReachBothEnds) {
    struct Case {
        int max, min;
    } cases[] = {{1, 0}, {4, 0}, {14, 10}, {-7, -9}, {2, -2}};
    for (const auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; i++) {
            int v = randomInteger(c.max, c.min);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            seen.insert(v);
        }
        // Every value of these small ranges turns up in 2000 draws.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min + 1))
            << "[" << c.min << ", " << c.max << "]";
    }
}

TEST(RandomDeathTest, MaxBelowMinIsAnAssertion) {
    EXPECT_DEATH(
        {
            dup2(2, 1);
            randomInteger(0, 1);
        },
        "max > min\n\t\\(0 <= 1\\)");
}

// The sleeps give only lower bounds. Twenty-five ms after a reset the count is at least 25; after
// the second reset it counts from that point, so 5 ms later only at least 5 is required.
TEST(Timer, CountsWholeMillisecondsFromTheLastReset) {
    systemTimerReset();
    unsigned long first = systemTimerGet();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    unsigned long second = systemTimerGet();
    EXPECT_GE(second, 25u);
    EXPECT_GE(second, first); // never decreases
    EXPECT_GE(systemTimerGet(), second);

    systemTimerReset();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    unsigned long restarted = systemTimerGet();
    EXPECT_GE(restarted, 5u);
}
