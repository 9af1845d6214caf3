/*
 * Views the process-wide Log from the index it had when the capture was made or last cleared.
 * Nothing is copied: every query rereads Log by index up to its current size. first() skips
 * entries the bounded log has dropped since then.
 */
#include "support/LogCapture.h"

#include <algorithm>

// Entries with an index of at least start are the captured ones.
LogCapture::LogCapture() : start(Log::size()) {}

// Entries dropped from the bounded log while capturing are no longer there
// to look at.
unsigned long LogCapture::first() const {
    return std::max(start, Log::firstKept());
}

std::vector<LogEntry> LogCapture::entries() const {
    std::vector<LogEntry> result;
    for (unsigned long i = first(); i < Log::size(); i++)
        result.push_back(Log::getEntry(i));
    return result;
}

std::vector<LogEntry> LogCapture::entries(int level) const {
    std::vector<LogEntry> result;
    for (unsigned long i = first(); i < Log::size(); i++)
        if (Log::getEntry(i).level == level)
            result.push_back(Log::getEntry(i));
    return result;
}

// Counts from start, not first(), so dropped entries still count. With start 10, size 15 and
// firstKept 12, this returns 5 while entries() holds 3.
unsigned long LogCapture::size() const {
    return Log::size() - start;
}

bool LogCapture::contains(const std::string& text) const {
    for (unsigned long i = first(); i < Log::size(); i++)
        if (Log::getEntry(i).text.find(text) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::contains(const std::string& text, int level) const {
    for (unsigned long i = first(); i < Log::size(); i++)
        if ((Log::getEntry(i).level == level) &&
            (Log::getEntry(i).text.find(text) != std::string::npos))
            return true;
    return false;
}

bool LogCapture::containsExact(const std::string& text) const {
    for (unsigned long i = first(); i < Log::size(); i++)
        if (Log::getEntry(i).text == text)
            return true;
    return false;
}

std::string LogCapture::text() const {
    std::string result;
    for (unsigned long i = first(); i < Log::size(); i++)
        result += Log::getEntry(i).text + "\n";
    return result;
}

// Only moves the window to the log's current end; the earlier entries stay in Log.
void LogCapture::clear() {
    start = Log::size();
}
