/*
 * Loads sound file images into OpenAL buffers and plays them through sources around a listener,
 * with all state in static members shared by every method. initialize() must succeed first; until
 * then each call that reaches OpenAL returns early. Ids are kept in three lists (buffers,
 * positional sources, sources that follow the listener), and callers name sources by their index
 * in the latter two. clear() stops and deletes everything and resets the listener; shutdown() does
 * that before closing ALUT, the context and the device.
 */
#include "system/SoundAL.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <climits>

#include "Log.h"
#include "system/SoundImage.h"

bool SoundAL::init = false;
// Read only by play() and getEnabled(); initialize() clears it when no device exists.
bool SoundAL::enabled = true;
float SoundAL::volume = 1.0f;
std::vector<unsigned int> SoundAL::buffers;
std::vector<unsigned int> SoundAL::sources;
std::vector<unsigned int> SoundAL::listenerSources;
glm::vec3 SoundAL::lastPosition(0.0f, 0.0f, 0.0f);
// Set when initialize() found no device; it silences the not-initialized messages.
bool SoundAL::unavailable = false;
// Whether OpenAL takes mu-law samples itself; if not, mu-law WAVE files are decoded by ALUT.
bool SoundAL::muLawAsCoded = false;
// Without a closing line of its own: a static's destructor runs at exit, when
// the log may be gone. closeRepeatedErrors() gives it.
CappedLog SoundAL::repeatedErrors(LOG_ERROR);

int SoundAL::initialize() {
    if (init) {
        Log::get(LOG_WARNING) << "SoundAL Warning: Already initialized..." << '\n';
        return 0;
    }

    // Without an audio device the program runs on silently: sound is off, said
    // once here, and every later call is refused without further messages.
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = nullptr;
    if (device != nullptr)
        context = alcCreateContext(device, nullptr);
    // Both failures share one path: whatever was opened is released before sound is marked off.
    if ((context == nullptr) || (alcMakeContextCurrent(context) != ALC_TRUE)) {
        Log::get(LOG_ERROR) << "SoundAL Error: No usable audio device, sound is off!" << '\n';
        if (context != nullptr)
            alcDestroyContext(context);
        if (device != nullptr)
            alcCloseDevice(device);
        unavailable = true;
        enabled = false;
        return 0;
    }

    // ALUT starts without a context of its own and works with the one just made current; if it
    // fails, init stays false and -1 is returned.
    if (alutInitWithoutContext(nullptr, nullptr) != AL_TRUE) {
        Log::get(LOG_ERROR) << "SoundAL Error: " << alutGetErrorString(alutGetError()) << '\n';
        return -1;
    }

    unavailable = false;
    muLawAsCoded = (alIsExtensionPresent("AL_EXT_MULAW") == AL_TRUE);
    init = true;
    // Pushes a volume stored before initialization onto the listener.
    setVolume(volume);
    // With the distances addSource() gives each source, gain falls linearly from full at 1024
    // units to silence at 15360 and stays clamped outside that range.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);

    lastPosition = glm::vec3(0.0f, 0.0f, 0.0f);
    listenAt(lastPosition, glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    return 0;
}

void SoundAL::shutdown() {
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Shutdown but not initialized!" << '\n';
        return;
    }

    // Deletion needs the context still current, so clear() comes before anything is torn down.
    clear();
    init = false;
    if (alutExit() != AL_TRUE)
        Log::get(LOG_ERROR) << "SoundAL Error: " << alutGetErrorString(alutGetError()) << '\n';

    // The context and device were made here, not by ALUT: they are ours to close.
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = (context != nullptr) ? alcGetContextsDevice(context) : nullptr;
    alcMakeContextCurrent(nullptr);
    if (context != nullptr)
        alcDestroyContext(context);
    if (device != nullptr)
        alcCloseDevice(device);
}

void SoundAL::closeRepeatedErrors() {
    repeatedErrors.close("SoundAL Error: ", " more errors like these!\n");
}

