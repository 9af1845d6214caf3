/*
 * Tests the binary readers, BinaryMemory over a byte range and BinaryFile over a file, mostly
 * through their common BinaryReader interface. A parameterized fixture builds either kind over the
 * same bytes, so each TEST_P checks that both give little-endian typed reads, zero fill past the
 * end, matching eof and tell, the same handling of seeks past either end, and the same offset from
 * firstShortRead. Further tests cover each class alone: staying inside the range and lending bytes
 * with bytesAt, refusing a second open, reading across BinaryFile's internal window, a file cut
 * while open, and assertions on an unopened file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "utils/binary.h"

namespace {

// Writes the bytes to a fresh file made by mkstemp and returns its path, or an empty string when
// the file cannot be made or written; empty bytes skip the write, so the result is an empty file.
std::string tempFile(const std::vector<unsigned char>& bytes) {
    char name[] = "/tmp/quillmoor_binary_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return "";
    if (!bytes.empty() && (write(fd, bytes.data(), bytes.size()) < 0))
        return "";
    close(fd);
    return name;
}

enum class Source { Memory, File };

// Builds a reader of either kind over the same bytes.
class ReaderTest : public testing::TestWithParam<Source> {
protected:
    // The reader is dropped before the files are removed, so a file reader is gone before its file
    // is.
    void TearDown() override {
        reader.reset();
        for (auto& f : files)
            std::remove(f.c_str());
    }

    // The bytes are kept in the fixture because the memory reader is built over the vector's own
    // storage, so they must outlive the reader; for a file the path is noted so TearDown removes
    // it.
    BinaryReader& over(std::vector<unsigned char> data) {
        bytes = std::move(data);
        if (GetParam() == Source::Memory) {
            reader.reset(new BinaryMemory(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<long long>(bytes.size())));
        } else {
            files.push_back(tempFile(bytes));
            auto file = new BinaryFile();
            EXPECT_EQ(file->open(files.back()), 0);
            reader.reset(file);
        }
        return *reader;
    }

    std::vector<unsigned char> bytes;
    std::unique_ptr<BinaryReader> reader;
    std::vector<std::string> files;
};

// Gives the instances readable names, such as Readers/ReaderTest.EmptyDataIsAtTheEndAtOnce/Memory.
std::string sourceName(const testing::TestParamInfo<Source>& info) {
    return (info.param == Source::Memory) ? "Memory" : "File";
}

} // namespace

TEST_P(ReaderTest, TypedReadsAreLittleEndian) {
    BinaryReader& r =
        over({0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x01, 0,    0,    0,
              0x02, 0,    0,    0,    0x00, 0x00, 0x80, 0x3F, 0x80, 0x80, 0xFE, 0xFF, 0xFF, 0xFF,
              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0xBF});
    // Low byte first: the bytes 01 02 read as 0x0201, and later 00 00 80 3F form the float 1.0f.
    EXPECT_EQ(r.readU16(), 0x0201);
    EXPECT_EQ(r.readU16(), 65535);
    EXPECT_EQ(r.read16(), -1);
    EXPECT_EQ(r.readU32(), 65537u);
    // Bytes 10 to 17 are 01 00 00 00 02 00 00 00: low word 1, high word 2, so (2 << 32) + 1.
    EXPECT_EQ(r.readU64(), (2ull << 32) + 1);
    EXPECT_EQ(r.readFloat(), 1.0f);
    EXPECT_EQ(r.read8(), -128);
    EXPECT_EQ(r.readU8(), 128);
    EXPECT_EQ(r.read32(), -2);
    EXPECT_EQ(r.read64(), -1);
    EXPECT_EQ(r.readFloat(), -1.5f);
    EXPECT_EQ(r.tell(), static_cast<long long>(bytes.size()));
    EXPECT_TRUE(r.eof());
}

TEST_P(ReaderTest, ValueCutByTheEndKeepsItsLowBytes) {
    BinaryReader& r = over({0x11, 0x22, 0x33});
    EXPECT_EQ(r.readU16(), 0x2211);
    EXPECT_FALSE(r.eof());
    // Only 0x33 is left, so the missing high byte is zero and tell moves to 3, not 5.
    EXPECT_EQ(r.readU16(), 0x0033);
    EXPECT_EQ(r.tell(), 3);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readU16(), 0);
    EXPECT_EQ(r.tell(), 3);

    r.seek(0);
    EXPECT_EQ(r.readU32(), 0x00332211u);
    r.seek(1);
    // From offset 1 only 22 33 remain, so two zero bytes fill the top and the value is 0x3322.
    EXPECT_EQ(r.read32(), 0x3322);
    r.seek(2);
    EXPECT_EQ(r.readU64(), 0x33u);
}

TEST_P(ReaderTest, ShortCopyDeliversTheRestAndZeros) {
    BinaryReader& r = over({1, 2, 3, 4, 5});
    r.seek(2);
    char buffer[8];
    std::fill(buffer, buffer + 8, 'x');
    // Three bytes remain from position 2; the other five places of the buffer are set to zero
    // rather than left as 'x'.
    r.read(buffer, 8);
    EXPECT_EQ(std::vector<char>(buffer, buffer + 8), std::vector<char>({3, 4, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.tell(), 5);
    EXPECT_TRUE(r.eof());

    std::fill(buffer, buffer + 8, 'x');
    r.read(buffer, 4);
    EXPECT_EQ(std::vector<char>(buffer, buffer + 4), std::vector<char>(4, 0));
    EXPECT_EQ(r.tell(), 5);
}

TEST_P(ReaderTest, TheFirstShortReadIsNoted) {
    BinaryReader& r = over({1, 2, 3});
    EXPECT_EQ(r.readU16(), 0x0201);
    EXPECT_EQ(r.firstShortRead(), -1);
    char buffer[4];
    r.read(buffer, 4);
    // The four-byte read starts at 2 with one byte left, so 2 is noted; -1 meant no short read
    // yet.
    EXPECT_EQ(r.firstShortRead(), 2);
    r.seek(0);
    EXPECT_EQ(r.readU8(), 1);
    r.seek(7);
    r.readU32();
    EXPECT_EQ(r.firstShortRead(), 2); // the first one stays
}

TEST_P(ReaderTest, SeekPastTheEndIsEndOfData) {
    BinaryReader& r = over({9, 8, 7, 6});
    r.seek(10);
    // A seek past the end keeps its position instead of clamping it to the size.
    EXPECT_EQ(r.tell(), 10);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_EQ(r.read16(), 0);
    EXPECT_EQ(r.tell(), 10); // a position past the end stays

    r.seek(1); // back inside: data again
    EXPECT_FALSE(r.eof());
    EXPECT_EQ(r.readU8(), 8);
}

TEST_P(ReaderTest, NegativeSeekIsEndOfData) {
    BinaryReader& r = over({9, 8, 7, 6});
    r.seek(-5);
    EXPECT_TRUE(r.eof());
    // A negative seek puts the position at the end, 4, not at -5.
    EXPECT_EQ(r.tell(), 4);
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_EQ(r.tell(), 4);
}

TEST_P(ReaderTest, EofLoopStopsExactlyAtTheEnd) {
    BinaryReader& r = over({1, 2, 3, 4, 5, 6, 7});
    int items = 0;
    // eof turns true just after the last byte is read, so the loop counts all 7 bytes and reads
    // none past them.
    while (!r.eof()) {
        r.readU8();
        items++;
    }
    EXPECT_EQ(items, 7);
    EXPECT_EQ(r.tell(), 7);
    EXPECT_TRUE(r.eof()); // asking again changes nothing
    EXPECT_EQ(r.tell(), 7);
}

TEST_P(ReaderTest, EmptyDataIsAtTheEndAtOnce) {
    BinaryReader& r = over({});
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_EQ(r.tell(), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderTest, testing::Values(Source::Memory, Source::File),
                         sourceName);

TEST(BinaryMemory, NeverReadsOutsideItsRange) {
    const char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The range is the first 4 of the 8 bytes; the read must not reach bytes 5 to 8.
    BinaryMemory r(bytes, 4);
    char buffer[8];
    r.read(buffer, 8);
    EXPECT_EQ(std::vector<char>(buffer, buffer + 8), std::vector<char>({1, 2, 3, 4, 0, 0, 0, 0}));
    // Bytes are lent in place only when all of them lie in the range.
    EXPECT_EQ(r.bytesAt(1, 3), bytes + 1);
    EXPECT_EQ(r.bytesAt(4, 0), bytes + 4);
    // Offset 1 with length 4 needs byte 4, one past the range, so nothing is lent; offset 4 with
    // length 0 ends at the edge and is lent.
    EXPECT_EQ(r.bytesAt(1, 4), nullptr);
    EXPECT_EQ(r.bytesAt(-1, 2), nullptr);
}

TEST(BinaryMemory, NullRangeDeliversZeros) {
    // A null pointer with a length of 100 acts as an empty range.
    BinaryMemory r(nullptr, 100);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readU16(), 0);
    EXPECT_EQ(r.read64(), 0);
    EXPECT_EQ(r.tell(), 0);
    r.seek(-1);
    EXPECT_EQ(r.tell(), 0);

    const char bytes[2] = {5, 6};
    EXPECT_EQ(r.open(bytes, 2), 0); // a reader without a range takes one
    EXPECT_EQ(r.readU8(), 5);
}

TEST(BinaryMemory, SecondOpenIsRefused) {
    const char first[2] = {1, 2};
    const char second[2] = {3, 4};
    BinaryMemory r(first, 2);
    // Open returns 1 when the reader already has a range, and the first range stays.
    EXPECT_EQ(r.open(second, 2), 1);
    EXPECT_EQ(r.readU8(), 1);
}

class BinaryFileTest : public testing::Test {
protected:
    void TearDown() override {
        for (auto& f : files)
            std::remove(f.c_str());
    }
    std::string make(const std::vector<unsigned char>& bytes) {
        files.push_back(tempFile(bytes));
        return files.back();
    }
    std::vector<std::string> files;
};

TEST_F(BinaryFileTest, OpenResults) {
    BinaryFile file;
    EXPECT_TRUE(file.eof()); // nothing open
    // An empty path returns 0 yet leaves the file at its end.
    EXPECT_EQ(file.open(""), 0);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.open("/nonexistent/quillmoor/file"), 1);
    EXPECT_EQ(file.open(make({0x2A})), 0);
    EXPECT_EQ(file.open(make({0x07})), 1); // the first file stays open
    EXPECT_EQ(file.readU8(), 0x2A);
}

TEST_F(BinaryFileTest, TellAtTheEndIsTheFileSize) {
    BinaryFile file(make({1, 2, 3}));
    file.seek(3);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.tell(), 3);
    file.readU8();
    EXPECT_EQ(file.tell(), 3);
}

// Data larger than the reader's internal window: every byte arrives in order,
// also for copies and seeks across the window's edges.
TEST_F(BinaryFileTest, LargeFileReadsAcrossWindowEdges) {
    // Seven hundred KiB and three bytes; the pattern mixes i * 7 with i >> 9, so neighbouring
    // bytes and blocks differ and a byte out of place shows as a mismatch.
    std::vector<unsigned char> bytes(700 * 1024 + 3);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    BinaryFile file(make(bytes));

    size_t mismatches = 0;
    for (size_t i = 0; i < bytes.size(); i++)
        if (file.readU8() != bytes[i])
            mismatches++;
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(file.eof());

    // Copies of a window or more go past the window, also from inside it and
    // past the end.
    const std::pair<long long, int> copies[] = {{0, 1000},
                                                {1000, 1000},
                                                {262144 - 500, 1000},
                                                {524288 - 1, 1000},
                                                {700 * 1024 - 997, 1000},
                                                {0, 600000},
                                                {1000, 700 * 1024},
                                                {262144 - 500, 300000}};
    // Starts such as 262144 - 500 and 524288 - 1 make a copy straddle those offsets; the last
    // entries run past the end of the file.
    for (auto [start, length] : copies) {
        std::vector<char> buffer(size_t(length), 'x');
        file.seek(start);
        // Reading one byte at 1000 first means the following copy begins with bytes the reader
        // already holds.
        if (start == 1000)
            file.readU8(); // the window now holds the start
        file.seek(start);
        file.read(buffer.data(), length);
        for (long long i = 0; i < length; i++) {
            long long at = start + i;
            // Places past the end of the file must come back as zero.
            char expected = (at < static_cast<long long>(bytes.size()))
                                ? static_cast<char>(bytes[static_cast<size_t>(at)])
                                : 0;
            ASSERT_EQ(buffer[static_cast<size_t>(i)], expected) << "at " << at;
        }
    }

    file.seek(300000);
    // The top byte is cast because an unsigned char promotes to int, and shifting a value of 128
    // or more left by 24 would overflow int.
    EXPECT_EQ(file.readU32(), bytes[300000] | (bytes[300001] << 8) | (bytes[300002] << 16) |
                                  (static_cast<uint32_t>(bytes[300003]) << 24));
    file.seek(5);
    EXPECT_EQ(file.readU8(), bytes[5]);
}

// The file is cut while it is open: reads past its new end come up short,
// also where the size taken at open still promised bytes.
TEST_F(BinaryFileTest, AFileCutWhileOpenShowsAShortRead) {
    std::vector<unsigned char> bytes(700 * 1024, 0x5A);
    std::string path = make(bytes);
    BinaryFile file(path);
    EXPECT_EQ(file.readU8(), 0x5A);
    // The file is cut after the first read, so the size noted at open still promises 700 KiB.
    ASSERT_EQ(truncate(path.c_str(), 400000), 0);

    file.seek(300000);
    // Offsets 300000 to 300003 lie inside the new size, so the read is whole and nothing is noted.
    EXPECT_EQ(file.readU32(), 0x5A5A5A5Au);
    EXPECT_EQ(file.firstShortRead(), -1);
    file.seek(399998);
    // Only two bytes remain at 399998, so the upper two bytes of the result are zero.
    EXPECT_EQ(file.readU32(), 0x5A5Au);
    EXPECT_EQ(file.firstShortRead(), 400000); // the unsigned reads go byte by byte
}

TEST(BinaryFileDeathTest, UnopenedFileIsAProgrammingError) {
    // dup2 sends the child's stdout to stderr, where EXPECT_DEATH looks for the assertion text.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            BinaryFile file;
            file.tell();
        },
        "file.is_open\\(\\)\nin [^\n]*src/utils/binary.cpp:124");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            BinaryFile file("/nonexistent/quillmoor/file");
        },
        "open\\(f\\) == 0\n\t\\(1 != 0\\)\nin [^\n]*src/utils/binary.cpp:104");
}
