// An input that only spends CPU time, for the check that the CPU time bound
// stops it (tools/fuzz.sh). Past a minute of wall time it gives up: the bound
// did not work.

#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < end)
        spins = spins + 1;
    return 0;
}
