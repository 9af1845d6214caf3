/*
 * Loads a level file into the world and checks it. readLevel opens the file and resets per-level
 * state, then calls each section's member reader in list order, each reading on from where the
 * last stopped. A file that ends early, repeats too much data, or asks for too much memory or too
 * many records throws, and readLevel turns each exception into a result code. Room sprites and
 * animated texture ranges stay pending until validateLevel, which runs once every section is read;
 * the frame cost check comes last. SectionWalk and the pass functions step over the same sections
 * by size, reading only their counts.
 */
#include "loader/LoaderTR2.h"

#include <algorithm>
#include <memory>

#include <glm/gtc/constants.hpp>

#include "Entity.h"
#include "Game.h"
#include "Log.h"
#include "Mesh.h"
#include "Room.h"
#include "RoomMesh.h"
#include "Sprite.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/FrameCost.h"
#include "loader/LevelMemory.h"
#include "utils/inputLimits.h"
#include "utils/pixel.h"

namespace {

// Only the version word 45 is accepted.
bool tr2Version(uint32_t v) {
    return v == 45;
}

} // namespace

// Room sprites still pending are owned by the loader and deleted here.
LoaderTR2::~LoaderTR2() {
    dropPendingRoomSprites();
}

// Clearing after the deletes leaves no pointer that a later call could delete twice.
void LoaderTR2::dropPendingRoomSprites() {
    for (auto& p : pendingRoomSprites)
        delete p.sprite;
    pendingRoomSprites.clear();
}

// Only the top two bits count: 0x4000 gives a quarter turn (pi/2) and 0xC000 three quarters. The
// low 14 bits are dropped, so items face one of four directions.
float LoaderTR2::quarterTurns(uint16_t angle) {
    return (angle >> 14) * glm::half_pi<float>();
}

// 1024 units make a full turn, so 256 gives pi/2.
float LoaderTR2::angleUnits(unsigned int v) {
    return v * glm::two_pi<float>() / 1024.0f;
}

// The state a previous load left behind is reset before the version word is read, so each load
// starts from empty pending lists, fresh budgets and a new drop log. Each failure here is logged
// and returned as a code.
int LoaderTR2::openLevel(const std::string& f, bool (*versionOk)(uint32_t)) {
    // The file reader opens only regular files, and an empty name opens nothing.
    if (f.empty() || (file.open(f) != 0)) {
        Log::get(LOG_ERROR) << logPrefix << "Can't open \"" << f << "\"!\n";
        return loadCannotOpen;
    }
    if (!withinFileLimit("Level file", f, uint64_t(file.length()), inputLimits::levelFileBytes))
        return loadFileTooLarge;

    fileSize = file.length();
    levelPath = f;
    samplePath = f;
    sectionName = "header";
    // By the bytes the file holds, not its size: holes buy neither memory nor time.
    uint64_t held = heldBytes(file.descriptor());
    // decodeBudget bounds what spend() may repeat, and levelMemory bounds what claim() may hold.
    decodeBudget = budgetFor(held, levelLimits::decodeMultiple, levelLimits::decodeSlack,
                             inputLimits::levelRecordDecodeBytes);
    levelMemory.reset(budgetFor(held, levelLimits::heldMultiple, levelLimits::heldSlack,
                                inputLimits::levelDecodedBytes));
    startSamples(file.descriptor());
    texturePages = 0;
    dropPendingRoomSprites();
    pendingAnimations.clear();
    sampleDrops = DropLog();

    // The version word is read directly, so the length is checked here rather than by require.
    if (fileSize < 4) {
        Log::get(LOG_ERROR) << logPrefix << "\"" << f << "\" is too short for a level!\n";
        return loadWrongVersion;
    }

    uint32_t version = file.readU32();
    if (!versionOk(version)) {
        Log::get(LOG_ERROR) << logPrefix << "Wrong version word 0x" << std::hex << version
                            << std::dec << " in \"" << f << "\"!\n";
        return loadWrongVersion;
    }
    return loadOk;
}

// Zero once the position is at or past the end.
uint64_t LoaderTR2::bytesLeft() {
    long long pos = file.tell();
    return (pos < fileSize) ? static_cast<uint64_t>(fileSize - pos) : 0;
}

