#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include "TextureManager.h"
#include "system/Font.h"
#include "system/FontImGui.h"
#include "system/FontTTF.h"
#include "system/Window.h"
#include "utils/inputLimits.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

void putU32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
    d[at] = v >> 24;
    d[at + 1] = (v >> 16) & 0xff;
    d[at + 2] = (v >> 8) & 0xff;
    d[at + 3] = v & 0xff;
}

uint32_t getU32(const std::vector<unsigned char>& d, size_t at) {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
           d[at + 3];
}

// Offset of the directory record of a table, 0 when there is none.
size_t tableRecord(const std::vector<unsigned char>& d, const char* tag) {
    unsigned int n = (d[4] << 8) | d[5];
    for (unsigned int i = 0; i < n; i++) {
        size_t r = 12 + 16 * i;
        if (std::string(d.begin() + r, d.begin() + r + 4) == tag)
            return r;
    }
    return 0;
}

void putU16(std::vector<unsigned char>& d, size_t at, uint32_t v) {
    d[at] = (v >> 8) & 0xff;
    d[at + 1] = v & 0xff;
}

uint32_t getU16(const std::vector<unsigned char>& d, size_t at) {
    return (uint32_t(d[at]) << 8) | d[at + 1];
}

size_t tableOffset(const std::vector<unsigned char>& d, const char* tag) {
    return getU32(d, tableRecord(d, tag) + 8);
}

// File offset of a glyph record (DejaVu has long glyph locations).
size_t glyphRecord(const std::vector<unsigned char>& d, uint32_t glyph) {
    return tableOffset(d, "glyf") + getU32(d, tableOffset(d, "loca") + glyph * 4);
}

int glyphOf(const std::vector<unsigned char>& d, int codepoint) {
    stbtt_fontinfo info;
    stbtt_InitFont(&info, d.data(), 0);
    return stbtt_FindGlyphIndex(&info, codepoint);
}

// The first glyph made of other glyphs.
uint32_t firstComposite(const std::vector<unsigned char>& d) {
    size_t loca = tableOffset(d, "loca");
    for (uint32_t g = 0;; g++) {
        if ((getU32(d, loca + g * 4) != getU32(d, loca + g * 4 + 4)) &&
            (int16_t(getU16(d, glyphRecord(d, g))) < 0))
            return g;
    }
}

class DejaVu : public ::testing::Test {
protected:
    void SetUp() override {
        font = readAll(dejaVuPath);
        if (font.empty())
            GTEST_SKIP() << dejaVuPath << " missing (package fonts-dejavu-core)";
    }
    std::vector<unsigned char> font;
};

