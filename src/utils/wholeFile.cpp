/*
 * Reads a whole file into a string, bounded by maxBytes. It checks the size first, then reads in
 * 4096-byte chunks and rechecks the size as the string grows. It returns 0, the open error, -5 for
 * too large, or -6 for a failed read, and leaves bytes empty on every failure.
 */
#include "utils/wholeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "Log.h"
#include "utils/ReadableFile.h"

namespace {

// The file's size as it stands, or 0 where it cannot be had.
uint64_t fileSize(int fd) {
    struct stat info;
    // A size that cannot be had counts as 0, so only the read loop's own check can refuse such a
    // file.
    if ((fstat(fd, &info) != 0) || (info.st_size < 0))
        return 0;
    return uint64_t(info.st_size);
}

int refuseLarger(const std::string& path, unsigned long maxBytes, uint64_t size,
                 std::string& bytes) {
    Log::get(LOG_ERROR) << "File \"" << path << "\" is larger than " << maxBytes << " bytes ("
                        << size << " bytes long)!" << '\n';
    bytes.clear();
    return -5;
}

} // namespace

int readWholeFile(const std::string& path, unsigned long maxBytes, std::string& bytes) {
    bytes.clear();
    ReadableFile file;
    int error = file.open(path);
    if (error != 0)
        return error;
    uint64_t size = fileSize(file.descriptor());
    if (size > maxBytes)
        return refuseLarger(path, maxBytes, size, bytes);
    std::istream& in = file.stream();
    char chunk[4096];
    // A short last chunk fails the read but leaves its count in gcount. For example, a 5000-byte
    // file is read as 4096 bytes, then 904.
    while (in.read(chunk, sizeof(chunk)) || (in.gcount() > 0)) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
        // Grown while read: at least what was read.
        if (bytes.size() > maxBytes)
            return refuseLarger(path, maxBytes,
                                std::max<uint64_t>(bytes.size(), fileSize(file.descriptor())),
                                bytes);
    }
    // Reaching end of file means the read finished; stopping anywhere else is a read error.
    if (!in.eof()) {
        Log::get(LOG_ERROR) << "Could not read \"" << path << "\"!" << '\n';
        bytes.clear();
        return -6;
    }
    return 0;
}
