/*
 * Shared helpers for tests: matrix comparison, fresh folders below the build tree or below a
 * per-process temporary root, whole-file reads, memory figures from the kernel, and shell commands
 * that find X windows. searchXWindow retries firstOutputLine until a window id appears, and
 * xWindowOf narrows that search to one process's visible window.
 */
#include "support/TestHelpers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

void expectMatrixNear(const glm::mat4& a, const glm::mat4& b, float tolerance) {
    // glm matrices index column first, so a[c][r] is column c, row r.
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
}

std::string gameName(const ::testing::TestParamInfo<LevelGame>& info) {
    switch (info.param) {
    case LevelGame::TR1:
        return "TR1";
    case LevelGame::TR2:
        return "TR2";
    // Any value other than TR1 and TR2 is named TR3.
    default:
        return "TR3";
    }
}

std::string tempDir(const std::string& group, const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(QUILLMOOR_BINARY_DIR) / group / name;
    // Errors are ignored; removing first clears files an earlier run left.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

namespace {

// The per-process root of shortTempDir, removed at exit by the process that
// made it (not by a forked death-test child).
class ShortTempRoot {
public:
    ShortTempRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmoor-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp replaces the XXXXXX in place, so it needs a writable copy ending in a 0 byte; on
        // failure path stays empty.
        if (mkdtemp(name.data()) != nullptr)
            path = name.data();
    }
    ~ShortTempRoot() {
        std::error_code ec;
        // A forked death-test child inherits this static object and runs its destructor on exit;
        // owner, taken when the object was built, keeps the child from removing its parent's
        // folder.
        if (!path.empty() && (getpid() == owner))
            std::filesystem::remove_all(path, ec);
    }
    std::string path;
    pid_t owner = getpid();
};

} // namespace

std::string shortTempDir(const std::string& name) {
    // Built on the first call only, so every call in a process shares one root.
    static ShortTempRoot root;
    // Reports the failure but goes on; with an empty root, the folder is made relative to the
    // working directory.
    EXPECT_FALSE(root.path.empty()) << "mkdtemp failed in the temporary folder";
    std::filesystem::path dir = std::filesystem::path(root.path) / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t peakResidentBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, hence the factor 1024.
    return uint64_t(usage.ru_maxrss) * 1024;
}

long processStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// The temporary stream flushes its text when it is destroyed at the end of the statement; a
// failure to open is ignored.
void resetResidentPeak() {
    // "5" resets the peak to the current resident size (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string firstOutputLine(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return "";
    // One fgets reads at most 255 characters, so longer lines are cut.
    char line[256] = {0};
    if (fgets(line, sizeof(line), p) == nullptr)
        line[0] = '\0';
    pclose(p);
    std::string text = line;
    while (!text.empty() && ((text.back() == '\n') || (text.back() == ' ')))
        text.pop_back();
    return text;
}

// The search walks every window of the display and gives up with an X error
// when one of them closes meanwhile, as other test programs' windows do: a
// failed search is asked again.
std::string searchXWindow(const std::string& criteria, const std::string& display) {
    // Prefixing DISPLAY= sets the variable for the xdotool command alone.
    const std::string on = display.empty() ? "" : "DISPLAY=" + display + " ";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string window;
    // Each try is itself limited to 10 s by timeout, and head keeps only the first id; an empty
    // answer waits 50 ms before the next try.
    while (window.empty() && (std::chrono::steady_clock::now() < deadline)) {
        window = firstOutputLine(on + "timeout 10 xdotool search " + criteria +
                                 " 2>/dev/null | head -n1");
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window;
}

bool consoleDisplayOpenable() {
    std::error_code ec;
    // A missing /dev/dri sets ec and ends the loop at once, giving false; rfind at position 0
    // tests that the name starts with "card".
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if ((entry.path().filename().string().rfind("card", 0) == 0) &&
            (access(entry.path().c_str(), R_OK | W_OK) == 0))
            return true;
    return false;
}

std::string xWindowOf(pid_t pid, const std::string& display) {
    return searchXWindow("--onlyvisible --pid " + std::to_string(pid) + " --name Quillmoor",
                         display);
}
