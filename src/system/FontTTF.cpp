/*
 * Loads a TrueType file whole into fontData and draws text from it through texture maps of
 * consecutive character codes, each packed by FontMapTTF with stb_truetype. initialize checks the
 * file's size against limits, validates it and builds the first map from code 32; a character
 * outside every map later makes charIsMapped build another map around it. getQuad moves the pen
 * through stb's packed-quad call, so measuring and drawing advance the same pen, and
 * drawTextInternal groups quads by texture into batches.
 */
#include "system/FontTTF.h"

#include <fstream>
#include <memory>

#include <epoxy/gl.h>

#include "Log.h"
#include "TextureManager.h"
#include "global/global.h"
#include "system/GlyphQuad.h"
#include "system/Shader.h"
#include "utils/ReadableFile.h"
#include "utils/inputLimits.h"
#include "utils/pixel.h"

// Owned here, allocated with new[]; null while no font is loaded.
unsigned char* FontTTF::fontData = nullptr;
std::vector<FontMapTTF> FontTTF::maps;
ShaderBuffer FontTTF::vertexBuffer;
ShaderBuffer FontTTF::uvBuffer;

namespace {

// Packing height in pixels; each map is rasterised at this size and scaled when drawn.
const float glyphPixelHeight = 33.0f;

// The whole file is read into memory: at most inputLimits::fontFileBytes
// and a small multiple of what it really holds, so holes buy no memory.
const uint64_t heldMultiple = 4, heldSlack = uint64_t(1) << 20;

// A file past its limit is refused before it is read, in one line with its
// size and the limit it is past: the figure, or for a file within it that
// holds far fewer bytes than its size (holes), what those bytes allow.
bool withinFontLimit(const std::string& f, int fd, uint64_t size) {
    // How many bytes the file really holds on disk; with holes this can be far below its size.
    uint64_t held = heldBytes(fd);
    uint64_t limit = budgetFor(held, heldMultiple, heldSlack, inputLimits::fontFileBytes);
    if (size <= limit)
        return true;
    LogLevel& log = Log::get(LOG_ERROR);
    log << "Couldn't read data in \"" << f << "\" (" << size << " bytes long, past the ";
    // A size past the fixed cap names the cap; otherwise the limit the held bytes allow is named.
    if (size > inputLimits::fontFileBytes)
        log << inputLimits::fontFileBytes << " bytes a font may have)" << '\n';
    else
        log << limit << " bytes a font holding " << held << " bytes on disk may have)" << '\n';
    return false;
}

bool isTextCode(int c) {
    // Printable ASCII only; bytes above 127 turn negative as signed char and, like control codes,
    // are skipped by every caller.
    return (c >= 32) && (c <= 126);
}

} // namespace

// --------------------------------------------------------------------------

FontMapTTF::FontMapTTF(FontMapTTF&& other) noexcept
    : begin(other.begin), texture(other.texture), charInfo(other.charInfo) {
    // The moved-from map keeps no texture slot or glyph array, so its destructor frees nothing
    // twice.
    other.begin = -1;
    other.texture = -1;
    other.charInfo = nullptr;
}

FontMapTTF::~FontMapTTF() {
    delete[] charInfo;
}

