#ifndef QUILLMOOR_TEST_SUPPORT_TESTHELPERS_H
#define QUILLMOOR_TEST_SUPPORT_TESTHELPERS_H

#include <cstdint>
#include <string>

#include <unistd.h>

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include "support/LevelWriter.h"

// The assertion report goes to standard output; a death test matches stderr,
// so the dying child points its standard output there first.
#define EXPECT_ASSERTION(statement, regex)                                                         \
    EXPECT_DEATH(                                                                                  \
        {                                                                                          \
            dup2(2, 1);                                                                            \
            statement;                                                                             \
        },                                                                                         \
        regex)

// Every element of a and b within tolerance, naming the first that is not.
void expectMatrixNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-4f);

// Names parameterised test cases after their game ("TR1", "TR2", "TR3").
std::string gameName(const ::testing::TestParamInfo<LevelGame>& info);

// A fresh empty folder below the build tree: <build>/<group>/<name>.
std::string tempDir(const std::string& group, const std::string& name);

// A fresh empty folder <root>/<name>, where <root> is made once per process
// with mkdtemp in the system's temporary folder and removed when the process
// ends: a short path without blanks, wherever the project is checked out.
std::string shortTempDir(const std::string& name);

// The first line a shell command prints, without its line end; empty when
// it prints nothing or cannot be run.
std::string firstOutputLine(const std::string& command);

// The first X window xdotool's search finds for `criteria` (on `display`,
// else on DISPLAY's), asked until one is found or 120 s have passed; empty
// when there is none.
std::string searchXWindow(const std::string& criteria, const std::string& display = "");

// Whether a GPU's console is there for SDL to show a window on by itself (as
// root, with no desktop on it): tests of having no display cannot rule it out.
bool consoleDisplayOpenable();

// The X window id of the process's visible window titled Quillmoor.
std::string xWindowOf(pid_t pid, const std::string& display = "");

// The whole file as bytes; empty when it cannot be read.
std::string readFileBytes(const std::string& path);

// Peak resident memory of this process so far, in bytes.
uint64_t peakResidentBytes();

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:", "VmSize:"), -1
// when it cannot be read.
long processStatusKiB(const char* field);

// Starts the peak resident memory (VmHWM) over from the current resident size.
void resetResidentPeak();

#endif
