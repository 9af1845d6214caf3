#include "utils/safeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/TemporaryFile.h"

namespace {

// The permissions a plain open would give a new file: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes all of bytes, resuming after partial writes and interruptions.
int writeAll(int fd, const std::string& bytes, std::string& reason) {
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if ((written < 0) && (errno == EINTR))
            continue;
        if (written <= 0) {
            reason = (written < 0) ? std::strerror(errno) : "nothing written";
            return writeIncomplete;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// Closes fd; a full disk may only show here (delayed allocation, network
// file systems). Keeps an earlier error.
int closeChecked(int fd, int error, std::string& reason) {
    if ((::close(fd) != 0) && (error == 0)) {
        reason = std::strerror(errno);
        error = writeNotClosed;
    }
    return error;
}

// Fills and closes the freshly made file at path; removes it on any failure.
int fill(int fd, const std::string& path, const std::string& bytes, std::string& reason) {
    int error = writeAllAndClose(fd, bytes, reason);
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

// 0 when path names a regular file (info then tells about it) or nothing;
// writeTaken, with what stands there as the reason, for anything else.
int regularOrNothing(const std::string& path, bool& exists, struct stat& info,
                     std::string& reason) {
    exists = (lstat(path.c_str(), &info) == 0);
    if (!exists || S_ISREG(info.st_mode))
        return 0;
    reason = S_ISLNK(info.st_mode)   ? "a symbolic link"
             : S_ISDIR(info.st_mode) ? "a folder"
                                     : "not a regular file";
    return writeTaken;
}

// The first name of stem + "-" + number + ending from number on where
// nothing stands, not even a dangling link; number ends past it.
std::string freeNumberedName(const std::string& stem, const std::string& ending, int& number) {
    struct stat info;
    std::string name;
    do
        name = stem + "-" + std::to_string(number++) + ending;
    while (lstat(name.c_str(), &info) == 0);
    return name;
}

} // namespace

int writeAllAndClose(int fd, const std::string& bytes, std::string& reason) {
    return closeChecked(fd, writeAll(fd, bytes, reason), reason);
}

int writeNewFile(const std::string& path, const std::string& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return (errno == EEXIST) ? writeTaken : writeNotCreated;
    }
    return fill(fd, path, bytes, reason);
}

int replaceFile(const std::string& path, const std::string& bytes, std::string& reason) {
    bool exists = false;
    struct stat info;
    if (regularOrNothing(path, exists, info, reason) != 0)
        return writeTaken;

    // The replaced file's permissions stay.
    TemporaryFile temporary;
    int error = temporary.open(path, exists ? (info.st_mode & 07777) : newFileMode(), reason);
    if (error == 0)
        error = temporary.fill(bytes, reason);
    return (error == 0) ? temporary.replace(path, reason) : error;
}

int appendToFile(const std::string& path, const std::string& bytes, std::string& reason) {
    bool exists = false;
    struct stat info;
    if (regularOrNothing(path, exists, info, reason) != 0)
        return writeTaken;

    // No link followed and no wait on a pipe put there since the look.
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return (errno == ELOOP) ? writeTaken : writeNotCreated;
    }
    if ((fstat(fd, &info) != 0) || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return writeTaken;
    }
    // A write that fails is undone; an error only the close reports comes
    // too late for that and is reported alone.
    off_t before = info.st_size;
    int error = writeAll(fd, bytes, reason);
    if ((error != 0) && (ftruncate(fd, before) != 0))
        reason += ", and the part written stays";
    error = closeChecked(fd, error, reason);
    if ((error != 0) && !exists)
        ::unlink(path.c_str());
    return error;
}

int writeNumberedFile(const std::string& stem, const std::string& ending, int& number,
                      const std::string& bytes, std::string& name, std::string& reason) {
    // Named before the write, so that a failed one names the file it was for.
    name = freeNumberedName(stem, ending, number);
    TemporaryFile temporary;
    int error = temporary.open(name, newFileMode(), reason);
    if (error == 0)
        error = temporary.fill(bytes, reason);
    if (error != 0)
        return error;
    while ((error = temporary.takeFreeName(name, reason)) == writeTaken)
        name = freeNumberedName(stem, ending, number);
    return error;
}
