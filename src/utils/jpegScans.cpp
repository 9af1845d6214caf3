#include "utils/jpegScans.h"

#include <streambuf>

namespace {

const int endOfFile = std::char_traits<char>::eof();

// Markers are read as the decoder reads them: 0xFF, any fill bytes 0xFF,
// then the code.
class MarkerWalk {
public:
    explicit MarkerWalk(std::istream& in) : in(in), bytes(*in.rdbuf()) {}

    int next() { return bytes.sbumpc(); }

    // The code of the marker that starts here, -1 when none does.
    int marker() {
        if (next() != 0xFF)
            return -1;
        int code = next();
        while (code == 0xFF)
            code = next();
        return (code == endOfFile) ? -1 : code;
    }

    // A segment's length word, then its body passed over; false when the
    // segment does not fit the file.
    bool skipSegment() {
        int high = next(), low = next();
        if ((high == endOfFile) || (low == endOfFile))
            return false;
        uint64_t length = (uint64_t(high) << 8) | uint64_t(low);
        return (length >= 2) && passOver(in, length - 2);
    }

    // A frame header: its lines times its samples a line, the segment passed
    // over; false when it does not fit the file.
    bool frameSize(uint64_t& pixels) {
        int bytes[7];
        for (int& b : bytes) {
            b = next();
            if (b == endOfFile)
                return false;
        }
        uint64_t length = (uint64_t(bytes[0]) << 8) | uint64_t(bytes[1]);
        uint64_t lines = (uint64_t(bytes[3]) << 8) | uint64_t(bytes[4]);
        uint64_t samples = (uint64_t(bytes[5]) << 8) | uint64_t(bytes[6]);
        pixels = lines * samples;
        return (length >= 7) && passOver(in, length - 7);
    }

    // Coded data up to the next marker: its code, -1 at the end of the file.
    int markerAfterData() {
        for (int c = next(); c != endOfFile; c = next()) {
            if (c != 0xFF)
                continue;
            int code = next();
            while (code == 0xFF)
                code = next();
            if (code == endOfFile)
                return -1;
            if ((code != 0x00) && ((code < 0xD0) || (code > 0xD7)))
                return code;
        }
        return -1;
    }

private:
    std::istream& in;
    std::streambuf& bytes;
};

// Start of frame: baseline, extended, progressive, lossless, arithmetic;
// not the Huffman and arithmetic table segments between them (C4, CC) nor
// the reserved C8.
bool frameHeader(int code) {
    return (code >= 0xC0) && (code <= 0xCF) && (code != 0xC4) && (code != 0xC8) && (code != 0xCC);
}

bool standalone(int code) {
    return (code == 0x01) || ((code >= 0xD0) && (code <= 0xD7));
}

} // namespace

bool passOver(std::istream& in, uint64_t n) {
    const uint64_t buffered = 64 << 10;
    if (n <= buffered) {
        in.ignore(static_cast<std::streamsize>(n));
        return uint64_t(in.gcount()) == n;
    }
    std::streamoff at = in.tellg();
    std::streamoff end = in.seekg(0, std::ios_base::end).tellg();
    if ((at < 0) || (end < at))
        return false;
    bool fits = uint64_t(end - at) >= n;
    in.seekg(fits ? at + static_cast<std::streamoff>(n) : end); // at most to the end
    return fits && static_cast<bool>(in);
}

JpegScans countJpegScans(std::istream& in) {
    JpegScans found;
    if (in.rdbuf() == nullptr)
        return found;
    MarkerWalk walk(in);
    if (walk.marker() != 0xD8)
        return found; // no start of image
    int code = walk.marker();
    while ((code >= 0) && (code != 0xD9)) {
        if (standalone(code)) {
            code = walk.marker();
            continue;
        }
        if (frameHeader(code) && (found.pixels == 0)) {
            if (!walk.frameSize(found.pixels))
                break;
            code = walk.marker();
            continue;
        }
        if (!walk.skipSegment())
            break;
        if (code != 0xDA) {
            code = walk.marker();
            continue;
        }
        found.scans++;
        code = walk.markerAfterData();
    }
    return found;
}
