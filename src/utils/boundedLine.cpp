/*
 * Finds where a comment begins in a command line and reads such lines from a stream up to a length
 * limit. A '#' starts a comment unless it is inside a quote, and a quote opens only at the start
 * of a word. readCommandLine drops everything from the comment on and reports an over-long line
 * instead of keeping it.
 */
#include "utils/boundedLine.h"

#include <cctype>

bool isBlankChar(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isQuoteChar(char c) {
    return (c == '"') || (c == '\'');
}

// Every char updates wordStart, quoted ones too. In `x "a#b" #c` the first '#' is quoted, so the
// comment begins at the second.
bool CommentFinder::beginsComment(char c) {
    bool startsWord = wordStart;
    wordStart = isBlankChar(c);
    if (quote != '\0') {
        if (c == quote)
            quote = '\0';
        return false;
    }
    if (c == '#')
        return true;
    if (startsWord && isQuoteChar(c))
        quote = c;
    return false;
}

// Returns the index of the comment's '#', or the whole length when there is none.
size_t commandPartLength(const std::string& line) {
    CommentFinder finder;
    for (size_t i = 0; i < line.size(); i++) {
        if (finder.beginsComment(line[i]))
            return i;
    }
    return line.size();
}

bool isBlankText(const std::string& text) {
    for (char c : text) {
        if (!isBlankChar(c))
            return false;
    }
    return true;
}

LineRead readCommandLine(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    std::streambuf* source = in.rdbuf();
    if (!in || (source == nullptr))
        return LineRead::End;
    using Traits = std::istream::traits_type;
    CommentFinder finder;
    bool tooLong = false, inComment = false, any = false;
    for (Traits::int_type c = source->sbumpc(); !Traits::eq_int_type(c, Traits::eof());
         c = source->sbumpc()) {
        any = true;
        char ch = Traits::to_char_type(c);
        if (ch == '\n')
            return tooLong ? LineRead::TooLong : LineRead::Line;
        // The rest of an over-long or commented line is still consumed up to its newline, so the
        // next call starts on the next line.
        if (tooLong || inComment)
            continue;
        if (finder.beginsComment(ch)) {
            inComment = true;
            continue;
        }
        if (line.size() == limit) {
            tooLong = true;
            // The swap frees the partial line's memory instead of only clearing it.
            std::string().swap(line);
            continue;
        }
        line.push_back(ch);
    }
    in.setstate(std::ios::eofbit);
    // End is returned only when nothing was read; a last line without a newline still counts as a
    // line.
    if (!any)
        return LineRead::End;
    return tooLong ? LineRead::TooLong : LineRead::Line;
}