void SoundAL::clear() {
    closeRepeatedErrors();
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Clear but not initialized!" << '\n';
        return;
    }

    stopAll();

    // Each alGetError() before a deletion drops any earlier error, so the check after it reports
    // only that deletion.
    alGetError();
    if (!sources.empty())
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    sources.clear();
    if (alGetError() != AL_NO_ERROR)
        Log::get(LOG_ERROR) << "SoundAL: Error while deleting sources!" << '\n';

    alGetError();
    if (!listenerSources.empty())
        alDeleteSources(static_cast<ALsizei>(listenerSources.size()), listenerSources.data());
    listenerSources.clear();
    if (alGetError() != AL_NO_ERROR)
        Log::get(LOG_ERROR) << "SoundAL: Error while deleting listener sources!" << '\n';

    // Buffers go last, since OpenAL will not delete a buffer still attached to a source.
    alGetError();
    if (!buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    buffers.clear();
    if (alGetError() != AL_NO_ERROR)
        Log::get(LOG_ERROR) << "SoundAL: Error while deleting buffers!" << '\n';

    // Puts the listener back at the origin facing -Z with +Y up, as initialize() does.
    lastPosition = glm::vec3(0.0f, 0.0f, 0.0f);
    listenAt(lastPosition, glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

int SoundAL::numBuffers() {
    return static_cast<int>(buffers.size());
}

int SoundAL::loadBuffer(unsigned char* buffer, unsigned int length) {
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Buffer load, but not initialized!" << '\n';
        return -1;
    }

    alGetError();
    SoundImage image;
    // Lengths above 0x7FFFFFFF would not fit the signed ALsizei that OpenAL and ALUT take, so they
    // count as corrupt.
    ALenum check = (length > 0x7FFFFFFFu) ? ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA
                                          : readSoundImage(buffer, length, image);
    if (check != ALUT_ERROR_NO_ERROR) {
        repeatedErrors.line() << "SoundAL Error: " << alutGetErrorString(check) << '\n';
        return -2;
    }

    ALenum error = ALUT_ERROR_NO_ERROR;
    // On failure returns AL_NONE and sets error; nothing is added to buffers then.
    ALuint id = createBuffer(buffer, length, image, error);
    if (id == AL_NONE) {
        repeatedErrors.line() << "SoundAL Error: " << alutGetErrorString(error) << '\n';
        return -2;
    }

    // A list that cannot grow must not keep the buffer from being freed.
    try {
        buffers.push_back(id);
    } catch (...) {
        alDeleteBuffers(1, &id);
        throw;
    }
    return static_cast<int>(id);
}

// Picks an OpenAL format that takes the WAVE samples as stored, or AL_NONE when ALUT must decode:
// every Sun audio file, and mu-law WAVE without the extension. Example: 16-bit stereo PCM gives
// AL_FORMAT_STEREO16; 8-bit mono mu-law without the extension gives AL_NONE.
int SoundAL::directFormat(const SoundImage& image) {
    if (!image.wave)
        return AL_NONE;
    bool stereo = (image.channels == 2);
    if (image.muLaw)
        return muLawAsCoded ? (stereo ? AL_FORMAT_STEREO_MULAW_EXT : AL_FORMAT_MONO_MULAW_EXT)
                            : AL_NONE;
    if (image.bits == 8)
        return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

unsigned int SoundAL::createBuffer(const unsigned char* data, unsigned int length,
                                   const SoundImage& image, int& error) {
    ALenum format = directFormat(image);
    if (format == AL_NONE) {
        // ALUT parses the whole file image again; its failure code comes from alutGetError().
        ALuint id = alutCreateBufferFromFileImage(data, static_cast<ALsizei>(length));
        if (id == AL_NONE)
            error = alutGetError();
        return id;
    }

    // The samples go to OpenAL from the image as they lie there: its own
    // copy is the only one made. A failure reads as ALUT's would.
    ALuint id = AL_NONE;
    alGenBuffers(1, &id);
    // loadBuffer() cleared the error state beforehand, so this sees only alGenBuffers' result.
    if (alGetError() != AL_NO_ERROR) {
        error = ALUT_ERROR_GEN_BUFFERS;
        return AL_NONE;
    }
    // A rate beyond ALsizei's range is passed as 0 instead of wrapping to a negative value.
    ALsizei rate = (image.sampleRate > INT_MAX) ? 0 : static_cast<ALsizei>(image.sampleRate);
    // readSoundImage() checked that dataOffset and dataBytes lie inside the image.
    alBufferData(id, format, data + image.dataOffset, static_cast<ALsizei>(image.dataBytes), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        error = ALUT_ERROR_BUFFER_DATA;
        return AL_NONE;
    }
    return id;
}

// Tells how many bytes OpenAL will hold for the image without creating anything: stored sample
// bytes for a direct format, else ALUT's decoded size; unreadable or oversized images give 0.
// Example: 1000 mu-law bytes give 1000 with the extension, 2000 without.
uint64_t SoundAL::decodedBytes(const unsigned char* image, unsigned int length) {
    SoundImage layout;
    if ((length > 0x7FFFFFFFu) || (readSoundImage(image, length, layout) != ALUT_ERROR_NO_ERROR))
        return 0;
    return (directFormat(layout) != AL_NONE) ? layout.dataBytes : layout.decodedByAlut();
}

int SoundAL::numSources(bool atListener) {
    return static_cast<int>(atListener ? listenerSources.size() : sources.size());
}

// Returns the new source's index in its list, or -1 before initialization, -2 for a buffer index
// out of range and -3 when OpenAL cannot create a source.
int SoundAL::addSource(int buffer, float vol, bool atListener, bool loop) {
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Adding source, but not initialized!" << '\n';
        return -1;
    }

    if ((buffer < 0) || (buffer >= numBuffers())) {
        Log::get(LOG_ERROR) << "SoundAL Error: Adding source, but '" << buffer << "' invalid (max '"
                            << numBuffers() << "')!" << '\n';
        return -2;
    }

    ALuint id = 0;
    // Drops any earlier error so the check below sees only alGenSources.
    alGetError();
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        repeatedErrors.line() << "SoundAL Error: Could not create source!" << '\n';
        return -3;
    }

    alSourcei(id, AL_BUFFER, static_cast<ALint>(buffers.at(buffer)));
    alSourcef(id, AL_GAIN, vol);
    alSourcef(id, AL_REFERENCE_DISTANCE, 1024.0f);
    alSourcef(id, AL_MAX_DISTANCE, 15360.0f);
    if (loop)
        alSourcei(id, AL_LOOPING, AL_TRUE);

    if (atListener) {
        // Listener sources start where the listener is, and listenAt() keeps them there.
        alSource3f(id, AL_POSITION, lastPosition.x, lastPosition.y, lastPosition.z);
        listenerSources.push_back(id);
        return static_cast<int>(listenerSources.size()) - 1;
    }

    sources.push_back(id);
    return static_cast<int>(sources.size()) - 1;
}

