#include "support/PictureWriter.h"

#include <cstddef>

namespace {

void segment(std::vector<unsigned char>& b, unsigned char marker,
             const std::vector<unsigned char>& body) {
    size_t length = body.size() + 2;
    b.insert(b.end(), {0xFF, marker, static_cast<unsigned char>(length >> 8),
                       static_cast<unsigned char>(length & 0xFF)});
    b.insert(b.end(), body.begin(), body.end());
}

} // namespace

std::vector<unsigned char> progressiveJpeg(unsigned int scans, unsigned int comments) {
    std::vector<unsigned char> b = {0xFF, 0xD8};
    std::vector<unsigned char> quantisation(65, 1);
    quantisation[0] = 0;
    segment(b, 0xDB, quantisation);
    segment(b, 0xC2, {8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    for (unsigned char table : {0x00, 0x10}) {
        std::vector<unsigned char> huffman(18, 0);
        huffman[0] = table;
        huffman[1] = 1; // one code of one bit, for symbol 0
        segment(b, 0xC4, huffman);
    }
    for (unsigned int c = 0; c < comments; c++)
        segment(b, 0xFE, {});
    segment(b, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    b.push_back(0x00);
    for (unsigned int s = 1; s < scans; s++) {
        segment(b, 0xDA, {1, static_cast<unsigned char>(1 + s % 3), 0, 1, 63, 0});
        b.push_back(0x00);
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}
