#ifndef QUILLMOOR_LOADER_LOADER_H
#define QUILLMOOR_LOADER_LOADER_H

#include <memory>
#include <string>

#include "utils/binary.h"

// What the first 32-bit word of a level file says it is.
typedef enum {
    VersionUnknown = 0,
    VersionTR1 = 1,
    VersionTR2 = 2,
    VersionTR3 = 3,
    VersionTR4 = 4,
    VersionTR5 = 5
} LevelVersion;

// A level reader. Made by createLoader for one file, used for exactly one load.
class Loader {
public:
    // Results of load(). Any other non-zero value is a failed load as well.
    static constexpr int loadOk = 0;
    static constexpr int loadCannotOpen = 1;
    static constexpr int loadWrongVersion = 2;
    // The file ends before its sections do (or a count promises more data than is left).
    static constexpr int loadFileEnded = 3;
    // Its records point at the same data so often that decoding them would
    // build far more than the file holds.
    static constexpr int loadDamaged = 4;
    // It would make the program hold more than a level may (texture pages,
    // decoded bytes; see levelLimits).
    static constexpr int loadTooLarge = 5;
    // The file is larger than a level file may be (inputLimits::levelFileBytes).
    static constexpr int loadFileTooLarge = 6;
    // It counts more of a kind of record than a level may, or would draw more
    // in one frame (see the level counts of inputLimits).
    static constexpr int loadTooMany = 7;

    // Reads the whole level into the world, the texture manager and the sound manager.
    virtual int load(std::string f) = 0;

    virtual ~Loader() {}

    // Recognises a level by its version word alone; the file name's ending
    // plays no part. A file that cannot be opened is VersionUnknown, with the
    // reason in `unreadable` when given (nothing is logged).
    static LevelVersion checkFile(std::string f, std::string* unreadable = nullptr);

    // A reader for the file's version, or nothing for unreadable, unknown, TR4
    // and TR5 files; `unreadable` as for checkFile.
    static std::unique_ptr<Loader> createLoader(std::string f, std::string* unreadable = nullptr);

protected:
    BinaryFile file;
};

#endif
