#include <cerrno>
#include <unistd.h>

#include <algorithm>

#include "utils/binary.h"

// The holes of an open file, asked of the file system; the stream's own
// position is not touched (every fill of the window places it first). Past
// the last stretch of data the end of the file is the answer.

namespace {

bool holesUnknown = false;

// lseek for SEEK_DATA and SEEK_HOLE, or the failure of a file system that
// cannot tell holes when tests pretend to be on one.
off_t seekHoles(int fd, off_t pos, int whence) {
    if (holesUnknown) {
        errno = EINVAL;
        return -1;
    }
    return lseek(fd, pos, whence);
}

} // namespace

void BinaryFile::pretendHolesUnknown(bool unknown) {
    holesUnknown = unknown;
}

long long BinaryFile::dataFrom(long long pos) {
    if ((pos < 0) || (pos >= size))
        return size;
    off_t at = seekHoles(file.descriptor(), off_t(pos), SEEK_DATA);
    if (at >= 0)
        return std::min<long long>(at, size);
    return (errno == ENXIO) ? size : pos;
}

long long BinaryFile::holeFrom(long long pos) {
    if ((pos < 0) || (pos >= size))
        return size;
    off_t at = seekHoles(file.descriptor(), off_t(pos), SEEK_HOLE);
    return (at >= pos) ? std::min<long long>(at, size) : size;
}
