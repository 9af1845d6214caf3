#ifndef QUILLMOOR_UTILS_TIME_H
#define QUILLMOOR_UTILS_TIME_H

#include <chrono>

// Whole milliseconds of a steady clock since the last systemTimerReset(), or
// since program start before the first reset.
unsigned long systemTimerGet();

// Makes the current instant the timer's zero.
void systemTimerReset();

// Real time between frames at the steady clock's full resolution, for what
// must follow real time however short frames are (whole milliseconds give 0
// for a frame of less than one). Inline: tests that stand in for the
// millisecond timer still have this clock.
class FrameClock {
public:
    // Seconds since the last tick (the first: since the clock was made); never
    // 0, as time must pass from one frame to the next.
    float tick() {
        const float shortest = 1e-6f;
        auto now = std::chrono::steady_clock::now();
        float seconds = std::chrono::duration<float>(now - last).count();
        last = now;
        return (seconds > shortest) ? seconds : shortest;
    }

private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

#endif
