#ifndef QUILLMOOR_UTILS_FOLDERLISTING_H
#define QUILLMOOR_UTILS_FOLDERLISTING_H

#include <functional>
#include <string>
#include <vector>

#include "utils/Folder.h"

// What one listing of a folder hands out, in the order the system lists
// them: each file by its name and its path, each folder by its path (ending
// with '/'). A handler returning false ends the listing there.
struct FolderEntries {
    std::function<bool(const char* name, const std::string& path)> file;
    std::function<bool(const std::string& path)> folder;
};

// A handler keeping each entry's path in `kept` within `share`; the end of
// the share ends the listing.
std::function<bool(const std::string& path)> keeping(FolderWalk::Share& share,
                                                     std::vector<std::string>& kept);

// Lists the folder `path` (ending with '/') within `share`, links as files,
// dot entries only with `listDotFiles`. Below the depth figure (`walksBelow`
// false) its folders are only counted in `foldersBelow`. The end of the
// share or a read error ends the listing. 0, or 1 when it cannot be opened.
int listFolder(const std::string& path, FolderWalk::Share& share, bool listDotFiles,
               bool walksBelow, size_t& foldersBelow, const FolderEntries& entries);

#endif
