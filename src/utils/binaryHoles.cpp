#include <cerrno>
#include <unistd.h>

#include <algorithm>

#include "utils/binary.h"

// The holes of an open file, asked of the file system; the stream's own
// position is not touched (every fill of the window places it first). Past
// the last stretch of data the end of the file is the answer.

long long BinaryFile::dataFrom(long long pos) {
    if ((pos < 0) || (pos >= size))
        return size;
    off_t at = lseek(file.descriptor(), off_t(pos), SEEK_DATA);
    if (at >= 0)
        return std::min<long long>(at, size);
    return (errno == ENXIO) ? size : pos;
}

long long BinaryFile::holeFrom(long long pos) {
    if ((pos < 0) || (pos >= size))
        return size;
    off_t at = lseek(file.descriptor(), off_t(pos), SEEK_HOLE);
    return (at >= pos) ? std::min<long long>(at, size) : size;
}
