#include "utils/Folder.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <sys/stat.h>

#include "Log.h"
#include "global/global.h"
#include "utils/filesystem.h"
#include "utils/strings.h"

namespace {

// Position of the '/' before the last element, searching backwards from the
// second-to-last character so that a trailing '/' is skipped.
size_t lastElementDelimiter(const std::string& s) {
    if (s.length() <= 1)
        return s.find('/');
    return s.rfind('/', s.length() - 2);
}

// The last element of a path; a trailing '/' is kept.
std::string lastElement(const std::string& s) {
    size_t pos = lastElementDelimiter(s);
    if (pos == std::string::npos)
        return s;
    return s.substr(pos + 1);
}

} // namespace

File::File(std::string file) : path(file) {
    name = lowerAscii(lastElement(path));
}

bool FolderWalk::takeEntry(const std::string& folder, uint64_t pathBytes) {
    if (ended)
        return false;
    if ((entriesLeft > 0) && (pathBytes <= bytesLeft)) {
        entriesLeft--;
        bytesLeft -= pathBytes;
        return true;
    }
    ended = true;
    LogLevel& line = Log::get(LOG_ERROR) << "Folder \"" << folder << "\" is past the ";
    if (entriesLeft == 0)
        line << entryFigure << " entries";
    else
        line << byteFigure << " bytes of paths";
    line << " a folder walk reads: the rest are passed over!" << '\n';
    return false;
}

bool FolderWalk::goesBelow(unsigned int depth, const std::string& folder, size_t found) {
    if (depth < depthFigure)
        return true;
    if (!depthLogged) {
        depthLogged = true;
        Log::get(LOG_ERROR) << "Folder \"" << folder << "\" is " << depth
                            << " folders deep, as deep as a folder walk goes: its folders ("
                            << found << ") are passed over!" << '\n';
    }
    return false;
}

Folder::Folder(std::string folder, bool listDotFiles)
    : Folder(std::move(folder), listDotFiles, std::make_shared<FolderWalk>()) {}

Folder::Folder(std::string folder, bool listDotFiles, std::shared_ptr<FolderWalk> walk)
    : itemsListed(false), listDotFiles(listDotFiles), walk(std::move(walk)) {
    if (folder.empty() || (folder == ".")) {
        path = getCurrentWorkingDirectory();
    } else if ((folder[0] == '.') && ((folder[1] == '/') || (folder[1] == '\\'))) {
        path = getCurrentWorkingDirectory() + folder.substr(1);
    } else if (folder[0] == '/') {
        path = folder;
    } else if (folder[0] == '~') {
        path = getHomeDirectory();
        std::cout << "Home: " << path << std::endl;
        if (folder.length() > 1)
            path += folder.substr(1);
    } else {
        path = getCurrentWorkingDirectory() + "/" + folder;
    }

    path = convertPathDelimiter(path);

    name = lastElement(path);
    if (!name.empty() && (name.back() == '/'))
        name.pop_back();
    name = lowerAscii(name);

    if (path.empty() || (path.back() != '/'))
        path += '/';
}

unsigned long Folder::fileCount() {
    createFolderItems();
    return files.size();
}

File& Folder::getFile(unsigned long i) {
    createFolderItems();
    assertLessThan(i, files.size());
    return files.at(i);
}

unsigned long Folder::folderCount() {
    createFolderItems();
    return folders.size();
}

Folder& Folder::getFolder(unsigned long i) {
    createFolderItems();
    assertLessThan(i, folders.size());
    return folders.at(i);
}

Folder Folder::getParent() {
    size_t pos = lastElementDelimiter(path);
    std::string parent;
    if (pos != std::string::npos)
        parent = path.substr(0, pos);
    if (parent.empty())
        parent = "/";
    return Folder(parent, listDotFiles);
}

void Folder::executeRemoveFiles(std::function<bool(File& f)> func) {
    createFolderItems();
    for (unsigned long i = 0; i < files.size();) {
        if (func(files.at(i)))
            files.erase(files.begin() + static_cast<long>(i));
        else
            i++;
    }
}

void Folder::findFilesEndingWith(std::vector<File>& found, std::string ending, bool casesensitive) {
    createFolderItems();
    for (auto& file : files)
        if (stringEndsWith(file.getName(), ending, casesensitive))
            found.push_back(file);
}

void Folder::createFolderItems() {
    if (itemsListed)
        return;

    std::vector<std::string> foundFiles, foundFolders;
    if (readFolderItems(foundFiles, foundFolders) != 0)
        Log::get(LOG_ERROR) << "Could not open folder " << name << '\n';

    if (!listDotFiles) {
        auto isDotEntry = [](const std::string& s) {
            std::string element = lastElement(s);
            return !element.empty() && (element[0] == '.');
        };
        foundFiles.erase(std::remove_if(foundFiles.begin(), foundFiles.end(), isDotEntry),
                         foundFiles.end());
        foundFolders.erase(std::remove_if(foundFolders.begin(), foundFolders.end(), isDotEntry),
                           foundFolders.end());
    }

    if (!foundFolders.empty() && !walk->goesBelow(depth, path, foundFolders.size()))
        foundFolders.clear();

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(foundFiles.begin(), foundFiles.end());
    std::sort(foundFolders.begin(), foundFolders.end());

    for (auto& f : foundFiles)
        files.emplace_back(f);
    for (auto& f : foundFolders) {
        folders.emplace_back(f, listDotFiles, walk);
        folders.back().depth = depth + 1;
    }

    itemsListed = true;
}

int Folder::readFolderItems(std::vector<std::string>& foundFiles,
                            std::vector<std::string>& foundFolders) {
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return 1;

    std::string prefix = path;
    if (prefix.empty() || (prefix.back() != '/'))
        prefix += '/';

    // A read error mid-listing ends it, and so does the end of what the walk
    // may read; what was read so far is kept.
    struct dirent* entry;
    while ((entry = readdir(directory)) != nullptr) {
        if ((std::strcmp(entry->d_name, ".") == 0) || (std::strcmp(entry->d_name, "..") == 0))
            continue;
        std::string full = prefix + entry->d_name;
        if (!walk->takeEntry(path, full.size()))
            break;

        bool isDirectory = (entry->d_type == DT_DIR);
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems do not report entry types; links stay files.
            struct stat info;
            isDirectory = (lstat(full.c_str(), &info) == 0) && S_ISDIR(info.st_mode);
        }

        if (isDirectory)
            foundFolders.push_back(full + "/");
        else
            foundFiles.push_back(full);
    }

    closedir(directory);
    return 0;
}
