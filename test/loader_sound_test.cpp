// Sound samples: the MAIN.SFX run beside TR2 and TR3 levels, the samples
// stored in TR1 levels, and the sample index every sample number resolves to.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "SoundManager.h"
#include "World.h"
#include "loader/LoaderTR1.h"
#include "loader/LoaderTR2.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "system/Sound.h"
#include "utils/inputLimits.h"

namespace {

// Death-test suites run first, so the child finds the audio layer unopened
// and opens it without a device.
TEST(SamplesDeathTest, WithoutAnAudioDeviceALevelSaysOnceWhySamplesAreSkipped) {
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nonexistent", 1);
            Sound::initialize();
            LevelDescription tr1;
            tr1.game = LevelGame::TR1;
            tr1.samples.assign(6, makeWave());
            LevelDescription tr2;
            writeTestBytes(makeMainSfx({makeWave(), makeWave()}), "MAIN.SFX");
            bool ok = true;
            for (const LevelDescription& d : {tr1, tr2}) {
                std::string own = (d.game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
                LogCapture log;
                ok = ok && (readLevel(writeTestLevel(d)) == 0);
                std::vector<std::string> sampleLines;
                for (const LogEntry& e : log.entries()) {
                    if ((e.text.find("SoundSample") != std::string::npos) &&
                        (e.text.find(" Found ") == std::string::npos))
                        sampleLines.push_back(e.text);
                }
                ok = ok && (sampleLines == std::vector<std::string>{
                                               own + "No audio device, SoundSamples not loaded!"});
                if (!ok)
                    fprintf(stderr, "%s", log.text().c_str());
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class Samples : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Sound::initialize(), 0) << "no audio device (ALSOFT_DRIVERS=null?)";
        Game::destroy();
    }
    void TearDown() override { Game::destroy(); }
};

std::vector<uint8_t> withTag(std::vector<uint8_t> wave, const char* tag) {
    for (int i = 0; i < 4; i++)
        wave[i] = uint8_t(tag[i]);
    return wave;
}

std::vector<uint8_t> withSize(std::vector<uint8_t> wave, uint32_t size) {
    patchU32(wave, 4, size);
    return wave;
}

TEST_F(Samples, MainSfxBesideTheLevelGivesItsBuffersInOrder) {
    std::vector<uint8_t> wave = makeWave();
    std::vector<uint8_t> garbled = wave;
    for (size_t i = 8; i < garbled.size(); i++)
        garbled[i] = 0xEE;
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> samples;
        int buffers;
        const char* info;
        const char* debug;
    };
    const Case cases[] = {
        {"three samples",
         {wave, makeWave(22050, 10), wave},
         3,
         "LoaderTR2: Loaded 3 SoundSamples",
         nullptr},
        {"no samples", {}, 0, "LoaderTR2: No SoundSamples found!", nullptr},
        {"third without its tag",
         {wave, wave, withTag(wave, "JUNK")},
         2,
         nullptr,
         "LoaderTR2: SoundSamples invalid! (2, \"JUNK\" != \"RIFF\")"},
        {"size past the end of the file",
         {wave, withSize(wave, 0xFFFFFFF0u)},
         1,
         nullptr,
         "LoaderTR2: SoundSample 1 (4294967288 bytes) runs past the end of the data!"},
        {"size past 32 bits",
         {withSize(wave, 0xFFFFFFFFu)},
         0,
         nullptr,
         "LoaderTR2: SoundSample 0 has no valid size!"},
        {"refused by the decoder",
         {wave, garbled},
         1,
         nullptr,
         "LoaderTR2: SoundSample 1 was refused!"},
        {"ends inside the header",
         {wave, {'R', 'I', 'F', 'F', 1}},
         1,
         nullptr,
         "LoaderTR2: SoundSample 1 has no valid size!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d;
        std::string level = writeTestLevel(d);
        writeTestBytes(makeMainSfx(c.samples), "MAIN.SFX");

        LogCapture log;
        EXPECT_EQ(Game::loadLevel(level), 0) << log.text();
        EXPECT_EQ(Sound::numBuffers(), c.buffers);
        EXPECT_TRUE(log.containsExact("LoaderTR2: Loading \"" + testLevelDir() + "/MAIN.SFX\""));
        if (c.info != nullptr) {
            EXPECT_TRUE(log.containsExact(c.info)) << log.text();
        }
        if (c.debug != nullptr) {
            EXPECT_TRUE(log.contains(c.debug, LOG_DEBUG)) << log.text();
            EXPECT_TRUE(log.contains("LoaderTR2: Error loading SoundSamples!", LOG_ERROR));
        }
    }
}

// A MAIN.SFX beside the level: the `written` sample images in full, then one
// sample of `dataBytes` PCM bytes each, written as their headers alone (the
// samples themselves are holes of a sparse file, as large as they say
// without taking disk space), then the `after` images in full.
std::string writeSparseMainSfx(const std::vector<uint32_t>& dataBytes,
                               const std::vector<std::vector<uint8_t>>& written = {},
                               const std::vector<std::vector<uint8_t>>& after = {}) {
    std::vector<uint8_t> full = makeMainSfx(written);
    std::string path = writeTestBytes(full, "MAIN.SFX");
    int fd = open(path.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0) << path;
    off_t at = off_t(full.size());
    for (uint32_t n : dataBytes) {
        std::vector<uint8_t> header = makeWave(11025, 0);
        patchU32(header, 4, 36 + n);
        patchU32(header, 40, n);
        EXPECT_EQ(pwrite(fd, header.data(), header.size(), at), ssize_t(header.size()));
        at += off_t(header.size()) + off_t(n);
    }
    std::vector<uint8_t> last = makeMainSfx(after);
    EXPECT_EQ(pwrite(fd, last.data(), last.size(), at), ssize_t(last.size()));
    at += off_t(last.size());
    EXPECT_EQ(ftruncate(fd, at), 0);
    close(fd);
    return path;
}

// What the samples of the file at `path` may make the audio layer hold.
uint64_t sampleBudgetOf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    uint64_t held = heldBytes(fd);
    close(fd);
    return budgetFor(held, 2, 65536, inputLimits::sampleDecodedBytes);
}

