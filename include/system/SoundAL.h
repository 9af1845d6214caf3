#ifndef QUILLMOOR_SYSTEM_SOUNDAL_H
#define QUILLMOOR_SYSTEM_SOUNDAL_H

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "Log.h"

struct SoundImage;

// The OpenAL/ALUT backend of Sound. World sources and listener sources are two
// separate index spaces; buffers are addressed by their load order.
class SoundAL {
public:
    static int initialize();
    static void shutdown();
    static void clear();

    static int numBuffers();
    static int loadBuffer(unsigned char* buffer, unsigned int length);
    // What OpenAL holds of the image once loadBuffer has loaded it; 0 for an
    // image it refuses.
    static uint64_t decodedBytes(const unsigned char* image, unsigned int length);

    static int numSources(bool atListener);
    static int addSource(int buffer, float volume, bool atListener, bool loop);

    static int sourceAt(int source, glm::vec3 pos);
    static void closeRepeatedErrors();
    static void listenAt(glm::vec3 pos, glm::vec3 at, glm::vec3 up);

    static void play(int source, bool atListener);
    static void stop(int source);
    static void stopAll();

    static void setEnabled(bool on);
    static bool getEnabled();

    static void setVolume(float vol);
    static float getVolume();

private:
    static bool init;
    static bool enabled;
    static float volume;
    static std::vector<unsigned int> buffers;
    static std::vector<unsigned int> sources;
    static std::vector<unsigned int> listenerSources;
    static glm::vec3 lastPosition;

    // No audio device could be opened: sound stays off, refused quietly.
    static bool unavailable;
    // The errors of loadBuffer and addSource a load may repeat, capped.
    static CappedLog repeatedErrors;
    // OpenAL plays mu-law codes as they are (AL_EXT_MULAW).
    static bool muLawAsCoded;

    // The OpenAL format in which the samples of a checked image are handed
    // over as they lie in it (PCM and mu-law WAVE), AL_NONE where ALUT
    // decodes the image.
    static int directFormat(const SoundImage& image);
    // A new buffer of the checked image's samples, or AL_NONE with the ALUT
    // error code that says why in `error`.
    static unsigned int createBuffer(const unsigned char* data, unsigned int length,
                                     const SoundImage& image, int& error);
};

#endif
