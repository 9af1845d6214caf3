#include "utils/TemporaryFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "utils/safeWrite.h"

namespace {

// Fresh names tried before giving up: one fails only when another process
// took that name first, or took it away before the lock.
const int nameAttempts = 100;

std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    return (slash == std::string::npos) ? "." : path.substr(0, slash + 1);
}

// Puts letters and digits in place of the X's that end pattern, as mkstemp
// does: from the system's random source, else from the clock and the process.
void fillRandomly(std::string& pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t calls = 0;
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits)))
        bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (++calls * 0x9E3779B97F4A7C15ull);
    for (std::string::size_type i = pattern.size(); (i > 0) && (pattern[i - 1] == 'X'); i--) {
        pattern[i - 1] = letters[bits % (sizeof(letters) - 1)];
        bits /= sizeof(letters) - 1;
    }
}

// The answers of a file system that gives no locks at all, as against one
// that could not take this lock.
bool noLocksHere(int error) {
    return (error == ENOLCK) || (error == ENOSYS) || (error == EOPNOTSUPP) || (error == EINVAL);
}

// The answers of a file or folder that has nothing to sync.
bool nothingToSync(int error) {
    return (error == EINVAL) || (error == ENOSYS) || (error == EOPNOTSUPP);
}

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

int lockWherePossible(int fd) {
    int result = 0;
    while (((result = flock(fd, LOCK_EX)) != 0) && (errno == EINTR)) {
    }
    return ((result != 0) && noLocksHere(errno)) ? 0 : result;
}

int syncToDisk(int fd) {
    int result = 0;
    while (((result = fsync(fd)) != 0) && (errno == EINTR)) {
    }
    return ((result != 0) && nothingToSync(errno)) ? 0 : result;
}

int syncFolderOf(const std::string& path, std::string& reason) {
    int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    int error = 0;
    if (syncToDisk(folder) != 0) {
        reason = std::strerror(errno);
        error = writeNameNotSynced;
    }
    ::close(folder);
    return error;
}

bool stillNamed(int fd, const std::string& name) {
    struct stat opened, named;
    return (fstat(fd, &opened) == 0) && (lstat(name.c_str(), &named) == 0) &&
           (opened.st_dev == named.st_dev) && (opened.st_ino == named.st_ino);
}

TemporaryFile::~TemporaryFile() {
    // Removed while the lock still keeps the name ours.
    if (!name.empty())
        ::unlink(name.c_str());
    closeIfOpen(writer);
    closeIfOpen(lock);
}

int TemporaryFile::open(const std::string& path, mode_t mode, std::string& reason) {
    // An unnamed file is linked in through its entry in /proc.
    if (access("/proc/self/fd", X_OK) == 0)
        writer = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (writer >= 0)
        lock = fcntl(writer, F_DUPFD_CLOEXEC, 0);
    if ((lock >= 0) && (lockWherePossible(lock) == 0)) {
        fchmod(writer, mode);
        return 0;
    }
    closeIfOpen(writer);
    closeIfOpen(lock);
    return openNamed(path, mode, reason);
}

int TemporaryFile::openNamed(const std::string& path, mode_t mode, std::string& reason) {
    for (int attempt = 0; attempt < nameAttempts; attempt++) {
        name = temporaryPattern(path);
        writer = mkostemp(&name[0], O_CLOEXEC);
        if (writer < 0) {
            reason = std::strerror(errno);
            name.clear();
            return writeNotCreated;
        }
        lock = fcntl(writer, F_DUPFD_CLOEXEC, 0);
        if ((lock < 0) || (lockWherePossible(lock) != 0)) {
            reason = std::strerror(errno);
            return writeNotCreated; // the destructor removes it
        }
        if (stillNamed(lock, name)) {
            fchmod(writer, mode);
            return 0;
        }
        // Another run's clean-up removed it before the lock: make another.
        name.clear();
        closeIfOpen(writer);
        closeIfOpen(lock);
    }
    reason = "the temporary was removed each time before it could be locked";
    return writeNotCreated;
}

int TemporaryFile::fill(const std::string& bytes, std::string& reason) {
    int error = writeAllAndClose(writer, bytes, reason);
    writer = -1;
    return error;
}

int TemporaryFile::linkAt(const std::string& target) const {
    const std::string self = "/proc/self/fd/" + std::to_string(lock);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
}

// Links the unnamed file in under a fresh name of temporaryPattern(path).
int TemporaryFile::nameUnnamed(const std::string& path, std::string& reason) {
    for (int attempt = 0; attempt < nameAttempts; attempt++) {
        std::string fresh = temporaryPattern(path);
        fillRandomly(fresh);
        if (linkAt(fresh) == 0) {
            // Moved, not copied: a copy that finds no memory would leave the
            // file linked in under a name nothing removes.
            name = std::move(fresh);
            return 0;
        }
        if (errno != EEXIST) {
            unlinkable = true;
            break;
        }
    }
    reason = std::strerror(errno);
    return writeNotReplaced;
}

int TemporaryFile::takeFreeName(const std::string& target, std::string& reason) {
    int result = 0;
    if (name.empty()) {
        result = linkAt(target);
        unlinkable = (result != 0) && (errno != EEXIST);
    } else {
        // Where the file system cannot rename without replacing, a second
        // link does the same.
        result = renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if ((result != 0) && ((errno == EINVAL) || (errno == ENOSYS) || (errno == ENOTSUP))) {
            result = ::link(name.c_str(), target.c_str());
            if (result == 0)
                ::unlink(name.c_str());
        }
    }
    if (result == 0) {
        name.clear();
        return syncFolderOf(target, reason);
    }
    reason = std::strerror(errno);
    return (errno == EEXIST) ? writeTaken : writeNotReplaced;
}

int TemporaryFile::replace(const std::string& target, std::string& reason) {
    if (name.empty()) {
        int error = nameUnnamed(target, reason);
        if (error != 0)
            return error;
    }
    if (::rename(name.c_str(), target.c_str()) != 0) {
        reason = std::strerror(errno);
        return writeNotReplaced;
    }
    name.clear();
    return syncFolderOf(target, reason);
}
