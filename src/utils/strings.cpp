/*
 * Text helpers that fold ASCII case, strip one pair of matching quotes, replace substrings within
 * a size bound, split paths at the last '/' or '\\', expand a leading '~' and test endings. Each
 * helper that takes its string by value returns a changed copy. The in-place ones
 * (findAndReplaceWithin, assignLowerAscii) write into the caller's string. The ending tests
 * compare without allocating.
 */
#include "utils/strings.h"

#include <algorithm>

#include "utils/filesystem.h"

namespace {

char lowerAsciiChar(char c) {
    // Only 'A' to 'Z' change; other bytes, including those of multibyte UTF-8, pass through
    // unchanged.
    return ((c >= 'A') && (c <= 'Z')) ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string lowerAscii(std::string s) {
    for (char& c : s)
        c = lowerAsciiChar(c);
    return s;
}

std::string unquoted(std::string s) {
    // The length must exceed 2, so a string of just two quotes stays as it is, while "'a'" gives
    // "a".
    bool quoted =
        (s.length() > 2) && (s.front() == s.back()) && ((s.front() == '"') || (s.front() == '\''));
    return quoted ? s.substr(1, s.length() - 2) : s;
}

std::string findAndReplace(std::string s, std::string find, std::string replace) {
    // With npos as the limit no result is too large, so the returned flag can be ignored.
    findAndReplaceWithin(s, find, replace, std::string::npos);
    return s;
}

// The result is sized first, then built in one pass: a replacement costs the
// bytes it moves once, and a result past `limit` is never made.
bool findAndReplaceWithin(std::string& s, const std::string& find, const std::string& replace,
                          size_t limit) {
    // An empty pattern replaces nothing, so the answer is only whether s already fits.
    if (find.empty())
        return s.size() <= limit;
    size_t count = 0;
    // Counts matches without overlap: "aaa" with find "aa" counts 1.
    for (size_t pos = s.find(find); pos != std::string::npos; pos = s.find(find, pos + find.size()))
        count++;
    size_t kept = s.size() - count * find.size();
    // Checks count times replace.size() against the room left by dividing instead of multiplying,
    // so the product cannot overflow. Example: s "abab", find "a", replace "xyz", limit 10: count
    // 2, kept 2, room (10-2)/2 = 4, and 3 fits.
    if ((count > 0) && (replace.size() > (limit - std::min(kept, limit)) / count))
        return false;
    // For the same example the total is 2 + 2*3 = 8, which is within the limit.
    if (kept + count * replace.size() > limit)
        return false;
    if (count == 0)
        return true;
    std::string result;
    result.reserve(kept + count * replace.size());
    size_t from = 0;
    // Each search resumes just past the last match, so matches are taken in the same order as they
    // were counted.
    for (size_t pos = s.find(find); pos != std::string::npos; pos = s.find(find, from)) {
        result.append(s, from, pos - from);
        result += replace;
        from = pos + find.size();
    }
    result.append(s, from, std::string::npos);
    s.swap(result);
    return true;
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
        // Without case sensitivity, only ASCII letters are folded on both sides.
        if (casesensitive ? (a != b) : (lowerAsciiChar(a) != lowerAsciiChar(b)))
            return false;
    }
    return true;
}

void assignLowerAscii(std::string& into, const char* text, size_t length) {
    into.assign(text, length);
    for (char& c : into)
        c = lowerAsciiChar(c);
}

bool endsWithFolded(const char* name, size_t length, const std::string& lowerEnding) {
    if (lowerEnding.size() > length)
        return false;
    const char* tail = name + (length - lowerEnding.size());
    // From the end: most names differ in their last byte.
    for (size_t i = lowerEnding.size(); i-- > 0;) {
        if (lowerAsciiChar(tail[i]) != lowerEnding[i])
            return false;
    }
    return true;
}
