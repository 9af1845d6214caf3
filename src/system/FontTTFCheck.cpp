// The checks a TrueType file passes before the rasteriser sees it. The
// rasteriser trusts every offset, count and index in the file, so each
// structure it walks is checked here against the data and its own bounds.
#include "system/FontTTF.h"

#include <cstdint>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "utils/inputLimits.h"

namespace {

uint32_t readU16(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t readU32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Where glyph g's record starts in glyf, from the location table.
uint64_t glyphLocation(const unsigned char* loca, bool longOffsets, uint64_t g) {
    return longOffsets ? readU32(loca + g * 4) : uint64_t(readU16(loca + g * 2)) * 2;
}

// The box of a glyph's points as the rasteriser holds them (16-bit
// coordinates): how far apart a curve's points can be.
struct PointBox {
    int32_t minX = INT16_MAX, minY = INT16_MAX, maxX = INT16_MIN, maxY = INT16_MIN;

    static PointBox whole() { return PointBox{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX}; }

    void include(int32_t x, int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void include(const PointBox& b) {
        if (b.minX <= b.maxX) {
            include(b.minX, b.minY);
            include(b.maxX, b.maxY);
        }
    }
    // Moved by a component's offset; the rasteriser wraps coordinates that
    // leave 16 bits, which can put a point anywhere.
    PointBox moved(int32_t dx, int32_t dy) const {
        if (minX > maxX)
            return *this;
        PointBox b{minX + dx, minY + dy, maxX + dx, maxY + dy};
        bool inside = (b.minX >= INT16_MIN) && (b.maxX <= INT16_MAX) && (b.minY >= INT16_MIN) &&
                      (b.maxY <= INT16_MAX);
        return inside ? b : whole();
    }
    // The most a curve's middle can stray from its chord: a quarter of
    // p0 + p2 - 2 p1 on each axis.
    double curveBend() const {
        if (minX > maxX)
            return 0.0;
        double w = double(maxX) - minX, h = double(maxY) - minY;
        return std::sqrt(w * w + h * h) / 2.0;
    }
};

// One coordinate of an outline: a byte with its sign in the flags, the same
// as the last point, or a 16-bit step. `shortBit`, `sameBit`: the flag bits.
int32_t stepCoordinate(unsigned char flags, unsigned char shortBit, unsigned char sameBit,
                       const unsigned char*& at, int32_t value) {
    if (flags & shortBit) {
        int32_t step = *at++;
        return value + ((flags & sameBit) ? step : -step);
    }
    if (flags & sameBit)
        return value;
    value += int16_t(readU16(at));
    at += 2;
    return value;
}

int32_t as16(int32_t v) {
    return int16_t(uint16_t(uint32_t(v) & 0xffff));
}

// The segments the rasteriser flattens one curve into at `scale` pixels a
// unit: it halves a curve until it strays at most 0.35 pixels from a line, and
// gives up past 16 halvings.
uint64_t segmentsPerCurve(double bend, double scale) {
    unsigned int halvings = 0;
    for (double d = bend * scale; (d > 0.35) && (halvings < 17); d /= 4.0)
        halvings++;
    return uint64_t(1) << halvings;
}

struct TableRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool present = false;
};

// Composite glyphs are drawn by recursion, one level per nesting, and every
// component's points are kept at once: both are bounded (the points by
// inputLimits::glyphPoints).
const unsigned int maxCompositeDepth = 16;

class GlyphCheck {
public:
    GlyphCheck(const unsigned char* glyf, const unsigned char* loca, bool longOffsets,
               uint32_t numGlyphs)
        : glyf(glyf), loca(loca), longOffsets(longOffsets), glyphs(numGlyphs) {}

    // The first glyph found past the point figure; its points 0 when none was.
    const GlyphPastPoints& pastPoints() const { return past; }

    bool allValid() {
        for (uint32_t g = 0; g < glyphs.size(); g++)
            if (!visit(g, 0))
                return false;
        return true;
    }

    // The points glyph g holds while it is drawn, its components counted as
    // often as they are drawn; 0 for a glyph that does not pass.
    uint64_t pointsOf(uint32_t g) {
        return ((g < glyphs.size()) && visit(g, 0)) ? glyphs[g].points : 0;
    }

    // The points glyph g gives the rasteriser at `scale` pixels a unit once
    // its curves are flattened, each curve as the most segments any curve
    // within the glyph's box can take.
    uint64_t flattenedPointsOf(uint32_t g, double scale) {
        if ((g >= glyphs.size()) || !visit(g, 0))
            return 0;
        const Glyph& glyph = glyphs[g];
        uint64_t segments = segmentsPerCurve(glyph.box.curveBend(), scale);
        return glyph.points + glyph.curves * (segments - 1);
    }

private:
    enum class State : unsigned char { Unknown, Visiting, Valid };
    struct Glyph {
        State state = State::Unknown;
        unsigned int depth = 0; // composite levels below and including this glyph
        uint64_t points = 0;    // points held while it is drawn
        uint64_t curves = 0;    // of them, off-curve points: each one a curve
        PointBox box;
    };

    uint64_t location(uint32_t g) const { return glyphLocation(loca, longOffsets, g); }

    bool withinPoints(uint32_t g, uint64_t points) {
        if (points <= inputLimits::glyphPoints)
            return true;
        if (past.points == 0)
            past = GlyphPastPoints{g, points};
        return false;
    }

    // `level`: how many composites above this one the walk came through.
    bool visit(uint32_t g, unsigned int level) {
        if (level > maxCompositeDepth)
            return false;
        Glyph& glyph = glyphs[g];
        if (glyph.state == State::Valid)
            return true;
        if (glyph.state == State::Visiting)
            return false; // a composite that contains itself
        glyph.state = State::Visiting;
        uint64_t begin = location(g), end = location(g + 1);
        bool valid =
            (end >= begin) && ((begin == end) || checkRecord(g, level, glyf + begin, end - begin));
        if (valid)
            glyphs[g].state = State::Valid;
        return valid;
    }

    // One glyph record of `length` bytes; an empty glyph has no record.
    bool checkRecord(uint32_t g, unsigned int level, const unsigned char* p, uint64_t length) {
        if (length < 10)
            return false; // contour count and bounding box
        // The box sizes the glyph's bitmap: an inverted one gives a negative size.
        if ((int16_t(readU16(p + 2)) > int16_t(readU16(p + 6))) ||
            (int16_t(readU16(p + 4)) > int16_t(readU16(p + 8))))
            return false;
        int contours = int16_t(readU16(p));
        if (contours > 0)
            return checkSimple(g, p, length, uint64_t(contours));
        if (contours < 0)
            return checkComposite(g, level, p, length);
        return true;
    }

    bool checkSimple(uint32_t g, const unsigned char* p, uint64_t length, uint64_t contours) {
        uint64_t pos = 10 + contours * 2;
        if (pos + 2 > length)
            return false;
        // Contour ends rise strictly; the last one gives the point count.
        long previous = -1, lastStart = 0;
        for (uint64_t c = 0; c < contours; c++) {
            long end = long(readU16(p + 10 + c * 2));
            if (end <= previous)
                return false;
            lastStart = previous + 1;
            previous = end;
        }
        uint64_t points = uint64_t(previous) + 1;
        pos += 2 + readU16(p + pos); // instructions
        if (pos > length)
            return false;

        // Flags (with repeats) say how many bytes each coordinate takes.
        const uint64_t flagsAt = pos;
        uint64_t xBytes = 0, yBytes = 0;
        bool lastStartOffCurve = false;
        for (uint64_t i = 0; i < points;) {
            if (pos >= length)
                return false;
            unsigned char flags = p[pos++];
            uint64_t count = 1;
            if (flags & 8) {
                if (pos >= length)
                    return false;
                count += p[pos++];
            }
            for (; (count > 0) && (i < points); count--, i++) {
                xBytes += (flags & 2) ? 1 : ((flags & 16) ? 0 : 2);
                yBytes += (flags & 4) ? 1 : ((flags & 32) ? 0 : 2);
                if (i == uint64_t(lastStart))
                    lastStartOffCurve = !(flags & 1);
            }
        }
        if (pos + xBytes + yBytes > length)
            return false;
        // A last contour of one off-curve point makes the rasteriser look at
        // the point after it, which does not exist.
        if ((uint64_t(lastStart) == points - 1) && lastStartOffCurve)
            return false;
        glyphs[g].depth = 0;
        glyphs[g].points = points + 2 * contours;
        measureOutline(glyphs[g], p + flagsAt, p + pos, p + pos + xBytes, points);
        return withinPoints(g, glyphs[g].points);
    }

    // The off-curve points and the box of an outline whose flags and
    // coordinates were found to fit its record, read as the rasteriser does.
    static void measureOutline(Glyph& glyph, const unsigned char* flagsAt, const unsigned char* xs,
                               const unsigned char* ys, uint64_t points) {
        int32_t x = 0, y = 0;
        glyph.curves = 0;
        glyph.box = PointBox();
        for (uint64_t i = 0; i < points;) {
            unsigned char flags = *flagsAt++;
            uint64_t count = (flags & 8) ? uint64_t(*flagsAt++) + 1 : 1;
            for (; (count > 0) && (i < points); count--, i++) {
                x = stepCoordinate(flags, 2, 16, xs, x);
                y = stepCoordinate(flags, 4, 32, ys, y);
                glyph.curves += (flags & 1) ? 0 : 1;
                glyph.box.include(as16(x), as16(y));
            }
        }
    }

    bool checkComposite(uint32_t g, unsigned int level, const unsigned char* p, uint64_t length) {
        uint64_t pos = 10;
        unsigned int depth = 1;
        uint64_t points = 0, curves = 0;
        PointBox box;
        for (bool more = true; more;) {
            if (pos + 4 > length)
                return false;
            uint32_t flags = readU16(p + pos);
            uint32_t component = readU16(p + pos + 2);
            pos += 4;
            if (!(flags & 2))
                return false; // components placed by matching points are not drawn
            if (pos + ((flags & 1) ? 4 : 2) > length)
                return false;
            int32_t dx = (flags & 1) ? int16_t(readU16(p + pos)) : int8_t(p[pos]);
            int32_t dy = (flags & 1) ? int16_t(readU16(p + pos + 2)) : int8_t(p[pos + 1]);
            bool scaled = (flags & (8 | 64 | 128)) != 0;
            pos += (flags & 1) ? 4 : 2;
            if (flags & 8)
                pos += 2;
            else if (flags & 64)
                pos += 4;
            else if (flags & 128)
                pos += 8;
            if (pos > length)
                return false;
            more = (flags & 32) != 0;
            if (component >= glyphs.size())
                continue; // drawn as nothing
            if (!visit(component, level + 1))
                return false;
            depth = std::max(depth, glyphs[component].depth + 1);
            points += glyphs[component].points;
            curves += glyphs[component].curves;
            // A scaled component's points may go anywhere the rasteriser can hold.
            box.include(scaled ? PointBox::whole() : glyphs[component].box.moved(dx, dy));
            if (depth > maxCompositeDepth)
                return false;
        }
        if (!withinPoints(g, points))
            return false;
        glyphs[g].depth = depth;
        glyphs[g].points = points;
        glyphs[g].curves = curves;
        glyphs[g].box = box;
        return true;
    }

    const unsigned char* glyf;
    const unsigned char* loca;
    bool longOffsets;
    std::vector<Glyph> glyphs;
    GlyphPastPoints past;
};

// A character map subtable's length, 32 bits wide from format 8 on (its
// first 8 bytes must be there).
uint64_t subtableLength(const unsigned char* table) {
    uint32_t format = readU16(table);
    return ((format == 8) || (format == 10) || (format == 12) || (format == 13))
               ? readU32(table + 4)
               : readU16(table + 2);
}

// The character map subtable the rasteriser looks code points up in.
bool validCharacterMap(const unsigned char* table, uint64_t length) {
    uint32_t format = readU16(table);
    if (format == 0)
        return true; // the byte array is bounded by the subtable's own length
    if (format == 6)
        return (length >= 10) && (10 + uint64_t(readU16(table + 8)) * 2 <= length);
    if ((format == 12) || (format == 13))
        return (length >= 16) && (16 + uint64_t(readU32(table + 12)) * 12 <= length);
    if (format != 4)
        return false; // formats the rasteriser cannot look up in
    if (length < 16)
        return false;
    uint64_t segments = readU16(table + 6) / 2;
    if (16 + segments * 8 > length)
        return false;
    // The binary search steps by these; they must stay within the segments.
    if ((readU16(table + 8) / 2) + (readU16(table + 12) / 2) > segments)
        return false;
    for (uint64_t s = 0; s < segments; s++) {
        uint64_t last = readU16(table + 14 + s * 2);
        uint64_t first = readU16(table + 16 + segments * 2 + s * 2);
        uint64_t rangeAt = 16 + segments * 6 + s * 2;
        uint64_t rangeOffset = readU16(table + rangeAt);
        if ((rangeOffset != 0) && (first <= last) &&
            (rangeAt + rangeOffset + (last - first) * 2 + 2 > length))
            return false;
    }
    return true;
}

// The tables the rasteriser reads; it takes the first table of each name.
struct FontTables {
    TableRange head, hhea, hmtx, maxp, loca, glyf, cmap;
};

// The font directory: where it starts in the data (a collection's first font),
// or -1 when it or its table records do not fit.
long directoryStart(const unsigned char* data, uint64_t size) {
    if ((data == nullptr) || (size < 12))
        return -1;
    if ((std::memcmp(data, "ttcf", 4) == 0) && (size < 16))
        return -1;
    int start = stbtt_GetFontOffsetForIndex(data, 0);
    if (start < 0)
        return -1;
    uint64_t offset = static_cast<uint64_t>(start);
    if (offset + 12 > size)
        return -1;
    uint64_t numTables = readU16(data + offset + 4);
    if (offset + 12 + numTables * 16 > size)
        return -1;
    return start;
}

// Every table record lies within the data; the tables drawn from are found.
bool findTables(const unsigned char* data, uint64_t size, uint64_t offset, FontTables& tables) {
    uint64_t numTables = readU16(data + offset + 4);
    for (uint64_t i = 0; i < numTables; i++) {
        const unsigned char* record = data + offset + 12 + i * 16;
        TableRange range;
        range.offset = readU32(record + 8);
        range.length = readU32(record + 12);
        range.present = true;
        if (range.offset + range.length > size)
            return false;
        for (auto [name, table] : {std::pair{"head", &tables.head},
                                   {"hhea", &tables.hhea},
                                   {"hmtx", &tables.hmtx},
                                   {"maxp", &tables.maxp},
                                   {"loca", &tables.loca},
                                   {"glyf", &tables.glyf},
                                   {"cmap", &tables.cmap}}) {
            if ((std::memcmp(record, name, 4) == 0) && !table->present)
                *table = range;
        }
    }
    return true;
}

// Only TrueType outlines are drawn: compact font format outlines are read
// without bounds by the rasteriser.
bool requiredTablesPresent(const FontTables& t) {
    return t.head.present && (t.head.length >= 54) && t.hhea.present && (t.hhea.length >= 36) &&
           t.maxp.present && (t.maxp.length >= 6) && t.hmtx.present && t.cmap.present &&
           (t.cmap.length >= 4) && t.glyf.present && t.loca.present;
}

// A positive pixel scale and horizontal metrics for every glyph.
bool validMetrics(const unsigned char* data, const FontTables& t) {
    // The pixel scale is the height over ascent minus descent.
    if (int(int16_t(readU16(data + t.hhea.offset + 4))) -
            int(int16_t(readU16(data + t.hhea.offset + 6))) <=
        0)
        return false;
    // The long metrics, then a side bearing for each other glyph.
    uint64_t numGlyphs = readU16(data + t.maxp.offset + 4);
    uint64_t numMetrics = readU16(data + t.hhea.offset + 34);
    return (numMetrics != 0) && (numMetrics <= numGlyphs) &&
           (numMetrics * 4 + (numGlyphs - numMetrics) * 2 <= t.hmtx.length);
}

// Every encoding record of the character map and the whole of every subtable
// it names.
bool validEncodings(const unsigned char* data, const TableRange& cmap) {
    uint64_t numEncodings = readU16(data + cmap.offset + 2);
    if (4 + numEncodings * 8 > cmap.length)
        return false;
    for (uint64_t i = 0; i < numEncodings; i++) {
        uint64_t sub = readU32(data + cmap.offset + 4 + i * 8 + 4);
        if (sub + 8 > cmap.length)
            return false;
        uint64_t length = subtableLength(data + cmap.offset + sub);
        if ((length < 8) || (sub + length > cmap.length))
            return false;
    }
    return true;
}

// The location table fits and points into glyf; then every glyph record.
bool validGlyphs(const unsigned char* data, const FontTables& t, GlyphPastPoints& past) {
    uint64_t numGlyphs = readU16(data + t.maxp.offset + 4);
    bool longOffsets = readU16(data + t.head.offset + 50) != 0;
    uint64_t entry = longOffsets ? 4 : 2;
    if ((numGlyphs + 1) * entry > t.loca.length)
        return false;
    for (uint64_t g = 0; g <= numGlyphs; g++) {
        if (glyphLocation(data + t.loca.offset, longOffsets, g) > t.glyf.length)
            return false;
    }
    GlyphCheck glyphs(data + t.glyf.offset, data + t.loca.offset, longOffsets,
                      static_cast<uint32_t>(numGlyphs));
    bool valid = glyphs.allValid();
    past = glyphs.pastPoints();
    return valid;
}

// The subtable the rasteriser chooses (within cmap, checked before) can be
// looked up in.
bool validChosenCharacterMap(const unsigned char* data, int start) {
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, data, start) == 0)
        return false;
    const unsigned char* chosen = data + info.index_map;
    return validCharacterMap(chosen, subtableLength(chosen));
}

} // namespace

bool FontTTF::validFontData(const unsigned char* data, unsigned long size, GlyphPastPoints* past) {
    GlyphPastPoints found;
    long start = directoryStart(data, size);
    FontTables tables;
    bool valid = (start >= 0) && findTables(data, size, static_cast<uint64_t>(start), tables) &&
                 requiredTablesPresent(tables) && validMetrics(data, tables) &&
                 validEncodings(data, tables.cmap) && validGlyphs(data, tables, found) &&
                 validChosenCharacterMap(data, static_cast<int>(start));
    if (past != nullptr)
        *past = valid ? GlyphPastPoints() : found;
    return valid;
}

uint64_t FontTTF::drawnPoints(const unsigned char* data, int begin, int count, float scale) {
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)) == 0)
        return 0;
    GlyphCheck glyphs(data + info.glyf, data + info.loca, info.indexToLocFormat != 0,
                      static_cast<uint32_t>(info.numGlyphs));
    uint64_t points = 0;
    for (int c = begin; c < begin + count; c++)
        points +=
            glyphs.flattenedPointsOf(static_cast<uint32_t>(stbtt_FindGlyphIndex(&info, c)), scale);
    return points;
}
