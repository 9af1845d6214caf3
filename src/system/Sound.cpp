/*
 * Sound is a thin front over SoundAL: each method passes its arguments straight through and
 * returns SoundAL's result unchanged, so all state, checks and error messages live there.
 */
#include "system/Sound.h"

#include "system/SoundAL.h"

// Returns 0 also when no audio device exists; sound then stays off instead of failing.
int Sound::initialize() {
    return SoundAL::initialize();
}

void Sound::shutdown() {
    SoundAL::shutdown();
}

void Sound::clear() {
    SoundAL::clear();
}

int Sound::numBuffers() {
    return SoundAL::numBuffers();
}

// Takes a whole WAVE or Sun audio file image; a negative result means failure, -1 before
// initialization and -2 for data that cannot be read or loaded.
int Sound::loadBuffer(unsigned char* buffer, unsigned int length) {
    return SoundAL::loadBuffer(buffer, length);
}

uint64_t Sound::decodedBytes(const unsigned char* image, unsigned int length) {
    return SoundAL::decodedBytes(image, length);
}

int Sound::numSources(bool atListener) {
    return SoundAL::numSources(atListener);
}

int Sound::addSource(int buffer, float volume, bool atListener, bool loop) {
    return SoundAL::addSource(buffer, volume, atListener, loop);
}

void Sound::closeRepeatedErrors() {
    SoundAL::closeRepeatedErrors();
}

int Sound::sourceAt(int source, glm::vec3 pos) {
    return SoundAL::sourceAt(source, pos);
}

void Sound::listenAt(glm::vec3 pos, glm::vec3 at, glm::vec3 up) {
    SoundAL::listenAt(pos, at, up);
}

void Sound::play(int source, bool atListener) {
    SoundAL::play(source, atListener);
}

void Sound::stop(int source) {
    SoundAL::stop(source);
}

void Sound::stopAll() {
    SoundAL::stopAll();
}

void Sound::setEnabled(bool on) {
    SoundAL::setEnabled(on);
}

bool Sound::getEnabled() {
    return SoundAL::getEnabled();
}

void Sound::setVolume(float vol) {
    SoundAL::setVolume(vol);
}

float Sound::getVolume() {
    return SoundAL::getVolume();
}
