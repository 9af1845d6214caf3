/*
 * Writes test levels and raw byte images into a folder per running test under the build directory,
 * then reads them back through whatever loader the file picks. testLevelDir builds the folder, and
 * each writer puts its file there and returns the path. The hole writers place data with pwrite at
 * shifted offsets and set the size with ftruncate, so the skipped ranges read as zeros without
 * being written. Failures are non-fatal gtest expectations, so callers still get a path back.
 */
#include "support/LevelWriterFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "loader/Loader.h"

std::string levelEnding(LevelGame game) {
    return (game == LevelGame::TR1) ? ".phd" : ".tr2";
}

std::string testLevelDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? (std::string(info->test_suite_name()) + "." + info->name()) : "none";
    // Slashes in the suite or test name would otherwise become extra folder levels.
    for (auto& c : name) {
        if ((c == '/') || (c == '\\'))
            c = '_';
    }
    std::filesystem::path dir = std::filesystem::path(QUILLMOOR_BINARY_DIR) / "test-levels" / name;
    // Passing ec keeps create_directories from throwing; a folder that could not be made shows up
    // later as a failed write.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::string writeTestBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string path = testLevelDir() + "/" + name;
    EXPECT_TRUE(writeFile(path, bytes)) << path;
    return path;
}

namespace {

// Writes `bytes` to a new file at `path`, `holes` of zeros inserted that take
// no disk space; returns the descriptor, open for writing.
int writeWithHoles(const std::string& path, const std::vector<uint8_t>& bytes,
                   const std::vector<std::pair<size_t, uint64_t>>& holes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    size_t from = 0;
    // Total hole bytes placed so far; every later piece of `bytes` lands this far past its index.
    // For example, 100 bytes with hole (40, 1000) put bytes 0–39 at 0–39 and the other 60 at
    // 1040–1099.
    uint64_t shift = 0;
    auto put = [&](size_t to) {
        EXPECT_EQ(pwrite(fd, bytes.data() + from, to - from, off_t(from + shift)),
                  ssize_t(to - from))
            << path;
        from = to;
    };
    for (auto& hole : holes) {
        put(hole.first);
        shift += hole.second;
    }
    put(bytes.size());
    // Setting the size here lets a hole at the very end of `bytes` still extend the file.
    EXPECT_EQ(ftruncate(fd, off_t(bytes.size() + shift)), 0) << path;
    return fd;
}

} // namespace

std::string writeTestBytesWithHole(const std::vector<uint8_t>& bytes, size_t at, uint64_t hole,
                                   const std::string& name,
                                   const std::vector<std::pair<uint64_t, uint16_t>>& words) {
    std::string path = testLevelDir() + "/" + name;
    int fd = writeWithHoles(path, bytes, {{at, hole}});
    for (auto& w : words) {
        // Low byte first, so the word is little-endian whatever the host's order; offsets count
        // from the hole's start.
        uint8_t le[2] = {uint8_t(w.second & 0xFF), uint8_t(w.second >> 8)};
        EXPECT_EQ(pwrite(fd, le, 2, off_t(at + w.first)), 2) << path;
    }
    close(fd);
    return path;
}

std::string writeTestBytesWithHoles(const std::vector<uint8_t>& bytes,
                                    const std::vector<std::pair<size_t, uint64_t>>& holes,
                                    const std::string& name) {
    std::string path = testLevelDir() + "/" + name;
    close(writeWithHoles(path, bytes, holes));
    return path;
}

std::string writeTestLevel(const LevelDescription& d, const std::string& name) {
    return writeTestBytes(writeLevel(d).bytes, name.empty() ? "level" + levelEnding(d.game) : name);
}

int readLevel(const std::string& path) {
    auto loader = Loader::createLoader(path);
    // -100 marks a file that no reader accepts, as opposed to a result from load().
    if (!loader)
        return -100;
    return loader->load(path);
}
