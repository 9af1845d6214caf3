// The one opener of files for reading: only readable regular files open, and
// nothing it refuses can make it wait.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "utils/ReadableFile.h"
#include "utils/binary.h"

// Each kind of path has its own return code: 0 opens, -1 is missing, -2 is a directory and -3 is
// anything that is not a regular file. The symlink is followed, so a link to a pipe is refused
// just as the pipe is.
TEST(ReadableFile, OpensOnlyReadableRegularFiles) {
    std::string dir = tempDir("readable_file", "kinds");
    { std::ofstream(dir + "/file.bin") << "abc"; }
    std::filesystem::create_directories(dir + "/folder");
    // Opened for reading, a FIFO with no writer would block, so it has to be refused before it is
    // opened.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir + "/pipe", dir + "/link-to-pipe");

    const struct {
        const char* name;
        int code;
        const char* reason;
    } cases[] = {
        {"file.bin", 0, ""},
        {"missing", -1, "not found"},
        {"folder", -2, "a folder"},
        {"pipe", -3, "not a regular file"},
        {"link-to-pipe", -3, "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string path = dir + "/" + c.name;
        LogCapture log;
        ReadableFile file;
        EXPECT_EQ(file.open(path), c.code) << c.name;
        EXPECT_EQ(file.reason(), c.reason) << c.name;
        EXPECT_EQ(file.is_open(), c.code == 0) << c.name;
        // An existing path that is refused is named; a missing one is the
        // caller's to report.
        bool named = log.containsExact("Refusing to read \"" + path + "\": " + c.reason);
        // Codes below -1 are refusals of paths that exist, so only those must be logged.
        EXPECT_EQ(named, c.code < -1) << c.name << "\n" << log.text();
        if (c.code == 0) {
            std::string text;
            file.stream() >> text;
            EXPECT_EQ(text, "abc");
        } else {
            // A refused file leaves the stream in a failed state.
            EXPECT_FALSE(file.stream().good()) << c.name;
        }
    }
}

TEST(ReadableFile, UnreadableFileIsRefused) {
    // Root ignores permission bits, so a file with mode 0 would still open and -4 could never be
    // seen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    std::string dir = tempDir("readable_file", "unreadable");
    std::string path = dir + "/secret";
    { std::ofstream(path) << "x"; }
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ReadableFile file;
    EXPECT_EQ(file.open(path), -4);
    EXPECT_EQ(file.reason(), "permission denied");
}

// Levels, scripts and MAIN.SFX are read through BinaryFile.
TEST(ReadableFile, BinaryFileRefusesANamedPipe) {
    std::string dir = tempDir("readable_file", "binary");
    ASSERT_EQ(mkfifo((dir + "/level.tr2").c_str(), 0600), 0);
    BinaryFile file;
    // BinaryFile reports the refusal as 1 and treats the file as already at its end.
    EXPECT_EQ(file.open(dir + "/level.tr2"), 1);
    EXPECT_TRUE(file.eof());
}
