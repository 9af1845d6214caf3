#include "support/LevelWriterFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "loader/Loader.h"

std::string levelEnding(LevelGame game) {
    return (game == LevelGame::TR1) ? ".phd" : ".tr2";
}

std::string testLevelDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? (std::string(info->test_suite_name()) + "." + info->name()) : "none";
    for (auto& c : name) {
        if ((c == '/') || (c == '\\'))
            c = '_';
    }
    std::filesystem::path dir = std::filesystem::path(QUILLMOOR_BINARY_DIR) / "test-levels" / name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::string writeTestBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string path = testLevelDir() + "/" + name;
    EXPECT_TRUE(writeFile(path, bytes)) << path;
    return path;
}

std::string writeTestLevel(const LevelDescription& d, const std::string& name) {
    return writeTestBytes(writeLevel(d).bytes, name.empty() ? "level" + levelEnding(d.game) : name);
}

int readLevel(const std::string& path) {
    auto loader = Loader::createLoader(path);
    if (!loader)
        return -100;
    return loader->load(path);
}
