#include "loader/LoaderTR2.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "Log.h"
#include "SoundManager.h"
#include "loader/LevelMemory.h"
#include "system/Sound.h"
#include "utils/memoryReserve.h"

// ---------------------------------------------------------------------------
// Sound

void LoaderTR2::loadSoundSources() {
    uint32_t n =
        readRecords<uint32_t>(LevelRecords::soundSource, recordMemory::soundSource,
                              {inputLimits::levelSoundSources, "sound sources"}, [this](uint32_t) {
                                  glm::vec3 position = readPoint32();
                                  uint16_t id = file.readU16();
                                  uint16_t flags = file.readU16();
                                  SoundManager::addSoundSource(position, id, flags);
                              });
    logSummary(n, " SoundSources", "No SoundSources in this level?!");
}

void LoaderTR2::loadSoundMap() {
    readSoundMap(recordsTR2);
}

void LoaderTR2::readSoundMap(const LevelRecords& records) {
    require(records.soundMapEntries * 2);
    for (uint64_t i = 0; i < records.soundMapEntries; i++)
        SoundManager::addSoundMapEntry(file.read16());
}

void LoaderTR2::loadSoundDetails() {
    uint32_t n = readRecords<uint32_t>(LevelRecords::soundDetail, recordMemory::soundDetail,
                                       [this](uint32_t) {
                                           uint16_t sample = file.readU16();
                                           uint16_t volume = file.readU16();
                                           file.readU16();
                                           file.readU16();
                                           SoundManager::addSoundDetail(sample, volume / 32767.0f);
                                       });
    logSummary(n, " SoundDetails", "No SoundDetails in this level?!");
}

void LoaderTR2::loadSampleIndices() {
    uint32_t n = readRecords<uint32_t>(
        LevelRecords::sampleIndex, recordMemory::sampleIndex,
        [this](uint32_t) { SoundManager::addSampleIndex(static_cast<int>(file.readU32())); });
    logSummary(n, " SampleIndices", "No SampleIndices in this level?!");
}

void LoaderTR2::loadExternalSoundFile(const std::string& f) {
    // No memory, from the first allocation on, fails only the samples; the
    // samples loaded before stay (each is whole), and the handler allocates
    // nothing.
    std::string path;
    int n = 0;
    OwnCatchScope ownCatch;
    try {
        size_t separator = f.find_last_of("/\\");
        if (separator != std::string::npos)
            path = f.substr(0, separator + 1) + "MAIN.SFX";
        else
            path = "MAIN.SFX";

        // A reader of its own: the level's file stays with the level.
        BinaryFile sfx;
        samplePath = path;
        if (sfx.open(path) != 0) {
            Log::get(LOG_INFO) << "LoaderTR2: Can't open \"" << path << "\"!\n";
            return;
        }

        if (!withinFileLimit("LoaderTR2: Sound file", path, uint64_t(sfx.length()),
                             inputLimits::soundFileBytes))
            return;
        startSamples(sfx.descriptor());

        Log::get(LOG_INFO) << "LoaderTR2: Loading \"" << path << "\"\n";
        n = loadSoundFiles(sfx, 0);
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"LoaderTR2: Out of memory loading \"",
                                     path.empty() ? "MAIN.SFX" : path.c_str(), "\"!"});
        return;
    }
    if (n == samplesWithoutAudio)
        Log::get(LOG_INFO) << "LoaderTR2: No audio device, SoundSamples not loaded!\n";
    else if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Loaded " << n << " SoundSamples\n";
    else if (n == 0)
        Log::get(LOG_INFO) << "LoaderTR2: No SoundSamples found!\n";
    else
        Log::get(LOG_ERROR) << "LoaderTR2: Error loading SoundSamples!\n";
}

void LoaderTR2::startSamples(int fd) {
    sampleMemory.reset(budgetFor(heldBytes(fd), 2, 64 << 10, inputLimits::sampleDecodedBytes));
    samplesRead = 0;
}

