// What a first start prepares: the user's folders and the shipped splash
// picture in the data folder, without touching what the user already has.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "RunTime.h"
#include "UserFolders.h"
#include "config.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

namespace {

namespace fs = std::filesystem;

std::string tempDir(const std::string& name) {
    return ::tempDir("test-folders", name);
}

const std::string shippedSplash = std::string(SOURCE_DATA_DIR) + "/splash.tga";

} // namespace

TEST(UserFolders, TheShippedSplashIsAPictureTheProgramLoads) {
    EXPECT_EQ(SOURCE_DATA_DIR, shippedDataFolders().front());
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(1, stbi_info(shippedSplash.c_str(), &w, &h, &channels)) << shippedSplash;
    EXPECT_TRUE((channels == 3) || (channels == 4)) << channels;
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 100);
}

TEST(UserFolders, AFirstStartMakesTheFoldersAndFindsTheSplash) {
    std::string dir = tempDir("fresh");
    RunTime::initialize();
    RunTime::setBaseDir(dir + "/base");
    RunTime::setPakDir(dir + "/base/paks");
    RunTime::setDataDir(dir + "/elsewhere/data");

    LogCapture log;
    prepareUserFolders();
    for (const char* folder : {"/base", "/base/paks", "/base/sshots", "/elsewhere/data"})
        EXPECT_TRUE(fs::is_directory(dir + folder)) << folder;
    std::string splash = dir + "/elsewhere/data/splash.tga";
    ASSERT_TRUE(fs::exists(splash)) << log.text();
    EXPECT_EQ(readFileBytes(shippedSplash), readFileBytes(splash));
    EXPECT_TRUE(log.entries(LOG_ERROR).empty()) << log.text();
    EXPECT_TRUE(log.entries(LOG_WARNING).empty()) << log.text();

    // The user's own picture and folders stay as they are.
    { std::ofstream(splash, std::ios::binary) << "mine"; }
    prepareUserFolders();
    EXPECT_EQ("mine", readFileBytes(splash));
}

TEST(UserFolders, AFolderThatCannotBeMadeIsReported) {
    std::string dir = tempDir("blocked");
    { std::ofstream(dir + "/file") << "x"; }
    RunTime::initialize();
    RunTime::setBaseDir(dir + "/file/base");
    RunTime::setPakDir(dir + "/paks");
    RunTime::setDataDir(dir + "/data");
    LogCapture log;
    prepareUserFolders();
    EXPECT_TRUE(log.contains("Could not create folder \"" + dir + "/file/base\"!", LOG_WARNING))
        << log.text();
    EXPECT_TRUE(fs::is_directory(dir + "/paks"));
    EXPECT_TRUE(fs::exists(dir + "/data/splash.tga"));
}

// The copy goes through a temporary file: a full disk leaves no partial
// picture (which would stop every later start), and the next start copies
// again. An empty picture, what an older copy left, is copied again too.
TEST(UserFolders, AFailedCopyLeavesNoPictureAndIsRedone) {
    std::string dir = tempDir("full-disk");
    RunTime::initialize();
    RunTime::setBaseDir(dir + "/base");
    RunTime::setPakDir(dir + "/paks");
    RunTime::setDataDir(dir + "/data");
    std::string splash = dir + "/data/splash.tga";

    LogCapture log;
    {
        FileSizeLimit limit(1000);
        prepareUserFolders();
    }
    EXPECT_TRUE(log.contains("\" to \"" + splash + "\": File too large", LOG_WARNING))
        << log.text();
    EXPECT_FALSE(fs::exists(splash)) << "a partial copy was left";
    EXPECT_EQ(0u, static_cast<size_t>(std::distance(fs::directory_iterator(dir + "/data"), {})));

    prepareUserFolders();
    EXPECT_EQ(readFileBytes(shippedSplash), readFileBytes(splash));

    { std::ofstream(splash, std::ios::binary); }
    prepareUserFolders();
    EXPECT_EQ(readFileBytes(shippedSplash), readFileBytes(splash));
}
