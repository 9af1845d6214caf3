#ifndef QUILLMOOR_TEST_SUPPORT_WRITES_H
#define QUILLMOOR_TEST_SUPPORT_WRITES_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

// Waits until every write handed to the program's writer thread so far has
// ended (two minutes at most, however busy the machine), and hands their
// results on as a frame would.
void waitForWrites();

// What a screenshot came to: Render::screenShot's own failure, else what its
// write came to once ended (0, or -2 when it failed).
int screenShotWritten(const std::string& filenameBase);

// Holds a write up, as a slow disk would, until released.
class WriteGate {
public:
    // In the write: waits until released.
    void wait();
    // Until a write waits here (two minutes at most).
    void waitUntilHeld();
    void release();

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, open = false;
};

// Hands the program's writer a write of `bytes` bytes, written nowhere, that
// waits at the gate; returns once it does.
void holdWrites(WriteGate& gate, size_t bytes);

#endif
