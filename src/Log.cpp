#include "Log.h"

#include "global/global.h"

// Defined before the level objects so the list exists before any commit made
// during static initialisation.
std::deque<LogEntry> Log::kept;

// Element i is the writer of level i; constructed in order before main runs.
LogLevel Log::logs[LOG_COUNT] = {LogLevel(LOG_USER), LogLevel(LOG_ERROR), LogLevel(LOG_WARNING),
                                 LogLevel(LOG_INFO), LogLevel(LOG_DEBUG)};

// Callers always pass one of the level constants.
LogLevel& Log::get(int level) {
    assertGreaterThanEqual(level, 0);
    assertLessThan(level, LOG_COUNT);
    return logs[level];
}

unsigned long Log::dropped = 0;
bool Log::holding = false;
std::vector<LogEntry> Log::held;

unsigned long Log::size() {
    return dropped + kept.size();
}

unsigned long Log::firstKept() {
    return dropped;
}

// An entry no longer kept is out of range like one not yet committed.
LogEntry& Log::getEntry(unsigned long i) {
    if (i < dropped)
        throw std::out_of_range("Log::getEntry: entry no longer kept");
    return kept.at(i - dropped);
}

void Log::append(std::string text, int level) {
    if (kept.size() >= maxKeptEntries) {
        kept.pop_front();
        dropped++;
    }
    kept.emplace_back(std::move(text), level);
}

LogLevel::LogLevel(int l) : level(l) {
    stream << std::boolalpha;
}

LogLevel& LogLevel::operator<<(const glm::ivec2& v) {
    return (*this) << v.x << " " << v.y;
}

LogLevel& LogLevel::operator<<(const glm::vec3& v) {
    return (*this) << v.x << " " << v.y << " " << v.z;
}

// Only the last character of the whole pending text decides; exactly that one
// newline is dropped. The entry is stored before the echo, so a failing
// standard output (a reader gone, a full disk) loses only the echo; the
// stream's failure is cleared so the next line is echoed again.
// A line that finds no memory to be kept is dropped whole, so the next one
// starts on its own.
void LogLevel::commitIfComplete() {
    std::string text;
    try {
        text = stream.str();
        if (text.empty() || text.back() != '\n')
            return;
        text.pop_back();
        stream.str(std::string());
        if (Log::holding) {
            Log::held.emplace_back(std::move(text), level);
            return;
        }
        Log::append(text, level);
    } catch (...) {
        discardPending();
        throw;
    }
    Log::echo(text);
}

void Log::echo(const std::string& text) {
    std::cout.clear();
    std::cout << text << std::endl;
}

LogHold::LogHold() {
    assertTrue(!Log::holding);
    Log::holding = true;
}

LogHold::~LogHold() {
    Log::held.clear();
    Log::holding = false;
}

void LogHold::release() noexcept {
    Log::holding = false;
    for (LogEntry& entry : Log::held) {
        OwnCatchScope ownCatch;
        try {
            Log::append(entry.text, entry.level);
        } catch (std::bad_alloc&) {
            continue;
        }
        Log::echo(entry.text);
    }
    Log::held.clear();
}

void LogLevel::discardPending() noexcept {
    OwnCatchScope ownCatch;
    try {
        stream.str(std::string());
    } catch (...) {
    }
    stream.clear();
}

// An insertion that finds no memory only marks the stream as bad; here it
// must throw, so that a cut line is never kept as if it were whole.
void LogLevel::writeFixedLine(std::initializer_list<const char*> pieces) noexcept {
    OwnCatchScope ownCatch;
    try {
        stream.exceptions(std::ios::badbit);
        for (const char* piece : pieces)
            stream << piece;
        stream.exceptions(std::ios::goodbit);
        *this << '\n';
        return;
    } catch (...) {
    }
    discardPending();
    stream.exceptions(std::ios::goodbit);
    std::cout.clear();
    for (const char* piece : pieces)
        std::cout << piece;
    std::cout << std::endl;
}

void Log::outOfMemory(int level, std::initializer_list<const char*> pieces) noexcept {
    logs[(level >= 0) && (level < LOG_COUNT) ? level : LOG_ERROR].writeFixedLine(pieces);
}
