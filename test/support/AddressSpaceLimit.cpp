#include "support/AddressSpaceLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestHelpers.h"

namespace {

// What the process has mapped (VmSize), in bytes; 0 when it cannot be read.
uint64_t mappedBytes() {
    long kilobytes = processStatusKiB("VmSize:");
    return (kilobytes > 0) ? uint64_t(kilobytes) * 1024 : 0;
}

} // namespace

std::string addressSpaceLimitsUnavailable() {
#if defined(__SANITIZE_ADDRESS__)
    return "an address space limit cannot be set under the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return "an address space limit cannot be set under the address sanitizer";
#endif
#endif
    return "";
}

int inChildProcess(const std::function<int()>& run) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int result = 0;
        // An exception that escapes ends the child as it would end the
        // program; the test framework of the parent must not catch it here.
        try {
            result = run();
        } catch (...) {
            std::abort();
        }
        std::fflush(nullptr);
        // No exit handlers: the parent's objects are the parent's to end.
        _exit(result & 0xFF);
    }
    int status = 0;
    while ((waitpid(child, &status, 0) < 0) && (errno == EINTR)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runWithAddressSpaceHeadroom(uint64_t headroom, const std::function<void()>& setUp,
                                const std::function<int()>& run) {
    return inChildProcess([&] {
        setUp();
        uint64_t mapped = mappedBytes();
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(mapped + headroom);
        if ((mapped == 0) || (setrlimit(RLIMIT_AS, &limit) != 0))
            return 255;
        return run();
    });
}
