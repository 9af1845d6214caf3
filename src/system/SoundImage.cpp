/*
 * Reads just enough of a WAVE or Sun audio file image to learn its sample layout and where its
 * samples lie, reporting ALUT error codes. readSoundImage() resets the SoundImage, then picks a
 * reader from the first four bytes; each reader checks offsets and sizes against the length before
 * using them.
 */
#include "system/SoundImage.h"

#include <AL/alut.h>

#include <cstring>

namespace {

unsigned long le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

unsigned long le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

unsigned long be32(const unsigned char* p) {
    return (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The "fmt " chunk's fields (at least 16 bytes): PCM of 8 or 16 bits or
// 8-bit mu-law, one or two channels.
int readWaveFormat(const unsigned char* chunk, SoundImage& image) {
    unsigned long tag = le16(chunk), channels = le16(chunk + 2), bits = le16(chunk + 14);
    image.muLaw = (tag == 7);
    image.channels = static_cast<unsigned int>(channels);
    image.bits = static_cast<unsigned int>(bits);
    image.sampleRate = le32(chunk + 4);
    bool pcm = (tag == 1) && ((bits == 8) || (bits == 16));
    if (!(pcm || (image.muLaw && (bits == 8))) || ((channels != 1) && (channels != 2)))
        return ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
    return ALUT_ERROR_NO_ERROR;
}

int readWave(const unsigned char* data, unsigned long length, SoundImage& image) {
    if ((length < 12) || (std::memcmp(data + 8, "WAVE", 4) != 0))
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    image.wave = true;
    int format = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA; // until a format chunk is read
    unsigned long offset = 12;
    // Chunks start at byte 12, each an 8-byte header (id, little-endian size) and its body.
    // Example: a 16-byte fmt chunk at 12 puts the next header at 36; a data chunk there gives
    // dataOffset 44.
    while ((offset + 8) <= length) {
        const unsigned char* chunk = data + offset;
        unsigned long size = le32(chunk + 4);
        // A subtraction, so offset plus size cannot wrap; the loop condition keeps it from going
        // below zero.
        if (size > (length - offset - 8))
            return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
            format = readWaveFormat(chunk + 8, image);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            image.dataOffset = offset + 8;
            image.dataBytes = size;
            // The first data chunk ends the walk; without an earlier fmt chunk the result stays
            // corrupt.
            return format;
        }
        // Chunks of odd size could be read with or without a pad byte.
        if ((size % 2) != 0)
            return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        offset += 8 + size;
    }
    return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
}

int readSunAudio(const unsigned char* data, unsigned long length, SoundImage& image) {
    if (length < 24)
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    // Big-endian header with data offset at byte 4 and data size at byte 8; the offset may not
    // fall inside the 24-byte header.
    unsigned long offset = be32(data + 4), size = be32(data + 8);
    if ((offset < 24) || (offset > length) || (size > (length - offset)))
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    image.dataOffset = offset;
    image.dataBytes = size;
    return ALUT_ERROR_NO_ERROR;
}

} // namespace

uint64_t SoundImage::decodedByAlut() const {
    // Two bytes per stored byte for mu-law and Sun audio, one for PCM WAVE. Example: 500 mu-law
    // bytes give 1000.
    return uint64_t(dataBytes) * ((muLaw || !wave) ? 2 : 1);
}

int readSoundImage(const unsigned char* data, unsigned long length, SoundImage& image) {
    // Reset first so fields from an earlier file never survive into a failed or partial parse.
    image = SoundImage();
    if ((data == nullptr) || (length < 4))
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    if (std::memcmp(data, "RIFF", 4) == 0)
        return readWave(data, length, image);
    if (std::memcmp(data, ".snd", 4) == 0)
        return readSunAudio(data, length, image);
    return ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
}
