#include "system/FontTRLE.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include <epoxy/gl.h>

#include "Log.h"
#include "TextureManager.h"
#include "global/global.h"
#include "system/GlyphQuad.h"
#include "system/Shader.h"
#include "utils/ReadableFile.h"
#include "utils/strings.h"

bool FontTRLE::mFontInit = false;
int FontTRLE::mFontTexture = 0;
int FontTRLE::offsets[FontTRLE::glyphCount][5] = {};
ShaderBuffer FontTRLE::vertexBuffer;
ShaderBuffer FontTRLE::uvBuffer;

const int FontTRLE::defaultOffsets[FontTRLE::glyphCount][5] = {
    {174, 52, 3, 12, -11},  {98, 58, 6, 4, -10},    {82, 26, 13, 11, -10},  {78, 38, 9, 13, -10},
    {214, 13, 14, 11, -9},  {40, 26, 13, 11, -10},  {157, 57, 5, 6, -11},   {204, 39, 5, 15, -12},
    {34, 40, 5, 15, -12},   {184, 59, 4, 4, -11},   {22, 40, 10, 10, -9},   {178, 59, 4, 4, -2},
    {106, 60, 7, 2, -4},    {114, 60, 4, 3, -2},    {212, 38, 8, 14, -12},  {88, 49, 9, 9, -8},
    {200, 55, 5, 9, -8},    {46, 52, 8, 9, -8},     {88, 38, 7, 10, -8},    {62, 40, 10, 10, -8},
    {142, 48, 8, 11, -9},   {232, 50, 8, 10, -9},   {120, 47, 8, 11, -9},   {22, 51, 8, 10, -9},
    {110, 49, 8, 10, -8},   {152, 57, 4, 7, -7},    {136, 57, 4, 9, -7},    {178, 40, 11, 9, -8},
    {210, 53, 10, 6, -7},   {240, 40, 11, 9, -7},   {12, 39, 9, 12, -11},   {66, 13, 15, 13, -10},
    {130, 13, 13, 12, -11}, {214, 25, 12, 12, -11}, {132, 35, 10, 12, -11}, {0, 26, 12, 12, -11},
    {14, 26, 12, 12, -11},  {66, 27, 11, 12, -11},  {182, 27, 11, 12, -11}, {200, 13, 13, 12, -11},
    {222, 54, 4, 12, -11},  {56, 52, 4, 15, -11},   {230, 15, 12, 12, -11}, {144, 35, 10, 12, -11},
    {48, 13, 17, 12, -11},  {144, 13, 13, 12, -11}, {54, 26, 11, 12, -11},  {200, 26, 11, 12, -11},
    {240, 0, 13, 14, -11},  {158, 13, 13, 12, -11}, {156, 35, 10, 12, -11}, {172, 13, 13, 12, -11},
    {98, 13, 14, 12, -11},  {82, 13, 14, 12, -11},  {24, 13, 22, 12, -11},  {186, 13, 12, 13, -11},
    {114, 13, 14, 12, -11}, {228, 28, 11, 12, -11}, {62, 60, 5, 3, -4},     {248, 59, 5, 3, -4},
    {88, 59, 7, 3, -4},     {142, 60, 6, 2, -3},    {120, 59, 7, 3, -4},    {242, 59, 4, 4, -11},
    {98, 49, 10, 8, -7},    {96, 35, 10, 13, -12},  {72, 52, 8, 8, -7},     {0, 39, 10, 11, -10},
    {164, 52, 8, 8, -7},    {168, 38, 9, 13, -12},  {120, 35, 11, 11, -7},  {108, 35, 10, 13, -12},
    {194, 27, 5, 11, -10},  {40, 51, 5, 15, -10},   {28, 26, 11, 13, -12},  {82, 52, 5, 12, -11},
    {96, 26, 17, 8, -7},    {152, 48, 11, 8, -7},   {62, 51, 9, 8, -7},     {244, 15, 10, 12, -7},
    {52, 39, 9, 12, -7},    {10, 52, 9, 8, -7},     {190, 52, 8, 8, -7},    {0, 51, 8, 10, -9},
    {178, 50, 10, 8, -7},   {130, 48, 11, 8, -7},   {132, 26, 17, 8, -7},   {242, 50, 10, 8, -7},
    {40, 38, 10, 12, -7},   {232, 41, 7, 8, -7},    {222, 41, 8, 12, -7},   {130, 57, 5, 8, -7},
    {194, 39, 9, 12, -10},  {32, 56, 4, 11, -10},   {1, 14, 22, 11, -10},   {192, 0, 23, 13, -10},
    {168, 0, 23, 12, -10},  {216, 0, 23, 12, -10},  {150, 26, 17, 8, -8},   {168, 26, 11, 11, -9},
    {114, 26, 17, 8, -8},   {240, 28, 12, 11, -9},  {0, 0, 40, 12, -10},    {84, 0, 39, 11, -10},
    {42, 0, 39, 11, -10},   {126, 0, 39, 11, -10}};