int FontMapTTF::pack(const unsigned char* fontData, int begin, unsigned char* pixels,
                     stbtt_packedchar* chars) {
    // Every code point must name a glyph the font has: the rasteriser reads
    // the metrics of whatever index the character map gives.
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, fontData, stbtt_GetFontOffsetForIndex(fontData, 0))) {
        Log::get(LOG_ERROR) << "Error reading font for a font map!" << '\n';
        return -2;
    }
    for (int c = begin; c < (begin + charCount); c++) {
        int glyph = stbtt_FindGlyphIndex(&info, c);
        if ((glyph < 0) || (glyph >= info.numGlyphs)) {
            Log::get(LOG_ERROR) << "Font maps character " << c << " to glyph " << glyph << " of "
                                << info.numGlyphs << "!" << '\n';
            return -2;
        }
    }

    // Drawing time follows the points drawn, and a few bytes can name one
    // large glyph again and again.
    const int oversampling = 2;
    // Font units to pixels, doubled to match the oversampling the packer uses below.
    float scale = stbtt_ScaleForPixelHeight(&info, glyphPixelHeight) * oversampling;
    uint64_t points = FontTTF::drawnPoints(fontData, begin, charCount, scale);
    // -4 reaches FontTTF::initialize, which turns it into -5 for the first map.
    if (points > inputLimits::fontPoints) {
        Log::get(LOG_ERROR) << "Font map from " << begin << " to " << (begin + charCount - 1)
                            << " would draw " << points << " points, past the "
                            << inputLimits::fontPoints << " a font may draw!" << '\n';
        return -4;
    }

    stbtt_pack_context context;
    // Rows of stride 0 are tightly packed into the mapSize square, with 1 pixel of padding between
    // glyphs.
    if (!stbtt_PackBegin(&context, pixels, mapSize, mapSize, 0, 1, nullptr)) {
        Log::get(LOG_ERROR) << "Error initializing font map in stbtt_PackBegin!" << '\n';
        return -1;
    }
    stbtt_PackSetOversampling(&context, oversampling, oversampling);
    int packed =
        stbtt_PackFontRange(&context, fontData, 0, glyphPixelHeight, begin, charCount, chars);
    stbtt_PackEnd(&context);
    if (!packed) {
        Log::get(LOG_ERROR) << "Error packing font map!" << '\n';
        return -2;
    }
    return 0;
}

int FontMapTTF::initialize(unsigned char* fontData, int begin) {
    // The pixels are freed on every return by unique_ptr; charInfo is freed by hand on each
    // failure.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[mapSize * mapSize]);
    delete[] charInfo;
    charInfo = nullptr; // not left dangling when the next allocation fails
    charInfo = new stbtt_packedchar[charCount];
    int packed = pack(fontData, begin, pixels.get(), charInfo);
    if (packed < 0) {
        delete[] charInfo;
        charInfo = nullptr;
        return packed;
    }

    // The packed grey pixels are expanded by grayscale2rgba, and the grey buffer is released
    // before the texture upload.
    std::unique_ptr<unsigned char[]> rgba(grayscale2rgba(pixels.get(), mapSize, mapSize));
    pixels.reset();

    texture = TextureManager::loadBufferSlot(rgba.get(), mapSize, mapSize, ColorMode::RGBA, 32,
                                             TextureStorage::SYSTEM, texture, true);
    if (texture < 0) {
        delete[] charInfo;
        charInfo = nullptr;
        Log::get(LOG_ERROR) << "Error loading new font map texture!" << '\n';
        return -3;
    }

    this->begin = begin;
    return 0;
}

bool FontMapTTF::contains(int c) {
    assertGreaterThanEqual(begin, 0);
    return (begin <= c) && (c < (begin + charCount));
}

void FontMapTTF::getQuad(int c, float* xpos, float* ypos, stbtt_aligned_quad* quad) {
    assertTrue(contains(c));
    // stb advances xpos by the glyph's advance, so calls in turn lay out a line; 0 leaves the
    // position unrounded.
    stbtt_GetPackedQuad(charInfo, mapSize, mapSize, c - begin, xpos, ypos, quad, 0);
}

// --------------------------------------------------------------------------

