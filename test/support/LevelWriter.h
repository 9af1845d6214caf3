#ifndef QUILLMOOR_TEST_SUPPORT_LEVELWRITER_H
#define QUILLMOOR_TEST_SUPPORT_LEVELWRITER_H

// Writes synthetic TR1, TR2 and TR3 level files (and MAIN.SFX sample files)
// byte by byte, section by section, in the layout the level readers expect.
//
//   LevelDescription d = smallLevel(LevelGame::TR2); // or LevelDescription{} for the smallest
//   d.items.push_back({0, 0, 1024, 0, 1024, 0});
//   WrittenLevel w = writeLevel(d);
//   writeFile(dir + "/test.tr2", w.bytes);
//
// Damaged variants: cut w.bytes anywhere, or patch a count with patchU32 at
// w.sections["rooms"] (every section's first byte, normally its count).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class LevelGame { TR1, TR2, TR3 };

struct LevelVertex {
    int16_t x = 0, y = 0, z = 0;
    int16_t light = 0;       // TR1 light; TR2/TR3 light1 (light2 is written as light + 1)
    uint16_t attributes = 0; // TR2/TR3 only
};

// A quad (4 vertices) or a triangle (3 vertices) with its texture word (or
// colour word for coloured mesh faces), written as given.
struct LevelFace {
    std::vector<uint16_t> vertices;
    uint16_t texture = 0;
};

struct LevelPortal {
    uint16_t room = 0;
    std::array<int16_t, 3> normal{};
    std::array<std::array<int16_t, 3>, 4> corners{};
};

struct LevelRoomSprite {
    uint16_t vertex = 0;
    uint16_t sprite = 0;
};

struct LevelRoomStatic {
    int32_t x = 0, y = 0, z = 0;
    uint16_t rotation = 0;
    uint16_t id = 0;
};

struct LevelRoom {
    int32_t x = 0, z = 0;
    int32_t yBottom = 0, yTop = 0;
    std::vector<LevelVertex> vertices;
    std::vector<LevelFace> faces; // quads and triangles, split by vertex count
    std::vector<LevelRoomSprite> sprites;
    std::vector<LevelPortal> portals;
    uint16_t zSectors = 0, xSectors = 0; // sector records are written as zeros
    uint16_t lights = 0;                 // light records are written as zeros
    std::vector<LevelRoomStatic> statics;
    int16_t alternateRoom = -1;
    uint16_t flags = 0;
};

struct LevelMesh {
    std::array<int16_t, 3> centre{};
    int32_t radius = 0;
    std::vector<LevelVertex> vertices; // x, y, z used
    int16_t normals = 0; // > 0: that many normals, < 0: that many light values (zeros)
    std::vector<LevelFace> texturedFaces;
    std::vector<LevelFace> coloredFaces; // texture holds the colour word
};

struct LevelMoveable {
    uint32_t id = 0;
    uint16_t numMeshes = 0;
    uint16_t startingMesh = 0;
    uint32_t meshTree = 0;    // first mesh-tree entry (32-bit entries)
    uint32_t frameOffset = 0; // byte offset into the frame words
    uint16_t animation = 0;
};

struct LevelStaticMesh {
    uint32_t id = 0;
    uint16_t mesh = 0;
    std::array<int16_t, 6> visibility{}; // min x, max x, min y, max y, min z, max z
    std::array<int16_t, 6> collision{};
    uint16_t flags = 0;
};

struct LevelObjectTexture {
    uint16_t attribute = 0;
    uint16_t page = 0;
    // Per corner: x marker, x pixel, y marker, y pixel.
    std::array<std::array<uint8_t, 4>, 4> corners{};
};

struct LevelSpriteTexture {
    uint16_t page = 0;
    uint8_t x = 0, y = 0;
    uint16_t width = 0x0FFF, height = 0x0FFF;
};

struct LevelSpriteSequence {
    int32_t id = 0;
    int16_t negativeLength = -1;
    int16_t offset = 0;
};

struct LevelSoundSource {
    int32_t x = 0, y = 0, z = 0;
    uint16_t id = 0;
    uint16_t flags = 0;
};

struct LevelItem {
    int16_t id = 0;
    int16_t room = 0;
    int32_t x = 0, y = 0, z = 0;
    uint16_t angle = 0;
};

struct LevelSoundDetail {
    uint16_t sample = 0;
    uint16_t volume = 0;
};

// One key-frame rotation in 1024ths of a turn.
struct LevelAngles {
    uint16_t x = 0, y = 0, z = 0;
};

