#ifndef QUILLMOOR_UTILS_JPEGSCANS_H
#define QUILLMOOR_UTILS_JPEGSCANS_H

#include <cstdint>
#include <istream>

// The scans (start-of-scan segments) of the JPEG stream `in` starts with,
// counted by walking its markers without decoding: every segment's length is
// checked, and a scan's coded data runs to the next marker that is neither a
// restart nor a stuffed byte. Counting stops at the end of the image, at
// damage (the decoder refuses that itself) and once past `stopAfter`, so the
// answer is at most stopAfter + 1. 0 for what is not a JPEG stream. The
// stream is left in any state.
uint32_t countJpegScans(std::istream& in, uint32_t stopAfter);

// Passes over the next n bytes of in: a short stretch is read from the
// stream's buffer (a seek would throw the buffer away and read it again, so
// many small segments would cost a read each), a long one is one seek. False
// (at the end) when the stream fails or ends first.
bool passOver(std::istream& in, uint64_t n);

#endif
