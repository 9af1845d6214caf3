#ifndef QUILLMOOR_SYSTEM_SOUNDIMAGE_H
#define QUILLMOOR_SYSTEM_SOUNDIMAGE_H

#include <cstdint>

// Where the samples of a sample image lie and how they are coded.
struct SoundImage {
    bool wave = false;  // RIFF WAVE; else Sun AU
    bool muLaw = false; // WAVE samples of 8-bit mu-law codes
    // WAVE only: 1 or 2 channels, 8 or 16 bits a sample, frames a second.
    unsigned int channels = 0;
    unsigned int bits = 0;
    unsigned long sampleRate = 0;
    unsigned long dataOffset = 0;
    unsigned long dataBytes = 0; // in the image

    // What OpenAL holds once ALUT has decoded the image: 8- and 16-bit PCM as
    // they are, mu-law widened to 16 bits, an AU image at most twice its
    // data (ALUT widens its 8-bit codes to 16 bits).
    uint64_t decodedByAlut() const;
};

// Reads the layout of the image at `data` into `image`. ALUT reads images
// without bounding its reads by their length, so the structure is checked
// here: a RIFF WAVE image needs a complete format chunk of a kind OpenAL
// takes and a data chunk that fits; an AU image a complete header and data
// that fits. Returns an ALUT error code (ALUT_ERROR_NO_ERROR: usable).
int readSoundImage(const unsigned char* data, unsigned long length, SoundImage& image);

#endif
