#ifndef QUILLMOOR_UTILS_FILESYSTEM_H
#define QUILLMOOR_UTILS_FILESYSTEM_H

#include <string>

#include "utils/Folder.h"

// Both always return a non-empty absolute path: when the working directory
// cannot be read, or HOME is unset or empty, they fall back to the home
// directory of the user database, then to "/".
std::string getCurrentWorkingDirectory();
std::string getHomeDirectory();

#endif