// Damage the checks must refuse, each applied to the whole font.
struct Damage {
    const char* what;
    void (*apply)(std::vector<unsigned char>&);
} fontDamages[] = {
    {"table count", [](std::vector<unsigned char>& d) { d[4] = d[5] = 0xff; }},
    {"glyf offset",
     [](std::vector<unsigned char>& d) { putU32(d, tableRecord(d, "glyf") + 8, 0xfffffff0); }},
    {"cmap length",
     [](std::vector<unsigned char>& d) {
         size_t r = tableRecord(d, "cmap");
         putU32(d, r + 12, uint32_t(d.size()));
     }},
    {"cmap subtable offset",
     [](std::vector<unsigned char>& d) {
         size_t cmap = getU32(d, tableRecord(d, "cmap") + 8);
         putU32(d, cmap + 4 + 4, 0x7fffffff);
     }},
    {"glyph location",
     [](std::vector<unsigned char>& d) {
         size_t loca = getU32(d, tableRecord(d, "loca") + 8);
         putU32(d, loca + 8, 0x7fffffff);
     }},
    {"magic", [](std::vector<unsigned char>& d) { putU32(d, 0, 0x12345678); }},
    // Glyph records whose locations are sound but whose contents run on
    // past the record (and, for the last glyphs, past the file).
    {"contour count",
     [](std::vector<unsigned char>& d) { putU16(d, glyphRecord(d, glyphOf(d, 'A')), 0x7fff); }},
    {"instruction length",
     [](std::vector<unsigned char>& d) {
         size_t g = glyphRecord(d, glyphOf(d, 'A'));
         size_t contours = getU16(d, g);
         putU16(d, g + 10 + contours * 2, 0xffff);
     }},
    {"contour ends falling",
     [](std::vector<unsigned char>& d) {
         size_t g = glyphRecord(d, glyphOf(d, 'B'));
         putU16(d, g + 10, 0xfff0); // the first end beyond the second
     }},
    {"repeated flags",
     [](std::vector<unsigned char>& d) {
         size_t g = glyphRecord(d, glyphOf(d, 'o'));
         size_t contours = getU16(d, g);
         size_t flags = g + 12 + contours * 2 + getU16(d, g + 10 + contours * 2);
         d[flags] = 0x08; // repeat, two-byte coordinates: more than the record holds
         d[flags + 1] = 0xff;
     }},
    {"composite containing itself",
     [](std::vector<unsigned char>& d) {
         uint32_t g = firstComposite(d);
         putU16(d, glyphRecord(d, g) + 12, g);
     }},
    {"composite placed by points",
     [](std::vector<unsigned char>& d) {
         size_t g = glyphRecord(d, firstComposite(d));
         putU16(d, g + 10, getU16(d, g + 10) & ~2u);
     }},
    {"composite cut short",
     [](std::vector<unsigned char>& d) {
         // The record ends after the first component's glyph index; the
         // next glyph starts there and keeps the rest.
         uint32_t g = firstComposite(d);
         size_t loca = tableOffset(d, "loca");
         putU32(d, loca + (g + 1) * 4, getU32(d, loca + g * 4) + 14);
     }},
    {"side bearings missing",
     [](std::vector<unsigned char>& d) {
         size_t hhea = tableOffset(d, "hhea");
         putU16(d, hhea + 34, 1);
         putU32(d, tableRecord(d, "hmtx") + 12, 8);
     }},
    {"glyph box inverted",
     [](std::vector<unsigned char>& d) {
         size_t g = glyphRecord(d, glyphOf(d, 'A'));
         putU16(d, g + 2, 0x7000); // xMin beyond xMax
     }},
    {"ascent below descent",
     [](std::vector<unsigned char>& d) { putU16(d, tableOffset(d, "hhea") + 4, 0x8000); }},
    {"character map format",
     [](std::vector<unsigned char>& d) {
         stbtt_fontinfo info;
         stbtt_InitFont(&info, d.data(), 0);
         putU16(d, size_t(info.index_map), 2);
     }},
};

} // namespace

TEST_F(DejaVu, DamagedFontDataIsRefused) {
    ASSERT_TRUE(FontTTF::validFontData(font.data(), font.size()));

    for (size_t size :
         {size_t(0), size_t(11), size_t(100), size_t(4096), font.size() / 2, font.size() - 1})
        EXPECT_FALSE(FontTTF::validFontData(font.data(), size)) << "cut to " << size;

    for (const Damage& damage : fontDamages) {
        std::vector<unsigned char> d(font);
        damage.apply(d);
        EXPECT_FALSE(FontTTF::validFontData(d.data(), d.size())) << damage.what;
    }
}

TEST_F(DejaVu, CharactersOfMissingGlyphsAreNotPacked) {
    // Fewer glyphs than the character map names: the rasteriser would read
    // metrics of glyphs the font does not have.
    putU16(font, tableOffset(font, "maxp") + 4, 20);
    putU16(font, tableOffset(font, "hhea") + 34, 20);
    ASSERT_TRUE(FontTTF::validFontData(font.data(), font.size()));
    std::vector<unsigned char> pixels(FontMapTTF::mapSize * FontMapTTF::mapSize);
    std::vector<stbtt_packedchar> chars(FontMapTTF::charCount);
    LogCapture log;
    EXPECT_EQ(FontMapTTF::pack(font.data(), 32, pixels.data(), chars.data()), -2);
    EXPECT_TRUE(log.contains("Font maps character 49 to glyph 20 of 20!", LOG_ERROR)) << log.text();
}

