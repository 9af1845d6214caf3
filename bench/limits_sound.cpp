// Samples at their figures: the largest MAIN.SFX beside a small TR2 level and
// the largest TR1 level with its samples inside, in each shape that costs the
// most to load (one huge sample of each encoding, chunk walks, the most
// samples, many mid-size ones), loaded as Game::loadLevel loads a level.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Game.h"
#include "LimitCases.h"
#include "support/LevelWriter.h"
#include "utils/inputLimits.h"

namespace {

enum class Encoding { Pcm16, Pcm8, MuLaw };

// One RIFF WAVE image as the cases write it: its data chunk of `dataBytes`,
// after `emptyChunks` chunks of no bytes and one unknown chunk of
// `skippedBytes` (both passed over by a decoder).
struct Wave {
    Encoding encoding = Encoding::Pcm16;
    uint32_t dataBytes = 0;
    uint32_t emptyChunks = 0;
    uint32_t skippedBytes = 0;
};

const uint32_t headerBytes = 44; // RIFF, "fmt " and "data" headers
const uint32_t chunkHeaderBytes = 8;

uint64_t imageBytes(const Wave& w) {
    uint64_t extra = uint64_t(w.emptyChunks) * chunkHeaderBytes;
    if (w.skippedBytes > 0)
        extra += chunkHeaderBytes + w.skippedBytes;
    return headerBytes + extra + w.dataBytes;
}

void putU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

void putTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// The image before its data bytes: the test writer's 8-bit wave, reshaped.
std::vector<uint8_t> waveHead(const Wave& w) {
    std::vector<uint8_t> head = makeWave(22050, 0);
    head.resize(headerBytes - chunkHeaderBytes); // up to the data chunk
    uint16_t tag = (w.encoding == Encoding::MuLaw) ? 7 : 1;
    uint16_t bits = (w.encoding == Encoding::Pcm16) ? 16 : 8;
    patchU32(head, 4, uint32_t(imageBytes(w) - 8));
    patchU16(head, 20, tag);
    patchU32(head, 28, 22050u * (bits / 8));
    patchU16(head, 32, bits / 8);
    patchU16(head, 34, bits);
    for (uint32_t i = 0; i < w.emptyChunks; i++) {
        putTag(head, "junk");
        putU32(head, 0);
    }
    if (w.skippedBytes > 0) {
        putTag(head, "LIST");
        putU32(head, w.skippedBytes);
        head.resize(head.size() + w.skippedBytes, 0);
    }
    putTag(head, "data");
    putU32(head, w.dataBytes);
    return head;
}

// Appends the image to `out` in blocks: a sample of 128 MB is never held whole.
bool appendWave(std::ofstream& out, const Wave& w) {
    std::vector<uint8_t> head = waveHead(w);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    std::string block(1 << 20, char(0x55));
    for (uint64_t left = w.dataBytes; left > 0 && out;) {
        uint64_t n = std::min<uint64_t>(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
    return bool(out);
}

std::vector<uint8_t> waveBytes(const Wave& w) {
    std::vector<uint8_t> bytes = waveHead(w);
    bytes.resize(bytes.size() + w.dataBytes, 0x55);
    return bytes;
}

// The small TR2 level the samples are played in: emitters and details of
// samples 0 and 1.
bool writeTr2Level(const std::string& dir) {
    return writeFile(dir + "/level.tr2", writeLevel(smallLevel(LevelGame::TR2)).bytes);
}

// `count` samples of one shape filling a MAIN.SFX of `fileBytes`: each takes
// an equal share, its data what its headers leave.
Wave shareOf(Encoding e, uint64_t fileBytes, uint32_t count) {
    Wave w;
    w.encoding = e;
    w.dataBytes = uint32_t(fileBytes / count - headerBytes) & ~1u; // whole 16-bit samples
    return w;
}

bool writeMainSfx(const std::string& dir, const std::vector<Wave>& samples) {
    if (!writeTr2Level(dir))
        return false;
    std::ofstream out(dir + "/MAIN.SFX", std::ios::binary);
    for (const Wave& w : samples)
        if (!appendWave(out, w))
            return false;
    return bool(out.flush());
}

int loadTr2(const std::string& dir) {
    return Game::loadLevel(dir + "/level.tr2");
}

const int frames = 10;

void addSfxCase(const std::string& shape, const char* figure, std::vector<Wave> samples) {
    addLimitCase({"sound/sfx-" + shape, figure,
                  [samples](const std::string& dir) { return writeMainSfx(dir, samples); }, loadTr2,
                  frames});
}

void addSfxShare(const std::string& shape, const char* figure, Encoding e, uint32_t count) {
    addSfxCase(shape, figure,
               std::vector<Wave>(count, shareOf(e, inputLimits::soundFileBytes, count)));
}

// One image whose headers fill the file: the chunk walk, a small data chunk.
Wave chunkedWave() {
    Wave w;
    w.encoding = Encoding::MuLaw;
    w.dataBytes = 4096;
    w.emptyChunks =
        uint32_t((inputLimits::soundFileBytes - headerBytes - w.dataBytes) / chunkHeaderBytes);
    return w;
}

// One image whose unknown chunk fills the file.
Wave skippingWave() {
    Wave w;
    w.encoding = Encoding::MuLaw;
    w.dataBytes = 4096;
    w.skippedBytes =
        uint32_t(inputLimits::soundFileBytes - headerBytes - chunkHeaderBytes - w.dataBytes);
    return w;
}

const int sfxCases = [] {
    addSfxShare("one-pcm16", "soundFileBytes", Encoding::Pcm16, 1);
    addSfxShare("one-pcm8", "soundFileBytes", Encoding::Pcm8, 1);
    addSfxShare("one-mulaw", "soundFileBytes, sampleDecodedBytes", Encoding::MuLaw, 1);
    addSfxCase("chunked", "soundFileBytes", {chunkedWave()});
    addSfxCase("skipped-chunk", "soundFileBytes", {skippingWave()});
    addSfxShare("16-mulaw", "sampleDecodedBytes", Encoding::MuLaw, 16);
    addSfxShare("256-mulaw", "sampleDecodedBytes", Encoding::MuLaw, 256);
    addSfxShare("most-mulaw", "samples, sampleDecodedBytes", Encoding::MuLaw, inputLimits::samples);
    addSfxShare("most-pcm16", "samples", Encoding::Pcm16, inputLimits::samples);
    return 0;
}();

// A TR1 level of levelFileBytes whose sample block holds `images` (each a
// share of what the rest of the level leaves), named by `names` offsets in
// turn: a sample named again is loaded again.
struct Tr1Samples {
    Encoding encoding;
    uint32_t images;
    uint32_t names;
};

bool writeTr1Level(const std::string& dir, const Tr1Samples& s) {
    LevelDescription d = smallLevel(LevelGame::TR1);
    d.samples.clear();
    uint64_t rest = writeLevel(d).bytes.size() + uint64_t(4) * s.names;
    Wave w = shareOf(s.encoding, inputLimits::levelFileBytes - rest, s.images);
    d.samples.assign(s.images, waveBytes(w));
    uint32_t image = uint32_t(imageBytes(w));
    for (uint32_t i = 0; i < s.names; i++)
        d.sampleOffsets.push_back((i % s.images) * image);
    return writeFile(dir + "/level.phd", writeLevel(d).bytes);
}

void addTr1Case(const std::string& shape, const char* figure, Tr1Samples s) {
    addLimitCase({"sound/tr1-" + shape, figure,
                  [s](const std::string& dir) { return writeTr1Level(dir, s); },
                  [](const std::string& dir) { return Game::loadLevel(dir + "/level.phd"); },
                  frames});
}

const int tr1Cases = [] {
    addTr1Case("one-pcm16", "levelFileBytes", {Encoding::Pcm16, 1, 1});
    addTr1Case("one-pcm8", "levelFileBytes", {Encoding::Pcm8, 1, 1});
    addTr1Case("one-mulaw", "levelFileBytes, sampleDecodedBytes", {Encoding::MuLaw, 1, 1});
    // Each name loads its sample again, up to what the samples may hold: the
    // third is past it.
    addTr1Case("renamed-pcm16", "levelFileBytes, sampleDecodedBytes", {Encoding::Pcm16, 2, 3});
    addTr1Case("most-mulaw", "samples",
               {Encoding::MuLaw, inputLimits::samples, inputLimits::samples});
    return 0;
}();

} // namespace