struct LevelDescription {
    LevelGame game = LevelGame::TR2;
    uint32_t version = 0; // 0: the game's own version word (TR3: 0xFF180038)

    // 256 colours; TR2/TR3 write r, g, b and a fourth byte, TR1 r, g, b (6-bit
    // values). Missing entries are black.
    std::vector<std::array<uint8_t, 3>> palette;

    uint32_t texturePages = 0;
    uint16_t pagePixel = 0xFFFF; // every pixel of a TR2/TR3 16-bit page
    uint8_t pageIndex = 1;       // every pixel of a TR1 8-bit page

    std::vector<LevelRoom> rooms;
    uint32_t floorData = 0; // words, written as zeros

    std::vector<LevelMesh> meshes;
    // Pointers written after those of `meshes` (byte offsets into the data).
    std::vector<uint32_t> extraMeshPointers;

    uint32_t animations = 0, stateChanges = 0, dispatches = 0, commands = 0; // zero records
    std::vector<int32_t> meshTrees;
    std::vector<uint16_t> frames;
    std::vector<LevelMoveable> moveables;
    std::vector<LevelStaticMesh> staticMeshes;
    std::vector<LevelObjectTexture> objectTextures;
    std::vector<LevelSpriteTexture> spriteTextures;
    std::vector<LevelSpriteSequence> spriteSequences;
    uint32_t cameras = 0;
    std::vector<LevelSoundSource> soundSources;
    uint32_t boxes = 0;
    std::vector<uint16_t> overlaps;
    // The whole section after its word count: the range count, then the ranges.
    std::vector<uint16_t> animatedTextures{0};
    std::vector<LevelItem> items;
    uint16_t cinematicFrames = 0;
    uint16_t demoData = 0;
    // Missing entries are written as -1 (370 for TR2/TR3, 256 for TR1).
    std::vector<int16_t> soundMap;
    std::vector<LevelSoundDetail> soundDetails;
    std::vector<uint32_t> sampleIndices; // TR2/TR3

    // TR1: the samples stored in the level (RIFF WAVE images, see makeWave),
    // back to back in one block. sampleOffsets, when not empty, replaces the
    // offsets of the samples in the block.
    std::vector<std::vector<uint8_t>> samples;
    std::vector<uint32_t> sampleOffsets;

    // TR1: the palette right after the sprite sequences, as "Unfinished
    // Business" levels have it, instead of after the 8,192-byte block.
    bool paletteAfterSprites = false;
};

struct WrittenLevel {
    std::vector<uint8_t> bytes;
    // Offset of the first byte of every section written, by name: "version",
    // "palette", "textures", "rooms", "floordata", "meshdata", "meshpointers",
    // "animations", "statechanges", "dispatches", "commands", "meshtrees",
    // "frames", "moveables", "staticmeshes", "objecttextures", "spritetextures",
    // "spritesequences", "cameras", "soundsources", "boxes", "overlaps", "zones",
    // "animatedtextures", "items", "fixedblock", "cinematicframes", "demodata",
    // "soundmap", "sounddetails", "sampleindices" (TR2/TR3), "samples",
    // "sampleoffsets" (TR1), and "end" (the file size).
    std::map<std::string, size_t> sections;
    // Byte offsets of the records of `meshes` in the mesh data.
    std::vector<uint32_t> meshPointers;
};

WrittenLevel writeLevel(const LevelDescription& d);

// A small level of the game: two textured rooms joined by a portal, a sprite
// in room 0, a static object, three meshes (one with coloured faces), a static
// mesh, Lara as a two-mesh moveable with her key frame, a sprite sequence,
// items (Lara among them), sound sources, sound details, a sound map and
// (TR1) two embedded samples.
LevelDescription smallLevel(LevelGame game);

// Appends one key frame (bounding box zero, the offset, then one rotation per
// bone in the game's encoding) to d.frames; returns its byte offset there.
uint32_t addKeyFrame(LevelDescription& d, std::array<int16_t, 3> offset,
                     const std::vector<LevelAngles>& rotations);

// A complete RIFF WAVE file image: 8-bit mono PCM.
std::vector<uint8_t> makeWave(uint32_t sampleRate = 11025, uint32_t samples = 64);

// MAIN.SFX: the sample images back to back.
std::vector<uint8_t> makeMainSfx(const std::vector<std::vector<uint8_t>>& samples);

void patchU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void patchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

#endif
