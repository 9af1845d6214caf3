#ifndef QUILLMOOR_SOUNDMANAGER_H
#define QUILLMOOR_SOUNDMANAGER_H

#include <vector>

#include <glm/vec3.hpp>

class CappedLog;

// A positional, looping sound emitter of the level.
class SoundSource {
public:
    SoundSource(glm::vec3 pos, int id, int flags)
        : pos(pos), id(id), flags(flags), source(-1), playing(false) {}

    // Makes the emitter's audio source once: afterwards `source` is its index in
    // the audio layer's world list, or -2 when it could not be made. Why it
    // could not goes to `failures` (capped over a level's emitters), or is
    // written.
    void prepare();
    void prepare(CappedLog& failures);
    void play();
    void stop();

    glm::vec3 getPos() const { return pos; }
    int getID() const { return id; }
    int getFlags() const { return flags; }
    int getSource() const { return source; }
    bool isPlaying() const { return playing; }

private:
    glm::vec3 pos;
    int id;
    int flags;
    int source;
    bool playing;
};

// One sound definition: sample number and gain, and the listener source made
// for it (-1 until made, the audio layer's negative result when that failed).
class SoundDetail {
public:
    SoundDetail(int sample, float volume) : sample(sample), source(-1), volume(volume) {}

    int getSample() const { return sample; }
    float getVolume() const { return volume; }
    int getSource() const { return source; }
    void setSource(int s) { source = s; }

private:
    int sample;
    int source;
    float volume;
};

// The loaded level's sound data. A sound id resolves through the sound map to a
// detail, its sample, and the sample's audio buffer.
class SoundManager {
public:
    static void addSoundSource(glm::vec3 pos, int id, int flags);
    static void addSoundMapEntry(int index);
    static void addSoundDetail(int sample, float volume);
    static void addSampleIndex(int index);

    // Audio buffer index of sound id `id`, or -1 to -7 for the first broken
    // link of the chain. volume and detail may be null.
    static int getIndex(int id, float* volume, SoundDetail** detail);

    // One listener source per playable sound id, one positioned looping source
    // per emitter, every emitter started. Always 0.
    static int prepareSources();

    // 0, -1 id outside the sound map, -2 id not playable.
    static int playSound(int id);

    // Empties the four lists, then the audio layer.
    static void clear();

    // The sound sections of the debug window.
    static void display();

    static unsigned long sizeSoundSources() { return soundSources.size(); }
    static SoundSource& getSoundSource(unsigned long i) { return soundSources.at(i); }
    static unsigned long sizeSoundMap() { return soundMap.size(); }
    static int getSoundMapEntry(unsigned long i) { return soundMap.at(i); }
    static unsigned long sizeSoundDetails() { return soundDetails.size(); }
    static SoundDetail& getSoundDetail(unsigned long i) { return soundDetails.at(i); }
    static unsigned long sizeSampleIndices() { return sampleIndices.size(); }
    static int getSampleIndex(unsigned long i) { return sampleIndices.at(i); }

private:
    // The sections of display().
    static void displaySources();
    static void displayDetails();
    static void displayMapPlayer();

    static std::vector<SoundSource> soundSources;
    static std::vector<int> soundMap;
    static std::vector<SoundDetail> soundDetails;
    static std::vector<int> sampleIndices;
};

#endif
