#ifndef QUILLMOOR_UTILS_FILESYSTEM_H
#define QUILLMOOR_UTILS_FILESYSTEM_H

#include <string>

#include "utils/Folder.h"

// Both always return a non-empty absolute path: when the working directory
// cannot be read, or HOME is unset or empty, they fall back to the home
// directory of the user database, then to "/".
std::string getCurrentWorkingDirectory();
std::string getHomeDirectory();

// Whether path names a regular file (after symbolic links) that this process
// may read. Folders, devices and missing paths are not.
bool isReadableFile(const std::string& path);

// Why path is not such a file, in words a message can carry: "not found", "a
// folder", "not a regular file" or "permission denied"; empty when it is one.
// Only looks, never opens.
std::string unreadableReason(const std::string& path);

// Makes the folder and any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

#endif