namespace {

// A glyph table is a few kilobytes of text; anything far larger is not one.
const std::streamoff maxGlyphTableBytes = 1 << 20;

// Glyph index of a text byte: the byte as a signed char, minus 33. -1 is the
// space; 0..105 name a glyph; everything else is skipped.
int glyphIndex(char c) {
    return static_cast<signed char>(c) - 33;
}

bool isGlyph(int g) {
    return (g >= 0) && (g < FontTRLE::glyphCount);
}

unsigned int spaceAdvance(float scale) {
    return static_cast<unsigned int>(scale * 14.0f * 2.0f);
}

unsigned int glyphAdvance(const int* glyph, float scale) {
    return static_cast<unsigned int>(static_cast<float>(glyph[2] + 1) * scale * 2.0f);
}

unsigned int glyphHeight(const int* glyph, float scale) {
    return static_cast<unsigned int>(static_cast<float>(glyph[3]) * scale * 2.0f);
}

enum class NumberResult { Ok, NotANumber, TooLarge };

// One decimal integer at pos: optional white space, optional sign, digits.
NumberResult readNumber(const std::string& line, size_t& pos, int& value) {
    while ((pos < line.size()) &&
           ((line[pos] == ' ') || (line[pos] == '\t') || (line[pos] == '\r') ||
            (line[pos] == '\v') || (line[pos] == '\f')))
        pos++;
    size_t p = pos;
    bool negative = false;
    if ((p < line.size()) && ((line[p] == '+') || (line[p] == '-'))) {
        negative = (line[p] == '-');
        p++;
    }
    if ((p >= line.size()) || (line[p] < '0') || (line[p] > '9'))
        return NumberResult::NotANumber;
    long long v = 0;
    while ((p < line.size()) && (line[p] >= '0') && (line[p] <= '9')) {
        v = v * 10 + (line[p] - '0');
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return NumberResult::TooLarge;
        p++;
    }
    if (negative)
        v = -v;
    if ((v > std::numeric_limits<int>::max()) || (v < std::numeric_limits<int>::min()))
        return NumberResult::TooLarge;
    value = static_cast<int>(v);
    pos = p;
    return NumberResult::Ok;
}

// A glyph must lie on the page, so that texture coordinates and screen sizes
// stay meaningful and no sum of its values can overflow.
bool glyphFitsPage(const int* g) {
    const int page = FontTRLE::pageSize;
    for (int i = 0; i < 4; i++) {
        if ((g[i] < 0) || (g[i] > page))
            return false;
    }
    return (g[0] + g[2] <= page) && (g[1] + g[3] <= page) && (g[4] >= -page) && (g[4] <= page);
}

// One byte of a text where the layout puts it: a glyph (0..105) or a space
// (-1), at the pen and the top of its line, both counted from the text's start.
struct Placed {
    int glyph;
    unsigned int pen;
    unsigned int line;
};

// Where the layout ends: the top and the height of the last line.
struct LayoutEnd {
    unsigned int line;
    unsigned int lineHeight;
};

// No pen can pass this, so no line breaks.
const unsigned int noWrap = std::numeric_limits<unsigned int>::max();

// The one layout of measuring and drawing. A space advances the pen and never
// breaks a line; a glyph whose advance would take the pen past maxWidth starts
// the next line, lineHeight + 2 lower, its own height already counted into the
// line it left. Bytes that name no glyph are skipped. Each space and glyph is
// handed to visit before the pen moves past it.
template <typename Visit>
LayoutEnd layOut(const std::string& s, float scale, unsigned int maxWidth,
                 const int (&table)[FontTRLE::glyphCount][5], Visit visit) {
    unsigned int pen = 0;
    LayoutEnd end = {0, 0};
    for (char c : s) {
        int g = glyphIndex(c);
        if (g == -1) {
            visit(Placed{g, pen, end.line});
            pen += spaceAdvance(scale);
        } else if (isGlyph(g)) {
            end.lineHeight = std::max(end.lineHeight, glyphHeight(table[g], scale));
            unsigned int advance = glyphAdvance(table[g], scale);
            if (pen + advance > maxWidth) {
                end.line += end.lineHeight + 2;
                end.lineHeight = 0;
                pen = 0;
            }
            visit(Placed{g, pen, end.line});
            pen += advance;
        }
    }
    return end;
}

} // namespace

