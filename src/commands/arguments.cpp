#include "commands/arguments.h"

#include <iterator>

#include "Log.h"
#include "utils/boundedLine.h"

namespace {

// Where the quoted run opened at `open` closes; npos when it never does.
size_t closingQuote(const std::string& s, size_t open) {
    return s.find(s[open], open + 1);
}

} // namespace

std::string withoutComment(const std::string& line) {
    return line.substr(0, commandPartLength(line));
}

int readArgument(std::istream& args, std::string& word, const std::string& prefix, int error) {
    word.clear();
    args >> std::ws;
    if (!isQuoteChar(static_cast<char>(args.peek()))) {
        args >> word;
        return 0;
    }
    // The run may hold blanks, which word extraction stops at.
    std::string rest{std::istreambuf_iterator<char>(args), std::istreambuf_iterator<char>()};
    size_t end = closingQuote(rest, 0);
    if (end == std::string::npos) {
        Log::get(LOG_USER) << prefix << "-Error: Missing closing quote (" << rest[0] << ")" << '\n';
        return error;
    }
    while ((end < rest.size()) && !isBlankChar(rest[end]))
        end++;
    word = rest.substr(0, end);
    return 0;
}
