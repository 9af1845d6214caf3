#include "utils/strings.h"

#include "utils/filesystem.h"

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if ((c >= 'A') && (c <= 'Z'))
            c = static_cast<char>(c - 'A' + 'a');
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

bool stringEndsWith(std::string s, std::string ending, bool casesensitive) {
    if (!casesensitive) {
        s = lowerAscii(s);
        ending = lowerAscii(ending);
    }
    if (s.length() < ending.length())
        return false;
    return s.compare(s.length() - ending.length(), ending.length(), ending) == 0;
}
