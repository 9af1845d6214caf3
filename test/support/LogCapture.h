#ifndef QUILLMOOR_TEST_SUPPORT_LOGCAPTURE_H
#define QUILLMOOR_TEST_SUPPORT_LOGCAPTURE_H

#include <string>
#include <vector>

#include "Log.h"

// Collects the log entries committed while it exists:
//   LogCapture cap;
//   doSomething();
//   EXPECT_TRUE(cap.contains("Could not open folder "));
class LogCapture {
public:
    LogCapture();

    // Entries committed since construction (or the last clear()), oldest first.
    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> entries(int level) const;
    unsigned long size() const;

    // True when some captured entry holds text as a substring (at the level,
    // if given).
    bool contains(const std::string& text) const;
    bool contains(const std::string& text, int level) const;

    // True when some captured entry is exactly text.
    bool containsExact(const std::string& text) const;

    // All captured texts, one per line, for failure messages.
    std::string text() const;

    void clear();

private:
    unsigned long first() const;

    unsigned long start;
};

#endif
