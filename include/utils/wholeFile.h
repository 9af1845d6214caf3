#ifndef QUILLMOOR_UTILS_WHOLEFILE_H
#define QUILLMOOR_UTILS_WHOLEFILE_H

#include <string>

// The whole of a small file in memory, read through ReadableFile. 0 on
// success; ReadableFile's codes (-1 not found, -2 a folder, -3 not a regular
// file, -4 not readable; refusals logged there); -5 larger than maxBytes and
// -6 a read error, both logged at LOG_ERROR. bytes is empty on failure.
int readWholeFile(const std::string& path, unsigned long maxBytes, std::string& bytes);

#endif