std::string FontTRLE::glyphTableName(std::string font) {
    // Only the ending is replaced: a ".pc" inside a folder name stays as it is.
    if (!stringEndsWith(font, ".pc"))
        return font + ".lps";
    std::string base = font.substr(0, font.size() - 3);
    bool upper = (font[font.size() - 2] == 'P') && (font[font.size() - 1] == 'C');
    return base + (upper ? ".LPS" : ".lps");
}

int FontTRLE::parseLPS(const std::string& text, int (&table)[glyphCount][5]) {
    int result[glyphCount][5];
    std::memcpy(result, table, sizeof(result));

    size_t lineStart = 0;
    unsigned long lineNumber = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        lineNumber++;

        size_t pos = 0;
        int index = 0;
        NumberResult r = readNumber(line, pos, index);
        if (r == NumberResult::TooLarge) {
            Log::get(LOG_ERROR) << "Glyph table line " << lineNumber
                                << " holds a number out of range!" << '\n';
            return -1;
        }
        if ((r != NumberResult::Ok) || !isGlyph(index))
            continue;

        // Fields are written one by one as they are read; the first departure
        // from the form ends the line, an unreadable value counts as 0.
        int entry[5];
        std::memcpy(entry, result[index], sizeof(entry));
        for (int field = 0; field < 5; field++) {
            char separator = (field == 0) ? '=' : ',';
            if ((pos >= line.size()) || (line[pos] != separator))
                break;
            pos++;
            int value = 0;
            r = readNumber(line, pos, value);
            if (r == NumberResult::TooLarge) {
                Log::get(LOG_ERROR)
                    << "Glyph table line " << lineNumber << " holds a number out of range!" << '\n';
                return -1;
            }
            entry[field] = (r == NumberResult::Ok) ? value : 0;
            if (r != NumberResult::Ok)
                break;
        }
        if (!glyphFitsPage(entry)) {
            Log::get(LOG_ERROR) << "Glyph table line " << lineNumber << ": glyph " << index
                                << " does not fit the 256x256 font page!" << '\n';
            return -1;
        }
        std::memcpy(result[index], entry, sizeof(entry));
    }

    std::memcpy(table, result, sizeof(result));
    return 0;
}

namespace {

// Reads a glyph table file into table. 1 when the file cannot be opened
// (table untouched), 0 when read, -1 when damaged (table untouched).
int readGlyphTable(const std::string& f, int (&table)[FontTRLE::glyphCount][5]) {
    ReadableFile opened;
    opened.open(f);
    std::istream& file = opened.stream();
    if (!file)
        return 1;

    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    if ((size < 0) || (size > maxGlyphTableBytes)) {
        Log::get(LOG_ERROR) << "Glyph table \"" << f << "\" is not a glyph table (" << size
                            << " bytes)!" << '\n';
        return -1;
    }
    file.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    if ((size > 0) && !file.read(&text[0], size)) {
        Log::get(LOG_ERROR) << "Couldn't read glyph table \"" << f << "\"!" << '\n';
        return -1;
    }

    if (FontTRLE::parseLPS(text, table) != 0) {
        Log::get(LOG_ERROR) << "Glyph table \"" << f << "\" is damaged!" << '\n';
        return -1;
    }
    return 0;
}

} // namespace

int FontTRLE::loadLPS(std::string f) {
    int result = readGlyphTable(f, offsets);
    if (result == 1)
        std::memcpy(offsets, defaultOffsets, sizeof(offsets));
    return (result < 0) ? -1 : 0;
}

int FontTRLE::initialize(std::string font) {
    assertTrue(stringEndsWith(font, ".pc") == true);

    shutdown();

    std::unique_ptr<unsigned char[]> pixels(new unsigned char[pageBytes]);
    ReadableFile opened;
    opened.open(font);
    std::istream& file = opened.stream();
    if (!file) {
        Log::get(LOG_ERROR) << "Couldn't open font page \"" << font << "\"!" << '\n';
        return -1;
    }
    file.read(reinterpret_cast<char*>(pixels.get()), pageBytes);
    if (static_cast<unsigned long>(file.gcount()) != pageBytes) {
        Log::get(LOG_ERROR) << "Font page \"" << font << "\" holds " << file.gcount()
                            << " bytes instead of " << pageBytes << "!" << '\n';
        return -1;
    }

    // The glyph table is read into a copy first, so that a damaged table
    // leaves the font loaded earlier in use.
    int table[glyphCount][5];
    std::memcpy(table, offsets, sizeof(table));
    int tableResult = readGlyphTable(glyphTableName(font), table);
    if (tableResult < 0)
        return -2;
    if (tableResult == 1)
        std::memcpy(table, defaultOffsets, sizeof(table));

    // Grey from the BT.709 luma weights; alpha stays.
    for (unsigned int i = 0; i < pageBytes; i += 4) {
        float blue = pixels[i], green = pixels[i + 1], red = pixels[i + 2];
        unsigned char grey =
            static_cast<unsigned char>(red * 0.2126f + green * 0.7152f + blue * 0.0722f);
        pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
    }

    int slot = TextureManager::loadBufferSlot(pixels.get(), pageSize, pageSize, ColorMode::BGRA, 32,
                                              TextureStorage::SYSTEM, -1, true);
    if (slot < 0) {
        Log::get(LOG_ERROR) << "Couldn't store font page \"" << font << "\"!" << '\n';
        return -3;
    }

    mFontTexture = slot;
    std::memcpy(offsets, table, sizeof(offsets));
    mFontInit = true;
    return 0;
}