// An 8-bit mu-law sample of `bytes` codes.
std::vector<uint8_t> makeMuLawWave(uint32_t bytes) {
    std::vector<uint8_t> wave = makeWave(11025, bytes);
    patchU16(wave, 20, 7);
    return wave;
}

// A mu-law sample image of `bytes` codes, made without a loop over them.
std::vector<uint8_t> largeMuLawWave(uint32_t bytes) {
    std::vector<uint8_t> wave = makeMuLawWave(0);
    wave.resize(wave.size() + bytes, 0x55);
    patchU32(wave, 4, 36 + bytes);
    patchU32(wave, 40, bytes);
    return wave;
}

// A TR1 level (the smallest) whose sample block holds `images`, named by
// `offsets`: each image goes to the file once, never through another copy.
std::string writeTr1Samples(const std::vector<std::vector<uint8_t>>& images,
                            const std::vector<uint32_t>& offsets) {
    LevelDescription d;
    d.game = LevelGame::TR1;
    WrittenLevel w = writeLevel(d);
    std::vector<uint8_t> count, head(w.bytes.begin(), w.bytes.begin() + w.sections.at("samples"));
    uint64_t block = 0;
    for (const std::vector<uint8_t>& image : images)
        block += image.size();
    count.resize(4);
    patchU32(count, 0, uint32_t(block));
    head.insert(head.end(), count.begin(), count.end());
    std::string path = writeTestBytes(head, "level.phd");
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (const std::vector<uint8_t>& image : images)
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    patchU32(count, 0, uint32_t(offsets.size()));
    out.write(reinterpret_cast<const char*>(count.data()), 4);
    for (uint32_t offset : offsets) {
        patchU32(count, 0, offset);
        out.write(reinterpret_cast<const char*>(count.data()), 4);
    }
    EXPECT_TRUE(out.flush()) << path;
    return path;
}

