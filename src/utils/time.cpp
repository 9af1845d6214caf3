/*
 * Gives the milliseconds elapsed on the steady clock since the program started or since the last
 * reset. The start time is state shared by both functions, and the wall clock's changes do not
 * affect it.
 */
#include "utils/time.h"

#include <chrono>

namespace {

std::chrono::steady_clock::time_point systemTimerStart = std::chrono::steady_clock::now();

} // namespace

unsigned long systemTimerGet() {
    auto elapsed = std::chrono::steady_clock::now() - systemTimerStart;
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void systemTimerReset() {
    systemTimerStart = std::chrono::steady_clock::now();
}
