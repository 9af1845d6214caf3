#include "utils/strings.h"

#include "utils/filesystem.h"

namespace {

char lowerAsciiChar(char c) {
    return ((c >= 'A') && (c <= 'Z')) ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string lowerAscii(std::string s) {
    for (char& c : s)
        c = lowerAsciiChar(c);
    return s;
}

std::string unquoted(std::string s) {
    bool quoted =
        (s.length() > 2) && (s.front() == s.back()) && ((s.front() == '"') || (s.front() == '\''));
    return quoted ? s.substr(1, s.length() - 2) : s;
}

std::string findAndReplace(std::string s, std::string find, std::string replace) {
    if (find.empty())
        return s;
    size_t pos = 0;
    while ((pos = s.find(find, pos)) != std::string::npos) {
        s.replace(pos, find.length(), replace);
        pos += replace.length();
    }
    return s;
}

std::string removeLastPathElement(std::string s) {
    size_t pos = s.find_last_of("/\\");
    if (pos == std::string::npos)
        return s;
    return s.substr(0, pos);
}

std::string getLastPathElement(std::string s) {
    size_t pos = s.find_last_of("/\\");
    if (pos == std::string::npos)
        return s;
    return s.substr(pos + 1);
}

std::string convertPathDelimiter(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string expandHomeDirectory(std::string s) {
    if (s.empty() || (s[0] != '~'))
        return s;
    return getHomeDirectory() + s.substr(1);
}

// Compared in place: it must not allocate (handlers of std::bad_alloc use it).
bool stringEndsWith(const std::string& s, const std::string& ending, bool casesensitive) {
    if (s.length() < ending.length())
        return false;
    size_t start = s.length() - ending.length();
    for (size_t i = 0; i < ending.length(); i++) {
        char a = s[start + i], b = ending[i];
        if (casesensitive ? (a != b) : (lowerAsciiChar(a) != lowerAsciiChar(b)))
            return false;
    }
    return true;
}
