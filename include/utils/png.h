#ifndef QUILLMOOR_UTILS_PNG_H
#define QUILLMOOR_UTILS_PNG_H

#include <string>

// The bytes of a PNG file of width x height RGB pixels (rows of width * 3
// bytes, top row first), made in memory so the caller can check every write
// of them; empty when the encoder fails.
std::string encodePNG(int width, int height, const unsigned char* rgb);

#endif
