#ifndef QUILLMOOR_LOG_H
#define QUILLMOOR_LOG_H

#include <iostream>
#include <sstream>
#include <string>
#include <deque>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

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

private:
    void commitIfComplete();

    const int level;
    std::ostringstream stream;
};

class Log {
public:
    static LogLevel& get(int level);
    static unsigned long size();
    static LogEntry& getEntry(unsigned long i);

private:
    friend class LogLevel;
    static LogLevel logs[LOG_COUNT];
    // A deque: appending never moves the entries, so a long session (or a
    // flood of data-defect lines) costs no growing copies.
    static std::deque<LogEntry> wholeLog;
};

#endif
