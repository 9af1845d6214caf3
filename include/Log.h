#ifndef QUILLMOOR_LOG_H
#define QUILLMOOR_LOG_H

#include <initializer_list>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <deque>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "utils/memoryReserve.h"

const int LOG_USER = 0;
const int LOG_ERROR = 1;
const int LOG_WARNING = 2;
const int LOG_INFO = 3;
const int LOG_DEBUG = 4;
const int LOG_COUNT = 5;

struct LogEntry {
    std::string text;
    int level;

    LogEntry(std::string t, int l) : text(std::move(t)), level(l) {}
};

// The writer of one level. Text accumulates until the pending text ends with a
// newline; then it is committed as one entry and echoed on standard output.
class LogLevel {
public:
    explicit LogLevel(int l);
    LogLevel(const LogLevel&) = delete;
    LogLevel& operator=(const LogLevel&) = delete;

    LogLevel& operator<<(const glm::ivec2& v);
    LogLevel& operator<<(const glm::vec3& v);

    template <typename T> LogLevel& operator<<(T t) {
        stream << t;
        // A failed write (a null text pointer) must not silence the level for
        // the rest of the run; the formatting state is not touched by clear().
        if (stream.fail())
            stream.clear();
        commitIfComplete();
        return *this;
    }

    // The pieces as one line, whole or not at all in the log; on standard
    // output in any case. Never throws (see Log::outOfMemory).
    void writeFixedLine(std::initializer_list<const char*> pieces) noexcept;

private:
    void commitIfComplete();
    void discardPending() noexcept;

    const int level;
    std::ostringstream stream;
};

// Entries are numbered in commit order from 0 for the whole run. Only the
// most recent `maxKeptEntries` are kept in memory (every line is still echoed
// on standard output), so a flood of messages cannot grow the program.
class Log {
public:
    static constexpr unsigned long maxKeptEntries = 10000;

    static LogLevel& get(int level);
    // Entries committed so far in the run, kept or not.
    static unsigned long size();
    // Number of the oldest entry still kept; getEntry() accepts firstKept()
    // up to size() - 1.
    static unsigned long firstKept();
    static LogEntry& getEntry(unsigned long i);

    // For a handler of std::bad_alloc: writes the pieces as one line at
    // `level` without first building a text of them; where even the entry
    // finds no memory, the line still reaches standard output. Never throws.
    static void outOfMemory(int level, std::initializer_list<const char*> pieces) noexcept;

private:
    friend class LogLevel;
    friend class LogHold;
    static void append(std::string text, int level);
    static void echo(const std::string& text);

    static LogLevel logs[LOG_COUNT];
    // A deque: appending and dropping the oldest never move the other
    // entries.
    static std::deque<LogEntry> kept;
    static unsigned long dropped;
    // Lines committed while a LogHold lives, not yet kept or echoed.
    static bool holding;
    static std::vector<LogEntry> held;
};

// Keeps the lines committed while it lives aside, neither kept nor echoed:
// release() commits them in order, as they would have been; those not released
// go with it. For work whose lines are shown only when it succeeds. One at a
// time.
class LogHold {
public:
    LogHold();
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // A line that finds no memory to be kept is dropped, as at a commit.
    void release() noexcept;
};

// One line of a CappedLog: written to its level, or discarded.
class CappedLine {
public:
    explicit CappedLine(LogLevel* log) : log(log) {}

    template <typename T> CappedLine& operator<<(const T& t) {
        if (log != nullptr)
            *log << t;
        return *this;
    }

private:
    LogLevel* log;
};

// The lines of one kind that a load may write once per record (a dropped
// record, an emitter that cannot play): the first `shown` are written, the
// rest only counted, and one closing line gives their number. Damaged data
// cannot flood the log, and small levels log as ever. The closing line is
// written by close() or, when the scope is left before (a load that fails
// part-way), by the destructor: the count is never lost.
class CappedLog {
public:
    static constexpr unsigned long defaultShown = 100;

    // Without a closing line until closeWith() gives one.
    explicit CappedLog(int level, unsigned long shown = defaultShown)
        : level(level), shown(shown) {}
    // The closing line is `prefix`, the number of records only counted, `rest`.
    CappedLog(int level, std::string prefix, std::string rest, unsigned long shown = defaultShown)
        : level(level), shown(shown), prefix(std::move(prefix)), rest(std::move(rest)) {}
    ~CappedLog() { close(); }

    // Counts one record and gives its line.
    CappedLine line() {
        count++;
        return again();
    }

    // A further line about the record counted last, shown when that one was.
    CappedLine again() const { return CappedLine(count <= shown ? &Log::get(level) : nullptr); }

    void closeWith(std::string closingPrefix, std::string closingRest) {
        prefix = std::move(closingPrefix);
        rest = std::move(closingRest);
    }

    // Writes the closing line when records were only counted (nothing when
    // every line was shown); later records start a new count. It may run
    // while a load unwinds for want of memory: a line that finds none is
    // dropped, never thrown.
    void close() noexcept { close(prefix.c_str(), rest.c_str()); }
    // The same with a closing line of these texts, made of nothing new.
    void close(const char* closingPrefix, const char* closingRest) noexcept {
        if ((count > shown) && (*closingRest != '\0')) {
            OwnCatchScope ownCatch;
            try {
                Log::get(level) << closingPrefix << (count - shown) << closingRest;
            } catch (std::bad_alloc&) {
            }
        }
        count = 0;
    }

    unsigned long size() const { return count; }
    // Whether the next record's line is shown.
    bool showsNext() const { return count < shown; }

private:
    int level;
    unsigned long shown;
    unsigned long count = 0;
    std::string prefix, rest;
};

#endif
