#include <gtest/gtest.h>

#include "Log.h"

TEST(Log, CommitsOnTrailingNewlineOnly) {
    unsigned long before = Log::size();
    Log::get(LOG_INFO) << "a" << 5;
    EXPECT_EQ(Log::size(), before);
    Log::get(LOG_INFO) << '\n';
    ASSERT_EQ(Log::size(), before + 1);
    EXPECT_EQ(Log::getEntry(before).text, "a5");
    EXPECT_EQ(Log::getEntry(before).level, LOG_INFO);
}
