#ifndef QUILLMOOR_UTILS_MEMORYBUDGET_H
#define QUILLMOOR_UTILS_MEMORYBUDGET_H

#include <cstdint>

class LogLevel;

// What a reader of an outside file may still make, in bytes. The reader
// claims what it is about to make before it makes it: a file's counts and
// offsets can then ask for as much as they like, the reader stops at the
// budget instead of at the end of the machine's memory.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t limit = 0) { reset(limit); }

    // Starts over with `limit` bytes.
    void reset(uint64_t limit) {
        total = limit;
        left = limit;
    }

    // Takes `bytes` when they are within what is left: true. Otherwise takes
    // nothing: false.
    bool claim(uint64_t bytes) {
        if (bytes > left)
            return false;
        left -= bytes;
        return true;
    }

    // Ends the caller's line about a refused claim of `bytes`: "<bytes>
    // bytes, past the [<left> bytes left of the ]<limit> bytes <holder> may
    // hold!" (what is left only when the claim alone is within the limit).
    void explainRefusal(LogLevel& line, uint64_t bytes, const char* holder) const;

private:
    uint64_t total = 0;
    uint64_t left = 0;
};

#endif
