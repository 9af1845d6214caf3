#ifndef QUILLMOOR_LOADER_DROPLOG_H
#define QUILLMOOR_LOADER_DROPLOG_H

#include "Log.h"

// One line about a dropped record: written to the debug log, or discarded.
class DropLine {
public:
    explicit DropLine(LogLevel* log) : log(log) {}

    template <typename T> DropLine& operator<<(const T& t) {
        if (log != nullptr)
            *log << t;
        return *this;
    }

private:
    LogLevel* log;
};

// The records of one kind that a level reader drops (or leaves empty) for bad
// data. The first few are named in the debug log, the rest only counted in
// one closing line: a damaged file must not add one log entry per record.
class DropLog {
public:
    static constexpr unsigned long named = 3;

    // Counts one dropped record and gives the line that names it.
    DropLine drop() {
        count++;
        return again();
    }

    // A further line about the record dropped last, shown when that one was.
    DropLine again() const { return DropLine(count <= named ? &Log::get(LOG_DEBUG) : nullptr); }

    // The closing line of the records only counted: writes `prefix` and their
    // number, the caller the rest. Discarded when every drop was named.
    DropLine more(const char* prefix) const {
        DropLine line(count > named ? &Log::get(LOG_DEBUG) : nullptr);
        line << prefix << (count > named ? count - named : 0);
        return line;
    }

    unsigned long size() const { return count; }

private:
    unsigned long count = 0;
};

#endif
