#include "UserFolders.h"

#include <filesystem>

#include "Log.h"
#include "RunTime.h"
#include "config.h"
#include "utils/filesystem.h"

namespace {

const char* splashName = "splash.tga";

void makeFolder(const std::string& path) {
    if (!makeFolders(path))
        Log::get(LOG_WARNING) << "Could not create folder \"" << path << "\"!" << '\n';
}

} // namespace

std::vector<std::string> shippedDataFolders() {
    std::string prefix = INSTALL_PREFIX;
    if (prefix != "/")
        prefix += "/";
    return {SOURCE_DATA_DIR, prefix + "share/Quillmoor"};
}

void prepareUserFolders() {
    makeFolder(RunTime::getBaseDir());
    makeFolder(RunTime::getPakDir());
    makeFolder(RunTime::getDataDir());
    makeFolder(RunTime::getBaseDir() + "/sshots");

    std::string splash = RunTime::getDataDir() + "/" + splashName;
    if (isReadableFile(splash))
        return;
    for (const std::string& folder : shippedDataFolders()) {
        std::string shipped = folder + "/" + splashName;
        if (!isReadableFile(shipped))
            continue;
        std::error_code ec;
        std::filesystem::copy_file(shipped, splash, std::filesystem::copy_options::skip_existing,
                                   ec);
        if (ec)
            Log::get(LOG_WARNING) << "Could not copy \"" << shipped << "\" to \"" << splash
                                  << "\": " << ec.message() << '\n';
        else
            Log::get(LOG_INFO) << "Splash picture \"" << shipped << "\" copied to \"" << splash
                               << "\"" << '\n';
        return;
    }
}
