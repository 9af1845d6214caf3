/*
 * Builds the bytes of a synthetic level file from a LevelDescription, for TR1, TR2 or TR3, and
 * records the offset of each named section in a WrittenLevel. Writer emits sections in the file
 * order for the game through Bytes, a little-endian appender, and picks record sizes from the
 * game's records table. It also records mesh byte offsets and back-patches each room's geometry
 * size. Helpers build a small two-room level, key frames, 8-bit wave files and sound blocks, and
 * patch or save the bytes.
 */
#include "support/LevelWriter.h"

#include <fstream>

#include "loader/LevelLayout.h"

namespace {

// Appends little-endian values to a borrowed vector; signed values are written as their
// two's-complement bits.
class Bytes {
public:
    explicit Bytes(std::vector<uint8_t>& out) : out(out) {}

    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    void fill(size_t n, uint8_t v) { out.insert(out.end(), n, v); }
    void append(const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); }
    size_t size() const { return out.size(); }

private:
    std::vector<uint8_t>& out;
};

class Writer {
public:
    // The records table follows the game: TR1, TR2, or TR3 for any other value.
    Writer(const LevelDescription& d, WrittenLevel& w)
        : d(d), r((d.game == LevelGame::TR1)   ? recordsTR1
                  : (d.game == LevelGame::TR2) ? recordsTR2
                                               : recordsTR3),
          w(w), b(w.bytes) {}

    void write() {
        mark("version");
        // A nonzero version in the description overrides the default for the game.
        b.u32(version());
        if (d.game != LevelGame::TR1) {
            mark("palette");
            // TR2 and TR3 start with zero bytes of the 8-bit palette, then 256 colours of four
            // bytes whose fourth byte is zero.
            b.zeros(LevelRecords::palette8);
            for (int i = 0; i < 256; i++) {
                auto c = colour(i);
                b.u8(c[0]);
                b.u8(c[1]);
                b.u8(c[2]);
                b.u8(0);
            }
        }
        textures();
        // This is the word findSections skips after the texture pages.
        b.u32(0); // unused word
        rooms();
        mark("floordata");
        b.u32(d.floorData);
        b.zeros(size_t(d.floorData) * LevelRecords::word);
        meshes();
        moveables();
        staticMeshes();
        // Object textures sit here for TR1 and TR2, and after the animated textures for TR3.
        if (d.game != LevelGame::TR3)
            objectTextures();
        sprites();
        // The TR1 palette goes either after the sprites or after the fixed block, never both,
        // chosen by paletteAfterSprites.
        if ((d.game == LevelGame::TR1) && d.paletteAfterSprites)
            palette1();
        mark("cameras");
        b.u32(d.cameras);
        b.zeros(size_t(d.cameras) * LevelRecords::camera);
        soundSources();
        boxes();
        mark("animatedtextures");
        b.u32(uint32_t(d.animatedTextures.size()));
        for (auto v : d.animatedTextures)
            b.u16(v);
        if (d.game == LevelGame::TR3)
            objectTextures();
        items();
        mark("fixedblock");
        b.zeros(LevelRecords::fixedBlock);
        if ((d.game == LevelGame::TR1) && !d.paletteAfterSprites)
            palette1();
        mark("cinematicframes");
        b.u16(d.cinematicFrames);
        b.zeros(size_t(d.cinematicFrames) * LevelRecords::cinematicFrame);
        mark("demodata");
        b.u16(d.demoData);
        b.zeros(d.demoData);
        mark("soundmap");
        for (size_t i = 0; i < r.soundMapEntries; i++)
            b.i16((i < d.soundMap.size()) ? d.soundMap[i] : int16_t(-1));
        mark("sounddetails");
        b.u32(uint32_t(d.soundDetails.size()));
        // Each detail is 8 bytes: the sample, the volume, and two zero words.
        for (auto& s : d.soundDetails) {
            b.u16(s.sample);
            b.u16(s.volume);
            b.u16(0);
            b.u16(0);
        }
        // TR1 embeds the sample data; the other games write a list of sample indices.
        if (d.game == LevelGame::TR1) {
            samples();
        } else {
            mark("sampleindices");
            b.u32(uint32_t(d.sampleIndices.size()));
            for (auto v : d.sampleIndices)
                b.u32(v);
        }
        mark("end");
    }

private:
    // Stores the current byte offset, which is the offset of the section's first byte, usually its
    // count.
    void mark(const char* name) { w.sections[name] = b.size(); }