int FontTTF::initialize(std::string f) {
    assertGreaterThan(f.length(), 0);

    ReadableFile opened;
    opened.open(f);
    std::istream& file = opened.stream();
    if (!file) {
        Log::get(LOG_ERROR) << "Couldn't open file \"" << f << "\"!" << '\n';
        return -1;
    }

    // The size is found by seeking to the end; tellg gives -1 on failure, which the check below
    // refuses.
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);

    // From here on, any failure leaves no TrueType font loaded.
    maps.clear();
    delete[] fontData;
    fontData = nullptr;

    if (size <= 0) {
        Log::get(LOG_ERROR) << "Couldn't read data in \"" << f << "\" (empty file)" << '\n';
        return -2;
    }
    if (!withinFontLimit(f, opened.descriptor(), uint64_t(size)))
        return -2;

    // An allocation failure here throws to Font::initialize, which then shuts this backend down.
    fontData = new unsigned char[static_cast<size_t>(size)];
    if (!file.read(reinterpret_cast<char*>(fontData), size)) {
        Log::get(LOG_ERROR) << "Couldn't read data in \"" << f << "\"" << '\n';
        delete[] fontData;
        fontData = nullptr;
        return -2;
    }

    GlyphPastPoints past;
    // validFontData also reports the first glyph past the point limit, told apart from other
    // damage by points > 0.
    if (!validFontData(fontData, static_cast<unsigned long>(size), &past)) {
        if (past.points > 0)
            Log::get(LOG_ERROR) << "Couldn't read data in \"" << f << "\" (glyph " << past.glyph
                                << " has " << past.points << " points, past the "
                                << inputLimits::glyphPoints << " a glyph may have)" << '\n';
        else
            Log::get(LOG_ERROR) << "Couldn't read data in \"" << f << "\" (not a TrueType font)"
                                << '\n';
        delete[] fontData;
        fontData = nullptr;
        // -6 names too many points in one glyph, -2 any other unreadable data.
        return (past.points > 0) ? -6 : -2;
    }

    maps.emplace_back();
    // The first map starts at code 32, the space, and covers charCount codes from there.
    int first = maps.back().initialize(fontData, 32);
    if (first < 0) {
        maps.clear();
        delete[] fontData;
        fontData = nullptr;
        return (first == -4) ? -5 : -3; // -4 is the facade's: no memory
    }

    return 0;
}

void FontTTF::shutdown() {
    delete[] fontData;
    fontData = nullptr;
    while (!maps.empty())
        maps.pop_back();
}

FontMapTTF& FontTTF::getMap(unsigned long i) {
    assertLessThan(i, maps.size());
    return maps.at(i);
}

int FontTTF::charIsMapped(int c) {
    // Linear search over the built maps; as maps can overlap, the first one holding c wins.
    for (unsigned long i = 0; i < maps.size(); i++) {
        if (maps.at(i).contains(c))
            return static_cast<int>(i);
    }

    if (fontData == nullptr)
        return -1;

    // The new map starts 50 codes before c, or at c itself below 50: for c = 100 it covers 50
    // onward.
    int start = (c < 50) ? c : (c - 50);
    Log::get(LOG_INFO) << "Unmapped character '" << static_cast<char>(c) << "', new map from "
                       << start << " to " << (start + FontMapTTF::charCount - 1) << "..." << '\n';

    // A map that cannot be built is not kept: later lookups must only ever
    // meet built maps.
    maps.emplace_back();
    if (maps.back().initialize(fontData, start) < 0) {
        maps.pop_back();
        return -1;
    }
    return static_cast<int>(maps.size() - 1);
}

int FontTTF::getQuad(int c, float* xpos, float* ypos, stbtt_aligned_quad* quad) {
    int map = charIsMapped(c);
    if (map < 0)
        return -1;
    maps.at(static_cast<unsigned long>(map)).getQuad(c, xpos, ypos, quad);
    return maps.at(static_cast<unsigned long>(map)).getTexture();
}

unsigned int FontTTF::widthText(float scale, std::string s) {
    // Width is where the pen ends after every advance, scaled once at the end; the quads
    // themselves are ignored.
    float x = 0.0f, y = 0.0f;
    stbtt_aligned_quad quad;
    for (char ch : s) {
        int c = static_cast<signed char>(ch);
        if (isTextCode(c))
            getQuad(c, &x, &y, &quad);
    }
    return static_cast<unsigned int>(x * scale);
}

