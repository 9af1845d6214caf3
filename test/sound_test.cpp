// Audio buffers, sources and listener on a real OpenAL device: the wave file
// writer, so what was played can be read back.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/Sound.h"
#include "system/SoundImage.h"

namespace {

std::string outputFile;

// Before anything touches OpenAL: its device writes a float32 stereo wave file.
struct WaveDevice {
    WaveDevice() {
        std::string base = "/tmp/quillmoor-sound-" + std::to_string(getpid());
        outputFile = base + ".wav";
        std::string conf = base + ".conf";
        std::ofstream out(conf);
        out << "[general]\ndrivers = wave\n[wave]\nfile = " << outputFile << "\n";
        out.close();
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveDevice() {
        std::remove(outputFile.c_str());
        std::remove((outputFile.substr(0, outputFile.size() - 4) + ".conf").c_str());
    }
} waveDevice;

void put16(std::vector<unsigned char>& b, unsigned int v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& b, unsigned int v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A mono 16-bit RIFF WAVE image of a 440 Hz tone; dataSize overrides the
// length written in the data chunk header.
std::vector<unsigned char> wave(unsigned int samples, long dataSize = -1) {
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    put32(b, 36 + samples * 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, 22050);
    put32(b, 22050 * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, (dataSize < 0) ? samples * 2 : static_cast<unsigned int>(dataSize));
    for (unsigned int i = 0; i < samples; i++) {
        double v = std::sin(2.0 * M_PI * 440.0 * i / 22050.0) * 20000.0;
        put16(b, static_cast<unsigned int>(static_cast<int16_t>(v)) & 0xFFFF);
    }
    return b;
}

// A Sun AU image: 8-bit linear mono, `dataSize` as written in the header.
std::vector<unsigned char> au(unsigned int samples, long dataSize = -1) {
    std::vector<unsigned char> b = {'.', 's', 'n', 'd'};
    auto be32 = [&b](unsigned int v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back((v >> shift) & 0xFF);
    };
    be32(24);
    be32((dataSize < 0) ? samples : static_cast<unsigned int>(dataSize));
    be32(2); // 8-bit linear PCM
    be32(8000);
    be32(1);
    for (unsigned int i = 0; i < samples; i++)
        b.push_back(static_cast<unsigned char>(i * 13));
    return b;
}

int loadWave(std::vector<unsigned char> bytes) {
    return Sound::loadBuffer(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// The OpenAL names of every source that exists now.
std::vector<ALuint> existingSources() {
    std::vector<ALuint> found;
    for (ALuint name = 1; name < 4096; name++)
        if (alIsSource(name))
            found.push_back(name);
    return found;
}

long fileSize() {
    std::ifstream in(outputFile, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
}

// Largest absolute sample between two byte offsets of the wave file.
float peak(long from, long to) {
    std::ifstream in(outputFile, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    from = std::max(from, 0L) & ~7L;
    to = std::min(to, static_cast<long>(data.size())) & ~7L;
    float best = 0.0f;
    for (long i = from; i + 4 <= to; i += 4) {
        float v;
        std::memcpy(&v, data.data() + i, 4);
        best = std::max(best, std::fabs(v));
    }
    return best;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Death-test suites run first, so the child still finds OpenAL untouched.
TEST(SoundDeathTest, NoDeviceMeansSoundOffNotFailure) {
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nonexistent", 1);
            LogCapture log;
            bool ok = (Sound::initialize() == 0);
            ok = ok && !Sound::getEnabled();
            Sound::setEnabled(true); // what is in effect is said, not what was asked
            ok = ok && !Sound::getEnabled();
            ok =
                ok && (loadWave(wave(100)) == -1) && (Sound::addSource(0, 1.0f, true, false) == -1);
            Sound::play(0, true);
            Sound::listenAt(glm::vec3(1.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
            Sound::clear();
            Sound::shutdown();
            ok = ok && (log.entries(LOG_ERROR).size() == 1) &&
                 log.contains("sound is off", LOG_ERROR);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Sound, BeforeInitializeEverythingIsRefused) {
    LogCapture log;
    EXPECT_EQ(loadWave(wave(100)), -1);
    EXPECT_EQ(Sound::addSource(0, 1.0f, false, false), -1);
    EXPECT_EQ(Sound::sourceAt(0, glm::vec3(0.0f)), -1);
    Sound::listenAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    Sound::clear();
    Sound::shutdown();
    for (const char* m : {"SoundAL Error: Buffer load, but not initialized!",
                          "SoundAL Error: Adding source, but not initialized!",
                          "SoundAL Error: Positioning source, but not initialized!",
                          "SoundAL Error: Positioning listener, but not initialized!",
                          "SoundAL Error: Clear but not initialized!",
                          "SoundAL Error: Shutdown but not initialized!"})
        EXPECT_TRUE(log.containsExact(m)) << m << "\n" << log.text();
    EXPECT_EQ(log.size(), 6u);

    log.clear();
    Sound::play(0, false);
    Sound::stop(0);
    Sound::stopAll();
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(Sound::numBuffers(), 0);
    EXPECT_EQ(Sound::numSources(true), 0);

    Sound::setVolume(0.25f);
    EXPECT_EQ(Sound::getVolume(), 0.25f);
}

TEST(Sound, InitializeAppliesStoredVolumeAndTheDistanceModel) {
    Sound::setVolume(0.25f);
    ASSERT_EQ(Sound::initialize(), 0);
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
    Sound::setVolume(0.5f); // applied at once
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);

    LogCapture log;
    EXPECT_EQ(Sound::initialize(), 0);
    EXPECT_TRUE(log.containsExact("SoundAL Warning: Already initialized...")) << log.text();
    EXPECT_EQ(Sound::getVolume(), 0.5f);
}

class SoundOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Sound::initialize(), 0);
        Sound::clear();
        Sound::setEnabled(true);
        Sound::setVolume(1.0f);
    }
};

TEST_F(SoundOpen, BuffersDecodeFromMemory) {
    int name = loadWave(wave(800));
    EXPECT_GT(name, 0);
    EXPECT_EQ(Sound::numBuffers(), 1);

    EXPECT_GT(loadWave(au(400)), 0);
    EXPECT_EQ(Sound::numBuffers(), 2);

    // Broken and truncated images fail one by one and add nothing.
    std::vector<unsigned char> good = wave(800), goodAU = au(100);
    std::vector<std::vector<unsigned char>> broken = {
        {},
        {'R', 'I', 'F', 'F'},
        std::vector<unsigned char>(64, 0xAB),
        std::vector<unsigned char>(good.begin(), good.begin() + 20),
        std::vector<unsigned char>(good.begin(), good.begin() + 43),
        std::vector<unsigned char>(good.begin(), good.end() - 1), // one data byte short
        wave(10, 0x7FFFFFF0), // data chunk far longer than the image
        std::vector<unsigned char>(goodAU.begin(), goodAU.begin() + 10),
        std::vector<unsigned char>(goodAU.begin(), goodAU.end() - 1),
        au(10, 0x7FFFFFF0),
    };
    for (unsigned long i = 0; i < broken.size(); i++) {
        LogCapture log;
        // An exact-size copy: the sanitizer build catches any read past it.
        std::vector<unsigned char> bytes(broken[i]);
        unsigned char* data = bytes.empty() ? nullptr : bytes.data();
        EXPECT_EQ(Sound::loadBuffer(data, static_cast<unsigned int>(bytes.size())), -2)
            << "image " << i;
        EXPECT_TRUE(log.contains("SoundAL Error: ", LOG_ERROR)) << "image " << i;
    }
    EXPECT_EQ(Sound::numBuffers(), 2);
}

// What the loaders charge for an image is what OpenAL holds of it: 8- and
// 16-bit PCM and mu-law codes as they are; a kind OpenAL does not take is
// refused and charged nothing.
TEST_F(SoundOpen, DecodedBytesAreWhatOpenALHolds) {
    auto withFormat = [](unsigned int tag, unsigned int channels, unsigned int bits) {
        std::vector<unsigned char> b = wave(600);
        b[20] = static_cast<unsigned char>(tag);
        b[22] = static_cast<unsigned char>(channels);
        b[34] = static_cast<unsigned char>(bits);
        return b;
    };
    const struct {
        const char* what;
        std::vector<unsigned char> image;
        uint64_t held; // 0: refused
    } cases[] = {
        {"16-bit mono", withFormat(1, 1, 16), 1200}, {"8-bit stereo", withFormat(1, 2, 8), 1200},
        {"mu-law mono", withFormat(7, 1, 8), 1200},  {"float samples", withFormat(3, 1, 32), 0},
        {"three channels", withFormat(1, 3, 16), 0}, {"mu-law of 16 bits", withFormat(7, 1, 16), 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = c.image;
        unsigned int length = static_cast<unsigned int>(bytes.size());
        EXPECT_EQ(Sound::decodedBytes(bytes.data(), length), c.held) << c.what;
        LogCapture log;
        int name = Sound::loadBuffer(bytes.data(), length);
        if (c.held == 0) {
            EXPECT_EQ(name, -2) << c.what;
            EXPECT_TRUE(log.contains("SoundAL Error: ", LOG_ERROR)) << c.what;
            continue;
        }
        ASSERT_GT(name, 0) << c.what << "\n" << log.text();
        ALint size = 0;
        alGetBufferi(static_cast<ALuint>(name), AL_SIZE, &size);
        EXPECT_EQ(uint64_t(size), c.held) << c.what;
    }
}

// A RIFF WAVE image of `dataBytes` bytes of samples in the given coding,
// with `fmtExtra` bytes more in its format chunk and, when `listBefore`, an
// unknown chunk before its data.
struct WaveFormat {
    unsigned int tag, channels, bits, rate, dataBytes, fmtExtra;
    bool listBefore;
};

std::vector<unsigned char> waveOf(const WaveFormat& f) {
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    b.insert(b.end(), {'f', 'm', 't', ' '});
    put32(b, 16 + f.fmtExtra);
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.rate * f.channels * f.bits / 8);
    put16(b, f.channels * f.bits / 8);
    put16(b, f.bits);
    b.resize(b.size() + f.fmtExtra, 0);
    if (f.listBefore) {
        b.insert(b.end(), {'L', 'I', 'S', 'T'});
        put32(b, 6);
        b.insert(b.end(), {'I', 'N', 'F', 'O', 0, 0});
    }
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, f.dataBytes);
    for (unsigned int i = 0; i < f.dataBytes; i++)
        b.push_back(static_cast<unsigned char>(i * 37));
    unsigned long riff = b.size() - 8;
    for (int i = 0; i < 4; i++)
        b[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    return b;
}

struct BufferShape {
    ALint frequency = 0, channels = 0, bits = 0, size = 0;
    ALint frames() const { return (bits > 0 && channels > 0) ? size / (bits / 8) / channels : 0; }
};

BufferShape shapeOf(ALuint name) {
    BufferShape s;
    alGetBufferi(name, AL_FREQUENCY, &s.frequency);
    alGetBufferi(name, AL_CHANNELS, &s.channels);
    alGetBufferi(name, AL_BITS, &s.bits);
    alGetBufferi(name, AL_SIZE, &s.size);
    return s;
}

// The audio layer hands the samples of PCM and mu-law images to OpenAL
// itself, from where their data chunk starts: each buffer has the rate,
// channels and frames ALUT would have made of the image, mu-law as its 8-bit
// codes where ALUT widens them (OpenAL plays both alike), and what ALUT
// refuses is refused.
TEST_F(SoundOpen, SamplesReachOpenALAsAlutDecodesThem) {
    const struct {
        const char* what;
        WaveFormat format;
    } cases[] = {
        {"8-bit mono", {1, 1, 8, 22050, 1000, 0, false}},
        {"8-bit stereo", {1, 2, 8, 11025, 1000, 0, false}},
        {"16-bit mono", {1, 1, 16, 22050, 1000, 0, false}},
        {"16-bit stereo", {1, 2, 16, 44100, 1000, 0, false}},
        {"mu-law mono", {7, 1, 8, 8000, 999, 0, false}},
        {"mu-law stereo", {7, 2, 8, 22050, 1000, 0, false}},
        {"a longer format chunk, a chunk before the data", {1, 1, 16, 22050, 600, 2, true}},
        {"no samples", {1, 1, 16, 22050, 0, 0, false}},
        {"16-bit, half a sample over", {1, 1, 16, 22050, 1001, 0, false}},
        {"16-bit stereo, half a frame over", {1, 2, 16, 22050, 1002, 0, false}},
        {"no sample rate", {1, 1, 8, 0, 100, 0, false}},
        {"a sample rate past 31 bits", {1, 1, 8, 0x80000000u, 100, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> image = waveOf(c.format);
        unsigned int length = static_cast<unsigned int>(image.size());
        alGetError();
        ALuint alut = alutCreateBufferFromFileImage(image.data(), static_cast<ALsizei>(length));
        LogCapture log;
        int ours = Sound::loadBuffer(image.data(), length);
        if (alut == AL_NONE) {
            EXPECT_EQ(ours, -2);
            EXPECT_TRUE(log.contains("SoundAL Error: ", LOG_ERROR)) << log.text();
            continue;
        }
        ASSERT_GT(ours, 0) << log.text();
        SoundImage layout;
        ASSERT_EQ(readSoundImage(image.data(), length, layout), ALUT_ERROR_NO_ERROR);
        EXPECT_EQ(layout.dataOffset, image.size() - c.format.dataBytes);
        BufferShape expected = shapeOf(alut), got = shapeOf(static_cast<ALuint>(ours));
        alDeleteBuffers(1, &alut);
        EXPECT_EQ(got.frequency, expected.frequency);
        EXPECT_EQ(got.channels, expected.channels);
        EXPECT_EQ(got.frames(), expected.frames());
        EXPECT_EQ(got.bits, (c.format.tag == 7) ? 8 : expected.bits);
        EXPECT_EQ(uint64_t(got.size), Sound::decodedBytes(image.data(), length));
    }
}

// The samples embedded in a real TR1 level, each image taken by its own RIFF
// length, all decode.
TEST_F(SoundOpen, RealLevelSamplesDecode) {
    QUILLMOOR_REQUIRE_TEST_DATA(path, "tr1/LEVEL2_DEMO.PHD");
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    int decoded = 0;
    for (size_t o = 0; o + 12 <= file.size(); o++) {
        if ((std::memcmp(&file[o], "RIFF", 4) != 0) || (std::memcmp(&file[o + 8], "WAVE", 4) != 0))
            continue;
        unsigned long size = file[o + 4] | (file[o + 5] << 8) | (file[o + 6] << 16) |
                             (static_cast<unsigned long>(file[o + 7]) << 24);
        if (o + 8 + size > file.size())
            continue; // "RIFF" inside some sample's data
        std::vector<unsigned char> image(file.begin() + o, file.begin() + o + 8 + size);
        EXPECT_GT(loadWave(image), 0) << "sample at " << o;
        decoded++;
    }
    EXPECT_GT(decoded, 50);
}

TEST_F(SoundOpen, SourcesInTwoListsWithTheirParameters) {
    ASSERT_GT(loadWave(wave(800)), 0);
    ASSERT_GT(loadWave(wave(400)), 0);

    LogCapture log;
    EXPECT_EQ(Sound::addSource(2, 1.0f, false, true), -2);
    EXPECT_TRUE(log.containsExact("SoundAL Error: Adding source, but '2' invalid (max '2')!"))
        << log.text();
    EXPECT_EQ(Sound::addSource(-1, 1.0f, false, true), -2);
    EXPECT_EQ(Sound::numSources(false), 0);

    EXPECT_EQ(Sound::addSource(0, 0.5f, true, false), 0);
    EXPECT_EQ(Sound::addSource(1, 0.75f, false, true), 0);
    EXPECT_EQ(Sound::addSource(1, 0.75f, false, true), 1);
    EXPECT_EQ(Sound::numSources(true), 1);
    EXPECT_EQ(Sound::numSources(false), 2);

    log.clear();
    EXPECT_EQ(Sound::sourceAt(2, glm::vec3(0.0f)), -2);
    EXPECT_TRUE(log.containsExact("SoundAL: Can't position non-existing source!"));
    EXPECT_EQ(Sound::sourceAt(1, glm::vec3(1.0f, 2.0f, 3.0f)), 0);
}

TEST_F(SoundOpen, ListenerSourcesFollowTheListener) {
    ASSERT_GT(loadWave(wave(800)), 0);
    const glm::vec3 p(100.0f, -20.0f, 5.0f), q(-3.0f, 4.0f, 2000.0f);

    Sound::listenAt(p, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    ASSERT_EQ(Sound::addSource(0, 1.0f, true, false), 0);
    ASSERT_EQ(Sound::addSource(0, 0.5f, false, true), 0);

    // Only these two exist (SetUp cleared the rest); the world one loops.
    std::vector<ALuint> names = existingSources();
    ASSERT_EQ(names.size(), 2u);
    ALint firstLoops = AL_FALSE;
    alGetSourcei(names[0], AL_LOOPING, &firstLoops);
    ALuint listenerSource = (firstLoops == AL_TRUE) ? names[1] : names[0];
    ALuint worldSource = (firstLoops == AL_TRUE) ? names[0] : names[1];

    ALfloat pos[3] = {};
    alGetSourcefv(listenerSource, AL_POSITION, pos);
    EXPECT_EQ(glm::vec3(pos[0], pos[1], pos[2]), p);

    Sound::listenAt(q, glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    alGetSourcefv(listenerSource, AL_POSITION, pos);
    EXPECT_EQ(glm::vec3(pos[0], pos[1], pos[2]), q);
    alGetSourcefv(worldSource, AL_POSITION, pos);
    EXPECT_EQ(glm::vec3(pos[0], pos[1], pos[2]), glm::vec3(0.0f)); // not moved

    ALfloat value = 0.0f;
    ALint looping = -1;
    alGetSourcef(worldSource, AL_GAIN, &value);
    EXPECT_EQ(value, 0.5f);
    alGetSourcef(worldSource, AL_REFERENCE_DISTANCE, &value);
    EXPECT_EQ(value, 1024.0f);
    alGetSourcef(worldSource, AL_MAX_DISTANCE, &value);
    EXPECT_EQ(value, 15360.0f);
    alGetSourcei(worldSource, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    alGetSourcef(listenerSource, AL_GAIN, &value);
    EXPECT_EQ(value, 1.0f);

    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(orientation[2], -1.0f);
    EXPECT_EQ(orientation[4], 1.0f);
}

TEST_F(SoundOpen, PlayAndStopComplainOnlyWhenEnabled) {
    ASSERT_GT(loadWave(wave(800)), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, true, false), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, false, false), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, false, false), 1);

    LogCapture log;
    Sound::setEnabled(false);
    Sound::play(5, false);
    EXPECT_EQ(log.size(), 0u);

    Sound::setEnabled(true);
    Sound::play(5, false);
    Sound::play(1, true);
    Sound::play(-1, false);
    EXPECT_TRUE(log.containsExact("SoundAL: Can't play non-existing source!"));
    EXPECT_TRUE(log.containsExact("SoundAL: Can't play non-existing listener source!"));
    EXPECT_EQ(log.size(), 3u);

    Sound::play(1, false);
    Sound::stop(1);
    Sound::stopAll();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SoundOpen, StopAddressesWorldSourcesOnly) {
    ASSERT_GT(loadWave(wave(800)), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, true, false), 0);
    LogCapture log;
    Sound::stop(0);
    EXPECT_TRUE(log.containsExact("SoundAL: Can't stop non-existing source!"));
}

TEST_F(SoundOpen, ClearEmptiesEverythingButTheSettings) {
    ASSERT_GT(loadWave(wave(800)), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, true, false), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, false, true), 0);
    Sound::play(0, false);
    Sound::listenAt(glm::vec3(5.0f), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));
    Sound::setVolume(0.5f);
    Sound::setEnabled(false);

    LogCapture log;
    Sound::clear();
    EXPECT_EQ(log.entries(LOG_ERROR).size(), 0u) << log.text();
    EXPECT_EQ(Sound::numBuffers(), 0);
    EXPECT_EQ(Sound::numSources(true), 0);
    EXPECT_EQ(Sound::numSources(false), 0);
    EXPECT_EQ(Sound::getVolume(), 0.5f);
    EXPECT_FALSE(Sound::getEnabled());

    ALfloat pos[3] = {1, 1, 1}, orientation[6] = {};
    alGetListenerfv(AL_POSITION, pos);
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(glm::vec3(pos[0], pos[1], pos[2]), glm::vec3(0.0f));
    EXPECT_EQ(glm::vec3(orientation[0], orientation[1], orientation[2]), glm::vec3(0, 0, -1));
    EXPECT_EQ(glm::vec3(orientation[3], orientation[4], orientation[5]), glm::vec3(0, 1, 0));

    ASSERT_GT(loadWave(wave(800)), 0);
    EXPECT_EQ(Sound::addSource(0, 1.0f, false, true), 0);
}

// What reaches the device: a source near the listener is heard, one beyond
// the maximum distance is not, and the master volume mutes everything.
TEST_F(SoundOpen, PlaysAtPositions) {
    ASSERT_GT(loadWave(wave(5512)), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, false, true), 0);
    ASSERT_EQ(Sound::addSource(0, 1.0f, false, true), 1);
    ASSERT_EQ(Sound::sourceAt(0, glm::vec3(0.0f, 0.0f, -100.0f)), 0);
    ASSERT_EQ(Sound::sourceAt(1, glm::vec3(0.0f, 0.0f, -20000.0f)), 0);

    // Each segment: play for a while, stop, let the writer catch up.
    auto segment = [](int source) {
        long from = fileSize();
        Sound::play(source, false);
        sleepMs(400);
        Sound::stop(source);
        sleepMs(150);
        return std::make_pair(from, fileSize());
    };
    const long margin = 44100 * 8 / 10; // 0.1 s of float stereo frames

    auto near = segment(0);
    auto far = segment(1);
    Sound::setVolume(0.0f);
    auto muted = segment(0);

    ASSERT_GT(near.second - near.first, 4 * margin) << "the wave writer did not run";
    EXPECT_GT(peak(near.first + margin, near.second - 2 * margin), 0.1f);
    EXPECT_LT(peak(far.first + margin, far.second - margin), 1e-4f);
    EXPECT_LT(peak(muted.first + margin, muted.second - margin), 1e-4f);
}

TEST_F(SoundOpen, ShutdownLeavesTheLibrary) {
    ASSERT_GT(loadWave(wave(100)), 0);
    Sound::shutdown();
    EXPECT_EQ(Sound::numBuffers(), 0);
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "the device is left open at exit";
    LogCapture log;
    EXPECT_EQ(loadWave(wave(100)), -1);
    EXPECT_TRUE(log.containsExact("SoundAL Error: Buffer load, but not initialized!"));
    // And back on again.
    ASSERT_EQ(Sound::initialize(), 0);
    EXPECT_GT(loadWave(wave(100)), 0);
}