int LoaderTR2::loadSoundFiles(BinaryReader& sfx, unsigned int count, unsigned int first) {
    int i = 0;
    while (!sfx.eof() && ((count == 0) || (unsigned(i) < count))) {
        unsigned long index = first + unsigned(i);
        if (samplesRead >= inputLimits::samples) {
            Log::get(LOG_ERROR) << logPrefix << "SoundSample " << index << " of \"" << samplePath
                                << "\" is past the " << inputLimits::samples
                                << " SoundSamples a file may have!\n";
            return samplesTooMany;
        }
        samplesRead++;
        SampleImage image;
        if (readSample(sfx, index, image) != 0)
            return -1;
        int loaded = Sound::loadBuffer(image.bytes, image.size);
        // -1: the audio layer has no device; every other sample would be refused alike.
        if (loaded == -1)
            return samplesWithoutAudio;
        if (loaded < 0) {
            sampleDrops.drop() << "LoaderTR2: SoundSample " << index << " was refused!\n";
            return -1;
        }
        i++;
    }
    return i;
}

int LoaderTR2::readSample(BinaryReader& sfx, unsigned long index, SampleImage& image) {
    // One read of the whole image: the budget keeps it far below what a read takes.
    static_assert(inputLimits::sampleDecodedBytes <= 0x7FFFFFFF, "a sample is read in one go");

    long long start = sfx.tell();
    char tag[5] = {0, 0, 0, 0, 0};
    sfx.read(tag, 4);
    if ((sfx.tell() - start != 4) || (std::strncmp(tag, "RIFF", 4) != 0)) {
        sampleDrops.drop() << "LoaderTR2: SoundSamples invalid! (" << index << ", \"" << tag
                           << "\" != \"RIFF\")\n";
        return -1;
    }

    uint32_t riffSize = sfx.readU32();
    uint64_t total = uint64_t(riffSize) + 8;
    if ((sfx.tell() - start != 8) || (total > 0xFFFFFFFFull)) {
        sampleDrops.drop() << "LoaderTR2: SoundSample " << index << " has no valid size!\n";
        return -2;
    }

    auto runsPast = [&]() {
        sampleDrops.drop() << "LoaderTR2: SoundSample " << index << " (" << total
                           << " bytes) runs past the end of the data!\n";
        return -3;
    };
    // The size word is checked against the bytes there and claimed before
    // anything is made for it; a file cut while it is read shows as a short read.
    if (total > uint64_t(std::max(sfx.length() - start, 0LL)))
        return runsPast();
    if (!sampleMemory.claim(total)) {
        LogLevel& log = Log::get(LOG_ERROR) << "LoaderTR2: SoundSample " << index << " of \""
                                            << samplePath << "\" would take ";
        sampleMemory.explainRefusal(log, total, "the samples of a level");
        return -4;
    }
    if (const char* inMemory = sfx.bytesAt(start, static_cast<long long>(total))) {
        // The audio layer only reads the image: the reader's bytes serve.
        image.bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(inMemory));
        sfx.seek(start + static_cast<long long>(total));
    } else {
        sfx.seek(start);
        // Left uninitialised: the read fills it, or says it came up short.
        image.copy.reset(new unsigned char[total]);
        image.bytes = image.copy.get();
        sfx.read(reinterpret_cast<char*>(image.bytes), int(total));
        if (uint64_t(sfx.tell() - start) != total)
            return runsPast();
    }

    // The image goes once it is loaded; what stays is what the audio layer
    // makes of it, up to twice its bytes: the rest is claimed now.
    uint64_t decoded = Sound::decodedBytes(image.bytes, static_cast<unsigned int>(total));
    if ((decoded > total) && !sampleMemory.claim(decoded - total)) {
        LogLevel& log = Log::get(LOG_ERROR)
                        << "LoaderTR2: SoundSample " << index << " of \"" << samplePath
                        << "\" decodes to " << decoded << " bytes and would take another ";
        sampleMemory.explainRefusal(log, decoded - total, "the samples of a level");
        image = SampleImage();
        return -5;
    }
    image.size = static_cast<unsigned int>(total);
    return 0;
}
