#ifndef QUILLMOOR_UTILS_STRINGS_H
#define QUILLMOOR_UTILS_STRINGS_H

#include <cstddef>
#include <string>

// Byte-string helpers. Case folding touches only 'A' to 'Z'.

// Every occurrence of find replaced, left to right; inserted text is not
// searched again. An empty find changes nothing.
std::string findAndReplace(std::string s, std::string find, std::string replace);
// The same in place; false, with s unchanged, when the result would be longer
// than `limit` bytes (never built then).
bool findAndReplaceWithin(std::string& s, const std::string& find, const std::string& replace,
                          size_t limit);

// s cut before its last '/' or '\\'; s itself when it holds neither.
std::string removeLastPathElement(std::string s);

// The text after the last '/' or '\\'; s itself when it holds neither.
std::string getLastPathElement(std::string s);

// Every '\\' replaced by '/'.
std::string convertPathDelimiter(std::string s);

// A leading '~' replaced by the home directory.
std::string expandHomeDirectory(std::string s);

// s without one pair of enclosing quotes (both '"' or both '\'') when it is
// longer than the pair; s itself otherwise.
std::string unquoted(std::string s);

// s with 'A' to 'Z' folded to lower case; every other byte left alone.
std::string lowerAscii(std::string s);

bool stringEndsWith(const std::string& s, const std::string& ending, bool casesensitive = false);

// `into` made the `length` bytes at `text`, lower-cased; reusing `into`
// allocates nothing once it is large enough.
void assignLowerAscii(std::string& into, const char* text, size_t length);

// Whether the `length` bytes at `name` end with `lowerEnding` (lower case),
// folding the name's case as they are compared; nothing is copied.
bool endsWithFolded(const char* name, size_t length, const std::string& lowerEnding);

#endif