unsigned int FontTTF::heightText(float scale, unsigned int maxWidth, std::string s) {
    // Starts with one line and adds a line each time the pen passes maxWidth; the character that
    // passed it is not moved down, unlike in drawing.
    float x = 0.0f, y = static_cast<float>(lineHeight);
    stbtt_aligned_quad quad;
    for (char ch : s) {
        int c = static_cast<signed char>(ch);
        if (!isTextCode(c) || (getQuad(c, &x, &y, &quad) < 0))
            continue;
        if (x > static_cast<float>(maxWidth)) {
            x = 0.0f;
            y += static_cast<float>(lineHeight);
        }
    }
    return static_cast<unsigned int>(y * scale);
}

void FontTTF::drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                       std::string s) {
    drawTextInternal(x, y, color, 0, s, false, scale);
}

void FontTTF::drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                              unsigned int maxWidth, std::string s) {
    drawTextInternal(x, y, color, maxWidth, s, true, scale);
}

void FontTTF::drawBatch(glm::vec4 color, int texture, std::vector<glm::vec2>& vertices,
                        std::vector<glm::vec2>& uvs) {
    vertexBuffer.bufferData(vertices);
    uvBuffer.bufferData(uvs);
    Shader::drawGL(vertexBuffer, uvBuffer, color, static_cast<unsigned int>(texture),
                   TextureStorage::SYSTEM, GL_TRIANGLES, nullptr, Shader::textShader);
}

void FontTTF::drawTextInternal(unsigned int x, unsigned int y, glm::vec4 color,
                               unsigned int maxWidth, std::string s, bool wrap, float scale) {
    // lineStep is scaled, while getQuad advances penX by unscaled stb advances.
    const float lineStep = static_cast<float>(lineHeight) * scale;
    const float lineEnd = static_cast<float>(x + maxWidth);
    float penX = static_cast<float>(x);
    // penY is a baseline: the first line's baseline sits one line step below y.
    float penY = static_cast<float>(y) + lineStep;
    // True while nothing is drawn on the current line yet, which decides whether an overflowing
    // character may move down.
    bool lineStart = true;
    int current = -1;
    std::vector<glm::vec2> vertices, uvs;

    for (size_t i = 0; i < s.length(); i++) {
        int c = static_cast<signed char>(s[i]);
        if (!isTextCode(c))
            continue;

        stbtt_aligned_quad q;
        int texture = getQuad(c, &penX, &penY, &q);
        if (texture < 0)
            continue;

        if (wrap && (penX > lineEnd)) {
            if (c == ' ') {
                // A space that overflows ends the line and is dropped.
                penX = static_cast<float>(x);
                penY += lineStep;
                lineStart = true;
                continue;
            }
            if (!lineStart) {
                // Move this character to the next line and lay it out again.
                penX = static_cast<float>(x);
                penY += lineStep;
                lineStart = true;
                // i-- with continue makes the loop's i++ revisit this character; lineStart being
                // true keeps it from moving down again.
                i--;
                continue;
            }
            // Wider than a whole line: it stays here instead of moving down
            // again and again; the next character starts the next line.
        }

        // A different map's texture flushes the batch so far, since each draw binds one texture.
        if ((texture != current) && (current != -1)) {
            drawBatch(color, current, vertices, uvs);
            vertices.clear();
            uvs.clear();
        }
        current = texture;
        lineStart = false;

        // The quad is scaled about its left and bottom edges, so glyphs grow up and to the right.
        float left = q.x0;
        float right = q.x0 + (q.x1 - q.x0) * scale;
        float bottom = q.y1;
        float top = q.y1 + (q.y0 - q.y1) * scale;

        appendGlyphQuad(vertices, uvs, glm::vec2(left, top), glm::vec2(right, bottom),
                        glm::vec2(q.s0, q.t0), glm::vec2(q.s1, q.t1));
    }

    if (!vertices.empty())
        drawBatch(color, current, vertices, uvs);
}
