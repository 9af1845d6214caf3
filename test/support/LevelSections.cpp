/*
 * Walks a TR2 or TR3 level's bytes in file order, using the counts it reads to record where each
 * named section and each room starts, and rewrites counted sections in place. Walk reads
 * little-endian values and stops advancing on the first overrun. walkLevel and walkRoom follow the
 * same section order as the level writer. replaceRecords builds new bytes and walks them again
 * with findSections, so every stored offset matches the grown file.
 */
#include "support/LevelSections.h"

#include <fstream>
#include <iterator>

#include "loader/LevelLayout.h"

namespace {

// Walks the bytes section by section; once a count or block runs past the
// end, `ok` is false and nothing moves any more.
class Walk {
public:
    Walk(const std::vector<uint8_t>& bytes, FoundLevel& level) : bytes(bytes), level(level) {}

    bool ok = true;
    size_t pos = 0;

    void mark(const char* name) { level.sections[name] = pos; }
    void skip(uint64_t n) {
        // Written as `n <= size - pos` so the test cannot overflow; pos never exceeds the size, so
        // the subtraction is never negative.
        if (ok && (n <= bytes.size() - pos))
            pos += size_t(n);
        else
            ok = false;
    }
    uint64_t u16() { return read(2); }
    uint64_t u32() { return read(4); }
    // A counted section: its count of `width` bytes, then the records.
    void counted(const char* name, uint64_t width, uint64_t recordBytes) {
        mark(name);
        uint64_t n = read(width);
        skip(n * recordBytes);
    }
    // Trailing bytes after the last section count as failure, as does any overrun.
    bool atEnd() const { return ok && (pos == bytes.size()); }

private:
    uint64_t read(size_t width) {
        // Once ok is false, every later read returns 0 and moves nothing, so the walk finishes
        // harmlessly and the caller checks ok at the end.
        if (!ok || (bytes.size() - pos < width)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < width; i++)
            v |= uint64_t(bytes[pos + i]) << (8 * i);
        pos += width;
        return v;
    }

    const std::vector<uint8_t>& bytes;
    FoundLevel& level;
};

void walkRoom(Walk& w, const LevelRecords& r, bool tr3) {
    // The header is skipped without reading its word count; the geometry is walked by its own
    // counts instead.
    w.skip(LevelRecords::roomHeader);
    w.skip(w.u16() * r.roomVertex);
    w.skip(w.u16() * LevelRecords::quad);
    w.skip(w.u16() * LevelRecords::triangle);
    w.skip(w.u16() * LevelRecords::roomSprite);
    w.skip(w.u16() * LevelRecords::portal);
    uint64_t z = w.u16();
    // The z count is read first into a variable, and then the x count, so the two reads happen in
    // file order.
    w.skip(z * w.u16() * LevelRecords::sector);
    w.skip(r.roomLightHeaderWords * 2);
    w.skip(w.u16() * r.roomLight);
    w.skip(w.u16() * r.roomStatic());
    // Skips the alternate room and the flags word (4 bytes), plus 3 more bytes for TR3 rooms.
    w.skip(4 + (tr3 ? 3 : 0));
}

void walkLevel(Walk& w, FoundLevel& level) {
    const bool tr3 = (level.game == LevelGame::TR3);
    const LevelRecords& r = tr3 ? recordsTR3 : recordsTR2;
    w.mark("version");
    w.skip(4);
    w.mark("palette");
    w.skip(LevelRecords::palette8 + r.palette32);
    w.counted("textures", 4, LevelRecords::page8 + r.page16);
    // The word after the texture pages, which the writer sets to zero.
    w.skip(4);
    w.mark("rooms");
    uint64_t rooms = w.u16();
    // Stops as soon as the walk fails, so a broken room count cannot push millions of room
    // offsets.
    for (uint64_t i = 0; (i < rooms) && w.ok; i++) {
        level.rooms.push_back(w.pos);
        walkRoom(w, r, tr3);
    }
    w.counted("floordata", 4, LevelRecords::word);
    w.counted("meshdata", 4, LevelRecords::word);
    w.counted("meshpointers", 4, LevelRecords::meshPointer);
    w.counted("animations", 4, LevelRecords::animation);
    w.counted("statechanges", 4, LevelRecords::stateChange);
    w.counted("dispatches", 4, LevelRecords::animDispatch);
    w.counted("commands", 4, LevelRecords::animCommand);
    w.counted("meshtrees", 4, LevelRecords::meshTree);
    w.counted("frames", 4, LevelRecords::word);
    w.counted("moveables", 4, LevelRecords::moveable);
    w.counted("staticmeshes", 4, LevelRecords::staticMesh);
    if (!tr3)
        w.counted("objecttextures", 4, LevelRecords::objectTexture);
    w.counted("spritetextures", 4, LevelRecords::spriteTexture);
    w.counted("spritesequences", 4, LevelRecords::spriteSequence);
    w.counted("cameras", 4, LevelRecords::camera);
    w.counted("soundsources", 4, LevelRecords::soundSource);
    w.mark("boxes");
    uint64_t boxes = w.u32();
    w.skip(boxes * r.box);
    w.counted("overlaps", 4, LevelRecords::overlap);
    w.mark("zones");
    // Zones have no count of their own; their size comes from the box count read above.
    w.skip(boxes * r.zonesPerBox);
    w.counted("animatedtextures", 4, LevelRecords::word);
    if (tr3)
        w.counted("objecttextures", 4, LevelRecords::objectTexture);
    w.counted("items", 4, r.item());
    w.mark("fixedblock");
    w.skip(LevelRecords::fixedBlock);
    w.counted("cinematicframes", 2, LevelRecords::cinematicFrame);
    w.counted("demodata", 2, 1);
    w.mark("soundmap");
    w.skip(r.soundMapEntries * 2);
    w.counted("sounddetails", 4, LevelRecords::soundDetail);
    w.counted("sampleindices", 4, LevelRecords::sampleIndex);
    w.mark("end");
}

uint32_t readU32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes.at(at)) | (uint32_t(bytes.at(at + 1)) << 8) |
           (uint32_t(bytes.at(at + 2)) << 16) | (uint32_t(bytes.at(at + 3)) << 24);
}