// Failures that stop before the first glyph map reach no GPU and no GUI.
TEST_F(DejaVu, UnusableFilesFailCleanly) {
    FontTTF::shutdown();
    FontTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(writeFontFile(dir.file("empty.ttf"), std::string()));
    ASSERT_TRUE(writeFontFile(dir.file("text.ttf"), std::string("not a font at all\n")));
    ASSERT_TRUE(writeFontFile(dir.file("cut.ttf"),
                              std::vector<unsigned char>(font.begin(), font.begin() + 5000)));
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder.ttf")));
    ASSERT_EQ(mkfifo(dir.file("pipe.ttf").c_str(), 0600), 0); // "set font" must not wait on it

    struct Case {
        std::string name;
        int code;
        std::string message;
    } cases[] = {
        {dir.file("missing.ttf"), -1, "Couldn't open file \"" + dir.file("missing.ttf") + "\"!"},
        {dir.file("empty.ttf"), -2, "Couldn't read data in \"" + dir.file("empty.ttf") + "\""},
        {dir.file("text.ttf"), -2, "Couldn't read data in \"" + dir.file("text.ttf") + "\""},
        {dir.file("cut.ttf"), -2, "Couldn't read data in \"" + dir.file("cut.ttf") + "\""},
        {dir.file("folder.ttf"), -1, "Couldn't open file \"" + dir.file("folder.ttf") + "\"!"},
        {dir.file("pipe.ttf"), -1, "pipe.ttf\": not a regular file"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Font::initialize(c.name), c.code) << c.name;
        EXPECT_TRUE(log.contains(c.message, LOG_ERROR)) << log.text();
        EXPECT_EQ(Font::getFontName(), c.name);
        EXPECT_FALSE(FontTTF::isLoaded());
        EXPECT_EQ(FontTTF::numMaps(), 0u);

        // Nothing loaded: lookups build no map and the text operations do not abort.
        EXPECT_EQ(FontTTF::charIsMapped('A'), -1);
        EXPECT_EQ(FontTTF::numMaps(), 0u);
        EXPECT_EQ(FontTTF::widthText(1.0f, "Hello"), 0u);
    }
}

