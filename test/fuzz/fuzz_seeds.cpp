// Writes the seed corpora of the fuzz targets into FOLDER/<target>/, from the
// synthetic writers, plus the real game files below QUILLMOOR_TEST_DATA when
// that is set. Usage: fuzz_seeds FOLDER
// With --damaged-levels, writes FOLDER/fuzz_level_damaged/ instead.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "support/FontWriter.h"
#include "support/LevelWriter.h"
#include "support/PictureWriter.h"
#include "support/ScriptWriter.h"
#include "support/TestData.h"
#include "utils/inputLimits.h"

namespace {

std::string root;
int failures = 0;

void seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(root + "/" + target, ec);
    if (!writeFile(root + "/" + target + "/" + name, bytes)) {
        fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        failures++;
    }
}

void seedText(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file of this machine, copied into the corpus folder only (never into the
// sources); nothing when it is missing.
void seedCopy(const std::string& target, const std::string& name, const std::string& path) {
    if (path.empty() || !std::filesystem::is_regular_file(path))
        return;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    seed(target, name, bytes);
}

// A real game file below QUILLMOOR_TEST_DATA.
void seedReal(const std::string& target, const std::string& name, const std::string& relative) {
    seedCopy(target, name, testDataPath(relative));
}

void levelSeeds() {
    const LevelGame games[] = {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3};
    const char* names[] = {"tr1", "tr2", "tr3"};
    for (int g = 0; g < 3; g++) {
        LevelDescription empty;
        empty.game = games[g];
        seed("fuzz_level", std::string(names[g]) + "-empty", writeLevel(empty).bytes);

        LevelDescription d = smallLevel(games[g]);
        seed("fuzz_level", std::string(names[g]) + "-small", writeLevel(d).bytes);

        // One texture page and some extra mesh pointers reach the page and
        // mesh readers with data.
        d.texturePages = 1;
        seed("fuzz_level", std::string(names[g]) + "-page", writeLevel(d).bytes);

        // Records naming the same data over and over, and many tiny ones:
        // what they make and read is bounded by the bytes the file holds.
        LevelDescription repeated = smallLevel(games[g]);
        repeated.meshes[0].vertices.resize(5000);
        repeated.extraMeshPointers.assign(inputLimits::levelMeshes - repeated.meshes.size(), 0);
        seed("fuzz_level", std::string(names[g]) + "-repeated-mesh", writeLevel(repeated).bytes);
        LevelDescription trees = smallLevel(games[g]);
        trees.meshTrees.resize(20000);
        trees.moveables.resize(inputLimits::levelMoveables, trees.moveables[0]);
        seed("fuzz_level", std::string(names[g]) + "-many-mesh-trees", writeLevel(trees).bytes);

        // As many items as a level may count (drawing nothing), one room more
        // than it may count, and items whose models draw more in a frame
        // than a level may.
        LevelDescription items = smallLevel(games[g]);
        items.items.resize(inputLimits::levelItems, {999, 0, 0, 0, 0, 0});
        seed("fuzz_level", std::string(names[g]) + "-items-at-the-figure", writeLevel(items).bytes);
        LevelDescription rooms = smallLevel(games[g]);
        rooms.rooms.resize(inputLimits::levelRooms + 1);
        seed("fuzz_level", std::string(names[g]) + "-rooms-past-the-figure",
             writeLevel(rooms).bytes);
        LevelDescription drawn = smallLevel(games[g]);
        drawn.items.resize(inputLimits::levelFrameDraws / 3 + 1, drawn.items[0]); // Lara: 3 draws
        seed("fuzz_level", std::string(names[g]) + "-frame-past-the-figure",
             writeLevel(drawn).bytes);
    }
    LevelDescription ub = smallLevel(LevelGame::TR1);
    ub.paletteAfterSprites = true;
    seed("fuzz_level", "tr1-palette-after-sprites", writeLevel(ub).bytes);

    seedReal("fuzz_level", "real-tr1", "tr1/LEVEL2_DEMO.PHD");
    seedReal("fuzz_level", "real-tr2", "tr2/WALL.TR2");
    seedReal("fuzz_level", "real-tr3", "tr3/JUNGLE.TR2");
}

// Every section count of the small levels patched to edge values, and the
// files cut at every section start: a sweep of the damage the readers must
// refuse, for a one-off run (it is too large to seed every short run with).
void damagedLevels() {
    const LevelGame games[] = {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3};
    const char* names[] = {"tr1", "tr2", "tr3"};
    const uint32_t values[] = {0, 1, 2, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int g = 0; g < 3; g++) {
        WrittenLevel w = writeLevel(smallLevel(games[g]));
        for (auto& section : w.sections) {
            if (section.first == "end")
                continue;
            std::string base = std::string(names[g]) + "-" + section.first;
            for (uint32_t v : values) {
                if (section.second + 4 > w.bytes.size())
                    break;
                std::vector<uint8_t> b = w.bytes;
                patchU32(b, section.second, v);
                seed("fuzz_level_damaged", base + "-u32-" + std::to_string(v), b);
                b = w.bytes;
                patchU16(b, section.second, static_cast<uint16_t>(v));
                seed("fuzz_level_damaged", base + "-u16-" + std::to_string(v & 0xFFFF), b);
            }
            for (size_t cut : {size_t(0), size_t(1), size_t(3)}) {
                if (section.second + cut >= w.bytes.size())
                    continue;
                std::vector<uint8_t> b(w.bytes.begin(), w.bytes.begin() + section.second + cut);
                seed("fuzz_level_damaged", base + "-cut-" + std::to_string(cut), b);
            }
        }
    }
}

// An 8-bit wave recoded: format tag (1 PCM, 7 mu-law), channels and bits.
std::vector<uint8_t> codedWave(uint16_t tag, uint16_t channels, uint16_t bits) {
    std::vector<uint8_t> wave = makeWave(22050, 96);
    patchU16(wave, 20, tag);
    patchU16(wave, 22, channels);
    patchU16(wave, 32, uint16_t(channels * bits / 8));
    patchU16(wave, 34, bits);
    return wave;
}

// A wave with a chunk of its own between the format and the data.
std::vector<uint8_t> waveWithListChunk() {
    std::vector<uint8_t> wave = makeWave(11025, 40);
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    wave.insert(wave.begin() + 36, list, list + sizeof(list));
    patchU32(wave, 4, uint32_t(wave.size() - 8));
    return wave;
}

void sampleSeeds() {
    seed("fuzz_sfx", "two", makeMainSfx({makeWave(), makeWave(22050, 10)}));
    seed("fuzz_sfx", "one", makeMainSfx({makeWave(8000, 1)}));
    std::vector<uint8_t> cut = makeMainSfx({makeWave(), makeWave()});
    cut.resize(cut.size() - 7);
    seed("fuzz_sfx", "cut", cut);
    // A size word of 4 GB on a few bytes.
    std::vector<uint8_t> huge = makeWave();
    patchU32(huge, 4, 0xFFFFFFF0u);
    seed("fuzz_sfx", "huge-riff", makeMainSfx({makeWave(), huge}));
    // A hundred tiny samples past the count a file may have, and mu-law
    // samples.
    seed("fuzz_sfx", "many-tiny",
         makeMainSfx(std::vector<std::vector<uint8_t>>(4196, makeWave(11025, 2))));
    std::vector<uint8_t> muLaw = makeWave(11025, 300);
    patchU16(muLaw, 20, 7);
    seed("fuzz_sfx", "mu-law", makeMainSfx({muLaw, makeWave(), muLaw}));
    // The codings handed to OpenAL as they lie in the image, and the chunks
    // passed over on the way to the data.
    seed("fuzz_sfx", "codings",
         makeMainSfx({codedWave(1, 1, 16), codedWave(1, 2, 8), codedWave(1, 2, 16),
                      codedWave(7, 2, 8), waveWithListChunk()}));
}

// Well-formed levels whose records point where nothing is: every index a
// record holds set to each of `values` (past the end of what it indexes, or
// negative), into the corpus of `target`.
void badIndexLevels(const std::string& target, const std::vector<int32_t>& values) {
    typedef void (*Damage)(LevelDescription&, int32_t);
    struct Case {
        const char* name;
        Damage damage;
    };
    const Case cases[] = {
        {"portal-room", [](LevelDescription& d, int32_t v) { d.rooms[0].portals[0].room = v; }},
        {"face-vertex",
         [](LevelDescription& d, int32_t v) { d.rooms[0].faces[0].vertices[2] = v; }},
        {"face-texture", [](LevelDescription& d, int32_t v) { d.rooms[1].faces[0].texture = v; }},
        {"room-sprite-vertex",
         [](LevelDescription& d, int32_t v) { d.rooms[0].sprites[0].vertex = v; }},
        {"room-sprite", [](LevelDescription& d, int32_t v) { d.rooms[0].sprites[0].sprite = v; }},
        {"room-static", [](LevelDescription& d, int32_t v) { d.rooms[0].statics[0].id = v; }},
        {"alternate-room", [](LevelDescription& d, int32_t v) { d.rooms[1].alternateRoom = v; }},
        {"mesh-face-vertex",
         [](LevelDescription& d, int32_t v) { d.meshes[0].texturedFaces[0].vertices[1] = v; }},
        {"mesh-face-texture",
         [](LevelDescription& d, int32_t v) { d.meshes[1].texturedFaces[0].texture = v; }},
        {"mesh-colour",
         [](LevelDescription& d, int32_t v) { d.meshes[2].coloredFaces[0].texture = v; }},
        {"mesh-pointer",
         [](LevelDescription& d, int32_t v) { d.extraMeshPointers = {uint32_t(v)}; }},
        {"moveable-meshes", [](LevelDescription& d, int32_t v) { d.moveables[0].numMeshes = v; }},
        {"moveable-start", [](LevelDescription& d, int32_t v) { d.moveables[0].startingMesh = v; }},
        {"moveable-tree", [](LevelDescription& d, int32_t v) { d.moveables[0].meshTree = v; }},
        {"moveable-frame", [](LevelDescription& d, int32_t v) { d.moveables[0].frameOffset = v; }},
        {"moveable-animation",
         [](LevelDescription& d, int32_t v) { d.moveables[0].animation = v; }},
        {"mesh-tree-stack", [](LevelDescription& d, int32_t v) { d.meshTrees[0] = v; }},
        {"static-mesh", [](LevelDescription& d, int32_t v) { d.staticMeshes[0].mesh = v; }},
        {"object-texture-page",
         [](LevelDescription& d, int32_t v) { d.objectTextures[0].page = v; }},
        {"sprite-texture-page",
         [](LevelDescription& d, int32_t v) { d.spriteTextures[1].page = v; }},
        {"sprite-sequence-offset",
         [](LevelDescription& d, int32_t v) { d.spriteSequences[0].offset = v; }},
        {"sprite-sequence-length",
         [](LevelDescription& d, int32_t v) { d.spriteSequences[0].negativeLength = v; }},
        {"sound-source", [](LevelDescription& d, int32_t v) { d.soundSources[0].id = v; }},
        {"animated-range", [](LevelDescription& d, int32_t v) { d.animatedTextures[3] = v; }},
        {"animated-count", [](LevelDescription& d, int32_t v) { d.animatedTextures[1] = v; }},
        {"item-id", [](LevelDescription& d, int32_t v) { d.items[0].id = v; }},
        {"item-room", [](LevelDescription& d, int32_t v) { d.items[1].room = v; }},
        {"sound-map", [](LevelDescription& d, int32_t v) { d.soundMap[1] = v; }},
        {"sound-detail", [](LevelDescription& d, int32_t v) { d.soundDetails[0].sample = v; }},
        {"sample-index",
         [](LevelDescription& d, int32_t v) {
             d.sampleIndices = {0, uint32_t(v)};
             d.sampleOffsets = {0, uint32_t(v)};
         }},
    };
    const LevelGame games[] = {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3};
    const char* names[] = {"tr1", "tr2", "tr3"};
    for (int g = 0; g < 3; g++) {
        for (const Case& c : cases) {
            for (int32_t v : values) {
                LevelDescription d = smallLevel(games[g]);
                c.damage(d, v);
                seed(target, std::string(names[g]) + "-" + c.name + "-" + std::to_string(v),
                     writeLevel(d).bytes);
            }
        }
    }
}

void scriptSeeds() {
    ScriptWriter w =
        ScriptWriter::withLevels({{"First", "data/first.tr2"}, {"Second", "data/second.tr2"}});
    w.fmvFilenames = {"fmv/intro.rpl"};
    w.cutsceneFilenames = {"data/cut1.tr2"};
    seed("fuzz_script", "plain", w.bytes());

    ScriptWriter x = w;
    x.flags = 0x100;
    x.cypherCode = 0xA5;
    seed("fuzz_script", "cyphered", x.bytes());

    for (uint16_t variant : {864, 817}) {
        ScriptWriter v = w;
        v.variant = variant;
        v.pcStrings.clear();
        for (int i = 0; i < 80; i++)
            v.pcStrings.push_back("PC " + std::to_string(i));
        seed("fuzz_script", "variant-" + std::to_string(variant), v.bytes());
    }

    ScriptWriter ops = ScriptWriter::withLevels({{"Ops", "data/ops.tr2"}});
    ops.scripts[1] = {1, 13, 14, 11, 16, 0x4000, 17, 12, 19, 7, 18, 3, 20, 5, 15, 6, 9};
    ops.scriptTail = {21, 22, 23};
    seed("fuzz_script", "opcodes", ops.bytes());

    // Every level name and file name one 64 KB string, the file cut after
    // them: 394 KB that are 8 GB once each name is copied.
    std::vector<uint8_t> names = ScriptWriter::sharedText(65535, 65534, 1);
    names.resize(ScriptWriter::headerSize + 2 * (2 * 65535 + 2 + 65534) + 4 * 2);
    seed("fuzz_script", "shared-names", names);
    // Every level's opcode list one list of 4096 words (a few: the
    // shape, at a size that leaves the fuzzer its speed).
    seed("fuzz_script", "shared-lists", ScriptWriter::sharedText(1000, 1, 4096));
    // Thousands of levels, each with its own short strings: many tiny records.
    std::vector<std::pair<std::string, std::string>> levels;
    for (int i = 0; i < 3000; i++)
        levels.emplace_back("L" + std::to_string(i), "d/" + std::to_string(i) + ".tr2");
    seed("fuzz_script", "many-levels", ScriptWriter::withLevels(levels).bytes());

    seedReal("fuzz_script", "real-tr2", "tr2/TOMBPC.DAT");
    seedReal("fuzz_script", "real-tr3", "tr3/TOMBPC.DAT");
}

// A PCX image of w x h pixels, 1 plane with a 256-colour palette or 3 planes.
std::vector<uint8_t> pcx(unsigned int w, unsigned int h, unsigned int planes, bool runs) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = static_cast<uint8_t>(w - 1);
    b[10] = static_cast<uint8_t>(h - 1);
    b[65] = static_cast<uint8_t>(planes);
    b[66] = static_cast<uint8_t>(w);
    for (unsigned int y = 0; y < h; y++) {
        for (unsigned int p = 0; p < planes; p++) {
            if (runs) {
                b.push_back(static_cast<uint8_t>(0xC0 | w));
                b.push_back(static_cast<uint8_t>(0xC1 + y));
            } else {
                for (unsigned int x = 0; x < w; x++)
                    b.push_back(static_cast<uint8_t>((x * 16 + y * 4 + p) & 0x3F));
            }
        }
    }
    if (planes == 1) {
        b.push_back(0x0C);
        for (int i = 0; i < 768; i++)
            b.push_back(static_cast<uint8_t>(i));
    }
    return b;
}

void pcxSeeds() {
    seed("fuzz_pcx", "indexed", pcx(4, 3, 1, false));
    seed("fuzz_pcx", "indexed-runs", pcx(6, 2, 1, true));
    seed("fuzz_pcx", "rgb", pcx(4, 3, 3, false));
    seed("fuzz_pcx", "rgb-runs", pcx(5, 4, 3, true));
    seedReal("fuzz_pcx", "real-title", "pcx/TITLEH.PCX");
    // Many tiny records: runs of one pixel each.
    std::vector<uint8_t> plain = pcx(64, 64, 1, false);
    std::vector<uint8_t> single(plain.begin(), plain.begin() + 128);
    for (int i = 0; i < 64 * 64; i++)
        single.insert(single.end(), {0xC1, static_cast<uint8_t>(i)});
    single.insert(single.end(), plain.end() - 769, plain.end()); // the palette
    seed("fuzz_pcx", "single-runs", single);
    // The JPEG scan count the picture loader makes first: the scans a
    // largest picture may have (on a small one), many scans, many tiny
    // segments.
    auto bytes = [](const std::vector<unsigned char>& b) {
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    seed("fuzz_pcx", "jpeg-scans",
         bytes(progressiveJpeg({inputLimits::jpegScans, 64, LaterScans::everyCoefficient})));
    seed("fuzz_pcx", "jpeg-dc-refinements",
         bytes(progressiveJpeg({40, 16, LaterScans::dcRefinements})));
    seed("fuzz_pcx", "jpeg-comments",
         bytes(progressiveJpeg({3, 8, LaterScans::skippedBlocks, 2000})));
}

// The system's DejaVu fonts: TrueType outlines, simple and composite glyphs.
void fontSeeds() {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"})
        seedCopy("fuzz_ttf", name, dir + name);
    // One composite named by every character, drawn or refused by its points,
    // and curves that flatten into many segments.
    seed("fuzz_ttf", "composite-repeated", trueTypeFont({64, 8, 2, 100}));
    seed("fuzz_ttf", "composite-past-limit", trueTypeFont({65534, 15, 2, 100}));
    seed("fuzz_ttf", "curves-far-apart", trueTypeFont({16, 0, 1, 100, true, 32000}));
    // A glyph one point past its figure: refused with the glyph named.
    seed("fuzz_ttf", "glyph-past-points", trueTypeFont({61679, 17, 2, 1}));
}

void lpsSeeds() {
    seedText("fuzz_lps", "empty", "");
    seedText("fuzz_lps", "few",
             lpsLine(33, 0, 0, 10, 12, -10) + lpsLine(65, 12, 0, 9, 12, -10) +
                 lpsLine(138, 200, 240, 16, 16, 0));
    std::string all = "; glyph table\r\n";
    for (int i = 33; i < 33 + 106; i++)
        all += lpsLine(i, (i * 7) % 240, (i * 13) % 240, 8, 10, -2);
    seedText("fuzz_lps", "full", all);
}

void commandSeeds() {
    const char* lines[] = {
        "help",
        "help set\nhelp load\nhelp nothing",
        "set volume 0.5\nget volume",
        "set size 80 60\nget size\nset size -1 5",
        "set fullscreen true\nset fullscreen false\nget fullscreen",
        "set audio false\nset audio true\nget audio",
        "set mouse_x 0.5\nset mouse_y 90\nget mouse_x\nget mouse_y",
        "set fps true\nget fps # comment",
        "set basedir \"$(pakdir)x\"\nget basedir\nset datadir '$(basedir)'\nget datadir",
        "set pakdir $(audiodir)\nget pakdir\nset audiodir $(datadir)\nget audiodir",
        "set font $(datadir)font.pc\nget font\nset font font.ttf\nset font x.bmp",
        "bind forward w\nbind menu escape\nbind jump space\nbind nothing x",
        "load $(pakdir)level.tr2\nload",
        "set pakdir \"a b #1\" # c\nget pakdir\nload 'lv #1.tr2'\nset font \"open\nload \"x",
        "sshot\nquit",
        "unknown word\n\n   \t set",
    };
    int n = 0;
    for (const char* text : lines)
        seedText("fuzz_command", "lines-" + std::to_string(n++), text);
}

} // namespace

int main(int argc, char** argv) {
    bool damaged = (argc == 3) && (std::string(argv[1]) == "--damaged-levels");
    if ((argc != 2) && !damaged) {
        fprintf(stderr, "usage: fuzz_seeds [--damaged-levels] FOLDER\n");
        return 2;
    }
    root = argv[argc - 1];
    if (damaged) {
        damagedLevels();
        badIndexLevels("fuzz_level_damaged", {-1, 2, 3, 5, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF});
        return failures == 0 ? 0 : 1;
    }
    levelSeeds();
    // Many small levels of all three games beside the few large real ones: the
    // fuzzer spends its time on inputs in proportion to their number, and a
    // real level takes hundreds of times longer to load.
    badIndexLevels("fuzz_level", {-1, 0x8000});
    sampleSeeds();
    scriptSeeds();
    pcxSeeds();
    fontSeeds();
    lpsSeeds();
    commandSeeds();
    return failures == 0 ? 0 : 1;
}
