#include "UserFolders.h"

#include <sys/stat.h>

#include <glm/vec4.hpp>

#include "Log.h"
#include "Render.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "config.h"
#include "utils/filesystem.h"
#include "utils/inputLimits.h"
#include "utils/pixel.h"
#include "utils/safeWrite.h"
#include "utils/wholeFile.h"

namespace {

const char* splashName = "splash.tga";

std::string screenshotFolder() {
    return RunTime::getBaseDir() + "/sshots";
}

void makeFolder(const std::string& path) {
    if (!makeFolders(path))
        Log::get(LOG_WARNING) << "Could not create folder \"" << path << "\"!" << '\n';
}

// A user's file is kept, readable or not; an empty one is what an earlier
// start left when its copy failed, and is copied again.
bool hasSplash(const std::string& path) {
    struct stat info;
    return (stat(path.c_str(), &info) == 0) && S_ISREG(info.st_mode) && (info.st_size > 0);
}

// Copies through a temporary file: a full disk leaves no partial picture,
// so the next start copies again.
void copySplash(const std::string& shipped, const std::string& splash) {
    std::string bytes, reason = "cannot be read";
    if ((readWholeFile(shipped, inputLimits::pictureFileBytes, bytes) == 0) &&
        (replaceFile(splash, bytes, reason) == 0)) {
        Log::get(LOG_INFO) << "Splash picture \"" << shipped << "\" copied to \"" << splash << "\""
                           << '\n';
        return;
    }
    Log::get(LOG_WARNING) << "Could not copy \"" << shipped << "\" to \"" << splash
                          << "\": " << reason << '\n';
}

} // namespace

std::string installShareFolder() {
    std::string prefix = INSTALL_PREFIX;
    if (prefix != "/")
        prefix += "/";
    return prefix + "share/Quillmoor";
}

std::vector<std::string> shippedDataFolders() {
    return {SOURCE_DATA_DIR, installShareFolder()};
}

std::string screenshotStem() {
    return screenshotFolder() + "/" + VERSION_SHORT;
}

void prepareUserFolders() {
    makeFolder(RunTime::getBaseDir());
    makeFolder(RunTime::getPakDir());
    makeFolder(RunTime::getDataDir());
    makeFolder(screenshotFolder());

    std::string splash = RunTime::getDataDir() + "/" + splashName;
    removeUnfinishedWrites(splash);
    removeUnfinishedNumberedWrites(screenshotStem(), Render::screenshotEnding);
    if (hasSplash(splash))
        return;
    for (const std::string& folder : shippedDataFolders()) {
        std::string shipped = folder + "/" + splashName;
        if (isReadableFile(shipped)) {
            copySplash(shipped, splash);
            return;
        }
    }
}

int loadSplashPicture(const std::vector<std::string>& shippedFolders) {
    if (TextureManager::initializeSplash() == 0)
        return 0;
    for (const std::string& folder : shippedFolders) {
        std::string shipped = folder + "/" + splashName;
        if (isReadableFile(shipped) &&
            (TextureManager::loadImage(shipped, TextureStorage::SYSTEM, 1) >= 0)) {
            Log::get(LOG_WARNING) << "No usable splash picture; showing \"" << shipped << "\""
                                  << '\n';
            return 0;
        }
    }
    Log::get(LOG_WARNING) << "No usable splash picture; showing a plain colour" << '\n';
    unsigned char* plain = generateColorTexture(glm::vec4(0.0f, 0.0f, 0.4f, 1.0f), 32, 32, 32);
    int slot = TextureManager::loadBufferSlot(plain, 32, 32, ColorMode::RGBA, 32,
                                              TextureStorage::SYSTEM, 1, false);
    delete[] plain;
    return (slot == 1) ? 0 : -1;
}
