/*
 * Reads one directory with readdir, charging each entry other than . and .. to a read callback and
 * handing files and folders to separate callbacks; keeping builds a callback that charges a share
 * and records the path. Any callback that answers false ends the listing, which still returns 0.
 * Only a folder that cannot be opened returns 1.
 */
#include "utils/FolderListing.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

std::function<bool(const std::string& path)> keeping(FolderWalk::Share& share,
                                                     std::vector<std::string>& kept) {
    // Captures by reference, so the share and the vector must outlive the callback.
    return [&share, &kept](const std::string& path) {
        if (!share.keep(path.size()))
            return false;
        kept.push_back(path);
        return true;
    };
}

// Entries passed over are dropped as they are read, so they cost no memory.
int listFolder(const std::string& path, const std::function<bool()>& read, bool listDotFiles,
               bool walksBelow, size_t& foldersBelow, const FolderEntries& entries) {
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return 1;

    std::string full; // reused for every path made
    struct dirent* entry;
    while ((entry = readdir(directory)) != nullptr) {
        const char* entryName = entry->d_name;
        if ((std::strcmp(entryName, ".") == 0) || (std::strcmp(entryName, "..") == 0))
            continue;
        // Reads are charged before the dot-file test, so hidden entries spend reads too.
        if (!read())
            break;
        if (!listDotFiles && (entryName[0] == '.'))
            continue;
        ListedFile listed(path, entryName, full);

        bool isDirectory = (entry->d_type == DT_DIR);
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems do not report entry types; links stay files.
            struct stat info;
            isDirectory = (lstat(listed.path().c_str(), &info) == 0) && S_ISDIR(info.st_mode);
        }

        if (isDirectory && !walksBelow) {
            foldersBelow++;
            continue;
        }
        bool goesOn = isDirectory ? entries.folder(listed.path() + "/") : entries.file(listed);
        if (!goesOn)
            break;
    }

    closedir(directory);
    return 0;
}