LogLevel& LoaderTR2::logEndsEarly(uint64_t bytes) {
    return Log::get(LOG_ERROR) << logPrefix << "Level file ends early: " << bytes
                               << " bytes needed at offset " << file.tell() << ", " << bytesLeft()
                               << " left";
}

// Earlier short reads are caught first, so a truncated read is reported as such rather than as a
// request too large. A failure throws FileEnded, which readLevel returns as loadFileEnded.
void LoaderTR2::require(uint64_t bytes) {
    requireWholeReads();
    if (bytes > bytesLeft()) {
        logEndsEarly(bytes) << " in the " << sectionName << " of \"" << levelPath << "\"!\n";
        throw FileEnded();
    }
}

void LoaderTR2::requireRecords(uint32_t count, uint64_t recordBytes) {
    requireWholeReads();
    // The product is taken in 64 bits: a count of 4294967295 records of 20 bytes is 85899345900
    // bytes, which fits and is simply refused.
    uint64_t bytes = uint64_t(count) * recordBytes;
    if (bytes > bytesLeft()) {
        logEndsEarly(bytes) << ": the count of " << count << " in the " << sectionName << " of \""
                            << levelPath << "\" asks for more than the file holds!\n";
        throw FileEnded();
    }
}

void LoaderTR2::requireWholeReads() {
    // A negative offset means every read so far was whole.
    long long at = file.firstShortRead();
    if (at < 0)
        return;
    Log::get(LOG_ERROR) << logPrefix
                        << "Level file ends early: it was cut while being read, the read at offset "
                        << at << " came up short in the " << sectionName << " of \"" << levelPath
                        << "\"!\n";
    throw FileEnded();
}

void LoaderTR2::spend(uint64_t bytes) {
    // Example: with 100 bytes of budget, spend(60) leaves 40, and a following spend(50) throws
    // FileDamaged.
    if (bytes > decodeBudget) {
        Log::get(LOG_ERROR) << logPrefix
                            << "Level records repeat more data than the file holds, giving up!\n";
        throw FileDamaged();
    }
    decodeBudget -= bytes;
}

void LoaderTR2::claim(uint64_t bytes) {
    // levelMemory decides; on refusal it explains the limit, and TooLarge ends the load.
    if (levelMemory.claim(bytes))
        return;
    LogLevel& log = Log::get(LOG_ERROR) << logPrefix << "The " << sectionName << " of \""
                                        << levelPath << "\" would take ";
    levelMemory.explainRefusal(log, bytes, "a level");
    throw TooLarge();
}

uint32_t LoaderTR2::readPageCount(uint64_t recordBytes) {
    // The pages are claimed below, once their count is known to be within the limit.
    uint32_t n = readCount<uint32_t>(recordBytes, recordMemory::none);
    // The count limit is checked first, so the claim below only ever multiplies a count within the
    // limit.
    if (n > levelLimits::texturePages) {
        Log::get(LOG_ERROR) << logPrefix << "The count of " << n << " in the " << sectionName
                            << " of \"" << levelPath << "\" is past the limit of "
                            << levelLimits::texturePages << " pages!\n";
        throw TooLarge();
    }
    claim(uint64_t(n) * levelLimits::pageBytes);
    return n;
}

void LoaderTR2::requireWithin(uint64_t n, const CountLimit& limit) {
    // Counts up to and including limit.most pass; one more throws TooMany.
    if (n <= limit.most)
        return;
    Log::get(LOG_ERROR) << logPrefix << "The count of " << n << " " << limit.what << " in the "
                        << sectionName << " of \"" << levelPath << "\" is past the limit of "
                        << limit.most << "!\n";
    throw TooMany();
}

void LoaderTR2::skip(uint64_t bytes) {
    // require runs first, so the seek never lands past the end of the file.
    require(bytes);
    file.seek(file.tell() + static_cast<long long>(bytes));
}

void LoaderTR2::skipUnusedWord() {
    skip(4);
}

void LoaderTR2::skipFixedBlock() {
    skip(LevelRecords::fixedBlock);
}