// A MAIN.SFX longer than inputLimits::soundFileBytes is refused before a
// sample is read, holes or not. Within it, the samples may make what twice
// the bytes the file holds make (holes buy nothing), each charged its image
// or what the audio layer holds of it, if more. The first sample past that
// ends the file's samples; those before it stay, the level loads.
TEST_F(Samples, MainSfxLengthAndBudgetFollowTheBytesItHolds) {
    const uint64_t limit = inputLimits::soundFileBytes;
    const uint32_t toLimit = uint32_t(limit - makeWave().size() - 44);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> written;
        std::vector<uint32_t> holes; // data bytes of the sparse samples after them
        std::vector<std::vector<uint8_t>> after;
        int buffers;
        std::string refusal; // % the file, @ its budget, # the budget less `charged`
        uint64_t charged;
    };
    const Case cases[] = {
        {"holes up to the figure",
         {makeWave()},
         {toLimit},
         {},
         1,
         "LoaderTR2: SoundSample 1 of \"%\" would take " + std::to_string(toLimit + 44) +
             " bytes, past the @ bytes the samples of a level may hold!",
         0},
        {"holes one byte past the figure",
         {makeWave()},
         {toLimit + 1},
         {},
         0,
         "LoaderTR2: Sound file \"%\" is " + std::to_string(limit + 1) + " bytes long, past the " +
             std::to_string(limit) + " bytes it may have!",
         0},
        {"holes of 4 GB",
         {},
         {0xFFFFFFF0u - 36},
         {},
         0,
         "LoaderTR2: Sound file \"%\" is 4294967288 bytes long, past the " + std::to_string(limit) +
             " bytes it may have!",
         0},
        {"a mu-law sample charged its codes, as the audio layer holds them",
         {makeMuLawWave(100000)},
         {200000},
         {},
         1,
         "LoaderTR2: SoundSample 1 of \"%\" would take 200044 bytes, past the # bytes left of the "
         "@ bytes the samples of a level may hold!",
         100044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sound::clear();
        std::string level = writeTestLevel(LevelDescription());
        std::string sfx = writeSparseMainSfx(c.holes, c.written, c.after);
        uint64_t budget = sampleBudgetOf(sfx);
        std::string refusal = c.refusal;
        for (auto field : {std::make_pair('%', sfx), std::make_pair('@', std::to_string(budget)),
                           std::make_pair('#', std::to_string(budget - c.charged))}) {
            size_t at = refusal.find(field.first);
            if (at != std::string::npos)
                refusal.replace(at, 1, field.second);
        }

        LogCapture log;
        EXPECT_EQ(Game::loadLevel(level), 0) << log.text();
        EXPECT_EQ(Sound::numBuffers(), c.buffers);
        EXPECT_TRUE(log.containsExact(refusal)) << refusal << "\n" << log.text();
        Game::destroy();
        unlink(sfx.c_str());
    }
    EXPECT_LT(peakResidentBytes(), uint64_t(1) << 30);
}

// Each sample read counts, whatever it takes: past inputLimits::samples the
// rest are refused in one line, the samples before stay, and a TR1 level
// keeps each later sample number without a buffer. Counted per load: a
// second load reads its samples again.
TEST_F(Samples, ManyTinySamplesAreCountedAndThoseBeyondTheCountRefused) {
    const unsigned int most = inputLimits::samples, given = most + 1000;
    const std::vector<std::vector<uint8_t>> tiny(given, makeWave(11025, 2));
    for (LevelGame game : {LevelGame::TR2, LevelGame::TR1}) {
        SCOPED_TRACE(int(game));
        Sound::clear();
        LevelDescription d;
        d.game = game;
        std::string path;
        if (game == LevelGame::TR1)
            d.samples = tiny;
        path = writeTestLevel(d);
        std::string source = path;
        if (game != LevelGame::TR1)
            source = writeTestBytes(makeMainSfx(tiny), "MAIN.SFX");
        for (int load = 0; load < 2; load++) {
            LogCapture log;
            ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
            EXPECT_EQ(Sound::numBuffers(), int(most));
            std::string prefix = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
            EXPECT_TRUE(log.containsExact(prefix + "SoundSample " + std::to_string(most) +
                                          " of \"" + source + "\" is past the " +
                                          std::to_string(most) + " SoundSamples a file may have!"))
                << log.text().substr(0, 4000);
            EXPECT_FALSE(log.contains(" did not load!")) << log.text().substr(0, 4000);
            if (game == LevelGame::TR1) {
                ASSERT_EQ(SoundManager::sizeSampleIndices(), size_t(given));
                EXPECT_EQ(SoundManager::getSampleIndex(most - 1), int(most) - 1);
                EXPECT_EQ(SoundManager::getSampleIndex(most), -1);
            } else {
                EXPECT_TRUE(log.contains("LoaderTR2: Error loading SoundSamples!", LOG_ERROR));
            }
            Game::destroy();
        }
    }
}

