#ifndef QUILLMOOR_CONSOLELOGVIEW_H
#define QUILLMOOR_CONSOLELOGVIEW_H

#include <deque>
#include <string>

#include "Log.h"

// The console's view of the kept log entries. Wrapped entries stand taller
// than one line, so each entry's height is measured once per wrap width and
// only the entries in view are drawn, while the view still ends at the last
// entry. The GUI's draw lists hold at most 65536 vertices per draw call, four
// a character: an entry is shown shortened to its first `shownBytes` bytes
// with a note of the rest; the log keeps it whole.
class ConsoleLogView {
public:
    static const size_t shownBytes = 2000;

    // The text drawn for an entry of `text`.
    static std::string shownText(const std::string& text);

    // Draws the entries whose level `levels` shows, in the current window.
    // True when it measured entries for this frame (new ones, or all of them
    // for a new wrap width): the window's scroll range follows the content
    // only in the next frame.
    bool draw(const bool levels[LOG_COUNT]);

private:
    struct Row {
        float height;          // of the shown text, wrapped
        std::string shortened; // the shown text when shortened, else empty
    };
    bool update(float wrapWidth);
    const Row& row(unsigned long entry) const { return rows[entry - first]; }
    void drawEntry(unsigned long entry) const;

    std::deque<Row> rows; // for the entries from `first` on
    unsigned long first = 0;
    float measuredWidth = -1.0f, measuredFontSize = -1.0f;
};

#endif