void LoaderTR2::logSummary(uint64_t n, const char* found, const char* none, const char* prefix) {
    // found is appended as given, so it carries its own leading space. A null none logs nothing
    // for an empty section.
    if (n > 0)
        Log::get(LOG_INFO) << prefix << "Found " << n << found << "\n";
    else if (none != nullptr)
        Log::get(LOG_INFO) << prefix << none << "\n";
}

void LoaderTR2::logFound(uint64_t n, const char* what, const char* prefix) {
    if (n > 0)
        Log::get(LOG_INFO) << prefix << "Found " << n << " " << what << "!\n";
    else
        Log::get(LOG_INFO) << prefix << "No " << what << " in this level?!\n";
}

// Three signed 32-bit words in x, y, z order.
glm::vec3 LoaderTR2::readPoint32() {
    int32_t x = file.read32();
    int32_t y = file.read32();
    int32_t z = file.read32();
    return glm::vec3(x, y, z);
}

int LoaderTR2::readLevel(const std::string& f, bool (*versionOk)(uint32_t),
                         const std::vector<Section>& sections, bool externalSamples,
                         void (*finishModels)()) {
    int result = openLevel(f, versionOk);
    if (result != loadOk)
        return result;

    try {
        for (const Section& s : sections) {
            // Slots with no reader are placeholders from levelSections and are passed over.
            if (s.read == nullptr)
                continue;
            // The name is set before the read, so every error logged during it names this section.
            sectionName = s.name;
            (this->*s.read)();
            // A short read that no require noticed is blamed on the section that made it.
            requireWholeReads();
        }
        if (finishModels != nullptr)
            finishModels();
        // validateLevel places the room sprites first, so the frame cost that follows counts them.
        validateLevel();
        requireDrawableFrames();
    } catch (FileEnded&) {
        return loadFileEnded;
    } catch (FileDamaged&) {
        return loadDamaged;
    } catch (TooLarge&) {
        return loadTooLarge;
    } catch (TooMany&) {
        return loadTooMany;
    }

    // External samples are read only after every section and check has passed.
    if (externalSamples)
        loadExternalSoundFile(f);
    return loadOk;
}

void SectionWalk::advance(uint64_t bytes) {
    // Written as bytes <= size - pos so that pos + bytes cannot wrap. Once ok is false the walk
    // stays failed and pos no longer moves.
    if (ok && (bytes <= size - pos))
        pos += bytes;
    else
        ok = false;
}

uint64_t SectionWalk::count(uint64_t width) {
    // A failed walk gives a count of 0, so the advance that multiplies it moves nothing.
    if (!ok || (size - pos < width)) {
        ok = false;
        return 0;
    }
    // The count is read from the file itself, so this moves the file position; a walk made in the
    // middle of a load must seek back afterwards, as restEnd does.
    file.seek(static_cast<long long>(pos));
    pos += width;
    // Any width other than 2 reads four bytes.
    return (width == 2) ? file.readU16() : file.readU32();
}

namespace {

using Walk = SectionWalk;
using Records = LevelRecords;

void passCameras(Walk& w, const Records& r) {
    w.advance(w.count(4) * r.camera);
}
void passSoundSources(Walk& w, const Records& r) {
    w.advance(w.count(4) * r.soundSource);
}
void passBoxesOverlapsZones(Walk& w, const Records& r) {
    // The box count is used twice, for the boxes and again for their zones, with the overlap words
    // between them.
    uint64_t boxes = w.count(4);
    w.advance(boxes * r.box);
    w.advance(w.count(4) * r.overlap);
    w.advance(boxes * r.zonesPerBox);
}
void passWords(Walk& w, const Records&) {
    w.advance(w.count(4) * LevelRecords::word);
}
void passTextiles(Walk& w, const Records& r) {
    w.advance(w.count(4) * r.objectTexture);
}
void passItems(Walk& w, const Records& r) {
    w.advance(w.count(4) * r.item());
}
void passFixedBlock(Walk& w, const Records& r) {
    w.advance(r.fixedBlock);
}
void passCinematicFrames(Walk& w, const Records& r) {
    // Cinematic frames and demo data have 16-bit counts; the other sections here have 32-bit ones.
    w.advance(w.count(2) * r.cinematicFrame);
}
void passDemoData(Walk& w, const Records&) {
    w.advance(w.count(2));
}
void passSoundMap(Walk& w, const Records& r) {
    // The sound map has a fixed number of 2-byte entries and no count.
    w.advance(r.soundMapEntries * 2);
}
void passSoundDetails(Walk& w, const Records& r) {
    w.advance(w.count(4) * r.soundDetail);
}

} // namespace