bool FontTRLE::pageOpens(const std::string& font) {
    ReadableFile opened;
    struct stat info;
    return (opened.open(font) == 0) && (fstat(opened.descriptor(), &info) == 0) &&
           (uint64_t(info.st_size) >= pageBytes);
}

void FontTRLE::shutdown() {}

void FontTRLE::writeChar(unsigned int index, unsigned int x, unsigned int y, float scale,
                         std::vector<glm::vec2>& vertices, std::vector<glm::vec2>& uvs) {
    assertTrue(mFontInit == true);
    assertLessThan(index, static_cast<unsigned int>(glyphCount));

    const int* g = offsets[index];
    float left = static_cast<float>(x);
    float right = left + static_cast<float>(g[2]) * scale * 2.0f;
    float top =
        static_cast<float>(y) + static_cast<float>(g[4]) * scale * 2.0f + 10.0f * scale * 2.0f;
    float bottom = top + static_cast<float>(g[3]) * scale * 2.0f;

    float uLeft = static_cast<float>(g[0]) / 256.0f;
    float uRight = static_cast<float>(g[0] + g[2]) / 256.0f;
    float vTop = static_cast<float>(g[1]) / 256.0f;
    float vBottom = static_cast<float>(g[1] + g[3]) / 256.0f;

    appendGlyphQuad(vertices, uvs, glm::vec2(left, top), glm::vec2(right, bottom),
                    glm::vec2(uLeft, vTop), glm::vec2(uRight, vBottom));
}

void FontTRLE::draw(glm::vec4 color, std::vector<glm::vec2>& vertices,
                    std::vector<glm::vec2>& uvs) {
    vertexBuffer.bufferData(vertices);
    uvBuffer.bufferData(uvs);
    Shader::drawGL(vertexBuffer, uvBuffer, color, static_cast<unsigned int>(mFontTexture),
                   TextureStorage::SYSTEM, GL_TRIANGLES, nullptr, Shader::textShader);
}

unsigned int FontTRLE::widthText(float scale, std::string s) {
    assertTrue(mFontInit == true);
    assertGreaterThan(s.length(), 0);

    // Glyph advances are summed in single precision, where the pen truncates
    // each one before adding it.
    unsigned int width = 0;
    layOut(s, scale, noWrap, offsets, [&](const Placed& p) {
        if (p.glyph == -1) {
            width += spaceAdvance(scale);
        } else {
            width = static_cast<unsigned int>(static_cast<float>(width) +
                                              static_cast<float>(offsets[p.glyph][2] + 1) * scale *
                                                  2.0f);
        }
    });
    return width;
}

unsigned int FontTRLE::heightText(float scale, unsigned int maxWidth, std::string s) {
    assertTrue(mFontInit == true);
    assertGreaterThan(s.length(), 0);

    LayoutEnd end = layOut(s, scale, maxWidth, offsets, [](const Placed&) {});
    return end.line + end.lineHeight + 2;
}

void FontTRLE::drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                        std::string s) {
    // One line: the same layout with no line that ends.
    drawTextWrapped(x, y, scale, color, noWrap, s);
}

void FontTRLE::drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                               unsigned int maxWidth, std::string s) {
    assertTrue(mFontInit == true);
    assertGreaterThan(s.length(), 0);

    std::vector<glm::vec2> vertices, uvs;
    layOut(s, scale, maxWidth, offsets, [&](const Placed& p) {
        if (p.glyph != -1)
            writeChar(static_cast<unsigned int>(p.glyph), x + p.pen, y + p.line, scale, vertices,
                      uvs);
    });
    draw(color, vertices, uvs);
}