    uint32_t version() const {
        if (d.version != 0)
            return d.version;
        switch (d.game) {
        case LevelGame::TR1:
            return 0x20;
        case LevelGame::TR2:
            return 0x2D;
        default:
            return 0xFF180038;
        }
    }

    std::array<uint8_t, 3> colour(int i) const {
        if (size_t(i) < d.palette.size())
            return d.palette[i];
        return {0, 0, 0};
    }

    void palette1() {
        mark("palette");
        for (int i = 0; i < 256; i++) {
            auto c = colour(i);
            b.u8(c[0]);
            b.u8(c[1]);
            b.u8(c[2]);
        }
    }

    void textures() {
        mark("textures");
        b.u32(d.texturePages);
        if (d.game == LevelGame::TR1) {
            // TR1 pages are 8-bit only, and every byte is set to pageIndex.
            b.fill(size_t(d.texturePages) * LevelRecords::page8, d.pageIndex);
            return;
        }
        b.zeros(size_t(d.texturePages) * LevelRecords::page8);
        // page16 is in bytes, so each page gets page16/2 words of pagePixel after its zeroed 8-bit
        // page.
        for (size_t i = 0; i < size_t(d.texturePages) * r.page16 / 2; i++)
            b.u16(d.pagePixel);
    }

    void faces(const std::vector<LevelFace>& list, size_t corners) {
        uint16_t n = 0;
        // Faces with another number of corners are left out of this list, so a room's quads and
        // triangles go through the same face vector.
        for (auto& f : list)
            n += (f.vertices.size() == corners) ? 1 : 0;
        b.u16(n);
        for (auto& f : list) {
            if (f.vertices.size() != corners)
                continue;
            for (auto v : f.vertices)
                b.u16(v);
            b.u16(f.texture);
        }
    }

    void rooms() {
        mark("rooms");
        b.u16(uint16_t(d.rooms.size()));
        for (auto& room : d.rooms) {
            b.i32(room.x);
            b.i32(room.z);
            b.i32(room.yBottom);
            b.i32(room.yTop);
            // The size field is written as 0 and patched once the geometry is known.
            size_t sizeField = b.size();
            b.u32(0);
            size_t dataStart = b.size();
            b.u16(uint16_t(room.vertices.size()));
            for (auto& v : room.vertices) {
                b.i16(v.x);
                b.i16(v.y);
                b.i16(v.z);
                b.i16(v.light);
                // TR2 and TR3 vertices carry two more words: attributes and a second light value
                // one above the first.
                if (d.game != LevelGame::TR1) {
                    b.u16(v.attributes);
                    b.i16(int16_t(v.light + 1));
                }
            }
            faces(room.faces, 4);
            faces(room.faces, 3);
            b.u16(uint16_t(room.sprites.size()));
            for (auto& s : room.sprites) {
                b.u16(s.vertex);
                b.u16(s.sprite);
            }
            // The data size counts the 16-bit words of the geometry part.
            patchU32(w.bytes, sizeField, uint32_t((b.size() - dataStart) / 2));

            b.u16(uint16_t(room.portals.size()));
            for (auto& p : room.portals) {
                b.u16(p.room);
                // A portal is the room number, three normal values and four corners of three
                // values each.
                for (auto v : p.normal)
                    b.i16(v);
                for (auto& c : p.corners)
                    for (auto v : c)
                        b.i16(v);
            }
            b.u16(room.zSectors);
            b.u16(room.xSectors);
            // Sector records are all zero; only the z and x counts shape the block.
            b.zeros(size_t(room.zSectors) * room.xSectors * LevelRecords::sector);

            b.zeros(size_t(r.roomLightHeaderWords) * 2);
            b.u16(room.lights);
            b.zeros(size_t(room.lights) * r.roomLight);

            b.u16(uint16_t(room.statics.size()));
            for (auto& s : room.statics) {
                b.i32(s.x);
                b.i32(s.y);
                b.i32(s.z);
                b.u16(s.rotation);
                // The static's intensity is zero words, as many as the game's records table gives.
                b.zeros(size_t(r.roomStaticIntensityWords) * 2);
                b.u16(s.id);
            }

            b.i16(room.alternateRoom);
            b.u16(room.flags);
            // TR3 rooms end with 3 extra zero bytes, which walkRoom skips too.
            if (d.game == LevelGame::TR3)
                b.zeros(3);
        }
    }

