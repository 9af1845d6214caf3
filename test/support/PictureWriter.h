#ifndef QUILLMOOR_TEST_SUPPORT_PICTUREWRITER_H
#define QUILLMOOR_TEST_SUPPORT_PICTUREWRITER_H

#include <vector>

// A progressive JPEG of side x side colour pixels (4:4:4), written marker by
// marker: one interleaved DC scan, then `scans` - 1 more of the kind below,
// with one-code Huffman tables. `comments` empty comment segments stand
// before the first scan.
enum class LaterScans {
    // AC refinements of one component each, every block passed over by
    // end-of-band runs: the decoder still visits each coefficient.
    skippedBlocks,
    // DC refinements of all three components: one bit a block, cheap.
    dcRefinements,
    // AC scans of one component with no coded data at all: the decoder reads
    // on past it as if zeros followed, and every coefficient of every block
    // decodes to a value (the costliest scan; a few bytes each).
    everyCoefficient,
};
struct JpegDescription {
    unsigned int scans = 1;
    unsigned int side = 8; // a multiple of 8, at most 65535
    LaterScans later = LaterScans::skippedBlocks;
    unsigned int comments = 0;
};
std::vector<unsigned char> progressiveJpeg(const JpegDescription& jpeg);

// A PNG of side x side pixels of `channels` channels of `depth` bits (8 or
// 16), every byte zero, compressed with fixed codes (one literal, then copies
// of 258 bytes): a large picture from a small file. `decodedBytes` sets how
// much the stream inflates to; 0 is exactly the picture's rows.
struct PngDescription {
    unsigned int side = 8;
    unsigned int depth = 8;
    unsigned int channels = 4;
    unsigned long long decodedBytes = 0;
};
std::vector<unsigned char> zeroPng(const PngDescription& png);

#endif
