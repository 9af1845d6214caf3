#ifndef QUILLMOOR_TEST_SUPPORT_TESTDATA_H
#define QUILLMOOR_TEST_SUPPORT_TESTDATA_H

#include <string>

// Real game files live outside the repository, in the folder named by
// QUILLMOOR_TEST_DATA. Returns the full path of `relative` below it, or an
// empty string when the variable is unset or the file is missing.
std::string testDataPath(const std::string& relative);

// Use at the top of a test: skips it, with a message, when the file is absent.
#define QUILLMOOR_REQUIRE_TEST_DATA(var, relative)                                                 \
    std::string var = testDataPath(relative);                                                      \
    if (!var.empty()) {                                                                            \
    } else                                                                                         \
        GTEST_SKIP() << "QUILLMOOR_TEST_DATA unset or " << (relative) << " missing"

#endif
