#ifndef QUILLMOOR_TEST_SUPPORT_FONTWRITER_H
#define QUILLMOOR_TEST_SUPPORT_FONTWRITER_H

#include <string>
#include <vector>

// Builds the two files of a bitmap font byte by byte: the 256 x 256 BGRA page
// (".pc") and the glyph table text (".lps").
class FontPageWriter {
public:
    static const int size = 256;

    // Every pixel (0, 0, 0, 0).
    FontPageWriter();

    void setPixel(int x, int y, unsigned char b, unsigned char g, unsigned char r, unsigned char a);
    void fillRect(int x, int y, int w, int h, unsigned char b, unsigned char g, unsigned char r,
                  unsigned char a);

    // The 262144 page bytes, then `extra` more (negative: that many fewer).
    std::vector<unsigned char> bytes(long extra = 0) const;
    bool write(const std::string& path, long extra = 0) const;

private:
    std::vector<unsigned char> pixels;
};

// One glyph table line "index=x,y,w,h,yOffset" with a line feed.
std::string lpsLine(int index, int x, int y, int w, int h, int yOffset);

// A TrueType font (test/support/FontWriterTrueType.cpp) of ascent 1000 whose
// glyph 1 is one closed contour of `outlinePoints` points running up and down
// by `reach` units (on-curve ones: every edge crosses every line of the
// bitmap; off-curve ones when `curved`), glyph 2 a composite drawing
// glyph 1 `copies` times (none when 0), and whose `characters` characters
// from 32 on all name glyph `drawn` (0 is the empty glyph).
struct TrueTypeDescription {
    unsigned int outlinePoints = 4;
    unsigned int copies = 0;
    unsigned int drawn = 1;
    unsigned int characters = 100;
    bool curved = false;
    int reach = 500;
};
std::vector<unsigned char> trueTypeFont(const TrueTypeDescription& font);

// Writes the bytes or text to path; false when that fails.
bool writeFontFile(const std::string& path, const std::vector<unsigned char>& data);
bool writeFontFile(const std::string& path, const std::string& text);

// A fresh, empty folder below the system's temporary folder, ending in '/';
// removed with everything in it when the object goes.
class FontTempDir {
public:
    FontTempDir();
    ~FontTempDir();
    FontTempDir(const FontTempDir&) = delete;
    FontTempDir& operator=(const FontTempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + name; }

private:
    std::string dir;
};

#endif