    void meshes() {
        std::vector<uint8_t> data;
        Bytes m(data);
        for (auto& mesh : d.meshes) {
            // Each pointer is the mesh's byte offset within the mesh data, taken before the mesh
            // is written.
            w.meshPointers.push_back(uint32_t(data.size()));
            for (auto v : mesh.centre)
                m.i16(v);
            m.i32(mesh.radius);
            m.u16(uint16_t(mesh.vertices.size()));
            for (auto& v : mesh.vertices) {
                m.i16(v.x);
                m.i16(v.y);
                m.i16(v.z);
            }
            m.i16(mesh.normals);
            // A positive count gives 6 bytes of zeroed normals per vertex, a negative one gives 2
            // bytes of zeroed light per vertex, e.g. -3 gives 6 bytes.
            if (mesh.normals > 0)
                m.zeros(size_t(mesh.normals) * 6);
            else if (mesh.normals < 0)
                m.zeros(size_t(-mesh.normals) * 2);
            auto list = [&m](const std::vector<LevelFace>& faces, size_t corners) {
                int16_t n = 0;
                for (auto& f : faces)
                    n += (f.vertices.size() == corners) ? 1 : 0;
                m.i16(n);
                for (auto& f : faces) {
                    if (f.vertices.size() != corners)
                        continue;
                    for (auto v : f.vertices)
                        m.u16(v);
                    m.u16(f.texture);
                }
            };
            list(mesh.texturedFaces, 4);
            list(mesh.texturedFaces, 3);
            list(mesh.coloredFaces, 4);
            list(mesh.coloredFaces, 3);
        }

        mark("meshdata");
        // The mesh data count is in 16-bit words, not bytes.
        b.u32(uint32_t(data.size() / 2));
        b.append(data);
        mark("meshpointers");
        // extraMeshPointers are written after the real ones and counted with them, so a
        // description can point anywhere in the data.
        b.u32(uint32_t(w.meshPointers.size() + d.extraMeshPointers.size()));
        for (auto p : w.meshPointers)
            b.u32(p);
        for (auto p : d.extraMeshPointers)
            b.u32(p);
    }

    void moveables() {
        mark("animations");
        b.u32(d.animations);
        b.zeros(size_t(d.animations) * LevelRecords::animation);
        mark("statechanges");
        b.u32(d.stateChanges);
        b.zeros(size_t(d.stateChanges) * LevelRecords::stateChange);
        mark("dispatches");
        b.u32(d.dispatches);
        b.zeros(size_t(d.dispatches) * LevelRecords::animDispatch);
        mark("commands");
        b.u32(d.commands);
        b.zeros(size_t(d.commands) * LevelRecords::animCommand);
        mark("meshtrees");
        b.u32(uint32_t(d.meshTrees.size()));
        for (auto v : d.meshTrees)
            b.i32(v);
        mark("frames");
        b.u32(uint32_t(d.frames.size()));
        for (auto v : d.frames)
            b.u16(v);
        mark("moveables");
        b.u32(uint32_t(d.moveables.size()));
        for (auto& m : d.moveables) {
            b.u32(m.id);
            b.u16(m.numMeshes);
            b.u16(m.startingMesh);
            b.u32(m.meshTree);
            b.u32(m.frameOffset);
            b.u16(m.animation);
        }
    }

