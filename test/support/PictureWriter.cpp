#include "support/PictureWriter.h"

#include <cstddef>
#include <cstdint>

namespace {

void segment(std::vector<unsigned char>& b, unsigned char marker,
             const std::vector<unsigned char>& body) {
    size_t length = body.size() + 2;
    b.insert(b.end(), {0xFF, marker, static_cast<unsigned char>(length >> 8),
                       static_cast<unsigned char>(length & 0xFF)});
    b.insert(b.end(), body.begin(), body.end());
}

// Coded data bit by bit, most significant first, a 0xFF byte followed by
// the stuffed 0x00; the last byte is padded with ones.
class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out(out) {}
    ~BitWriter() {
        while (filled != 0)
            put(1);
    }

    void put(unsigned int bit) {
        current = static_cast<unsigned char>((current << 1) | (bit & 1));
        if (++filled < 8)
            return;
        out.push_back(current);
        if (current == 0xFF)
            out.push_back(0x00);
        current = 0;
        filled = 0;
    }

private:
    std::vector<unsigned char>& out;
    unsigned char current = 0;
    int filled = 0;
};

// `blocks` blocks of zero DC differences: one one-bit code each.
void zeroDC(std::vector<unsigned char>& b, uint64_t blocks) {
    BitWriter bits(b);
    for (uint64_t i = 0; i < blocks; i++)
        bits.put(0);
}

// `blocks` blocks of one component passed by end-of-band runs: the one-bit
// code of EOB14, then 14 bits of ones, 32767 blocks each.
void endOfBandRuns(std::vector<unsigned char>& b, uint64_t blocks) {
    BitWriter bits(b);
    for (uint64_t left = blocks; left > 0; left -= (left < 32767) ? left : 32767) {
        bits.put(0);
        for (int i = 0; i < 14; i++)
            bits.put(1);
    }
}

// Deflate bits, least significant first; Huffman codes most significant
// bit first.
class DeflateBits {
public:
    explicit DeflateBits(std::vector<unsigned char>& out) : out(out) {}
    ~DeflateBits() {
        if (filled != 0)
            out.push_back(static_cast<unsigned char>(current));
    }

    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; i++)
            bit((value >> i) & 1);
    }
    void code(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; i--)
            bit((value >> i) & 1);
    }

private:
    void bit(uint32_t b) {
        current |= b << filled;
        if (++filled == 8) {
            out.push_back(static_cast<unsigned char>(current));
            current = 0;
            filled = 0;
        }
    }

    std::vector<unsigned char>& out;
    uint32_t current = 0;
    int filled = 0;
};

void bigEndian32(std::vector<unsigned char>& b, uint64_t v) {
    b.insert(b.end(), {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                       static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

// A chunk with a checksum of zeros: the decoder reads none.
void chunk(std::vector<unsigned char>& b, const char* type,
           const std::vector<unsigned char>& body) {
    bigEndian32(b, body.size());
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), body.begin(), body.end());
    bigEndian32(b, 0);
}

// A zlib stream of n zero bytes (n at least 1).
std::vector<unsigned char> zlibZeros(uint64_t n) {
    std::vector<unsigned char> z = {0x78, 0x01};
    {
        DeflateBits bits(z);
        bits.bits(1, 1);    // the last block
        bits.bits(1, 2);    // fixed codes
        bits.code(0x30, 8); // literal 0
        uint64_t left = n - 1;
        for (; left >= 258; left -= 258) {
            bits.code(0xC5, 8); // length 258
            bits.code(0, 5);    // distance 1
        }
        for (; left > 0; left--)
            bits.code(0x30, 8);
        bits.code(0, 7); // end of block
    }
    bigEndian32(z, 0); // the decoder reads no checksum
    return z;
}

} // namespace

std::vector<unsigned char> zeroPng(const PngDescription& png) {
    const unsigned char colour = (png.channels == 4)   ? 6
                                 : (png.channels == 3) ? 2
                                 : (png.channels == 2) ? 4
                                                       : 0;
    const uint64_t rows =
        uint64_t(png.side) * (1 + uint64_t(png.side) * png.channels * png.depth / 8);
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    bigEndian32(header, png.side);
    bigEndian32(header, png.side);
    header.insert(header.end(), {static_cast<unsigned char>(png.depth), colour, 0, 0, 0});
    chunk(b, "IHDR", header);
    chunk(b, "IDAT", zlibZeros((png.decodedBytes > 0) ? png.decodedBytes : rows));
    chunk(b, "IEND", {});
    return b;
}

std::vector<unsigned char> progressiveJpeg(const JpegDescription& jpeg) {
    const unsigned char high = static_cast<unsigned char>(jpeg.side >> 8);
    const unsigned char low = static_cast<unsigned char>(jpeg.side & 0xFF);
    const uint64_t blocks = uint64_t(jpeg.side / 8) * (jpeg.side / 8);
    std::vector<unsigned char> b = {0xFF, 0xD8};
    std::vector<unsigned char> quantisation(65, 1);
    quantisation[0] = 0;
    segment(b, 0xDB, quantisation);
    segment(b, 0xC2, {8, high, low, high, low, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    // One code each: DC difference category 0 and AC EOB14 of one bit; or
    // for every coefficient the longest code (16 zero bits, past the
    // decoder's fast tables) and the longest value.
    const bool everyCoefficient = jpeg.later == LaterScans::everyCoefficient;
    segment(b, 0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    if (everyCoefficient)
        segment(b, 0xC4, {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x0F});
    else
        segment(b, 0xC4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0});
    for (unsigned int c = 0; c < jpeg.comments; c++)
        segment(b, 0xFE, {});
    segment(b, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    zeroDC(b, blocks * 3);
    for (unsigned int s = 1; s < jpeg.scans; s++) {
        const unsigned char component = static_cast<unsigned char>(1 + s % 3);
        if (jpeg.later == LaterScans::dcRefinements) {
            segment(b, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0x10});
            zeroDC(b, blocks * 3); // one correction bit a block
        } else if (everyCoefficient) {
            segment(b, 0xDA, {1, component, 0, 1, 63, 0});
        } else {
            segment(b, 0xDA, {1, component, 0, 1, 63, 0x10});
            endOfBandRuns(b, blocks);
        }
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}