int SoundAL::sourceAt(int source, glm::vec3 pos) {
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Positioning source, but not initialized!"
                                << '\n';
        return -1;
    }

    // Only positional sources can be placed; listener sources follow listenAt().
    if ((source < 0) || (source >= numSources(false))) {
        Log::get(LOG_ERROR) << "SoundAL: Can't position non-existing source!" << '\n';
        return -2;
    }

    alSource3f(sources.at(source), AL_POSITION, pos.x, pos.y, pos.z);
    return 0;
}

void SoundAL::listenAt(glm::vec3 pos, glm::vec3 at, glm::vec3 up) {
    if (!init) {
        if (!unavailable)
            Log::get(LOG_ERROR) << "SoundAL Error: Positioning listener, but not initialized!"
                                << '\n';
        return;
    }

    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, pos.x, pos.y, pos.z);
    alListenerfv(AL_ORIENTATION, orientation);

    for (unsigned int id : listenerSources)
        alSource3f(id, AL_POSITION, pos.x, pos.y, pos.z);

    lastPosition = pos;
}

void SoundAL::play(int source, bool atListener) {
    // Disabling only blocks new playback; sources already playing keep going.
    if ((!init) || (!enabled))
        return;

    if (atListener) {
        if ((source >= 0) && (source < numSources(true)))
            alSourcePlay(listenerSources.at(source));
        else
            Log::get(LOG_ERROR) << "SoundAL: Can't play non-existing listener source!" << '\n';
    } else {
        if ((source >= 0) && (source < numSources(false)))
            alSourcePlay(sources.at(source));
        else
            Log::get(LOG_ERROR) << "SoundAL: Can't play non-existing source!" << '\n';
    }
}

void SoundAL::stop(int source) {
    if (!init)
        return;

    // Listener sources are not reachable here; they stop only through stopAll() or clear().
    if ((source >= 0) && (source < numSources(false)))
        alSourceStop(sources.at(source));
    else
        Log::get(LOG_ERROR) << "SoundAL: Can't stop non-existing source!" << '\n';
}

void SoundAL::stopAll() {
    if (!init)
        return;

    if (!sources.empty())
        alSourceStopv(static_cast<ALsizei>(sources.size()), sources.data());
    if (!listenerSources.empty())
        alSourceStopv(static_cast<ALsizei>(listenerSources.size()), listenerSources.data());
}

void SoundAL::setEnabled(bool on) {
    enabled = on;
}

bool SoundAL::getEnabled() {
    // Without a device sound stays off, whatever was asked for.
    return enabled && !unavailable;
}

void SoundAL::setVolume(float vol) {
    volume = vol;
    // Before initialization the value is only stored; initialize() applies it.
    if (init)
        alListenerf(AL_GAIN, volume);
}

float SoundAL::getVolume() {
    return volume;
}