    void staticMeshes() {
        mark("staticmeshes");
        b.u32(uint32_t(d.staticMeshes.size()));
        for (auto& s : d.staticMeshes) {
            b.u32(s.id);
            b.u16(s.mesh);
            for (auto v : s.visibility)
                b.i16(v);
            for (auto v : s.collision)
                b.i16(v);
            b.u16(s.flags);
        }
    }

    void objectTextures() {
        mark("objecttextures");
        b.u32(uint32_t(d.objectTextures.size()));
        for (auto& t : d.objectTextures) {
            b.u16(t.attribute);
            b.u16(t.page);
            for (auto& c : t.corners)
                for (auto v : c)
                    b.u8(v);
        }
    }

    void sprites() {
        mark("spritetextures");
        b.u32(uint32_t(d.spriteTextures.size()));
        for (auto& s : d.spriteTextures) {
            b.u16(s.page);
            b.u8(s.x);
            b.u8(s.y);
            b.u16(s.width);
            b.u16(s.height);
            // The last 8 bytes of each sprite texture are zero.
            b.zeros(8);
        }
        mark("spritesequences");
        b.u32(uint32_t(d.spriteSequences.size()));
        for (auto& s : d.spriteSequences) {
            b.i32(s.id);
            b.i16(s.negativeLength);
            b.i16(s.offset);
        }
    }

    void soundSources() {
        mark("soundsources");
        b.u32(uint32_t(d.soundSources.size()));
        for (auto& s : d.soundSources) {
            b.i32(s.x);
            b.i32(s.y);
            b.i32(s.z);
            b.u16(s.id);
            b.u16(s.flags);
        }
    }

    void boxes() {
        mark("boxes");
        b.u32(d.boxes);
        b.zeros(size_t(d.boxes) * r.box);
        mark("overlaps");
        b.u32(uint32_t(d.overlaps.size()));
        for (auto v : d.overlaps)
            b.u16(v);
        mark("zones");
        // Zones carry no count; their size is the box count times the game's per-box zone size, as
        // the walker expects.
        b.zeros(size_t(d.boxes) * r.zonesPerBox);
    }

    void items() {
        mark("items");
        b.u32(uint32_t(d.items.size()));
        for (auto& i : d.items) {
            b.i16(i.id);
            b.i16(i.room);
            b.i32(i.x);
            b.i32(i.y);
            b.i32(i.z);
            b.u16(i.angle);
            b.zeros(size_t(r.itemIntensityWords) * 2);
            // Each item ends with a zero word after its zeroed intensity words.
            b.u16(0);
        }
    }

    void samples() {
        std::vector<uint8_t> block;
        std::vector<uint32_t> offsets;
        for (auto& s : d.samples) {
            // The offset of each sample is where it starts in the block, e.g. waves of 76 and 92
            // bytes give offsets 0 and 76 and a block of 168 bytes.
            offsets.push_back(uint32_t(block.size()));
            block.insert(block.end(), s.begin(), s.end());
        }
        // Given sampleOffsets replace the computed offsets, but the block still holds every
        // sample.
        if (!d.sampleOffsets.empty())
            offsets = d.sampleOffsets;
        mark("samples");
        b.u32(uint32_t(block.size()));
        b.append(block);
        mark("sampleoffsets");
        b.u32(uint32_t(offsets.size()));
        for (auto o : offsets)
            b.u32(o);
    }

    const LevelDescription& d;
    const LevelRecords& r;
    WrittenLevel& w;
    Bytes b;
};

LevelFace face(std::vector<uint16_t> v, uint16_t t) {
    LevelFace f;
    f.vertices = std::move(v);
    f.texture = t;
    return f;
}

LevelVertex vertex(int16_t x, int16_t y, int16_t z) {
    LevelVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

} // namespace

WrittenLevel writeLevel(const LevelDescription& d) {
    WrittenLevel w;
    Writer(d, w).write();
    return w;
}

