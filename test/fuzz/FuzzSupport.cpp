#include "FuzzSupport.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The CPU time one input may take: QUILLMOOR_FUZZ_CPU_SECONDS, 10 s unless
// set (0: no bound). Every target's input runs within it, through the
// linker's wrapping of LLVMFuzzerTestOneInput (test/fuzz/CMakeLists.txt).
// The process's CPU clock counts it, so a busy machine, which stretches only
// the wall clock, fails no input, and an input that truly takes long still
// fails: the line names the figure, and the abort makes libFuzzer keep the
// input as a crash.
namespace {

timer_t cpuTimer;
itimerspec cpuBound{};
char pastBound[200];
size_t pastBoundLength = 0;

void inputPastCpuBound(int) {
    ssize_t written = write(STDERR_FILENO, pastBound, pastBoundLength);
    (void)written;
    std::abort();
}

bool startCpuBound() {
    const char* figure = std::getenv("QUILLMOOR_FUZZ_CPU_SECONDS");
    long seconds =
        ((figure != nullptr) && (*figure != '\0')) ? std::strtol(figure, nullptr, 10) : 10;
    if (seconds <= 0)
        return false;
    int length = std::snprintf(pastBound, sizeof(pastBound),
                               "==%d== ERROR: fuzz input took more than %ld s of CPU time\n",
                               int(getpid()), seconds);
    pastBoundLength = (length > 0) ? size_t(length) : 0;
    struct sigaction action {};
    action.sa_handler = inputPastCpuBound;
    sigemptyset(&action.sa_mask);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    if ((sigaction(SIGXCPU, &action, nullptr) != 0) ||
        (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &cpuTimer) != 0)) {
        std::perror("fuzz: CPU time bound");
        std::abort();
    }
    cpuBound.it_value.tv_sec = seconds;
    return true;
}

} // namespace

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bounded = startCpuBound();
    if (bounded)
        timer_settime(cpuTimer, 0, &cpuBound, nullptr);
    int result = __real_LLVMFuzzerTestOneInput(data, size);
    if (bounded) {
        const itimerspec off{};
        timer_settime(cpuTimer, 0, &off, nullptr);
    }
    return result;
}