void LoaderTR2::passPalette(SectionWalk& walk, const LevelRecords& records) {
    // Both palettes are passed as one block.
    walk.advance(records.palette8 + records.palette32);
}

void LoaderTR2::passSampleIndices(SectionWalk& walk, const LevelRecords& records) {
    walk.advance(walk.count(4) * records.sampleIndex);
}

std::vector<LoaderTR2::Section> LoaderTR2::levelSections(const SectionSlots& slots) {
    // Textiles goes into one of two slots, chosen by objectTexturesLate. The unused slot, like any
    // empty slot, has no reader and no pass, and is skipped.
    Section textiles{"Textiles", &LoaderTR2::loadTextiles, passTextiles};
    Section none{"", nullptr};
    // This order is the order in which readLevel reads the file. Sections without a pass function,
    // such as Textures and Rooms, cannot be stepped over by a SectionWalk.
    return {
        slots.first,
        Section{"Textures", &LoaderTR2::loadTextures},
        Section{"unused word", &LoaderTR2::skipUnusedWord},
        Section{"Rooms", &LoaderTR2::loadRooms},
        Section{"FloorData", &LoaderTR2::loadFloorData},
        Section{"Meshes", &LoaderTR2::loadMeshes},
        Section{"Moveables", &LoaderTR2::loadMoveables},
        Section{"StaticMeshes", &LoaderTR2::loadStaticMeshes},
        slots.objectTexturesLate ? none : textiles,
        Section{"Sprites", &LoaderTR2::loadSprites},
        slots.afterSprites,
        Section{"Cameras", &LoaderTR2::loadCameras, passCameras},
        Section{"SoundSources", &LoaderTR2::loadSoundSources, passSoundSources},
        Section{"NPC NavigationHints", &LoaderTR2::loadBoxesOverlapsZones, passBoxesOverlapsZones},
        Section{"Animated Textures", &LoaderTR2::loadAnimatedTextures, passWords},
        slots.objectTexturesLate ? textiles : none,
        Section{"Items", &LoaderTR2::loadItems, passItems},
        Section{"fixed block", &LoaderTR2::skipFixedBlock, passFixedBlock},
        slots.afterFixedBlock,
        Section{"CinematicFrames", &LoaderTR2::loadCinematicFrames, passCinematicFrames},
        Section{"DemoData", &LoaderTR2::loadDemoData, passDemoData},
        Section{"SoundMap", &LoaderTR2::loadSoundMap, passSoundMap},
        Section{"SoundDetails", &LoaderTR2::loadSoundDetails, passSoundDetails},
        slots.samples};
}

std::vector<LoaderTR2::Section> LoaderTR2::tr2LevelSections(bool objectTexturesLate) {
    // Palette first, no sections after the sprites or the fixed block, and sample indices last.
    return levelSections({{"Palette", &LoaderTR2::loadPalette, passPalette},
                          {"", nullptr},
                          {"", nullptr},
                          {"SampleIndices", &LoaderTR2::loadSampleIndices, passSampleIndices},
                          objectTexturesLate});
}

int LoaderTR2::load(std::string f) {
    // true: samples come from a separate sound file, read after the level.
    return readLevel(f, tr2Version, tr2LevelSections(false), true);
}

// ---------------------------------------------------------------------------
// Palette and textures

