/*
 * Answers questions about the file system: the working and home directories with a fallback, why a
 * path cannot be read, and making a folder together with its parents.
 */
#include "utils/filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The home directory of the user database, else "/". Callers append to the
// result without checks, so it is never empty.
std::string fallbackDirectory() {
    struct passwd* entry = getpwuid(getuid());
    if ((entry != nullptr) && (entry->pw_dir != nullptr) && (entry->pw_dir[0] == '/'))
        return entry->pw_dir;
    return "/";
}

} // namespace

std::string getCurrentWorkingDirectory() {
    char path[1024];
    // getcwd fails when the path does not fit in 1024 bytes or the directory is gone.
    if (getcwd(path, sizeof(path)) == nullptr)
        return fallbackDirectory();
    return path;
}

std::string getHomeDirectory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    if ((home == nullptr) || (home[0] == '\0'))
        return fallbackDirectory();
    return home;
}

bool isReadableFile(const std::string& path) {
    return unreadableReason(path).empty();
}

// An empty answer means readable; otherwise the first failing check gives the reason.
std::string unreadableReason(const std::string& path) {
    struct stat info;
    if (path.empty())
        return "not found";
    if (stat(path.c_str(), &info) != 0)
        return (errno == EACCES) ? "permission denied" : "not found";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (access(path.c_str(), R_OK) != 0)
        return "permission denied";
    return "";
}

bool makeFolders(const std::string& path) {
    if (path.empty())
        return false;
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string::size_type slash = path.find_last_of('/');
    // Parents come first, and their result is ignored: a parent that could not be made makes the
    // mkdir below fail.
    if ((slash != std::string::npos) && (slash > 0))
        makeFolders(path.substr(0, slash));
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    // A failed mkdir still succeeds if the folder exists now, for example when something else made
    // it in between.
    return (stat(path.c_str(), &info) == 0) && S_ISDIR(info.st_mode);
}
