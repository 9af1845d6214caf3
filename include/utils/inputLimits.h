#ifndef QUILLMOOR_UTILS_INPUTLIMITS_H
#define QUILLMOOR_UTILS_INPUTLIMITS_H

#include <cstdint>
#include <string>

// The most that any file from outside may hold or make the program hold, each
// an absolute figure far above what the real files of the three games need
// (the largest real level is about 4 MB, a script a few KB, a MAIN.SFX a few
// MB with a few hundred samples). A budget sized by a file is the smaller of
// its figure here and a small multiple of the bytes the file really holds
// (heldBytes), never of its apparent size: holes cost nothing on disk, so
// they must buy neither memory nor time. The README lists this table.
namespace inputLimits {

// The files themselves, by their apparent size.
constexpr uint64_t levelFileBytes = uint64_t(64) << 20;
// A script's 16-bit counts and block sizes describe at most about 3.7 MB (19
// packages of up to 192 KB): 4 MB leaves every well-formed file readable.
constexpr uint64_t scriptFileBytes = uint64_t(4) << 20;
constexpr uint64_t soundFileBytes = uint64_t(128) << 20; // a MAIN.SFX
constexpr uint64_t pictureFileBytes = uint64_t(64) << 20;
constexpr uint64_t fontFileBytes = uint64_t(64) << 20;
constexpr uint64_t guiSettingsFileBytes = uint64_t(4) << 20; // imgui.ini
// 16 MB, not 1: configuration files of ten megabytes (of comment lines) are
// read, and a test keeps them working.
constexpr uint64_t configFileBytes = uint64_t(16) << 20;
constexpr uint64_t configLineBytes = uint64_t(64) << 10; // a configuration or console line

// What their contents may make.
constexpr uint64_t levelDecodedBytes = uint64_t(256) << 20;
constexpr uint64_t scriptTextBytes = uint64_t(16) << 20; // its strings and opcode lists
// What a level's records decode from memory (meshes, key frames), however
// often they are named: the time a load takes follows from it.
constexpr uint64_t levelRecordDecodeBytes = uint64_t(128) << 20;

// What a level may count, where the time a load or a frame takes follows the
// count rather than the bytes: each record makes GL buffers, an audio source
// or an object the renderer walks, or is looked up by id among others. The
// three real levels hold at most 165 rooms, 539 portals, 142 items, 123 static
// objects and 81 sprites placed in rooms, 373 meshes, 183 sprites, 93
// moveables, 17 static meshes, 33 sprite sequences, 2462 object textures, 16
// animated textures and 10 sound sources.
constexpr uint32_t levelRooms = 4096;
constexpr uint32_t levelPortals = 65536;
constexpr uint32_t levelItems = 16384;
constexpr uint32_t levelRoomStatics = 16384; // static objects placed in the rooms
constexpr uint32_t levelRoomSprites = 16384; // sprites placed in the rooms
constexpr uint32_t levelMeshes = 16384;
constexpr uint32_t levelSprites = 16384;
// Items and static objects look their object's id up in these once each.
constexpr uint32_t levelMoveables = 2048;
constexpr uint32_t levelStaticMeshes = 2048;
constexpr uint32_t levelSpriteSequences = 2048;
// A face names its object texture with a 16-bit word.
constexpr uint32_t levelObjectTextures = 65536;
constexpr uint32_t levelAnimatedTextureWords = 65536;
constexpr uint32_t levelSoundSources = 16384;
// What one frame may draw of a level when every room is in view (the camera
// outside them all): the draw calls (a room or mesh one for each texture page
// its faces use and one for its coloured faces, a sprite one) and the
// polygons. The real levels take at most 1816 draw calls and 26741 polygons
// so; on the software renderer of a quiet machine a draw call that binds
// another page costs 5 to 10 us, a small polygon in view about 0.5 us.
constexpr uint64_t levelFrameDraws = 8192;
constexpr uint64_t levelFramePolygons = 131072;

constexpr uint32_t samples = 4096;                           // in one MAIN.SFX or level
constexpr uint64_t sampleDecodedBytes = uint64_t(256) << 20; // as the audio layer holds them
constexpr uint64_t glyphPoints = uint64_t(1) << 20;          // one glyph, its components included
// Every glyph a font map draws together: drawing takes about 1 us a point on a
// busy machine, so 2 M points stay within a few seconds; a real font's map
// draws some thousands.
constexpr uint64_t fontPoints = uint64_t(2) << 20;
// A refinement scan costs up to ~25 ms on a 4096 x 4096 picture (twice that
// on a busy machine), on top of some seconds for decoding it at all; real
// encoders write about ten (libjpeg's progression: 10 for colour).
constexpr uint32_t jpegScans = 32;
// One picture as uploaded (4096 x 4096 RGBA); decoding takes a small multiple.
constexpr uint64_t pictureUploadBytes = uint64_t(64) << 20;
constexpr uint32_t guiSettingsWindows = 4096;

} // namespace inputLimits

// The bytes the open file at fd really holds: its allocated blocks where the
// file system counts them (st_blocks), never more than its size. A file system
// that reports no blocks for a non-empty file is taken at its size.
uint64_t heldBytes(int fd);

// What a budget sized by a file may be: `multiple` times the bytes it holds
// plus `slack`, but never more than `absolute`.
uint64_t budgetFor(uint64_t held, uint64_t multiple, uint64_t slack, uint64_t absolute);

// The file-size check every reader makes first: true when `size` is within
// `limit`; otherwise logs at LOG_ERROR "<what> "<path>" is <size> bytes long,
// past the <limit> bytes it may have!" and returns false.
bool withinFileLimit(const char* what, const std::string& path, uint64_t size, uint64_t limit);

#endif
