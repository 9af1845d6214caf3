#ifndef QUILLMOOR_SYSTEM_SOUND_H
#define QUILLMOOR_SYSTEM_SOUND_H

#include <cstdint>

#include <glm/vec3.hpp>

// Audio buffers, world and listener sources and the listener. Every call
// forwards to SoundAL.
class Sound {
public:
    static int initialize();
    static void shutdown();
    static void clear();

    static int numBuffers();
    static int loadBuffer(unsigned char* buffer, unsigned int length);
    // What the audio layer holds of the sample image once loadBuffer has
    // loaded it (PCM and mu-law WAVE samples as coded, an image ALUT decodes
    // as ALUT widens it); 0 for an image it refuses.
    static uint64_t decodedBytes(const unsigned char* image, unsigned int length);

    static int numSources(bool atListener);
    static int addSource(int buffer, float volume, bool atListener, bool loop);

    static int sourceAt(int source, glm::vec3 pos);

    // The errors that a load can repeat once per sample or source (a refused
    // sample, no source left) are written the first 100 times: this writes
    // the line counting the rest and starts counting afresh. clear() does
    // it too.
    static void closeRepeatedErrors();
    static void listenAt(glm::vec3 pos, glm::vec3 at, glm::vec3 up);

    static void play(int source, bool atListener);
    static void stop(int source);
    static void stopAll();

    static void setEnabled(bool on);
    static bool getEnabled();

    static void setVolume(float vol);
    static float getVolume();
};

#endif
