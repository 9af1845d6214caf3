/*
 * Resolves a test file below the folder named by QUILLMOOR_TEST_DATA, giving an empty path unless
 * it is a regular file.
 */
#include "support/TestData.h"

#include <cstdlib>
#include <sys/stat.h>

std::string testDataPath(const std::string& relative) {
    const char* root = std::getenv("QUILLMOOR_TEST_DATA");
    if (root == nullptr || root[0] == '\0')
        return "";
    std::string path = std::string(root) + "/" + relative;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    return path;
}