// A TR1 level may name a sample again, and each name loads it again: what the
// samples of a level hold stops at inputLimits::sampleDecodedBytes however
// often they are named. The names within it keep their buffers, a name past
// it has none.
TEST_F(Samples, Tr1SamplesNamedAgainStopAtTheSamplesFigure) {
    const uint64_t most = inputLimits::sampleDecodedBytes;
    const uint32_t half = uint32_t(most / 2);
    // Twice half the figure, then past it.
    std::string path =
        writeTr1Samples({largeMuLawWave(half - 44), makeWave(11025, 2)}, {0, 0, half});

    LogCapture log;
    ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
    EXPECT_EQ(Sound::numBuffers(), 2);
    EXPECT_TRUE(log.containsExact("LoaderTR2: SoundSample 2 of \"" + path +
                                  "\" would take 46 bytes, past the 0 bytes left of the " +
                                  std::to_string(most) + " bytes the samples of a level may hold!"))
        << log.text();
    ASSERT_EQ(SoundManager::sizeSampleIndices(), 3u);
    EXPECT_EQ(SoundManager::getSampleIndex(1), 1);
    EXPECT_EQ(SoundManager::getSampleIndex(2), -1);
    Game::destroy();
    unlink(path.c_str());
}

// A large sample reaches OpenAL with one copy on the way, the image read from
// a MAIN.SFX or the block of samples a TR1 level holds, and OpenAL's own of
// its mu-law codes; ALUT's copy and its samples widened to 16 bits would
// take three times as much again.
TEST_F(Samples, ALargeSampleTakesTwiceItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers hold freed memory back";
#endif
    const uint32_t bytes = 16u << 20;
    for (LevelGame game : {LevelGame::TR2, LevelGame::TR1}) {
        SCOPED_TRACE(int(game));
        Sound::clear();
        std::string level, sfx;
        if (game == LevelGame::TR1) {
            level = writeTr1Samples({largeMuLawWave(bytes)}, {0});
        } else {
            level = writeTestLevel(LevelDescription());
            sfx = writeTestBytes(largeMuLawWave(bytes), "MAIN.SFX");
        }
        // What the loads before freed goes back, or it would serve this one unseen.
        malloc_trim(0);
        resetResidentPeak();
        uint64_t before = uint64_t(processStatusKiB("VmHWM:")) * 1024;
        LogCapture log;
        ASSERT_EQ(Game::loadLevel(level), 0) << log.text();
        EXPECT_EQ(Sound::numBuffers(), 1) << log.text();
        EXPECT_LT(uint64_t(processStatusKiB("VmHWM:")) * 1024 - before, uint64_t(bytes) * 5 / 2);
        Game::destroy();
        unlink(level.c_str());
        if (!sfx.empty())
            unlink(sfx.c_str());
    }
}

TEST_F(Samples, CountLimitsHowManySamplesAreRead) {
    std::vector<uint8_t> two = makeMainSfx({makeWave(), makeWave()});
    for (auto c : {std::make_pair(1u, 1), std::make_pair(0u, 2), std::make_pair(5u, 2)}) {
        Sound::clear();
        BinaryMemory memory(reinterpret_cast<const char*>(two.data()), (long long)two.size());
        LoaderTR2 loader;
        EXPECT_EQ(loader.loadSoundFiles(memory, c.first), c.second) << c.first;
        EXPECT_EQ(Sound::numBuffers(), c.second);
    }
}

TEST_F(Samples, MainSfxIsLookedForInTheLevelsFolder) {
    struct Case {
        const char* level;
        const char* sfx;
    };
    for (auto c : {Case{"levels/wall.tr2", "levels/MAIN.SFX"},
                   Case{"C:\\games\\data\\wall.tr2", "C:\\games\\data\\MAIN.SFX"},
                   Case{"wall.tr2", "MAIN.SFX"}, Case{"a\\b/c.tr2", "a\\b/MAIN.SFX"},
                   Case{"a/b\\c.tr2", "a/b\\MAIN.SFX"}}) {
        LoaderTR2 loader;
        LogCapture log;
        loader.loadExternalSoundFile(c.level);
        EXPECT_TRUE(log.containsExact(std::string("LoaderTR2: Can't open \"") + c.sfx + "\"!"))
            << log.text();
    }
}

