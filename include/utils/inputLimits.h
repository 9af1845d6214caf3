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
// A MAIN.SFX holds a few MB: a few hundred samples of seconds at 11 to 22 kHz.
constexpr uint64_t soundFileBytes = uint64_t(64) << 20;
constexpr uint64_t fontFileBytes = uint64_t(64) << 20;
constexpr uint64_t guiSettingsFileBytes = uint64_t(4) << 20; // imgui.ini
// 16 MB, not 1: configuration files of ten megabytes (of comment lines) are
// read, and a test keeps them working.
constexpr uint64_t configFileBytes = uint64_t(16) << 20;
constexpr uint64_t configLineBytes = uint64_t(64) << 10; // a configuration or console line
// A folder or font name as "set" takes it, its folder names put in: no
// longer than a path the system opens (PATH_MAX), and a name that names
// itself twice cannot double with every line.
constexpr uint64_t configNameBytes = 4096;
// Command lines one configuration file runs (its comment and blank lines
// aside); a real one has a few dozen. The costliest of the short lines that
// are not counted below ("help bind", 17 lines logged) takes about 0.2 ms on
// a busy machine.
constexpr unsigned long configCommandLines = 1000;
// Of those, the lines that cost much however short they are, counted where
// they get as far as that part: a font loaded, of each format (a TrueType
// one at the font figures takes about 2 s on a busy machine), the window
// switched to or from full screen (about 0.1 s without a window manager) and
// the window given a size (about 0.5 ms). A real file sets each once.
constexpr unsigned long configFontLoads = 1;
constexpr unsigned long configScreenModeSwitches = 2;
constexpr unsigned long configWindowSizes = 16;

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

// Samples: each byte they make the audio layer hold costs about its copy in
// OpenAL and its page faults, some 1.5 s for the whole figure on a busy machine.
constexpr uint32_t samples = 4096;                          // in one MAIN.SFX or level
constexpr uint64_t sampleDecodedBytes = uint64_t(64) << 20; // as the audio layer holds them
constexpr uint64_t glyphPoints = uint64_t(1) << 20;         // one glyph, its components included
// Every glyph a font map draws together: drawing takes about 1 us a point on a
// busy machine, so 2 M points stay within a few seconds; a real font's map
// draws some thousands.
constexpr uint64_t fontPoints = uint64_t(2) << 20;
// One picture as uploaded (4096 x 4096 RGBA); decoding takes a small multiple.
constexpr uint64_t pictureUploadBytes = uint64_t(64) << 20;
constexpr uint64_t picturePixels = pictureUploadBytes / 4;
// A picture file holds every picture the upload figure admits in every
// encoding the image library reads: the widest stores each pixel plainly as
// four 16-bit channels (PNG in stored blocks, PSD, ...), 8 bytes; everything
// else is narrower (a 32-bit TGA or BMP 4, a run-length TGA at worst 5). The
// megabyte on top is for headers, palettes, row filters, block and chunk
// framing and the usual metadata.
constexpr uint64_t pictureFileBytes = picturePixels * 8 + (uint64_t(1) << 20);
// The most the image library may take in one block: the coded stream of a
// file at its figure, held whole in a buffer that grows by doubling. A stream
// that would decode to more than that is refused there, not followed to the
// gigabytes a few megabytes of zlib data can claim.
constexpr uint64_t pictureDecodeBlockBytes = 2 * pictureFileBytes;
// What a PCX file's header says its data decodes to, every byte of it read
// (a picture keeps at most four planes of its own width): the four planes of
// the largest picture, and a megabyte for padded lines (64 bytes a line at
// 4096 lines of four planes).
constexpr uint64_t pcxDataBytes = pictureUploadBytes + (uint64_t(1) << 20);
// Each scan of a progressive JPEG makes the decoder go over the whole frame
// again: the costliest (every coefficient decoded, on bits the decoder makes
// up past a scan's end, so a few bytes each) takes 0.3 s on a 4096 x 4096
// picture on a busy machine, on top of 0.2 s for the picture itself. Scans
// times pixels are bounded, so the largest picture may have jpegScans of them
// and a smaller one proportionally more: 24 at 2048 x 2048, 48 at 1920 x
// 1080, 327 at 640 x 480; real encoders write about ten (libjpeg's
// progression: 10 for colour).
constexpr uint32_t jpegScans = 6;
constexpr uint64_t jpegScanPixels = jpegScans * picturePixels;
constexpr uint32_t guiSettingsWindows = 4096;

// The pixels of the window as "set size", the Width and Height fields and
// resizes from outside may give it, in any shape (full screen takes the
// desktop's size): a 4K display's. Each side is bounded by what GL draws
// alone. What a window costs grows with its pixels: the software GL driver
// keeps about 38 bytes a pixel (four samples of colour and depth, and the
// shown picture), and the first frames after a resize touch all of it; a
// screenshot reads 3 bytes a pixel back and encodes them, whatever the shape
// (16384 x 506, the longest side GL draws, costs what 3840 x 2160 does). At
// these pixels the window, its frames and a screenshot of noise take 2.5 to
// 3 s and 500 MB on a busy machine; at 5120 x 2880 4 to 5 s and 800 MB, at
// 4096 x 4096 5 to 6 s and 900 MB, at 8192 x 8192 the frames alone 10 to 13 s
// and 2.7 GB.
constexpr uint64_t windowPixels = uint64_t(3840) * 2160;

// The pak folder, as the start menu and the splash picture walk it. A real one
// holds one to three games: a script each, a few hundred files a few folders
// deep, a dozen title pictures.
// What one walk reads and holds at once (the start's splash and menu searches
// share one listing; "New Splash", "New Menu" and "Play level" walk on their
// own). Reading an entry costs the system's listing of it and a test of its
// name, about 0.3 us on a quiet machine and no memory: the searches keep
// what they want of it (a picture, the first scripts), the walk nothing. The
// walk holds the folders still to enter: each costs its path, its place in a
// list and a sort, and is opened. A path may be 4 KB long, so the bytes of
// the paths held have their figure too. A tree within the figures as a
// whole is walked whole; where the whole walk would pass one, the walk on
// shares beside it stands: a folder's own listing reads at most half of
// what its tree may
// and holds at most half of what the walk has left; its folders share the
// rest of the reads, half an even share kept for each of those still to
// walk, so no folder, however large, and no many folders together leave
// nothing for the others; past its share the rest of that folder is passed
// over.
constexpr uint64_t folderEntriesRead = 4000000;
constexpr uint64_t folderEntriesKept = 100000;
constexpr uint64_t folderPathBytes = uint64_t(16) << 20;
// How many folders below the one it starts from a walk goes: a folder at this
// depth lists its files, its folders are passed over. Past a figure a deep
// tree reads only its share, so it takes nothing from the folders beside it.
// Each folder
// opened costs the system a lookup of every folder of its path.
constexpr unsigned int folderDepth = 64;
// The scripts the start menu reads, in the order found; the rest are passed
// over. Each costs its read and a row of the page, drawn every frame.
constexpr unsigned long menuScripts = 64;
// What the scripts the menu reads may be long together: as long as one script
// may be, so they cost together what one script at its figures costs.
constexpr uint64_t menuScriptBytes = scriptFileBytes;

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
