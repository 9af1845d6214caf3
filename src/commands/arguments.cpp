#include "commands/arguments.h"

#include <cctype>
#include <iterator>

#include "Log.h"

namespace {

bool isQuote(int c) {
    return (c == '"') || (c == '\'');
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Where the quoted run opened at `open` closes; npos when it never does.
size_t closingQuote(const std::string& s, size_t open) {
    return s.find(s[open], open + 1);
}

} // namespace

std::string withoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '#')
            return line.substr(0, i);
        bool wordStart = (i == 0) || isBlank(line[i - 1]);
        if (wordStart && isQuote(line[i])) {
            i = closingQuote(line, i);
            if (i == std::string::npos)
                return line;
        }
    }
    return line;
}

int readArgument(std::istream& args, std::string& word, const std::string& prefix, int error) {
    word.clear();
    args >> std::ws;
    if (!isQuote(args.peek())) {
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
    while ((end < rest.size()) && !isBlank(rest[end]))
        end++;
    word = rest.substr(0, end);
    return 0;
}
