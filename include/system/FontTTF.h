#ifndef QUILLMOOR_SYSTEM_FONTTTF_H
#define QUILLMOOR_SYSTEM_FONTTTF_H

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <stb_truetype.h>

class ShaderBuffer;

// A glyph whose points (its components counted as often as they are drawn)
// are past inputLimits::glyphPoints.
struct GlyphPastPoints {
    uint32_t glyph = 0;
    uint64_t points = 0;
};

// One 512 x 512 glyph atlas holding 100 consecutive code points, uploaded as
// one texture of the system storage. Movable, not copyable; the texture stays
// in the storage when the map goes.
class FontMapTTF {
public:
    static const int mapSize = 512;
    static const int charCount = 100;

    FontMapTTF() : begin(-1), texture(-1), charInfo(nullptr) {}
    FontMapTTF(FontMapTTF&& other) noexcept;
    FontMapTTF(const FontMapTTF&) = delete;
    FontMapTTF& operator=(const FontMapTTF&) = delete;
    FontMapTTF& operator=(FontMapTTF&&) = delete;
    ~FontMapTTF();

    // 0; -1 packing could not start; -2 the glyphs could not be packed;
    // -3 no texture slot; -4 its glyphs have more points than a font may draw
    // (inputLimits::fontPoints), refused before any is drawn.
    int initialize(unsigned char* fontData, int begin);
    // Renders the map's glyphs into mapSize x mapSize grey pixels, no GL
    // needed; codes as initialize. The data must have passed validFontData.
    static int pack(const unsigned char* fontData, int begin, unsigned char* pixels,
                    stbtt_packedchar* chars);
    bool contains(int c);
    void getQuad(int c, float* xpos, float* ypos, stbtt_aligned_quad* quad);
    int getTexture() { return texture; }
    int getBegin() { return begin; }

private:
    int begin;
    int texture;
    stbtt_packedchar* charInfo;
};

// TrueType font: the whole file kept in memory, glyphs rendered on demand into
// glyph maps of 100 code points at a pixel height of 33.
class FontTTF {
public:
    static const int lineHeight = 33;

    // 0; -1 cannot open; -2 cannot read (or empty, or not a usable font);
    // -3 the first glyph map failed; -5 its glyphs have more points than a
    // font may draw; -6 a glyph has more than inputLimits::glyphPoints. A
    // file past inputLimits::fontFileBytes (or holding far fewer bytes than
    // its size) is refused before it is read (-2).
    static int initialize(std::string f);
    static void shutdown();

    static bool isLoaded() { return fontData != nullptr; }

    static unsigned int widthText(float scale, std::string s);
    static unsigned int heightText(float scale, unsigned int maxWidth, std::string s);
    static void drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                         std::string s);
    static void drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                unsigned int maxWidth, std::string s);

    static void drawTextInternal(unsigned int x, unsigned int y, glm::vec4 color,
                                 unsigned int maxWidth, std::string s, bool wrap, float scale);

    // Index of the map holding c, building a new one when none does; -1 when
    // no font is loaded or the new map cannot be built (it is not kept then).
    static int charIsMapped(int c);
    // Texture slot of the map holding c after filling the quad and advancing
    // the pen; -1 (pen and quad untouched) when c has no map.
    static int getQuad(int c, float* xpos, float* ypos, stbtt_aligned_quad* quad);

    static unsigned long numMaps() { return maps.size(); }
    static FontMapTTF& getMap(unsigned long i);

    // True when the data can be handed to the TrueType rasteriser: a font
    // directory whose tables all lie within the data, TrueType outlines whose
    // every glyph record stays within its own bounds, and a character map the
    // rasteriser can look up in (src/system/FontTTFCheck.cpp). Where the
    // reason is a glyph of more than inputLimits::glyphPoints points, `past`
    // (when given) says which glyph and how many it has; otherwise its
    // points stay 0.
    static bool validFontData(const unsigned char* data, unsigned long size,
                              GlyphPastPoints* past = nullptr);

    // The points the rasteriser draws for characters begin to begin + count - 1
    // at `scale` pixels a font unit: each character's glyph with its
    // components as often as they are drawn, and each curve as the most
    // segments it can be flattened into within its glyph's box. The data
    // must have passed validFontData.
    static uint64_t drawnPoints(const unsigned char* data, int begin, int count, float scale);

private:
    static void drawBatch(glm::vec4 color, int texture, std::vector<glm::vec2>& vertices,
                          std::vector<glm::vec2>& uvs);

    static unsigned char* fontData;
    static std::vector<FontMapTTF> maps;
    static ShaderBuffer vertexBuffer;
    static ShaderBuffer uvBuffer;
};

#endif