// The limits of inputLimits.h at their figure and one past, each refused
// before anything is drawn (no GL is reached).
TEST(FontTTFLimits, PointsAndSizePastTheirFiguresAreRefused) {
    using inputLimits::fontPoints;
    using inputLimits::glyphPoints;
    const float scale = 0.066f; // 33 pixels over an ascent of 1000, drawn at twice the size
    // A glyph holds its points plus two per contour (one contour here).
    struct Shape {
        const char* what;
        TrueTypeDescription font;
        uint64_t points; // one glyph's
        bool valid;
    } glyphs[] = {
        {"at the glyph figure", {65534, 16, 2, 1}, glyphPoints, true},
        {"one past the glyph figure", {61679, 17, 2, 1}, glyphPoints + 1, false},
    };
    FontTempDir dir;
    for (const Shape& shape : glyphs) {
        std::vector<unsigned char> d = trueTypeFont(shape.font);
        GlyphPastPoints past;
        EXPECT_EQ(FontTTF::validFontData(d.data(), d.size(), &past), shape.valid) << shape.what;
        if (shape.valid) {
            EXPECT_EQ(FontTTF::drawnPoints(d.data(), 32, 1, scale), shape.points) << shape.what;
            EXPECT_EQ(past.points, 0u) << shape.what;
            continue;
        }
        // The composite (glyph 2) is the one past; the file is refused in
        // those words, with its own code.
        EXPECT_EQ(past.glyph, 2u) << shape.what;
        EXPECT_EQ(past.points, shape.points) << shape.what;
        std::string path = dir.file("points.ttf");
        ASSERT_TRUE(writeFontFile(path, d));
        LogCapture log;
        EXPECT_EQ(FontTTF::initialize(path), -6) << shape.what;
        EXPECT_TRUE(log.containsExact("Couldn't read data in \"" + path + "\" (glyph 2 has " +
                                      std::to_string(shape.points) + " points, past the " +
                                      std::to_string(glyphPoints) + " a glyph may have)"))
            << log.text();
    }

    std::vector<unsigned char> pixels(FontMapTTF::mapSize * FontMapTTF::mapSize);
    std::vector<stbtt_packedchar> chars(FontMapTTF::charCount);
    struct Map {
        const char* what;
        TrueTypeDescription font;
        uint64_t points; // the first map's
    } maps[] = {
        {"at the font figure", {32766, 0, 1, 64}, fontPoints},
        {"past the font figure", {32767, 0, 1, 64}, fontPoints + 64},
        // One large composite named by every character: a small file that
        // took minutes to draw.
        {"one composite for every character", {65534, 15, 2, 100}, 100 * 15 * 65536ull},
        // Few points, but curves 32000 units tall: each is flattened into 64
        // segments (1056 pixels tall, within 0.35 pixels after 6 halvings).
        {"curves far apart", {1000, 0, 1, 100, true, 32000}, 100 * (1002 + 1000 * 63ull)},
    };
    for (const Map& map : maps) {
        std::vector<unsigned char> d = trueTypeFont(map.font);
        ASSERT_TRUE(FontTTF::validFontData(d.data(), d.size())) << map.what;
        EXPECT_EQ(FontTTF::drawnPoints(d.data(), 32, FontMapTTF::charCount, scale), map.points)
            << map.what;
        if (map.points <= fontPoints)
            continue; // drawing it takes seconds under the sanitizers
        LogCapture log;
        EXPECT_EQ(FontMapTTF::pack(d.data(), 32, pixels.data(), chars.data()), -4) << map.what;
        EXPECT_TRUE(log.containsExact("Font map from 32 to 131 would draw " +
                                      std::to_string(map.points) + " points, past the " +
                                      std::to_string(fontPoints) + " a font may draw!"))
            << log.text();
    }

    std::string drawn = dir.file("drawn.ttf");
    ASSERT_TRUE(writeFontFile(drawn, trueTypeFont({65534, 15, 2, 100})));
    LogCapture log;
    EXPECT_EQ(FontTTF::initialize(drawn), -5);
    EXPECT_TRUE(log.contains(" a font may draw!", LOG_ERROR)) << log.text();
    EXPECT_FALSE(FontTTF::isLoaded());

    // The file's size: at the figure it is read (and is no font), one byte
    // more is refused before reading, and so is a sparse file far past it
    // or one of holes that hold far less than its size, at the figure or
    // below it. The line gives the size and the limit it is past: the
    // figure, or what the bytes held on disk allow.
    const uint64_t limit = inputLimits::fontFileBytes;
    std::string path = dir.file("large.ttf");
    ASSERT_TRUE(writeFontFile(path, std::vector<unsigned char>(limit, 'x')));
    std::string sparse = dir.file("sparse.ttf"), holes = dir.file("holes.ttf");
    ASSERT_TRUE(writeFontFile(sparse, std::string("x")));
    ASSERT_TRUE(writeFontFile(holes, std::string("x")));
    std::filesystem::resize_file(sparse, uint64_t(1) << 40);
    struct stat held;
    ASSERT_EQ(stat(holes.c_str(), &held), 0);
    const uint64_t heldBytes = uint64_t(held.st_blocks) * 512;
    auto pastFigure = [limit](uint64_t size) {
        return " (" + std::to_string(size) + " bytes long, past the " + std::to_string(limit) +
               " bytes a font may have)";
    };
    auto pastHeld = [heldBytes](uint64_t size) {
        return " (" + std::to_string(size) + " bytes long, past the " +
               std::to_string(4 * heldBytes + (1 << 20)) + " bytes a font holding " +
               std::to_string(heldBytes) + " bytes on disk may have)";
    };
    struct Size {
        std::string file;
        uint64_t size;
        std::string message;
    } sizes[] = {
        {path, limit, " (not a TrueType font)"},
        {path, limit + 1, pastFigure(limit + 1)},
        {sparse, uint64_t(1) << 40, pastFigure(uint64_t(1) << 40)},
        {holes, limit / 2, pastHeld(limit / 2)},
        {holes, limit, pastHeld(limit)},
    };
    for (const Size& size : sizes) {
        std::filesystem::resize_file(size.file, size.size);
        if ((size.file == holes) && (stat(holes.c_str(), &held) == 0) &&
            (uint64_t(held.st_blocks) * 512 >= size.size))
            continue; // this file system keeps no holes

        LogCapture sizeLog;
        EXPECT_EQ(FontTTF::initialize(size.file), -2) << size.size;
        EXPECT_TRUE(
            sizeLog.containsExact("Couldn't read data in \"" + size.file + "\"" + size.message))
            << sizeLog.text();
    }
}

