#include "loader/Loader.h"

#include <filesystem>
#include <system_error>

#include "loader/LoaderTR1.h"
#include "loader/LoaderTR2.h"
#include "loader/LoaderTR3.h"

LevelVersion Loader::checkFile(std::string f) {
    if (f.empty())
        return VersionUnknown;

    // Only a regular file can be a level; a directory would open but never read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec))
        return VersionUnknown;
    auto size = std::filesystem::file_size(f, ec);
    if (ec || (size < 4))
        return VersionUnknown;

    BinaryFile version;
    if (version.open(f) != 0)
        return VersionUnknown;

    uint32_t start = version.readU32();
    switch (start) {
    case 0x00000020:
        return VersionTR1;
    case 0x0000002D:
        return VersionTR2;
    case 0xFF080038:
    case 0xFF180038:
        return VersionTR3;
    case 0x00345254:
    case 0xFFFFFFF0:
        return VersionTR4;
    default:
        return VersionUnknown;
    }
}

std::unique_ptr<Loader> Loader::createLoader(std::string f) {
    switch (checkFile(f)) {
    case VersionTR1:
        return std::make_unique<LoaderTR1>();
    case VersionTR2:
        return std::make_unique<LoaderTR2>();
    case VersionTR3:
        return std::make_unique<LoaderTR3>();
    default:
        return nullptr;
    }
}
