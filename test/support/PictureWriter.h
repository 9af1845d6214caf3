#ifndef QUILLMOOR_TEST_SUPPORT_PICTUREWRITER_H
#define QUILLMOOR_TEST_SUPPORT_PICTUREWRITER_H

#include <vector>

// A progressive JPEG of 8 x 8 grey pixels in `scans` scans, written marker by
// marker: one interleaved DC scan, then AC scans of one component each, every
// coefficient zero (one-code Huffman tables). `comments` empty comment
// segments stand before the first scan.
std::vector<unsigned char> progressiveJpeg(unsigned int scans, unsigned int comments = 0);

#endif