TEST_F(DejaVu, FailedFontFallsBackToTheGuiFont) {
    ImGui::CreateContext();
    unsigned char* pixels;
    int w, h;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    FontTempDir dir;
    ASSERT_TRUE(writeFontFile(dir.file("empty.ttf"), std::string()));
    EXPECT_EQ(Font::initialize(dir.file("empty.ttf")), -2);
    unsigned int gui = FontImGui::widthText(1.0f, "Hello");
    EXPECT_GT(gui, 0u);
    EXPECT_EQ(Font::widthText(1.0f, "Hello"), gui);
    EXPECT_EQ(Font::heightText(1.0f, 0, "Hello"), FontImGui::heightText(1.0f, 0, "Hello"));

    ImGui::DestroyContext();
}

// ---------------------------------------------------------------------------
// With the GL context: glyph maps become textures, text is measured and drawn.

class FontTTFDraw : public DejaVu {
protected:
    void SetUp() override {
        DejaVu::SetUp();
        if (IsSkipped())
            return;
        QUILLMOOR_REQUIRE_GL();
        ASSERT_EQ(Font::initialize(dejaVuPath), 0);
    }

    static void clearWindow() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Whether any pixel of the rectangle (window coordinates) is lit.
    static bool lit(int x0, int y0, int x1, int y1) {
        int height = Window::getSize().y;
        std::vector<unsigned char> p = GLTestContext::readPixels(x0, height - y1, x1 - x0, y1 - y0);
        for (size_t i = 0; i < p.size(); i += 4) {
            if (p[i] > 128)
                return true;
        }
        return false;
    }
};

TEST_F(FontTTFDraw, MapsAreBuiltOnDemand) {
    ASSERT_EQ(FontTTF::numMaps(), 1u);
    EXPECT_EQ(FontTTF::getMap(0).getBegin(), 32);
    EXPECT_GE(FontTTF::getMap(0).getTexture(), 0);

    FontTTF::widthText(1.0f, "Hello");
    EXPECT_EQ(FontTTF::numMaps(), 1u);

    LogCapture log;
    EXPECT_EQ(FontTTF::charIsMapped(200), 1);
    EXPECT_EQ(FontTTF::getMap(1).getBegin(), 150);
    EXPECT_TRUE(log.containsExact(std::string("Unmapped character '") + char(200) +
                                  "', new map from 150 to 249..."))
        << log.text();
    EXPECT_EQ(FontTTF::charIsMapped(10), 2);
    EXPECT_EQ(FontTTF::getMap(2).getBegin(), 10);
    // The first map in list order wins where maps overlap.
    EXPECT_EQ(FontTTF::charIsMapped(100), 0);

    // A new font replaces every map; the new map 0 gets a new slot.
    int before = FontTTF::getMap(0).getTexture();
    int textures = TextureManager::numTextures(TextureStorage::SYSTEM);
    ASSERT_EQ(Font::initialize(dejaVuPath), 0);
    EXPECT_EQ(FontTTF::numMaps(), 1u);
    EXPECT_NE(FontTTF::getMap(0).getTexture(), before);
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), textures + 1);
}

