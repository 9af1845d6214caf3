/*
 * Tests the bitmap font backend. parseLPS applies "index=x,y,w,h,offset" lines to a five-field
 * glyph table. glyphTableName derives the table's file name from the page's name. Font::initialize
 * loads a page with an optional table, returning -1 for an unusable page and -2 for a refused
 * table; either failure keeps the loaded texture, table and load flag. With GL, the page becomes a
 * grey texture, and measuring and drawing are checked against pixel positions. Tables are
 * pre-filled with 9 so that any field a line writes shows up.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "TextureManager.h"
#include "system/Font.h"
#include "system/FontTRLE.h"
#include "system/Shader.h"
#include "system/Window.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

// The same shape as getOffsets(): glyphCount rows of five ints. The tests below show that index
// 105 is applied and 106 is not.
typedef int GlyphTable[FontTRLE::glyphCount][5];

void fillTable(GlyphTable& t, int value) {
    for (auto& entry : t)
        for (int& v : entry)
            v = value;
}

bool sameTable(const GlyphTable& a, const GlyphTable& b) {
    return std::memcmp(a, b, sizeof(GlyphTable)) == 0;
}

std::vector<int> entry(const GlyphTable& t, int i) {
    return std::vector<int>(t[i], t[i] + 5);
}

} // namespace

TEST(FontTRLEGlyphTable, LinesApplyFieldByField) {
    const std::vector<int> unchanged = {9, 9, 9, 9, 9};
    // Leading spaces and a '+' sign are accepted, and so is text after the fifth number. A space
    // before '=' drops the line. Reading stops at a short line, at a non-comma separator or at a
    // non-number, which is stored as 0. A later line for the same index overrides an earlier one.
    struct Case {
        const char* text;
        std::vector<int> glyph5;
    } cases[] = {
        {"5=1,2,3,4,-5\n", {1, 2, 3, 4, -5}},
        {"5=1, 2, 3, 4, 5\n", {1, 2, 3, 4, 5}},
        {"5=1,2,3,4,5\r\n", {1, 2, 3, 4, 5}},
        {"5=+1,2,3,4,5 trailing text", {1, 2, 3, 4, 5}},
        {" 5=1,2,3,4,5\n", {1, 2, 3, 4, 5}},
        {"5 = 1,2,3,4,5\n", unchanged},
        {"x5=1,2,3,4,5\n", unchanged},
        {"=1,2,3,4,5\n", unchanged},
        {"5=1,2\n", {1, 2, 9, 9, 9}},
        {"5=1,2;3,4,5\n", {1, 2, 9, 9, 9}},
        {"5=1,x,3,4,5\n", {1, 0, 9, 9, 9}},
        {"5=\n", {0, 9, 9, 9, 9}},
        {"4=7,7,7,7,7\n\n5=1,2,3,4,5\n", {1, 2, 3, 4, 5}},
        {"5=1,2,3,4,5\n5=6,7,8,9,-9\n", {6, 7, 8, 9, -9}},
    };
    for (const Case& c : cases) {
        GlyphTable t;
        fillTable(t, 9);
        // Malformed lines are skipped, not refused, so every case returns 0. Entry 6 is checked to
        // show that a line writes only its own index.
        EXPECT_EQ(FontTRLE::parseLPS(c.text, t), 0) << c.text;
        EXPECT_EQ(entry(t, 5), c.glyph5) << c.text;
        EXPECT_EQ(entry(t, 6), unchanged) << c.text;
    }
}

TEST(FontTRLEGlyphTable, IndexOutsideTheTableChangesNothing) {
    // Indices above the table and negative ones are ignored without an error. The second block
    // confirms that both ends, 0 and 105, are still written.
    for (const char* text : {"200=1,2,3,4,5\n", "-1=1,2,3,4,5\n", "106=1,2,3,4,5\n"}) {
        GlyphTable t, before;
        fillTable(t, 9);
        fillTable(before, 9);
        EXPECT_EQ(FontTRLE::parseLPS(text, t), 0) << text;
        EXPECT_TRUE(sameTable(t, before)) << text;
    }
    GlyphTable t;
    fillTable(t, 9);
    EXPECT_EQ(FontTRLE::parseLPS("0=1,1,1,1,1\n105=2,2,2,2,2\n", t), 0);
    EXPECT_EQ(entry(t, 0), std::vector<int>({1, 1, 1, 1, 1}));
    EXPECT_EQ(entry(t, 105), std::vector<int>({2, 2, 2, 2, 2}));
}

TEST(FontTRLEGlyphTable, DamagedTableIsRefusedWhole) {
    // Each text starts with a good line, which must not be applied either.
    const char* damaged[] = {
        "5=1,2,3,4,5\n6=300,0,1,1,0\n",         // past the page
        "5=1,2,3,4,5\n6=250,0,10,1,0\n",        // right edge past the page
        "5=1,2,3,4,5\n6=0,250,1,10,0\n",        // bottom edge past the page
        "5=1,2,3,4,5\n6=0,0,-1,1,0\n",          // negative width
        "5=1,2,3,4,5\n6=-4,0,1,1,0\n",          // negative position
        "5=1,2,3,4,5\n6=0,0,1,1,-300\n",        // offset far off the line
        "5=1,2,3,4,5\n6=0,0,1,1,99999999999\n", // beyond 32 bits
        "5=1,2,3,4,5\n99999999999=0,0,1,1,0\n", "5=1,2,3,4,5\n6=2147483647,0,1,1,0\n",
    };
    // The page is 256 pixels each way, so an x of 250 plus a width of 10 reaches 260. Every
    // damaged text returns -1, logs exactly one error and leaves the table byte for byte as it
    // was, including the good first line.
    for (const char* text : damaged) {
        GlyphTable t, before;
        fillTable(t, 9);
        fillTable(before, 9);
        LogCapture log;
        EXPECT_EQ(FontTRLE::parseLPS(text, t), -1) << text;
        EXPECT_TRUE(sameTable(t, before)) << text;
        EXPECT_EQ(log.entries(LOG_ERROR).size(), 1u) << text << log.text();
    }
}

TEST(FontTRLEFiles, GlyphTableNameReplacesOnlyTheEnding) {
    // Only the final ending is replaced. An all-uppercase "PC" gives "LPS", while "pc" and a mixed
    // "Pc" both give "lps".
    EXPECT_EQ(FontTRLE::glyphTableName("font.pc"), "font.lps");
    EXPECT_EQ(FontTRLE::glyphTableName("a.pc.dir/font.pc"), "a.pc.dir/font.lps");
    EXPECT_EQ(FontTRLE::glyphTableName("FONT.PC"), "FONT.LPS");
    EXPECT_EQ(FontTRLE::glyphTableName("font.Pc"), "font.lps");
}

// These fail before anything reaches the GPU, so they need no GL context.
TEST(FontTRLEFiles, UnusableFilesFailAndChangeNothing) {
    FontTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    FontPageWriter page;
    // A length of -1 writes the page one byte short of full size.
    ASSERT_TRUE(page.write(dir.file("short.pc"), -1));
    ASSERT_TRUE(writeFontFile(dir.file("empty.pc"), std::string()));
    ASSERT_TRUE(page.write(dir.file("table.pc")));
    // Entry 33 is 300 wide, which is past the 256-pixel page, so the page is usable but the table
    // makes the load return -2.
    ASSERT_TRUE(writeFontFile(dir.file("table.lps"), "32=0,0,10,10,-5\n33=0,0,300,10,-5\n"));
    ASSERT_TRUE(page.write(dir.file("huge.pc")));
    // 2 << 20 empty lines hold no damaged entry, yet the load still returns -2.
    ASSERT_TRUE(writeFontFile(dir.file("huge.lps"), std::string(2 << 20, '\n')));
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder.pc")));

    struct Case {
        std::string name;
        int code;
    } cases[] = {
        {dir.file("missing.pc"), -1}, {dir.file("short.pc"), -1}, {dir.file("empty.pc"), -1},
        {dir.file("folder.pc"), -1},  {dir.file("table.pc"), -2}, {dir.file("huge.pc"), -2},
    };
    // The state is captured before each case so that each failure can be shown to leave the load
    // flag, texture slot and table alone, even though the new name is recorded.
    for (const Case& c : cases) {
        bool loaded = FontTRLE::isLoaded();
        int texture = FontTRLE::getFontTexture();
        GlyphTable before;
        std::memcpy(before, FontTRLE::getOffsets(), sizeof(before));

        const std::string& name = c.name;
        LogCapture log;
        EXPECT_EQ(Font::initialize(name), c.code) << name;
        EXPECT_FALSE(log.entries(LOG_ERROR).empty()) << name;
        EXPECT_EQ(Font::getFontName(), name);
        EXPECT_EQ(FontTRLE::isLoaded(), loaded);
        EXPECT_EQ(FontTRLE::getFontTexture(), texture);
        EXPECT_TRUE(sameTable(FontTRLE::getOffsets(), before)) << name;
    }
}

// ---------------------------------------------------------------------------
// With the GL context: the page becomes a texture, text is measured and drawn.

class FontTRLEDraw : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        ASSERT_FALSE(dir.path().empty());
    }

    // The page with the glyph of 'A' (built-in entry 32: 130, 13, 13, 12)
    // filled opaque white.
    std::string writeFont(const std::string& name, const std::string& table = "") {
        FontPageWriter page;
        page.fillRect(130, 13, 13, 12, 255, 255, 255, 255);
        // The same half-transparent pixel at (0, 0) as the load test uses. The fields go blue,
        // green, red, alpha.
        page.setPixel(0, 0, 0, 0, 255, 128);
        page.write(dir.file(name + ".pc"));
        // No .lps file is written without a table, so the page loads with the built-in table.
        if (!table.empty())
            writeFontFile(dir.file(name + ".lps"), table);
        return dir.file(name + ".pc");
    }

    static void clearWindow() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    static float brightness(int x, int y) {
        glm::vec4 p = GLTestContext::pixelTopLeft(x, y, Window::getSize().y);
        return (p.r + p.g + p.b) / 3.0f;
    }

    FontTempDir dir;
};

TEST_F(FontTRLEDraw, PageLoadsWithTheBuiltInTableAndGreyPixels) {
    FontPageWriter page;
    page.setPixel(0, 0, 0, 0, 255, 128); // blue 0, green 0, red 255, alpha 128
    page.setPixel(1, 0, 10, 200, 30, 255);
    ASSERT_TRUE(page.write(dir.file("exact.pc")));
    ASSERT_TRUE(page.write(dir.file("longer.pc"), 1));

    ASSERT_EQ(Font::initialize(dir.file("exact.pc")), 0);
    int first = FontTRLE::getFontTexture();
    // With no .lps file next to the page, the offsets are exactly the built-in table.
    EXPECT_TRUE(sameTable(FontTRLE::getOffsets(), FontTRLE::getDefaultOffsets()));

    // The page as stored: grey from the luma weights, alpha kept.
    std::vector<unsigned char> texel(256 * 256 * 4);
    TextureManager::bindTexture(static_cast<unsigned int>(first), TextureStorage::SYSTEM);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    // Red 255 weighted by 0.2126 gives 54.2, which is stored as 54. The alpha of 128 passes
    // through unchanged.
    EXPECT_EQ(std::vector<int>(texel.begin(), texel.begin() + 4),
              std::vector<int>({54, 54, 54, 128}));
    // 30 * 0.2126 + 200 * 0.7152 + 10 * 0.0722 = 150.13
    EXPECT_EQ(std::vector<int>(texel.begin() + 4, texel.begin() + 8),
              std::vector<int>({150, 150, 150, 255}));

    // One byte more loads the same way, into a new slot.
    ASSERT_EQ(Font::initialize(dir.file("longer.pc")), 0);
    // The second load takes the slot after the first rather than reusing it.
    EXPECT_EQ(FontTRLE::getFontTexture(), first + 1);
}

TEST_F(FontTRLEDraw, PartialTableKeepsTheOtherEntries) {
    ASSERT_EQ(Font::initialize(writeFont("plain")), 0); // built-in table
    // The plain font is loaded first, so this load goes from the built-in table to one that
    // changes entry 32 only.
    ASSERT_EQ(Font::initialize(writeFont("partial", "32=1,2,3,4,-5\n")), 0);
    const auto& t = FontTRLE::getOffsets();
    EXPECT_EQ(entry(t, 32), std::vector<int>({1, 2, 3, 4, -5}));
    for (int i = 0; i < FontTRLE::glyphCount; i++) {
        if (i != 32) {
            EXPECT_EQ(entry(t, i), entry(FontTRLE::getDefaultOffsets(), i)) << i;
        }
    }

    // A damaged table or a short page leaves the loaded font as it was.
    int texture = FontTRLE::getFontTexture();
    int textures = TextureManager::numTextures(TextureStorage::SYSTEM);
    GlyphTable before;
    std::memcpy(before, FontTRLE::getOffsets(), sizeof(before));
    // Entry 40 is 900 high, which is past the page, so the whole table is refused with -2.
    EXPECT_EQ(Font::initialize(writeFont("damaged", "32=1,2,3,4,-5\n40=0,0,0,900,0\n")), -2);
    FontPageWriter().write(dir.file("short.pc"), -100);
    EXPECT_EQ(Font::initialize(dir.file("short.pc")), -1);
    EXPECT_TRUE(FontTRLE::isLoaded());
    EXPECT_EQ(FontTRLE::getFontTexture(), texture);
    // An equal texture count shows that neither failed load created a texture.
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), textures);
    EXPECT_TRUE(sameTable(FontTRLE::getOffsets(), before));
}

TEST_F(FontTRLEDraw, MeasuresWithTheBuiltInTable) {
    ASSERT_EQ(Font::initialize(writeFont("measure")), 0);
    struct Case {
        float scale;
        const char* text;
        unsigned int width;
    } widths[] = {
        {1.0f, "A B", 2 * 14 + 28 + 2 * 13},
        {0.5f, "A B", 14 + 14 + 13},
        {1.0f, "A\tB\x80\n\xff", 2 * 14 + 2 * 13}, // only codes 33..127 and spaces count
        {1.0f, "   ", 3 * 28},
    };
    // At scale 1, 'A' advances 28, 'B' 26 and a space 28, so "A B" measures 82. At 0.5 every
    // advance halves, giving 41.
    for (const Case& c : widths)
        EXPECT_EQ(Font::widthText(c.scale, c.text), c.width) << c.text << " at " << c.scale;

    // The heights match twice the glyph's page height plus 2: 'A' is 12 high, so 2 * 12 + 2 = 26,
    // and '(' is 15 high, giving 32. A wrap width of exactly 28 still fits 'A' on one line.
    EXPECT_EQ(Font::heightText(1.0f, 28, "A"), 26u);
    EXPECT_EQ(Font::heightText(1.0f, 1000, "A"), 26u);
    // The tallest glyph of the line: '(' is 15 high.
    EXPECT_EQ(Font::heightText(1.0f, 1000, "A("), 32u);
}

TEST_F(FontTRLEDraw, DrawsGlyphsWhereTheLayoutPutsThem) {
    ASSERT_EQ(Font::initialize(writeFont("draw")), 0);
    const glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

    // 'A' at (100, 100): x 100..126, y from 100 - 22 + 20 = 98 to 122.
    clearWindow();
    Font::drawText(100, 100, 1.0f, white, "A");
    // 113 is inside the drawn glyph, 140 is right of its edge at 126, and 130 is below its bottom
    // at 122.
    EXPECT_GT(brightness(113, 110), 0.9f);
    EXPECT_LT(brightness(140, 110), 0.1f);
    EXPECT_LT(brightness(113, 130), 0.1f);

    // Two glyphs, the second one 28 pixels further right.
    clearWindow();
    Font::drawText(100, 100, 1.0f, white, "AA");
    EXPECT_GT(brightness(113 + 28, 110), 0.9f);

    // With room for no glyph each goes on a line of its own, the first
    // included: y moves by 24 + 2 before each.
    clearWindow();
    // A wrap width of 10 is narrower than any glyph, so the first line stays empty and the glyphs
    // sit 26 and 52 pixels lower, at 136 and 162.
    Font::drawTextWrapped(100, 100, 1.0f, white, 10, "AA");
    EXPECT_LT(brightness(113, 110), 0.1f);
    EXPECT_GT(brightness(113, 136), 0.9f);
    EXPECT_GT(brightness(113, 162), 0.9f);
    // Dark beside the second line, because the second 'A' moved below the first instead of to its
    // right.
    EXPECT_LT(brightness(141, 136), 0.1f);

    // The tint multiplies the page.
    clearWindow();
    Font::drawText(100, 100, 1.0f, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), "A");
    glm::vec4 p = GLTestContext::pixelTopLeft(113, 110, Window::getSize().y);
    EXPECT_GT(p.r, 0.9f);
    EXPECT_LT(p.g, 0.1f);
}

TEST_F(FontTRLEDraw, FontBoxOutlinesTheMeasuredText) {
    ASSERT_EQ(Font::initialize(writeFont("box")), 0);
    Font::setShowFontBox(true);
    clearWindow();
    // Box (100, 300, 28, 26): a yellow line along the bottom edge at y = 326.
    Font::drawText(100, 300, 1.0f, glm::vec4(1.0f), "A");
    // The box flag is global, so it is turned off at once to keep later draws free of boxes.
    Font::setShowFontBox(false);

    bool yellow = false;
    // Rows 324 to 328 are scanned around the expected bottom edge at 326, since the one-pixel line
    // may land a pixel off. Column 114 is the glyph's middle.
    for (int y = 324; y <= 328; y++) {
        glm::vec4 p = GLTestContext::pixelTopLeft(114, y, Window::getSize().y);
        yellow |= (p.r > 0.9f) && (p.g > 0.9f) && (p.b < 0.1f);
    }
    EXPECT_TRUE(yellow);
    EXPECT_LT(brightness(114, 340), 0.1f);
}
