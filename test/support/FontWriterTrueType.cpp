// The smallest TrueType font the checks and the rasteriser accept: the seven
// tables they read, one outline glyph and one composite of it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/FontWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int em = 1000;

void u16(Bytes& d, uint32_t v) {
    d.push_back((v >> 8) & 0xff);
    d.push_back(v & 0xff);
}

void u32(Bytes& d, uint32_t v) {
    u16(d, v >> 16);
    u16(d, v & 0xffff);
}

void box(Bytes& d, int contours) {
    u16(d, uint32_t(contours) & 0xffff);
    for (int v : {0, 0, em / 2, em / 2})
        u16(d, uint32_t(v));
}

// Points alternately at the bottom and the top, all at x 0: flags "on curve
// (or not), x the same, y two bytes", repeated.
Bytes outline(unsigned int points, bool curved, int reach) {
    Bytes d;
    box(d, 1);
    u16(d, points - 1); // the contour's last point
    u16(d, 0);          // no instructions
    for (unsigned int left = points; left > 0;) {
        unsigned int run = std::min(left, 256u);
        d.push_back((curved ? 0x10 : 0x11) | ((run > 1) ? 0x08 : 0));
        if (run > 1)
            d.push_back(static_cast<unsigned char>(run - 1));
        left -= run;
    }
    for (unsigned int i = 0; i < points; i++)
        u16(d, (i == 0) ? 0 : uint32_t((i % 2 == 1) ? reach : -reach) & 0xffff);
    return d;
}

Bytes composite(unsigned int copies) {
    Bytes d;
    box(d, -1);
    for (unsigned int i = 0; i < copies; i++) {
        u16(d, 2 | ((i + 1 < copies) ? 32 : 0)); // offsets by x and y, more to come
        u16(d, 1);
        d.push_back(0);
        d.push_back(0);
    }
    return d;
}

Bytes head() {
    Bytes d;
    u32(d, 0x00010000);
    u32(d, 0x00010000);
    u32(d, 0);          // checksum adjustment
    u32(d, 0x5F0F3CF5); // magic
    u16(d, 0);
    u16(d, em);
    d.resize(50, 0); // dates and the font's box
    u16(d, 1);       // long glyph locations
    u16(d, 0);
    return d;
}

Bytes hhea(unsigned int glyphs) {
    Bytes d;
    u32(d, 0x00010000);
    u16(d, em); // ascent
    u16(d, 0);  // descent
    d.resize(34, 0);
    u16(d, glyphs);
    return d;
}

Bytes hmtx(unsigned int glyphs) {
    Bytes d;
    for (unsigned int g = 0; g < glyphs; g++) {
        u16(d, em / 2);
        u16(d, 0);
    }
    return d;
}

Bytes maxp(unsigned int glyphs) {
    Bytes d;
    u32(d, 0x00005000);
    u16(d, glyphs);
    return d;
}

// Format 13: `characters` characters from 32 on all name one glyph.
Bytes cmap(unsigned int drawn, unsigned int characters) {
    Bytes d;
    u16(d, 0);
    u16(d, 1);
    u16(d, 3); // Windows, Unicode
    u16(d, 1);
    u32(d, 12);
    u16(d, 13);
    u16(d, 0);
    u32(d, 28);
    u32(d, 0);
    u32(d, 1);
    u32(d, 32);
    u32(d, 31 + characters);
    u32(d, drawn);
    return d;
}

void pad(Bytes& d) {
    while (d.size() % 4 != 0)
        d.push_back(0);
}

} // namespace

std::vector<unsigned char> trueTypeFont(const TrueTypeDescription& font) {
    std::vector<Bytes> glyphs = {Bytes(), outline(font.outlinePoints, font.curved, font.reach)};
    if (font.copies > 0)
        glyphs.push_back(composite(font.copies));
    unsigned int count = static_cast<unsigned int>(glyphs.size());

    Bytes glyf, loca;
    for (Bytes& g : glyphs) {
        u32(loca, static_cast<uint32_t>(glyf.size()));
        glyf.insert(glyf.end(), g.begin(), g.end());
        pad(glyf);
    }
    u32(loca, static_cast<uint32_t>(glyf.size()));

    std::vector<std::pair<std::string, Bytes>> tables = {
        {"cmap", cmap(font.drawn, font.characters)},
        {"glyf", glyf},
        {"head", head()},
        {"hhea", hhea(count)},
        {"hmtx", hmtx(count)},
        {"loca", loca},
        {"maxp", maxp(count)}};
    Bytes out;
    u32(out, 0x00010000);
    u16(out, static_cast<uint32_t>(tables.size()));
    out.resize(12, 0);
    uint32_t at = static_cast<uint32_t>(12 + tables.size() * 16);
    for (auto& [tag, data] : tables) {
        out.insert(out.end(), tag.begin(), tag.end());
        u32(out, 0);
        u32(out, at);
        u32(out, static_cast<uint32_t>(data.size()));
        pad(data);
        at += static_cast<uint32_t>(data.size());
    }
    for (auto& table : tables)
        out.insert(out.end(), table.second.begin(), table.second.end());
    return out;
}
