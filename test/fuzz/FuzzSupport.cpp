#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

struct WorkDir {
    std::string path;

    WorkDir() {
        // Memory-backed when there is such a folder: every input is written to
        // a file, and a disk makes that the slowest step.
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (access(base.c_str(), W_OK | X_OK) != 0)
            base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string pattern = (base / "quillmoor-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern + "/";
    }

    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::string& fuzzDir() {
    static WorkDir dir;
    return dir.path;
}

std::string fuzzWrite(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = fuzzDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return "";
    bool ok = (size == 0) || (std::fwrite(data, 1, size, f) == size);
    ok = (std::fclose(f) == 0) && ok;
    return ok ? path : "";
}

void fuzzHeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}
