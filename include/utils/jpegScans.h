#ifndef QUILLMOOR_UTILS_JPEGSCANS_H
#define QUILLMOOR_UTILS_JPEGSCANS_H

#include <cstdint>
#include <istream>

// What decoding a JPEG stream costs, read from its markers alone: each scan
// makes the decoder pass over the whole frame again.
struct JpegScans {
    uint32_t scans = 0;  // start-of-scan segments
    uint64_t pixels = 0; // width x height of the first frame header, 0 when none came
};

// The scans of the JPEG stream `in` starts with, counted by walking its
// markers without decoding: every segment's length is checked, and a scan's
// coded data runs to the next marker that is neither a restart nor a stuffed
// byte. Counting stops at the end of the image and at damage (the decoder
// refuses that itself); each scan takes some bytes of the file, so the walk is
// bounded by its size. {0, 0} for what is not a JPEG stream. The stream is
// left in any state.
JpegScans countJpegScans(std::istream& in);

// Passes over the next n bytes of in: a short stretch is read from the
// stream's buffer (a seek would throw the buffer away and read it again, so
// many small segments would cost a read each), a long one is one seek. False
// (at the end) when the stream fails or ends first.
bool passOver(std::istream& in, uint64_t n);

#endif
