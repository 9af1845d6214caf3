#ifndef QUILLMOOR_SYSTEM_FONTTRLE_H
#define QUILLMOOR_SYSTEM_FONTTRLE_H

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

class ShaderBuffer;

// Bitmap font: one 256 x 256 BGRA page (".pc") and a table of 106 glyph
// rectangles (".lps", or the built-in table when there is none). Glyph i is
// the character with code i + 33.
class FontTRLE {
public:
    static const int glyphCount = 106;
    static const int pageSize = 256;
    static const unsigned int pageBytes = pageSize * pageSize * 4;

    // 0; -1 page missing or short; -2 glyph table damaged; -3 page upload failed.
    // A failed load changes nothing: a font loaded before stays in use.
    static int initialize(std::string font);
    static void shutdown();
    // Whether the page opens and holds the bytes initialize(font) reads, told
    // without reading them (a refused path is logged).
    static bool pageOpens(const std::string& font);

    static bool isLoaded() { return mFontInit; }

    static unsigned int widthText(float scale, std::string s);
    static unsigned int heightText(float scale, unsigned int maxWidth, std::string s);
    static void drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                         std::string s);
    static void drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                unsigned int maxWidth, std::string s);

    // Reads the named glyph table into offsets, or copies the built-in table
    // when the file cannot be opened. 0, or -1 when the file is damaged
    // (offsets unchanged then).
    static int loadLPS(std::string f);

    // The glyph table currently in use (entry i: x, y, w, h, yOffset).
    static const int (&getOffsets())[glyphCount][5] { return offsets; }
    static const int (&getDefaultOffsets())[glyphCount][5] { return defaultOffsets; }
    static int getFontTexture() { return mFontTexture; }

    // Name of the glyph table beside a ".pc" page: the ending replaced by
    // ".lps" (".LPS" when the ending is upper case).
    static std::string glyphTableName(std::string font);

    // Applies the glyph table text to a table: the lines are read as
    // "index=x,y,w,h,yOffset". 0, or -1 (table unchanged) when the text is damaged.
    static int parseLPS(const std::string& text, int (&table)[glyphCount][5]);

    // Appends the two triangles of one glyph to both lists.
    static void writeChar(unsigned int index, unsigned int x, unsigned int y, float scale,
                          std::vector<glm::vec2>& vertices, std::vector<glm::vec2>& uvs);
    static void draw(glm::vec4 color, std::vector<glm::vec2>& vertices,
                     std::vector<glm::vec2>& uvs);

private:
    static bool mFontInit;
    static int mFontTexture;
    static int offsets[glyphCount][5];
    static const int defaultOffsets[glyphCount][5];
    static ShaderBuffer vertexBuffer;
    static ShaderBuffer uvBuffer;
};

#endif
