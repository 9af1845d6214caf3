#ifndef QUILLMOOR_UTILS_BOUNDEDLINE_H
#define QUILLMOOR_UTILS_BOUNDEDLINE_H

#include <cstddef>
#include <istream>
#include <string>

// White space as word extraction skips it, and the two quotes of a quoted
// run, as command lines read them.
bool isBlankChar(char c);
bool isQuoteChar(char c);

// Where a command line's comment begins, one character at a time: at the
// first '#' outside a quoted run. A word that begins with a double or a
// single quote runs to the next quote of the same kind, blanks and '#'
// included; a quote inside a word is an ordinary character, and a quote that
// never closes runs to the end of the line.
class CommentFinder {
public:
    // Takes the line's next character; true when it begins the comment.
    bool beginsComment(char c);

private:
    char quote = '\0'; // the quote of the run being read, if any
    bool wordStart = true;
};

// The bytes of `line` before its comment (all of them when it has none).
size_t commandPartLength(const std::string& line);

// True when `text` holds nothing but white space.
bool isBlankText(const std::string& text);

// What readCommandLine found.
enum class LineRead { Line, TooLong, End };

// Reads the next line of `in` (up to its '\n', which is dropped) and keeps its
// command part in `line`, the comment dropped unread: Line when that part
// holds at most `limit` bytes, however long the comment. A longer command
// part is passed over to the line's end and never held (`line` is left
// empty): TooLong. End when the input has nothing left.
LineRead readCommandLine(std::istream& in, std::string& line, size_t limit);

#endif
