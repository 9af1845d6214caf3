#ifndef QUILLMOOR_UTILS_BOUNDEDLINE_H
#define QUILLMOOR_UTILS_BOUNDEDLINE_H

#include <cstddef>
#include <istream>
#include <string>

// What readBoundedLine found.
enum class LineRead { Line, TooLong, End };

// Reads the next line of `in` (its '\n' dropped, as std::getline does) into
// `line` when it holds at most `limit` bytes: Line. A longer line is passed
// over to its end and never held (`line` is left empty): TooLong. End when
// the input has nothing left.
LineRead readBoundedLine(std::istream& in, std::string& line, size_t limit);

#endif
