#include "utils/safeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    int error = closeChecked(fd, writeAll(fd, bytes, reason), reason);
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

// A lock on a temporary for as long as it stands under its own name, so the
// start-up clean-up of another run passes over it. The system drops the lock
// when the process ends, however it ends.
class InUse {
public:
    explicit InUse(const std::string& temporary)
        : fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~InUse() {
        if (fd >= 0)
            ::close(fd);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    int fd;
};

// Makes the temporary of path with the given permissions (mkstemp makes it
// private), locked by `inUse`, and fills it; removed again on failure.
int writeTemporary(const std::string& path, mode_t mode, const std::string& bytes,
                   std::string& temporary, std::unique_ptr<InUse>& inUse, std::string& reason) {
    temporary = temporaryPattern(path);
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return writeNotCreated;
    }
    inUse = std::make_unique<InUse>(temporary);
    fchmod(fd, mode);
    return fill(fd, temporary, bytes, reason);
}

// Gives the finished temporary the name, unless something is there already:
// writeTaken then. Where the file system cannot rename without replacing, a
// second link does the same.
int nameWithoutReplacing(const std::string& temporary, const std::string& name,
                         std::string& reason) {
    int result = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
    if ((result != 0) && ((errno == EINVAL) || (errno == ENOSYS) || (errno == ENOTSUP))) {
        result = ::link(temporary.c_str(), name.c_str());
        if (result == 0)
            ::unlink(temporary.c_str());
    }
    if (result == 0)
        return 0;
    reason = std::strerror(errno);
    return (errno == EEXIST) ? writeTaken : writeNotReplaced;
}

std::string numberedName(const std::string& stem, const std::string& ending, int& number) {
    return stem + "-" + std::to_string(number++) + ending;
}

} // namespace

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
    std::string temporary;
    std::unique_ptr<InUse> inUse;
    int error = writeTemporary(path, exists ? (info.st_mode & 07777) : newFileMode(), bytes,
                               temporary, inUse, reason);
    if (error != 0)
        return error;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        return writeNotReplaced;
    }
    return 0;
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
    name = numberedName(stem, ending, number);
    std::string temporary;
    std::unique_ptr<InUse> inUse;
    int error = writeTemporary(name, newFileMode(), bytes, temporary, inUse, reason);
    if (error != 0)
        return error;
    while ((error = nameWithoutReplacing(temporary, name, reason)) == writeTaken)
        name = numberedName(stem, ending, number);
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}