TEST_F(Samples, SoundSectionsReachTheSoundManager) {
    LevelDescription d;
    d.soundSources = {{-5, 6, 70000, 3, 0xFFFF}};
    d.soundMap = {2, -1, 0};
    d.soundDetails = {{7, 32767}, {0, 65535}, {1, 0}};
    d.sampleIndices = {4, 0x80000000u};
    ASSERT_EQ(readLevel(writeTestLevel(d)), 0);

    ASSERT_EQ(SoundManager::sizeSoundSources(), 1u);
    EXPECT_EQ(SoundManager::getSoundSource(0).getPos(), glm::vec3(-5, 6, 70000));
    EXPECT_EQ(SoundManager::getSoundSource(0).getID(), 3);
    EXPECT_EQ(SoundManager::getSoundSource(0).getFlags(), 0xFFFF);
    ASSERT_EQ(SoundManager::sizeSoundMap(), 370u);
    EXPECT_EQ(SoundManager::getSoundMapEntry(0), 2);
    EXPECT_EQ(SoundManager::getSoundMapEntry(1), -1);
    EXPECT_EQ(SoundManager::getSoundMapEntry(369), -1);
    ASSERT_EQ(SoundManager::sizeSoundDetails(), 3u);
    EXPECT_EQ(SoundManager::getSoundDetail(0).getSample(), 7);
    EXPECT_FLOAT_EQ(SoundManager::getSoundDetail(0).getVolume(), 1.0f);
    EXPECT_GT(SoundManager::getSoundDetail(1).getVolume(), 2.0f);
    EXPECT_EQ(SoundManager::getSoundDetail(2).getVolume(), 0.0f);
    ASSERT_EQ(SoundManager::sizeSampleIndices(), 2u);
    EXPECT_EQ(SoundManager::getSampleIndex(0), 4);
    EXPECT_LT(SoundManager::getSampleIndex(1), 0);
}

TEST_F(Samples, Tr1SampleThatFailsTakesNoBufferOfAnother) {
    LevelDescription d;
    d.game = LevelGame::TR1;
    std::vector<uint8_t> a = makeWave(11025, 20), b = makeWave(11025, 30), garbled = makeWave();
    for (size_t i = 8; i < garbled.size(); i++)
        garbled[i] = 0xEE;
    d.samples = {a, b, garbled};
    uint32_t second = uint32_t(a.size()), third = uint32_t(a.size() + b.size());
    // A sample past the block, one in the middle of another, the real two,
    // then one the decoder refuses.
    d.sampleOffsets = {0, 100000, 4, second, third};
    d.soundMap = {0};
    d.soundDetails = {{3, 32767}};
    std::string path = writeTestLevel(d);

    LogCapture log;
    ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
    EXPECT_TRUE(log.containsExact("LoaderTR1: Found 5 SoundSamples")) << log.text();
    // Each message names the sample's own number.
    for (const char* line :
         {"LoaderTR1: SoundSample 1 at 100000 lies past the",
          "LoaderTR2: SoundSamples invalid! (2, ", "LoaderTR1: SoundSample 2 did not load!",
          "LoaderTR2: SoundSample 4 was refused!", "LoaderTR1: SoundSample 4 did not load!"}) {
        EXPECT_TRUE(log.contains(line, LOG_DEBUG)) << line << "\n" << log.text();
    }
    EXPECT_FALSE(log.contains("MAIN.SFX")) << log.text();
    EXPECT_EQ(Sound::numBuffers(), 2);
    ASSERT_EQ(SoundManager::sizeSampleIndices(), 5u);
    EXPECT_EQ(SoundManager::getSampleIndex(0), 0);
    EXPECT_EQ(SoundManager::getSampleIndex(1), -1);
    EXPECT_EQ(SoundManager::getSampleIndex(2), -1);
    // Sample number 3 still plays its own sample, buffer 1.
    EXPECT_EQ(SoundManager::getSampleIndex(3), 1);
    EXPECT_EQ(SoundManager::getIndex(0, nullptr, nullptr), 1);
    EXPECT_EQ(SoundManager::getSampleIndex(4), -1);
}

TEST_F(Samples, Tr1WithoutSamples) {
    LevelDescription d;
    d.game = LevelGame::TR1;
    LogCapture log;
    ASSERT_EQ(readLevel(writeTestLevel(d)), 0);
    EXPECT_TRUE(log.containsExact("LoaderTR1: No SoundSamples in this level?!"));
    EXPECT_EQ(SoundManager::sizeSampleIndices(), 0u);
}

} // namespace
