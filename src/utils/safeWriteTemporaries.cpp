// The names of the writers' temporaries, and the removal of those a process
// that ended mid-write left behind.

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Log.h"
#include "utils/TemporaryFile.h"
#include "utils/safeWrite.h"

namespace {

// A temporary is called temporaryStart + the name it is for + temporaryEnd,
// whose X's mkstemp turns into letters and digits. The marker keeps a user's
// own hidden copies (".imgui.ini.backup") from ever looking like one.
const std::string temporaryStart = ".";
const std::string temporaryEnd = ".quillmoor-tmp-XXXXXX";

// The folder of path (with its '/', empty for none) and the name in it.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    std::string::size_type slash = path.find_last_of('/');
    folder = (slash == std::string::npos) ? "" : path.substr(0, slash + 1);
    name = (slash == std::string::npos) ? path : path.substr(slash + 1);
}

bool isLetterOrDigit(char c) {
    return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9'));
}

bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if ((c < '0') || (c > '9'))
            return false;
    return true;
}

// The name a temporary called `entry` is for; empty when entry is not named
// like one of ours.
std::string targetOf(const std::string& entry) {
    if ((entry.size() <= temporaryStart.size() + temporaryEnd.size()) ||
        (entry.compare(0, temporaryStart.size(), temporaryStart) != 0))
        return "";
    const std::string::size_type end = entry.size() - temporaryEnd.size();
    for (std::string::size_type i = 0; i < temporaryEnd.size(); i++) {
        char wanted = temporaryEnd[i], found = entry[end + i];
        if ((wanted == 'X') ? !isLetterOrDigit(found) : (found != wanted))
            return "";
    }
    return entry.substr(temporaryStart.size(), end - temporaryStart.size());
}

// Removes the regular file at path unless a running writer holds its lock.
// One that cannot be locked at all (a file system without locks) stays: a
// running writer may hold it all the same. The name is looked at again under
// the lock: a file removed and made anew under it meanwhile is another
// writer's, which may not have locked it yet.
void removeLeftover(const std::string& path) {
    struct stat info;
    if ((lstat(path.c_str(), &info) != 0) || !S_ISREG(info.st_mode))
        return;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if ((fstat(fd, &info) == 0) && S_ISREG(info.st_mode) && (flock(fd, LOCK_EX | LOCK_NB) == 0) &&
        stillNamed(fd, path)) {
        if (::unlink(path.c_str()) == 0)
            Log::get(LOG_INFO) << "Removed unfinished file \"" << path << "\"" << '\n';
        else
            Log::get(LOG_WARNING) << "Could not remove unfinished file \"" << path
                                  << "\": " << std::strerror(errno) << '\n';
    }
    ::close(fd);
}

// Removes the leftovers in folder whose target names `isOurs` accepts.
void removeLeftovers(const std::string& folder,
                     const std::function<bool(const std::string&)>& isOurs) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        std::string target = targetOf(entry->d_name);
        if (!target.empty() && isOurs(target))
            found.push_back(folder + entry->d_name);
    }
    closedir(dir);
    for (const std::string& path : found)
        removeLeftover(path);
}

} // namespace

std::string temporaryPattern(const std::string& path) {
    std::string folder, name;
    splitPath(path, folder, name);
    return folder + temporaryStart + name + temporaryEnd;
}

void removeUnfinishedWrites(const std::string& path) {
    std::string folder, name;
    splitPath(path, folder, name);
    removeLeftovers(folder, [&name](const std::string& target) { return target == name; });
}

void removeUnfinishedNumberedWrites(const std::string& stem, const std::string& ending) {
    std::string folder, name;
    splitPath(stem, folder, name);
    const std::string start = name + "-";
    removeLeftovers(folder, [&start, &ending](const std::string& target) {
        return (target.size() > start.size() + ending.size()) &&
               (target.compare(0, start.size(), start) == 0) &&
               (target.compare(target.size() - ending.size(), ending.size(), ending) == 0) &&
               isNumber(target.substr(start.size(), target.size() - start.size() - ending.size()));
    });
}
