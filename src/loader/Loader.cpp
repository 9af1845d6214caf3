/*
 * Chooses a level loader from a file's first four bytes: checkFile maps that word to a level
 * version, and createLoader builds the loader for it.
 */
#include "loader/Loader.h"

#include "loader/LoaderTR1.h"
#include "loader/LoaderTR2.h"
#include "loader/LoaderTR3.h"

LevelVersion Loader::checkFile(std::string f, std::string* unreadable) {
    // The opener is the one check of the path; its refusal is the caller's to say.
    BinaryFile version;
    // unreadable is set only when the file can't be opened, to "not found" for an empty name or
    // else to the opener's reason. Short or unrecognised files leave it alone.
    if (f.empty() || (version.open(f, false) != 0)) {
        if (unreadable != nullptr)
            *unreadable = f.empty() ? "not found" : version.reason();
        return VersionUnknown;
    }
    if (version.length() < 4)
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

// Versions with no case here, such as VersionTR4, and unreadable files give null.
std::unique_ptr<Loader> Loader::createLoader(std::string f, std::string* unreadable) {
    switch (checkFile(f, unreadable)) {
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
