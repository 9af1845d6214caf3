#include "utils/safeWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Fills and closes the freshly made file at path; removes it on any failure.
int fill(int fd, const std::string& path, const std::string& bytes, std::string& reason) {
    int error = writeAll(fd, bytes, reason);
    // A full disk may only show at the close (delayed allocation, network
    // file systems).
    if ((::close(fd) != 0) && (error == 0)) {
        reason = std::strerror(errno);
        error = writeNotClosed;
    }
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

// A hidden name beside path, unique to this call, with mkstemp's pattern.
std::string temporaryPattern(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string folder = (slash == std::string::npos) ? "" : path.substr(0, slash + 1);
    std::string name = (slash == std::string::npos) ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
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
    struct stat info;
    bool exists = (lstat(path.c_str(), &info) == 0);
    if (exists && !S_ISREG(info.st_mode)) {
        reason = S_ISLNK(info.st_mode)   ? "a symbolic link"
                 : S_ISDIR(info.st_mode) ? "a folder"
                                         : "not a regular file";
        return writeTaken;
    }

    std::string temporary = temporaryPattern(path);
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return writeNotCreated;
    }
    // mkstemp makes the file private; the replaced file's permissions stay.
    fchmod(fd, exists ? (info.st_mode & 07777) : newFileMode());
    int error = fill(fd, temporary, bytes, reason);
    if (error != 0)
        return error;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        return writeNotReplaced;
    }
    return 0;
}

int writeNumberedFile(const std::string& stem, const std::string& ending, int& number,
                      const std::string& bytes, std::string& name, std::string& reason) {
    int error = 0;
    do {
        name = stem + "-" + std::to_string(number++) + ending;
        error = writeNewFile(name, bytes, reason);
    } while (error == writeTaken);
    return error;
}
