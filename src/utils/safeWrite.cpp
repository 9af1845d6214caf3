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
// Read once, as the program starts: the umask is read by setting it, which
// would change it meanwhile for a file another thread makes.
const mode_t newFileMode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}();

// Where an append's bytes went: from start to end of the file, in one piece
// unless another writer's bytes came between two of its writes.
struct AppendedBytes {
    off_t start = -1; // -1: nothing written yet
    off_t end = -1;
    bool inOnePiece = true;

    // Notes a write of `count` bytes that left fd's offset at the end of them.
    void add(int fd, ssize_t count) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if ((at < 0) || ((start >= 0) && (at - count != end)))
            inOnePiece = false;
        if (start < 0)
            start = at - count;
        end = at;
    }
};

// Writes all of bytes, resuming after partial writes and interruptions;
// notes where they went in `appended` when given.
int writeAll(int fd, const std::string& bytes, std::string& reason,
             AppendedBytes* appended = nullptr) {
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
        if (appended != nullptr)
            appended->add(fd, written);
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
    return (error == 0) ? syncFolderOf(path, reason) : error;
}

// Makes a temporary for path, fills it and gives it its name through
// `giveName`. Where the file system makes unnamed files but will not link
// them in (linkat refused for any reason but a taken name), it is written
// again under a name.
template <typename GiveName>
int writeThroughTemporary(const std::string& path, mode_t mode, const std::string& bytes,
                          GiveName giveName, std::string& reason) {
    int error = 0;
    for (bool named : {false, true}) {
        TemporaryFile temporary;
        error =
            named ? temporary.openNamed(path, mode, reason) : temporary.open(path, mode, reason);
        if (error == 0)
            error = temporary.fill(bytes, reason);
        if (error == 0)
            error = giveName(temporary);
        if (!temporary.linkRefused())
            break;
    }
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

// The first name of stem + "-" + a number from `next` + ending where nothing
// stands, not even a dangling link.
std::string freeNumberedName(const std::string& stem, const std::string& ending,
                             const std::function<int()>& next) {
    struct stat info;
    std::string name;
    do
        name = stem + "-" + std::to_string(next()) + ending;
    while (lstat(name.c_str(), &info) == 0);
    return name;
}

// Fresh opens tried before giving up: one fails only when another append
// removed the file it made between the open and the lock.
const int openAttempts = 100;

// Opens the regular file at path to add to it, made when missing (`made`
// then), and takes its lock where the file system gives locks. A pipe put
// there since the look is not waited on, and no link is followed. The name is
// looked at again under the lock: another append may have removed the file
// it made meanwhile.
int openForAppend(const std::string& path, bool& made, int& fd, std::string& reason) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < openAttempts; attempt++) {
        fd = ::open(path.c_str(), flags);
        made = (fd < 0) && (errno == ENOENT) &&
               ((fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666)) >= 0);
        if ((fd < 0) && (errno == EEXIST))
            continue;
        if (fd < 0) {
            reason = std::strerror(errno);
            return (errno == ELOOP) ? writeTaken : writeNotCreated;
        }
        struct stat info;
        if ((fstat(fd, &info) != 0) || !S_ISREG(info.st_mode)) {
            ::close(fd);
            reason = "not a regular file";
            return writeTaken;
        }
        // A lock that cannot be had only leaves the append unguarded.
        lockWherePossible(fd);
        if (stillNamed(fd, path))
            return 0;
        ::close(fd);
    }
    reason = "the file was removed each time before it could be locked";
    return writeNotCreated;
}

// Takes the bytes of a failed append back out of the file, only while the
// file still ends with them in one piece: another writer's, added since, are
// never cut. The file the append made goes when that leaves it empty.
void undoAppend(int fd, const std::string& path, const AppendedBytes& appended, bool made,
                std::string& reason) {
    struct stat info;
    if (appended.start >= 0) {
        if (!appended.inOnePiece || (fstat(fd, &info) != 0) || (info.st_size != appended.end) ||
            (ftruncate(fd, appended.start) != 0)) {
            reason += ", and the part written stays";
            return;
        }
    }
    if (made && (fstat(fd, &info) == 0) && (info.st_size == 0) && stillNamed(fd, path))
        ::unlink(path.c_str());
}

} // namespace

int writeAllAndClose(int fd, const std::string& bytes, std::string& reason) {
    int error = writeAll(fd, bytes, reason);
    if ((error == 0) && (syncToDisk(fd) != 0)) {
        reason = std::strerror(errno);
        error = writeNotSynced;
    }
    return closeChecked(fd, error, reason);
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
    return writeThroughTemporary(
        path, exists ? (info.st_mode & 07777) : newFileMode, bytes,
        [&](TemporaryFile& temporary) { return temporary.replace(path, reason); }, reason);
}

int appendToFile(const std::string& path, const std::string& bytes, std::string& reason) {
    bool exists = false;
    struct stat info;
    if (regularOrNothing(path, exists, info, reason) != 0)
        return writeTaken;

    bool made = false;
    int fd = -1;
    int error = openForAppend(path, made, fd, reason);
    if (error != 0)
        return error;
    // A write that fails is undone; an error only the close reports comes
    // too late for that and is reported alone.
    AppendedBytes appended;
    error = writeAll(fd, bytes, reason, &appended);
    if ((error == 0) && (syncToDisk(fd) != 0)) {
        reason = std::strerror(errno);
        error = writeNotSynced;
    }
    if (error != 0)
        undoAppend(fd, path, appended, made, reason);
    error = closeChecked(fd, error, reason);
    return ((error == 0) && made) ? syncFolderOf(path, reason) : error;
}

int writeNumberedFile(const std::string& stem, const std::string& ending, int& number,
                      const std::string& bytes, std::string& name, std::string& reason) {
    return writeNumberedFile(
        stem, ending, [&number] { return number++; }, bytes, name, reason);
}

int writeNumberedFile(const std::string& stem, const std::string& ending,
                      const std::function<int()>& next, const std::string& bytes, std::string& name,
                      std::string& reason) {
    // Named before the write, so that a failed one names the file it was for.
    name = freeNumberedName(stem, ending, next);
    return writeThroughTemporary(
        name, newFileMode, bytes,
        [&](TemporaryFile& temporary) {
            int error = 0;
            while ((error = temporary.takeFreeName(name, reason)) == writeTaken)
                name = freeNumberedName(stem, ending, next);
            return error;
        },
        reason);
}