// Rewrites the section's records as `records` (count `count`) and walks the
// level again, so every offset after it is right.
void replaceRecords(FoundLevel& level, const std::string& section, uint64_t recordBytes,
                    const std::vector<uint8_t>& records, uint32_t count) {
    size_t at = level.sections.at(section);
    // The old records end after the 4-byte count plus count*recordBytes, e.g. 3 items of 24 bytes
    // at offset A end at A+76.
    size_t end = at + 4 + size_t(readU32(level.bytes, at)) * recordBytes;
    std::vector<uint8_t> bytes(level.bytes.begin(), level.bytes.begin() + long(at));
    // Makes room for the count, which is then patched to the new value.
    bytes.resize(at + 4);
    patchU32(bytes, at, count);
    bytes.insert(bytes.end(), records.begin(), records.end());
    bytes.insert(bytes.end(), level.bytes.begin() + long(end), level.bytes.end());
    FoundLevel grown;
    // The result is not checked. All sections after the change move, so the sections are found
    // again rather than shifted by hand.
    findSections(std::move(bytes), level.game, grown);
    level = std::move(grown);
}

} // namespace

bool findSections(std::vector<uint8_t> bytes, LevelGame game, FoundLevel& level) {
    level = FoundLevel();
    level.game = game;
    level.bytes = std::move(bytes);
    // TR1 files keep their bytes but are never walked, so no sections are found.
    if (game == LevelGame::TR1)
        return false;
    Walk w(level.bytes, level);
    walkLevel(w, level);
    // True only if no read overran and the walk stopped exactly on the last byte.
    return w.atEnd();
}

void repeatRecords(FoundLevel& level, const std::string& section, uint64_t recordBytes,
                   uint32_t times) {
    // Throws std::out_of_range for a section name the walk did not record.
    size_t at = level.sections.at(section);
    uint32_t n = readU32(level.bytes, at);
    auto first = level.bytes.begin() + long(at + 4);
    std::vector<uint8_t> records;
    records.reserve(size_t(n) * recordBytes * times);
    // Each pass copies the n existing records, so times 100 on 3 records gives 300 records and a
    // count of 300.
    for (uint32_t t = 0; t < times; t++)
        records.insert(records.end(), first, first + long(n * recordBytes));
    replaceRecords(level, section, recordBytes, records, n * times);
}

void appendRecords(FoundLevel& level, const std::string& section, uint64_t recordBytes,
                   const std::vector<uint8_t>& records, uint32_t count) {
    size_t at = level.sections.at(section);
    uint32_t n = readU32(level.bytes, at);
    auto first = level.bytes.begin() + long(at + 4);
    // The old records come first, then the new ones; the count becomes n + count.
    std::vector<uint8_t> all(first, first + long(n * recordBytes));
    all.insert(all.end(), records.begin(), records.end());
    replaceRecords(level, section, recordBytes, all, n + count);
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    // A file that cannot be opened yields an empty vector.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>());
}
