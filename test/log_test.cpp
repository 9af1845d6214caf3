/*
 * Tests the log: Log::get(level) returns one writer per level, which gathers text until a single
 * write ends in a newline, then commits one entry with that final newline removed and echoes the
 * line to standard output. Committed entries are numbered and read back with Log::size and
 * Log::getEntry, or through a LogCapture holding those committed after it was made. Each level
 * keeps its own pending text, so interleaved levels commit separately. The later tests cover value
 * formatting, the bounded window of kept entries, holds that set lines aside, and an echo that
 * fails.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "Log.h"
#include "support/LogCapture.h"
#include "utils/standardStreams.h"

// Nothing is committed until the newline arrives; the echo keeps the newline, while the stored
// text "a5" drops it.
TEST(Log, CommitsOnTrailingNewlineOnly) {
    unsigned long before = Log::size();
    testing::internal::CaptureStdout();
    Log::get(LOG_INFO) << "a" << 5;
    EXPECT_EQ(Log::size(), before);
    Log::get(LOG_INFO) << '\n';
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a5\n");
    ASSERT_EQ(Log::size(), before + 1);
    EXPECT_EQ(Log::getEntry(before).text, "a5");
    EXPECT_EQ(Log::getEntry(before).level, LOG_INFO);
}

// One piece written in one << call: only its very last character decides.
TEST(Log, OnlyTheFinalNewlineIsRemoved) {
    // Each row gives one << piece, the entry it stores and the echo it prints; "x\n\n" stores
    // "x\n" because only the last newline goes.
    struct Case {
        const char* written;
        const char* stored;
        const char* printed;
    } cases[] = {
        {"x\ny\n", "x\ny", "x\ny\n"},
        {"x\n\n", "x\n", "x\n\n"},
        {"\n", "", "\n"},
        {" padded \t\n", " padded \t", " padded \t\n"},
    };
    for (const auto& c : cases) {
        LogCapture cap;
        testing::internal::CaptureStdout();
        Log::get(LOG_DEBUG) << c.written;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.written;
        ASSERT_EQ(cap.size(), 1u) << c.written;
        EXPECT_EQ(cap.entries()[0].text, c.stored);
        EXPECT_EQ(cap.entries()[0].level, LOG_DEBUG);
    }
}

// "first\nsecond" ends in 'd', so its inner newline commits nothing; the later '\n' commits both
// halves as one entry.
TEST(Log, NewlineInsideLongerTextDoesNotCommit) {
    LogCapture cap;
    Log::get(LOG_WARNING) << "first\nsecond";
    EXPECT_EQ(cap.size(), 0u);
    Log::get(LOG_WARNING) << '\n';
    ASSERT_EQ(cap.size(), 1u);
    EXPECT_EQ(cap.entries()[0].text, "first\nsecond");
}

// Empty strings and a manipulator such as std::left add no characters, so nothing is echoed or
// committed.
TEST(Log, WritesThatAppendNothingCommitNothing) {
    LogCapture cap;
    testing::internal::CaptureStdout();
    Log::get(LOG_USER) << "";
    Log::get(LOG_USER) << std::string();
    Log::get(LOG_USER) << std::left;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cap.size(), 0u);
}

// The error writer's "a" stays pending while the info line commits, so the error entry comes
// second and reads "ac".
TEST(Log, LevelsKeepSeparatePendingTexts) {
    LogCapture cap;
    Log::get(LOG_ERROR) << "a";
    Log::get(LOG_INFO) << "b" << '\n';
    Log::get(LOG_ERROR) << "c" << '\n';
    auto entries = cap.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "b");
    EXPECT_EQ(entries[0].level, LOG_INFO);
    EXPECT_EQ(entries[1].text, "ac");
    EXPECT_EQ(entries[1].level, LOG_ERROR);
}

// Booleans print as words, unsigned char as a character, floats in the stream's default form
// (1000000 becomes 1e+06), an unsigned char pointer as text, and glm vectors as components
// separated by spaces.
TEST(Log, ValueFormatting) {
    LogCapture cap;
    const unsigned char vendor[] = "Mesa";
    Log::get(LOG_INFO) << true << "|" << false << "|" << static_cast<unsigned char>(65) << "|"
                       << 1.5f << "|" << 1024.0f << "|" << 1000000.0f << "|" << 0.0001f << "|" << -7
                       << "|" << 42u << "|" << static_cast<unsigned short>(7) << "|"
                       << 123456789012ul << "|" << static_cast<const unsigned char*>(vendor) << "|"
                       << glm::ivec2(3, -4) << "|" << glm::vec3(1.5f, 0.0f, 2.0f) << '\n';
    ASSERT_EQ(cap.size(), 1u);
    EXPECT_EQ(cap.entries()[0].text,
              "true|false|A|1.5|1024|1e+06|0.0001|-7|42|7|123456789012|Mesa|3 -4|1.5 0 2");
}

// Null text pointers add nothing and leave the writer working, so "none" and the next line still
// arrive.
TEST(Log, NullTextDoesNotSilenceTheLevel) {
    LogCapture cap;
    const char* missing = nullptr;
    const unsigned char* missingGL = nullptr;
    Log::get(LOG_DEBUG) << "vendor: " << missing << missingGL << "none" << '\n';
    Log::get(LOG_DEBUG) << "next" << '\n';
    ASSERT_EQ(cap.size(), 2u);
    EXPECT_EQ(cap.entries()[0].text, "vendor: none");
    EXPECT_EQ(cap.entries()[1].text, "next");
}

// setw pads only the next item ("help" to 11 characters), std::right stays set, and the second
// setw pads 5 to 3 characters.
TEST(Log, FieldWidthAppliesOnceAdjustmentStays) {
    LogCapture cap;
    Log::get(LOG_USER) << std::right << std::setw(11) << "help"
                       << "|"
                       << "x"
                       << "|" << std::setw(3) << 5 << '\n';
    ASSERT_EQ(cap.size(), 1u);
    EXPECT_EQ(cap.entries()[0].text, "       help|x|  5");
}

TEST(Log, EntriesAreCountedAndBoundsChecked) {
    unsigned long before = Log::size();
    Log::get(LOG_USER) << "one" << '\n';
    Log::get(LOG_USER) << "two" << '\n';
    ASSERT_EQ(Log::size(), before + 2);
    EXPECT_EQ(Log::getEntry(Log::size() - 1).text, "two");
    // size() is one past the last number, so asking for it throws.
    EXPECT_THROW(Log::getEntry(Log::size()), std::out_of_range);
}

TEST(Log, GetReturnsTheSameWriterPerLevel) {
    for (int level = 0; level < LOG_COUNT; level++)
        EXPECT_EQ(&Log::get(level), &Log::get(level));
    EXPECT_NE(&Log::get(LOG_USER), &Log::get(LOG_DEBUG));
}

// dup2(2, 1) inside the dying child sends standard output to standard error, where EXPECT_DEATH
// matches the condition, the two values and the source place.
TEST(LogDeathTest, LevelOutsideRangeIsAnAssertion) {
    // The report goes to standard output; send it where the death test looks.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Log::get(LOG_COUNT);
        },
        "level < LOG_COUNT\n\t\\(5 >= 5\\)\nin [^\n]*src/Log.cpp:16\n");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Log::get(-1);
        },
        "level >= 0\n\t\\(-1 < 0\\)\nin [^\n]*src/Log.cpp:15\n");
}

// A flood of messages keeps only the most recent entries in memory; they keep
// their numbers, so readers going by number still find them.
TEST(Log, KeepsABoundedNumberOfRecentEntries) {
    unsigned long before = Log::size();
    // Three times the kept maximum forces old entries out while numbering goes on, so size still
    // grows by the whole flood.
    const unsigned long flood = Log::maxKeptEntries * 3;
    for (unsigned long i = 0; i < flood; i++)
        Log::get(LOG_DEBUG) << "flood " << i << '\n';
    ASSERT_EQ(Log::size(), before + flood);
    EXPECT_LE(Log::size() - Log::firstKept(), Log::maxKeptEntries);
    EXPECT_EQ(Log::getEntry(Log::size() - 1).text, "flood " + std::to_string(flood - 1));
    EXPECT_EQ(Log::getEntry(Log::firstKept()).text,
              "flood " + std::to_string(Log::firstKept() - before));
    // Numbers below firstKept were dropped and throw like numbers past the end.
    EXPECT_THROW(Log::getEntry(Log::firstKept() - 1), std::out_of_range);
}

// Lines committed under a hold are neither kept nor echoed until released,
// then come in their order with their levels; a hold that ends unreleased
// drops its lines, and the log goes on as before.
TEST(Log, AHoldKeepsLinesAsideUntilReleased) {
    LogCapture cap;
    testing::internal::CaptureStdout();
    {
        LogHold hold;
        Log::get(LOG_USER) << "first" << '\n';
        Log::get(LOG_ERROR) << "second" << '\n';
        EXPECT_EQ(cap.size(), 0U);
        // Releasing lets the held lines through in order; "after" is then logged as usual.
        hold.release();
        Log::get(LOG_INFO) << "after" << '\n';
    }
    {
        // This hold ends without release, so "dropped" reaches neither the echo nor the capture.
        LogHold hold;
        Log::get(LOG_ERROR) << "dropped" << '\n';
    }
    Log::get(LOG_INFO) << "last" << '\n';
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nsecond\nafter\nlast\n");
    std::vector<std::pair<int, std::string>> got;
    for (auto& e : cap.entries())
        got.emplace_back(e.level, e.text);
    EXPECT_EQ(
        got,
        (std::vector<std::pair<int, std::string>>{
            {LOG_USER, "first"}, {LOG_ERROR, "second"}, {LOG_INFO, "after"}, {LOG_INFO, "last"}}));
}

namespace {

// Logs one line into a pipe whose reader is gone, then one into a working
// pipe; exits 0 when both entries are kept and the second line was echoed.
void echoAfterTheReaderWentAway() {
    int gone[2] = {-1, -1};
    int working[2] = {-1, -1};
    if ((pipe(gone) != 0) || (pipe(working) != 0))
        _exit(2);
    ignoreBrokenPipes();
    close(gone[0]);
    // Standard output now leads to a pipe with no reader, so the echo of "lost" fails.
    dup2(gone[1], 1);
    unsigned long before = Log::size();
    Log::get(LOG_INFO) << "lost" << '\n';
    dup2(working[1], 1);
    Log::get(LOG_INFO) << "kept" << '\n';
    // Closing every write end lets read return the echoed bytes and then end of file instead of
    // waiting.
    close(1);
    close(working[1]);
    char echoed[64] = {};
    ssize_t n = read(working[0], echoed, sizeof(echoed) - 1);
    // The "lost" entry must be kept even though its echo failed.
    bool entries = (Log::size() == before + 2) && (Log::getEntry(before).text == "lost");
    bool echo = (n > 0) && (std::string(echoed).find("kept\n") != std::string::npos);
    // _exit ends the child with this code at once, skipping atexit handlers and stdio flushing.
    _exit((entries && echo) ? 0 : 3);
}

} // namespace

// A reader that went away (`| head -1`) costs only the echo: the entries are
// kept, the program runs on, and a later line reaches a working output again.
TEST(LogDeathTest, AFailedEchoLosesOnlyTheEcho) {
    // The function runs in a child process; only exit code 0 passes.
    EXPECT_EXIT(echoAfterTheReaderWentAway(), testing::ExitedWithCode(0), "");
}