uint32_t addKeyFrame(LevelDescription& d, std::array<int16_t, 3> offset,
                     const std::vector<LevelAngles>& rotations) {
    // The returned start is a byte offset into the frames, which are stored as 16-bit words.
    uint32_t start = uint32_t(d.frames.size() * 2);
    // Each frame starts with six zero words, then the three offset words.
    for (int i = 0; i < 6; i++)
        d.frames.push_back(0);
    for (auto v : offset)
        d.frames.push_back(uint16_t(v));
    // Only TR1 frames store the rotation count.
    if (d.game == LevelGame::TR1)
        d.frames.push_back(uint16_t(rotations.size()));
    for (auto& r : rotations) {
        // The three 10-bit angles are packed into two words, e.g. {0, 256, 0} gives high 4 and low
        // 0, and {0, 0, 512} gives high 0 and low 512.
        uint16_t high = uint16_t(((r.x & 0x3FF) << 4) | ((r.y & 0x3FF) >> 6));
        uint16_t low = uint16_t(((r.y & 0x3F) << 10) | (r.z & 0x3FF));
        // TR1 stores the low word first; the other games store the high word first.
        if (d.game == LevelGame::TR1) {
            d.frames.push_back(low);
            d.frames.push_back(high);
        } else {
            d.frames.push_back(high);
            d.frames.push_back(low);
        }
    }
    return start;
}

LevelDescription smallLevel(LevelGame game) {
    LevelDescription d;
    d.game = game;
    for (int i = 0; i < 256; i++)
        d.palette.push_back({uint8_t(i % 64), uint8_t((i / 4) % 64), uint8_t(63 - i % 64)});
    d.texturePages = 1;

    LevelObjectTexture t0;
    t0.corners = {{{1, 0, 1, 0}, {255, 63, 1, 0}, {255, 63, 255, 63}, {1, 0, 255, 63}}};
    LevelObjectTexture t1;
    t1.attribute = 1;
    t1.corners = {{{1, 64, 1, 64}, {255, 127, 1, 64}, {255, 127, 255, 127}, {0, 0, 0, 0}}};
    d.objectTextures = {t0, t1};

    LevelRoom r0;
    r0.yBottom = 0;
    r0.yTop = -1024;
    r0.vertices = {vertex(0, 0, 0), vertex(1024, 0, 0), vertex(1024, 0, 1024), vertex(0, 0, 1024),
                   vertex(0, -1024, 0)};
    r0.faces = {face({0, 1, 2, 3}, 0), face({0, 1, 4}, 1)};
    r0.sprites = {{2, 0}};
    LevelPortal p0;
    p0.room = 1;
    p0.normal = {-1, 0, 0};
    p0.corners = {{{1024, 0, 0}, {1024, -1024, 0}, {1024, -1024, 1024}, {1024, 0, 1024}}};
    r0.portals = {p0};
    r0.zSectors = 1;
    r0.xSectors = 1;
    r0.lights = 1;
    r0.statics = {{512, 0, 512, 0x4000, 10}};

    LevelRoom r1;
    r1.x = 1024;
    r1.yTop = -1024;
    r1.vertices = {vertex(0, 0, 0), vertex(1024, 0, 0), vertex(0, 0, 1024)};
    r1.faces = {face({0, 1, 2}, 1)};
    LevelPortal p1 = p0;
    p1.room = 0;
    p1.normal = {1, 0, 0};
    r1.portals = {p1};
    r1.zSectors = 1;
    r1.xSectors = 1;
    r1.flags = 1;
    d.rooms = {r0, r1};
    d.floorData = 4;

    LevelMesh m0;
    m0.radius = 300;
    m0.vertices = {vertex(-100, 0, -100), vertex(100, 0, -100), vertex(100, 0, 100),
                   vertex(-100, 0, 100)};
    m0.normals = 4;
    m0.texturedFaces = {face({0, 1, 2, 3}, 0)};
    LevelMesh m1;
    m1.vertices = {vertex(0, -200, 0), vertex(50, 0, 0), vertex(0, 0, 50)};
    m1.normals = -3;
    m1.texturedFaces = {face({0, 1, 2}, 1)};
    m1.coloredFaces = {face({0, 2, 1}, 0x1234)};
    LevelMesh m2;
    m2.vertices = {vertex(0, 0, 0), vertex(256, 0, 0), vertex(256, -256, 0), vertex(0, -256, 0)};
    m2.coloredFaces = {face({0, 1, 2, 3}, 0x0102), face({0, 1, 2}, 0x0304)};
    d.meshes = {m0, m1, m2};

    d.animations = 1;
    d.stateChanges = 1;
    d.dispatches = 1;
    d.commands = 2;
    d.meshTrees = {2, 0, -256, 0};
    LevelMoveable lara;
    lara.id = 0;
    lara.numMeshes = 2;
    lara.startingMesh = 0;
    lara.meshTree = 0;
    // The frames are empty before this call, so the key frame starts at offset 0.
    lara.frameOffset = addKeyFrame(d, {0, -512, 0}, {{0, 256, 0}, {0, 0, 512}});
    d.moveables = {lara};

    LevelStaticMesh s;
    s.id = 10;
    s.mesh = 2;
    s.visibility = {-512, 512, -1024, 0, -256, 256};
    s.collision = {-256, 256, -512, 0, -128, 128};
    d.staticMeshes = {s};

    d.spriteTextures = {LevelSpriteTexture{}, LevelSpriteTexture{0, 16, 16, 0x1FFF, 0x0FFF}};
    d.spriteSequences = {{200, -2, 0}};
    d.cameras = 1;
    d.soundSources = {{100, -200, 300, 0, 0x80}, {1500, 0, 200, 1, 0}};
    d.boxes = 1;
    d.overlaps = {0x8000};
    d.animatedTextures = {1, 1, 0, 1};
    d.items = {{0, 0, 512, 0, 512, 0x4000}, {200, 1, 1536, 0, 512, 0}, {10, 0, 256, 0, 256, 0}};
    d.cinematicFrames = 1;
    d.demoData = 3;
    d.soundMap = {0, 1};
    d.soundDetails = {{0, 32767}, {1, 16384}};
    // TR1 embeds two waves as samples; the other games get two sample indices.
    if (game == LevelGame::TR1)
        d.samples = {makeWave(11025, 32), makeWave(22050, 48)};
    else
        d.sampleIndices = {0, 1};
    return d;
}

