/*
 * Test helpers around the program's file writer: waiting for queued writes, reading a screenshot's
 * write result, and WriteGate, which holds the writer thread inside a write until released.
 */
#include "support/Writes.h"

#include <chrono>

#include "Render.h"
#include "utils/WriteQueue.h"

namespace {

const std::chrono::minutes generous(2);

} // namespace

void waitForWrites() {
    fileWrites().finish(generous);
}

int screenShotWritten(const std::string& filenameBase) {
    // Stays 1 if the callback is never called before the wait ends.
    int written = 1; // not told
    int error = Render::screenShot(filenameBase.c_str(), [&written](int code) { written = code; });
    if (error != 0)
        return error;
    waitForWrites();
    return written;
}

void WriteGate::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    changed.notify_all();
    // held is set and announced before blocking, so waitUntilHeld wakes; open becomes true only in
    // release.
    changed.wait(lock, [this] { return open; });
}

void WriteGate::waitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, generous, [this] { return held; });
}

void WriteGate::release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
}

void holdWrites(WriteGate& gate, size_t bytes) {
    WriteRequest request;
    request.name = "held";
    request.bytes.assign(bytes, 'x');
    // The gate is captured by reference and must outlive the write; until release() is called, the
    // writer thread stays blocked in it.
    request.write = [&gate](const std::string&, WriteResult&) {
        gate.wait();
        return 0;
    };
    std::string reason;
    fileWrites().add(std::move(request), reason);
    gate.waitUntilHeld();
}
