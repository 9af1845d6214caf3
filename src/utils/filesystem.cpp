#include "utils/filesystem.h"

#include <cstdlib>
#include <pwd.h>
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
    if (getcwd(path, sizeof(path)) == nullptr)
        return fallbackDirectory();
    return path;
}

std::string getHomeDirectory() {
    const char* home = std::getenv("HOME");
    if ((home == nullptr) || (home[0] == '\0'))
        return fallbackDirectory();
    return home;
}