std::vector<uint8_t> makeWave(uint32_t sampleRate, uint32_t samples) {
    std::vector<uint8_t> out;
    Bytes b(out);
    b.u8('R');
    b.u8('I');
    b.u8('F');
    b.u8('F');
    // The RIFF size is the whole file minus 8: the header is 44 bytes, so 36 plus the data.
    b.u32(36 + samples);
    for (char c : std::string("WAVEfmt "))
        b.u8(uint8_t(c));
    b.u32(16);
    b.u16(1); // PCM
    b.u16(1); // mono
    b.u32(sampleRate);
    // Mono 8-bit, so the byte rate equals the sample rate.
    b.u32(sampleRate); // bytes per second
    b.u16(1);          // block align
    b.u16(8);          // bits per sample
    for (char c : std::string("data"))
        b.u8(uint8_t(c));
    b.u32(samples);
    for (uint32_t i = 0; i < samples; i++)
        b.u8(uint8_t(128 + ((i % 8) < 4 ? 40 : -40)));
    return out;
}

// The samples are simply concatenated, with no header and no offsets.
std::vector<uint8_t> makeMainSfx(const std::vector<std::vector<uint8_t>>& samples) {
    std::vector<uint8_t> out;
    for (auto& s : samples)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

void patchU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    // Uses .at, so an offset past the end throws std::out_of_range before anything is written.
    bytes.at(offset) = uint8_t(value & 0xFF);
    bytes.at(offset + 1) = uint8_t(value >> 8);
}

void patchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    patchU16(bytes, offset, uint16_t(value & 0xFFFF));
    patchU16(bytes, offset + 2, uint16_t(value >> 16));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // False if the file could not be opened or the write failed.
    return bool(f);
}
