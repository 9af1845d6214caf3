/*
 * Sets up the user's folders at start and finds a splash picture to show. prepareUserFolders makes
 * the base, pak, data and screenshot folders, then copies a shipped splash picture into the data
 * folder unless a non-empty one is already there. It searches the folders that shippedDataFolders
 * gives, in their order. loadSplashPicture works through three choices in turn: the texture
 * manager's own splash, then a shipped file, then a plain colour made in memory.
 */
#include "UserFolders.h"

#include <sys/stat.h>

#include <new>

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
#include "utils/memoryReserve.h"

namespace {

const char* splashName = "splash.tga";

std::string screenshotFolder() {
    return RunTime::getBaseDir() + "/sshots";
}

// A folder that cannot be made is only logged, and the calls after it still run.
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

} // namespace

int copySplash(const std::string& shipped, const std::string& splash) {
    // The picture is held whole, at most a picture file's figure; where that
    // finds no memory, the copy alone fails and the start goes on. The lines
    // are written without building a text, so they need no memory either.
    int copied = -1;
    std::string reason;
    OwnCatchScope ownCatch;
    try {
        std::string bytes;
        // This is set before reading, so a failed read reports it; replaceFile is given the same
        // string and may put its own reason there when the write fails.
        reason = "cannot be read";
        if ((readWholeFile(shipped, inputLimits::pictureFileBytes, bytes) == 0) &&
            (replaceFile(splash, bytes, reason) == 0))
            copied = 0;
    } catch (std::bad_alloc&) {
        copied = -2;
    }
    if (copied == 0)
        Log::get(LOG_INFO).writeFixedLine(
            {"Splash picture \"", shipped.c_str(), "\" copied to \"", splash.c_str(), "\""});
    else
        Log::get(LOG_WARNING)
            .writeFixedLine({"Could not copy \"", shipped.c_str(), "\" to \"", splash.c_str(),
                             "\": ", (copied == -2) ? "out of memory" : reason.c_str()});
    // Returns 0 when copied, -2 when memory ran out, and -1 for any other failure.
    return copied;
}

std::string installShareFolder() {
    std::string prefix = INSTALL_PREFIX;
    // This keeps a root prefix from doubling its slash: "/usr" gives "/usr/share/Quillmoor", and
    // "/" gives "/share/Quillmoor".
    if (prefix != "/")
        prefix += "/";
    return prefix + "share/Quillmoor";
}

std::vector<std::string> shippedDataFolders() {
    // The order is the search order, so data in the source tree is found before the installed
    // copy.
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
    // Only the first folder holding a readable splash is tried. If that copy fails, later folders
    // are not tried, and the next start tries again while no non-empty file is there.
    for (const std::string& folder : shippedDataFolders()) {
        std::string shipped = folder + "/" + splashName;
        if (isReadableFile(shipped)) {
            copySplash(shipped, splash);
            return;
        }
    }
}

int loadSplashPicture(const std::vector<std::string>& shippedFolders, PictureBudget* shared,
                      const FileChoice* found) {
    // Zero means the texture manager's own choice loaded, and nothing else is tried.
    if (TextureManager::initializeSplash(shared, found) == 0)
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
    // This last choice needs no file: a 32 by 32 opaque colour texture built in memory.
    unsigned char* plain = generateColorTexture(glm::vec4(0.0f, 0.0f, 0.4f, 1.0f), 32, 32, 32);
    int slot = TextureManager::loadBufferSlot(plain, 32, 32, ColorMode::RGBA, 32,
                                              TextureStorage::SYSTEM, 1, false);
    // The buffer is freed here whether the load worked or not.
    delete[] plain;
    // Success counts only when the texture took slot 1, the same slot the shipped picture is
    // loaded into.
    return (slot == 1) ? 0 : -1;
}