TEST_F(FontTTFDraw, MapThatCannotBeBuiltIsDropped) {
    // The glyphs from 7732 on of this face are too large for one atlas.
    const char* serifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    if (readAll(serifBold).empty())
        GTEST_SKIP() << serifBold << " missing";
    ASSERT_EQ(Font::initialize(serifBold), 0);

    for (int attempt = 0; attempt < 2; attempt++) {
        LogCapture log;
        EXPECT_EQ(FontTTF::charIsMapped(7782), -1);
        EXPECT_TRUE(log.containsExact("Error packing font map!")) << log.text();
        EXPECT_EQ(FontTTF::numMaps(), 1u);
    }
    // Later lookups meet only built maps.
    EXPECT_EQ(FontTTF::charIsMapped('A'), 0);
    EXPECT_GT(Font::widthText(1.0f, "Hello"), 0u);
}

TEST_F(FontTTFDraw, Measures) {
    EXPECT_EQ(Font::widthText(1.0f, "\t\n\x7f\x80\xff"), 0u);
    EXPECT_EQ(Font::heightText(1.0f, 100, "\t\n\x80"), 33u);
    EXPECT_EQ(Font::heightText(2.0f, 100, "\t"), 66u);

    unsigned int hello = Font::widthText(1.0f, "Hello");
    EXPECT_GT(hello, 40u);
    EXPECT_LT(hello, 120u);
    EXPECT_EQ(Font::widthText(1.0f, "He\x80ll\no"), hello); // skipped codes do not advance
    EXPECT_NEAR(Font::widthText(2.0f, "Hello"), 2 * hello, 1.0);
    EXPECT_LE(Font::widthText(1.0f, "Hello World"), Font::widthText(1.0f, "Hello World!"));

    EXPECT_EQ(Font::heightText(1.0f, hello + 10, "Hello"), 33u);
    EXPECT_EQ(Font::heightText(1.0f, hello - 5, "Hello"), 66u);
    EXPECT_EQ(Font::heightText(0.5f, hello - 5, "Hello"), 33u);
}

TEST_F(FontTTFDraw, DrawsAlongTheBaseline) {
    const glm::vec4 white(1.0f);

    // Scale 1: the first baseline lies 33 below y; "H" stands on it.
    clearWindow();
    Font::drawText(100, 100, 1.0f, white, "H");
    EXPECT_TRUE(lit(100, 105, 130, 133));
    EXPECT_FALSE(lit(100, 136, 200, 200));
    EXPECT_FALSE(lit(140, 90, 300, 140));

    // Scale 2: glyphs grow upward from the baseline at 166.
    clearWindow();
    Font::drawText(100, 100, 2.0f, white, "H");
    EXPECT_TRUE(lit(100, 125, 150, 166));
    EXPECT_FALSE(lit(100, 169, 200, 240));

    // Wrapping moves the second "H" to the next line, 33 lower, back at x.
    clearWindow();
    Font::drawTextWrapped(100, 100, 1.0f, white, 30, "HH");
    EXPECT_TRUE(lit(100, 105, 130, 133));
    EXPECT_TRUE(lit(100, 140, 130, 166));
    EXPECT_FALSE(lit(131, 100, 200, 170));

    // A glyph wider than the whole line stays where it is instead of moving
    // down for ever; each one takes a line of its own.
    clearWindow();
    Font::drawTextWrapped(100, 100, 1.0f, white, 1, "HHH");
    EXPECT_TRUE(lit(100, 105, 130, 133));
    EXPECT_TRUE(lit(100, 140, 130, 166));
    EXPECT_TRUE(lit(100, 173, 130, 199));
    EXPECT_FALSE(lit(100, 202, 130, 260));

    // Nothing printable: nothing drawn.
    clearWindow();
    Font::drawText(100, 100, 1.0f, white, "\t\n");
    Font::drawText(100, 100, 1.0f, white, "");
    EXPECT_FALSE(lit(90, 90, 300, 200));
}