void LoaderTR2::loadPalette() {
    // The 8-bit palette is not used.
    skip(LevelRecords::palette8);

    // Each of the 256 entries is four bytes, and the fourth is read and discarded.
    require(recordsTR2.palette32);
    for (int i = 0; i < 256; i++) {
        uint8_t r = file.readU8();
        uint8_t g = file.readU8();
        uint8_t b = file.readU8();
        file.readU8();
        TextureManager::setPalette(i, glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    }
}

void LoaderTR2::loadTextures() {
    // The count is checked against the bytes of both page kinds, since the file holds n 8-bit
    // pages followed by n 16-bit pages.
    uint32_t n = readPageCount(LevelRecords::page8 + recordsTR2.page16);
    // The 8-bit pages are not used.
    skip(uint64_t(n) * LevelRecords::page8);
    texturePages = n;

    std::vector<unsigned char> page(recordsTR2.page16);
    for (uint32_t i = 0; i < n; i++) {
        // One read for the whole page: byte by byte it was a third of the read time.
        file.read(reinterpret_cast<char*>(page.data()), static_cast<int>(page.size()));
        std::unique_ptr<unsigned char[]> pixels(argb16to32(page.data(), 256, 256));
        // Page i goes into texture slot i, so the page numbers of tiles name these slots; the
        // result is asserted to be non-negative.
        int r = TextureManager::loadBufferSlot(pixels.get(), 256, 256, ColorMode::ARGB, 32,
                                               TextureStorage::GAME, static_cast<int>(i), true);
        assertGreaterThanEqual(r, 0);
    }

    logFound(n, "Textures");
}

void LoaderTR2::loadTextiles() {
    unsigned long oddMarkers = 0;
    // Each record is an attribute word and a tile word, then four corners of four bytes each.
    auto readTile = [&](uint32_t) {
        uint16_t attribute = file.readU16();
        uint16_t tile = file.readU16();
        std::unique_ptr<TextureTile> t(new TextureTile(attribute, tile));
        for (int c = 0; c < 4; c++) {
            int xc = file.readU8();
            int xp = file.readU8();
            int yc = file.readU8();
            int yp = file.readU8();
            // Only the marker value 1 moves a coordinate; others are kept as read.
            if (((xc != 0) && (xc != 1) && (xc != 255)) || ((yc != 0) && (yc != 1) && (yc != 255)))
                oddMarkers++;
            t->add(TextureTileVertex(xc, xp, yc, yp));
        }
        // The unique_ptr holds the tile until addTile takes it, so the tile is freed if anything
        // throws before then.
        TextureManager::addTile(t.release());
    };
    uint32_t n =
        readRecords<uint32_t>(LevelRecords::objectTexture, recordMemory::objectTexture,
                              {inputLimits::levelObjectTextures, "object textures"}, readTile);

    if (oddMarkers > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << oddMarkers
                            << " Textile corners with unknown markers!\n";

    logFound(n, "Textiles");
}
void LoaderTR2::loadAnimatedTextures() {
    // w counts 16-bit words, including the range count itself.
    uint32_t w = readCount<uint32_t>(LevelRecords::word, recordMemory::animatedTextureWord,
                                     {inputLimits::levelAnimatedTextureWords, "words"});
    if (w == 0) {
        // Not even the range count: nothing to read.
        Log::get(LOG_INFO) << "LoaderTR2: No Animated Textures in this level?!\n";
        return;
    }
    uint16_t r = file.readU16();
    // The ranges are claimed by the count the file states, before any is read.
    claim(uint64_t(r) * recordMemory::animatedTextureRange);

    // Example: w = 5 means one range-count word and 4 words of ranges.
    uint64_t words = uint64_t(w) - 1;
    std::vector<uint16_t> list;
    list.reserve(words);
    for (uint64_t i = 0; i < words; i++)
        list.push_back(file.readU16());

    uint64_t p = 0;
    if (!queueAnimatedRanges(list, r, p))
        return;

    if ((r == 0) && (words == 0))
        Log::get(LOG_INFO) << "LoaderTR2: No Animated Textures in this level?!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: Found " << r << " Animated Textures!\n";

    if (p != words)
        Log::get(LOG_DEBUG) << "LoaderTR2: Extra bytes at end of AnimatedTextures?!\n";
}

// Each range is a word holding its length minus one, then that many tile numbers plus one.
// Example: the list {1, 7, 8} with one range gives c = 2, the range {7, 8}, and p = 3. The first
// range that runs past the words stops the walk; ranges already queued stay, but no count is
// logged.
bool LoaderTR2::queueAnimatedRanges(const std::vector<uint16_t>& list, uint16_t ranges,
                                    uint64_t& p) {
    const uint64_t words = list.size();
    for (unsigned int j = 0; j < ranges; j++) {
        if (p >= words) {
            Log::get(LOG_DEBUG) << "LoaderTR2: AnimatedTextures name " << ranges
                                << " ranges, the words hold only " << j << "!\n";
            return false;
        }
        uint64_t c = uint64_t(list[p]) + 1;
        // The last word of the range, at p + c, must lie within the list.
        if (p + c >= words) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Invalid AnimatedTextures (" << (p + c)
                                << " >= " << words << ")!\n";
            return false;
        }
        std::vector<int> range;
        range.reserve(c);
        for (uint64_t k = 1; k <= c; k++)
            range.push_back(list[p + k]);
        pendingAnimations.push_back(std::move(range));
        p = p + c + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sections passed over

void LoaderTR2::loadFloorData() {
    // Only the count is needed; the words themselves are skipped.
    uint32_t n = skipRecords<uint32_t>(LevelRecords::word);
    logSummary(n, " words FloorData, unimplemented!", "No FloorData in this level?!");
}

// Passed over with one checked seek each: a sparse file can claim gigabytes
// of these records without holding them.
void LoaderTR2::loadCameras() {
    logSummary(skipRecords<uint32_t>(LevelRecords::camera), " Cameras, unimplemented!", nullptr);
}

void LoaderTR2::loadCinematicFrames() {
    logSummary(skipRecords<uint16_t>(LevelRecords::cinematicFrame),
               " CinematicFrames, unimplemented!", nullptr);
}

void LoaderTR2::loadDemoData() {
    logSummary(skipRecords<uint16_t>(1), " bytes DemoData, unimplemented!", nullptr);
}

void LoaderTR2::loadBoxesOverlapsZones() {
    skipBoxesOverlapsZones(recordsTR2);
}

// Shared through its records: boxes and zones are skipped by size, and only the overlap words are
// read, to count the ends of their lists.
void LoaderTR2::skipBoxesOverlapsZones(const LevelRecords& records) {
    uint32_t numBoxes = skipRecords<uint32_t>(records.box);
    uint32_t numOverlaps = readCount<uint32_t>(LevelRecords::overlap, recordMemory::none);
    uint32_t lists = countListEnds(numOverlaps);
    // Zones follow the overlaps but are sized by the box count.
    skip(uint64_t(numBoxes) * records.zonesPerBox);

    if ((numBoxes > 0) || (numOverlaps > 0))
        Log::get(LOG_INFO) << logPrefix << "Found NPC NavigationHints (" << numBoxes << ", "
                           << numOverlaps << ", " << lists << "), unimplemented!\n";
    else
        Log::get(LOG_INFO) << logPrefix << "No NPC NavigationHints in this level?!\n";
}

// A list ends at a word whose second byte has its top bit set, so the words 05 00, 01 80, 00 00
// give one end. The file position is left at the end of the words, whether they were read or not.
uint32_t LoaderTR2::countListEnds(uint32_t count) {
    // Only the stretches the file really holds are read: a hole reads as
    // zeros, which end no list.
    const long long start = file.tell();
    const long long end = start + 2 * static_cast<long long>(count);
    // Rounds an offset down to a whole word from start, so reads begin on word boundaries.
    auto toWord = [start](long long at) { return start + ((at - start) & ~1LL); };
    // At most 64 KiB is buffered, however large the count.
    std::vector<char> block(std::min<long long>(end - start, 1 << 16));
    uint32_t ends = 0;
    for (long long pos = start; pos < end;) {
        long long data = toWord(std::max(pos, file.dataFrom(pos)));
        if (data >= end)
            break;
        long long hole = std::min(end, file.holeFrom(data));
        // stop is at least data + 2, so each pass moves forward by at least one word.
        long long stop = std::max(std::min(end, toWord(hole + 1)), data + 2);
        file.seek(data);
        for (long long at = data; at < stop;) {
            int n = static_cast<int>(
                std::min<long long>(stop - at, static_cast<long long>(block.size())));
            file.read(block.data(), n);
            for (int i = 1; i < n; i += 2) {
                if ((uint8_t(block[size_t(i)]) & 0x80) != 0)
                    ends++;
            }
            at += n;
        }
        pos = stop;
    }
    file.seek(end);
    return ends;
}

// ---------------------------------------------------------------------------
// Sprites and items

void LoaderTR2::loadSprites() {
    // The sequences are checked against the count of sprite textures just read.
    uint32_t numSpriteTextures = readSpriteTextures();
    uint32_t numSpriteSequences = readSpriteSequences(numSpriteTextures);
    if ((numSpriteTextures > 0) || (numSpriteSequences > 0))
        Log::get(LOG_INFO) << "LoaderTR2: Found " << numSpriteTextures << " Sprites in "
                           << numSpriteSequences << " Sequences!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Sprites in this level?!\n";
}

uint32_t LoaderTR2::readSpriteTextures() {
    // Each record is a tile word, x and y bytes, width, height, then four words of extent.
    auto readSprite = [this](uint32_t) {
        uint16_t tile = file.readU16();
        uint8_t x = file.readU8();
        uint8_t y = file.readU8();
        uint16_t width = file.readU16();
        uint16_t height = file.readU16();
        // The sprite's extent in the level: not used.
        for (int k = 0; k < 4; k++)
            file.read16();
        getWorld().addSprite(new Sprite(tile, x, y, width, height));
    };
    return readRecords<uint32_t>(LevelRecords::spriteTexture, recordMemory::sprite,
                                 {inputLimits::levelSprites, "sprites"}, readSprite);
}

uint32_t LoaderTR2::readSpriteSequences(uint32_t numSpriteTextures) {
    DropLog drops("LoaderTR2: ", " more SpriteSequences naming sprites past the " +
                                     std::to_string(numSpriteTextures) + " dropped!\n");
    uint32_t numSpriteSequences = readRecords<uint32_t>(
        LevelRecords::spriteSequence, recordMemory::spriteSequence,
        {inputLimits::levelSpriteSequences, "sprite sequences"}, [&](uint32_t) {
            int32_t objectID = file.read32();
            int16_t negativeLength = file.read16();
            int16_t offset = file.read16();
            // negativeLength holds the sequence length as a negative number. A sequence is kept
            // when its first sprite plus its length stays within the textures: offset 10 with
            // negativeLength -3 needs at least 13 textures. A length of zero or more is dropped,
            // and 64-bit arithmetic keeps -(-32768) from overflowing.
            if ((negativeLength >= 0) || (offset < 0) ||
                (int64_t(offset) - negativeLength > int64_t(numSpriteTextures))) {
                drops.drop() << "LoaderTR2: SpriteSequence " << objectID << " (" << negativeLength
                             << ", " << offset << ") names sprites past the " << numSpriteTextures
                             << ", dropped!\n";
                return;
            }
            getWorld().addSpriteSequence(new SpriteSequence(objectID, offset, -negativeLength));
        });
    drops.close();
    return numSpriteSequences;
}

void LoaderTR2::loadItems() {
    readItems(recordsTR2);
}

void LoaderTR2::readItems(const LevelRecords& records) {
    CountLimit limit{inputLimits::levelItems, "items"};
    // Each record is an id, a room, a point of three 32-bit words and an angle, then
    // records.itemIntensityWords words and a final word, which are read and ignored.
    uint32_t n = readRecords<uint32_t>(records.item(), recordMemory::item, limit, [&](uint32_t) {
        int16_t objectID = file.read16();
        int16_t room = file.read16();
        glm::vec3 position = readPoint32();
        uint16_t angle = file.readU16();
        for (unsigned int w = 0; w < records.itemIntensityWords; w++)
            file.read16();
        file.readU16();

        getWorld().addEntity(
            new Entity(objectID, room, position, glm::vec3(0.0f, quarterTurns(angle), 0.0f)));
        // Every item with id 0 is made Lara as it is read, so the last such item wins.
        if (objectID == 0)
            Game::setLara(long(getWorld().sizeEntity()) - 1);
    });
    logFound(n, "Items", logPrefix);
}

// ---------------------------------------------------------------------------
// Validation

void LoaderTR2::requireDrawableFrames() {
    // The estimate uses the loaded page count, so faces on pages past it add no draws.
    FrameCost cost = levelFrameCost(static_cast<int>(texturePages));
    const struct {
        uint64_t n, most;
        const char* what;
    } figures[] = {{cost.draws, inputLimits::levelFrameDraws, "draw calls"},
                   {cost.polygons, inputLimits::levelFramePolygons, "polygons"}};
    // The first figure past its limit ends the load with TooMany.
    for (const auto& f : figures) {
        if (f.n <= f.most)
            continue;
        Log::get(LOG_ERROR) << logPrefix << "A frame of \"" << levelPath
                            << "\" with every room in view would take " << f.n << " " << f.what
                            << ", past the limit of " << f.most << "!\n";
        throw TooMany();
    }
}

void LoaderTR2::validateLevel() {
    // Pending sprites and ranges can only be checked now, when every room, sprite and tile has
    // been read; the two counts that follow only log.
    placePendingRoomSprites();
    addPendingAnimations();
    countFacesWithoutTiles();
    countTilesWithoutPages();
}

void LoaderTR2::placePendingRoomSprites() {
    World& world = getWorld();
    unsigned long droppedSprites = 0;
    // Each sprite leaves the list as it is handed on or deleted.
    for (auto& p : pendingRoomSprites) {
        RoomSprite* roomSprite = p.sprite;
        // The entry gives up its pointer first, so dropPendingRoomSprites never deletes a sprite
        // that a room now holds.
        p.sprite = nullptr;
        // A negative index becomes a huge unsigned one and is dropped like any other out-of-range
        // index.
        unsigned long sprite = static_cast<unsigned long>(roomSprite->getSpriteIndex());
        if ((sprite >= world.sizeSprite()) || (p.room >= world.sizeRoom())) {
            delete roomSprite;
            droppedSprites++;
        } else {
            world.getRoom(p.room)->addSprite(roomSprite);
        }
    }
    pendingRoomSprites.clear();
    if (droppedSprites > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: Dropped " << droppedSprites
                            << " room sprites naming none of the " << world.sizeSprite()
                            << " sprites!\n";
}

// Object texture numbers: faces naming no tile are dropped when their mesh
// is prepared (countFacesWithoutTiles); animated ranges naming one are
// dropped here.
void LoaderTR2::addPendingAnimations() {
    int tiles = TextureManager::numTiles();
    unsigned long droppedRanges = 0;
    int animation = 0;
    // Animation numbers go only to kept ranges: with ranges A, bad B and C, A becomes 0 and C
    // becomes 1.
    for (auto& range : pendingAnimations) {
        bool valid = std::all_of(range.begin(), range.end(),
                                 [tiles](int t) { return (t >= 0) && (t < tiles); });
        if (!valid) {
            droppedRanges++;
            continue;
        }
        for (int t : range)
            TextureManager::addAnimatedTile(animation, t);
        animation++;
    }
    pendingAnimations.clear();
    if (droppedRanges > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: Dropped " << droppedRanges
                            << " Animated Textures naming none of the " << tiles << " Textiles!\n";
}

void LoaderTR2::countFacesWithoutTiles() {
    World& world = getWorld();
    int tiles = TextureManager::numTiles();
    unsigned long badFaces = 0;
    // Faces are only counted and logged here; none are removed.
    auto countBad = [&](const std::vector<unsigned int>& faceTiles) {
        for (unsigned int t : faceTiles) {
            if (t >= unsigned(tiles))
                badFaces++;
        }
    };
    for (unsigned long i = 0; i < world.sizeRoom(); i++)
        countBad(world.getRoom(i)->getRoomMesh().getFaceTextures());
    for (unsigned long i = 0; i < world.sizeMesh(); i++)
        countBad(world.getMesh(i)->getFaceTextures());
    if (badFaces > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << badFaces << " polygons name none of the " << tiles
                            << " Textiles, not drawn!\n";
}

void LoaderTR2::countTilesWithoutPages() {
    World& world = getWorld();
    int tiles = TextureManager::numTiles();
    unsigned long badPages = 0;
    for (int i = 0; i < tiles; i++) {
        // A negative page number converts to a large unsigned value and counts as bad.
        if (unsigned(TextureManager::getTile(i)->getTexture()) >= texturePages)
            badPages++;
    }
    for (unsigned long i = 0; i < world.sizeSprite(); i++) {
        if (unsigned(world.getSprite(i)->getTexture()) >= texturePages)
            badPages++;
    }
    if (badPages > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << badPages
                            << " Textiles and Sprites name none of the " << texturePages
                            << " Textures, not drawn!\n";
}
