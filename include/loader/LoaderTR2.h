#ifndef QUILLMOOR_LOADER_LOADERTR2_H
#define QUILLMOOR_LOADER_LOADERTR2_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "loader/DropLog.h"
#include "loader/LevelLayout.h"
#include "loader/Loader.h"
#include "utils/MemoryBudget.h"
#include "utils/inputLimits.h"

class BoneFrame;
class StaticModel;
class RoomSprite;
struct RoomVertexTR2;
struct IndexedRectangle;

// Loader-only records of the animation tables; read and then dropped.
struct Animation_t {
    Animation_t(unsigned int fo, unsigned char fr, unsigned char fs, unsigned short si,
                unsigned short fst, unsigned short fe, unsigned short na, unsigned short nf,
                unsigned short ns, unsigned short so, unsigned short nc, unsigned short ac)
        : frameOffset(fo), frameRate(fr), frameSize(fs), stateID(si), frameStart(fst), frameEnd(fe),
          nextAnimation(na), nextFrame(nf), numStateChanges(ns), stateChangeOffset(so),
          numAnimCommands(nc), animCommand(ac) {}

    unsigned int frameOffset;
    unsigned char frameRate;
    unsigned char frameSize;
    unsigned short stateID;
    unsigned short frameStart;
    unsigned short frameEnd;
    unsigned short nextAnimation;
    unsigned short nextFrame;
    unsigned short numStateChanges;
    unsigned short stateChangeOffset;
    unsigned short numAnimCommands;
    unsigned short animCommand;
};

struct StateChange_t {
    StateChange_t(unsigned short s, unsigned short n, unsigned short a)
        : stateID(s), numAnimDispatches(n), animDispatch(a) {}

    unsigned short stateID;
    unsigned short numAnimDispatches;
    unsigned short animDispatch;
};

struct AnimDispatch_t {
    AnimDispatch_t(short l, short h, short na, short nf)
        : low(l), high(h), nextAnimation(na), nextFrame(nf) {}

    short low;
    short high;
    short nextAnimation;
    short nextFrame;
};

// Passes over sections by their counts alone, building nothing: the TR1
// reader's search for its palette. Once a count or block would run past
// the end of the file, `ok` is false and the walk stops moving.
struct SectionWalk {
    BinaryReader& file;
    uint64_t pos;
    uint64_t size;
    bool ok = true;

    void advance(uint64_t bytes);
    // A 16- or 32-bit count at the walk's position; 0 once the walk failed.
    uint64_t count(uint64_t width);
};

// A count figure of a level (see inputLimits): the most records of a kind it
// may hold, and what they are called when a level is refused for more.
struct CountLimit {
    uint64_t most;
    const char* what;
};
constexpr CountLimit unlimited{UINT64_MAX, ""};

// Reader of TR2 levels; the TR1 and TR3 readers replace some of its sections.
// Every section reader is virtual and called through the virtual table, so a
// replacement applies wherever the section is used.
class LoaderTR2 : public Loader {
public:
    virtual int load(std::string f) override;

    virtual void loadPalette();
    virtual void loadTextures();
    virtual void loadRoomLights();
    virtual void loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels);
    virtual void loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags);
    virtual void loadRoomVertex(RoomVertexTR2& vert);
    virtual void loadRoomMesh(std::vector<IndexedRectangle>& rectangles,
                              std::vector<IndexedRectangle>& triangles,
                              unsigned short& numRectangles, unsigned short& numTriangles);
    virtual void loadRooms();
    virtual void loadFloorData();
    virtual void loadMeshes();
    virtual void loadMoveables();
    virtual void loadStaticMeshes();
    virtual void loadTextiles();
    virtual void loadSprites();
    virtual void loadCameras();
    virtual void loadSoundSources();
    virtual void loadBoxesOverlapsZones();
    virtual void loadAnimatedTextures();
    virtual void loadItems();
    virtual void loadCinematicFrames();
    virtual void loadDemoData();
    virtual void loadSoundMap();
    virtual void loadSoundDetails();
    virtual void loadSampleIndices();
    virtual void loadExternalSoundFile(const std::string& f);
    // Up to `count` samples (0: all) from `sfx` into the audio layer, numbered
    // from `first` in messages: how many loaded, -1 for a damaged or refused
    // sample, samplesWithoutAudio when no audio device takes samples,
    // samplesTooMany at the first past inputLimits::samples of this load.
    virtual int loadSoundFiles(BinaryReader& sfx, unsigned int count, unsigned int first = 0);
    virtual int getPaletteIndex(unsigned short index);
    virtual void loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                              unsigned short startingMesh, unsigned int meshTree,
                              unsigned int numMeshTrees, std::vector<int> meshTrees);
    virtual BoneFrame* loadFrame(BinaryReader& frame, unsigned short numMeshes,
                                 unsigned short startingMesh, unsigned int meshTree,
                                 unsigned int numMeshTrees, std::vector<int> meshTrees);

    virtual ~LoaderTR2();

    static constexpr int samplesWithoutAudio = -2;
    static constexpr int samplesTooMany = -4;

protected:
    // Thrown by a section reader when the file cannot hold what it is about to
    // read; load() turns it into loadFileEnded.
    struct FileEnded {};

    // Thrown while decoding a record from memory (a mesh, a key frame) that
    // would run past its data; the section skips that record.
    struct RecordEnded {};

    // Opens the file, checks its size and version word and resets the
    // bookkeeping below: 0, loadCannotOpen, loadFileTooLarge or
    // loadWrongVersion.
    int openLevel(const std::string& f, bool (*versionOk)(uint32_t));

    // Fails the load unless `bytes` more bytes lie between the read position
    // and the end of the file. Called before every read whose size comes from
    // the file, so no read passes the end and no buffer is sized beyond what
    // the file holds.
    void require(uint64_t bytes);

    // Forward skip of a fixed or counted block, checked like require().
    void skip(uint64_t bytes);

    // Fails the load unless the file holds `count` records of `recordBytes`
    // after the read position; the message names the count's section.
    void requireRecords(uint32_t count, uint64_t recordBytes);

    // Fails the load once a read has come up short: the file was cut while
    // it was read (require() checks against its size at the start).
    void requireWholeReads();

    // Thrown by spend(); load() turns it into loadDamaged.
    struct FileDamaged {};

    // Records decoded from memory (meshes, key frames, TR1 samples) may be
    // named by many pointers. Every decode spends the bytes it read from one
    // budget proportional to the bytes the file holds, so a few bytes of pointers
    // cannot make the load build gigabytes.
    void spend(uint64_t bytes);

    // Thrown by claim() and readPageCount(); load() turns it into loadTooLarge.
    struct TooLarge {};

    // Takes `bytes` from what the level may hold (one budget for the whole
    // load, sized by the bytes the file holds, see levelLimits) before they are allocated; the
    // message names the section and the file.
    void claim(uint64_t bytes);

    // The texture page count, checked against the file (`recordBytes` a page
    // there) and the page limit, its decoded pages claimed.
    uint32_t readPageCount(uint64_t recordBytes);

    // Thrown by requireWithin(); load() turns it into loadTooMany.
    struct TooMany {};

    // Fails the load when `n` records pass the figure: "The count of <n>
    // <what> in the <section> of "<path>" is past the limit of <most>!".
    void requireWithin(uint64_t n, const CountLimit& limit);

    // The sections of a level, read in list order; an entry without a reader
    // is passed over. The name tells a damaged file's message where it broke.
    // `pass` walks over the section with the game's record sizes; the sections
    // from the sprites on have one.
    struct Section {
        const char* name;
        void (LoaderTR2::*read)();
        void (*pass)(SectionWalk& walk, const LevelRecords& records) = nullptr;
    };

    // The frame of every load: opens the file, reads the sections, lets
    // `finishModels` change the models (TR3: Lara's skin), checks the
    // references and what a frame would draw, then (TR2 and TR3) reads MAIN.SFX.
    int readLevel(const std::string& f, bool (*versionOk)(uint32_t),
                  const std::vector<Section>& sections, bool externalSamples,
                  void (*finishModels)() = nullptr);

    // What the games put in the few places where their section orders differ.
    struct SectionSlots {
        Section first;           // TR2/TR3: the palette
        Section afterSprites;    // TR1: the palette of some levels
        Section afterFixedBlock; // TR1: the palette of the others
        Section samples;         // TR2/TR3: the sample indices; TR1: the samples
        bool objectTexturesLate; // TR3: after the animated textures
    };
    // The section order of the three games, and the slots of TR2 and TR3.
    static std::vector<Section> levelSections(const SectionSlots& slots);
    static std::vector<Section> tr2LevelSections(bool objectTexturesLate);
    // The passes of the slots: the palette (TR2/TR3 with its 32-bit part), the
    // sample indices.
    static void passPalette(SectionWalk& walk, const LevelRecords& records);
    static void passSampleIndices(SectionWalk& walk, const LevelRecords& records);

    void skipUnusedWord();
    void skipFixedBlock();

    // Reads the count of a counted section (a 16- or 32-bit word, as Count)
    // and checks that the file holds that many records of `recordBytes`, then
    // claims `heldBytes` for each (what a record becomes in memory, see
    // recordMemory), before anything is read or reserved for them; the count
    // of records a figure bounds (`limit`) is checked against it last.
    template <typename Count>
    uint32_t readCount(uint64_t recordBytes, uint64_t heldBytes,
                       const CountLimit& limit = unlimited) {
        static_assert((sizeof(Count) == 2) || (sizeof(Count) == 4), "a 16- or 32-bit count");
        require(sizeof(Count));
        uint32_t n = (sizeof(Count) == 2) ? file.readU16() : file.readU32();
        requireRecords(n, recordBytes);
        claim(uint64_t(n) * heldBytes);
        requireWithin(n, limit);
        return n;
    }

    // A checked count of records that make nothing, passed over with one
    // seek (its records are not read).
    template <typename Count> uint32_t skipRecords(uint64_t recordBytes) {
        uint32_t n = readCount<Count>(recordBytes, 0); // nothing to claim
        skip(uint64_t(n) * recordBytes);
        return n;
    }

    // The number of `count` checked 16-bit words at the read position with
    // bit 15 set (the overlap entries that end a list); the read position
    // ends after the words. Takes time by the bytes the file really holds.
    uint32_t countListEnds(uint32_t count);

    // A checked and claimed count (within `limit`), then `read(i)` for each
    // record in file order.
    template <typename Count, typename Read>
    uint32_t readRecords(uint64_t recordBytes, uint64_t heldBytes, const CountLimit& limit,
                         Read read) {
        uint32_t n = readCount<Count>(recordBytes, heldBytes, limit);
        for (uint32_t i = 0; i < n; i++)
            read(i);
        return n;
    }
    template <typename Count, typename Read>
    uint32_t readRecords(uint64_t recordBytes, uint64_t heldBytes, Read read) {
        return readRecords<Count>(recordBytes, heldBytes, unlimited, read);
    }

    // A checked count, then that many records appended to `list`, each
    // claimed as `heldBytes` (by default its place in the list).
    template <typename Count, typename Record>
    uint32_t readVector(std::vector<Record>& list, uint64_t recordBytes,
                        Record (*read)(BinaryReader&), uint64_t heldBytes = sizeof(Record)) {
        uint32_t n = readCount<Count>(recordBytes, heldBytes);
        list.reserve(list.size() + n);
        for (uint32_t i = 0; i < n; i++)
            list.push_back(read(file));
        return n;
    }

    // The summary line of a section: prefix "Found " n `found` when n > 0,
    // else prefix `none` (nothing when `none` is null).
    void logSummary(uint64_t n, const char* found, const char* none,
                    const char* prefix = "LoaderTR2: ");
    // The usual one: "Found <n> <what>!" or "No <what> in this level?!".
    void logFound(uint64_t n, const char* what, const char* prefix = "LoaderTR2: ");

    // Bodies of sections whose layout differs between the games only in the
    // record sizes of the game's table.
    void readRoomLights(const LevelRecords& records);
    void readRoomStaticMeshes(std::vector<StaticModel*>& staticModels, const LevelRecords& records);
    void skipBoxesOverlapsZones(const LevelRecords& records);
    void readItems(const LevelRecords& records);
    void readSoundMap(const LevelRecords& records);

    // Where bone i of a moveable sits: its mesh, and for i > 0 the offset and
    // flag of its mesh-tree node (bone 0: none, flag 2). Throws RecordEnded
    // when the node lies outside the list.
    struct BonePlace {
        int mesh;
        glm::vec3 offset;
        char flag;
    };
    static BonePlace bonePlace(unsigned int i, unsigned short startingMesh, unsigned int meshTree,
                               unsigned int numMeshTrees, const std::vector<int>& meshTrees);
    // Adds the bone with its rotation in 1024ths of a turn about x, y and z,
    // claimed first.
    void addBone(BoneFrame* bf, const BonePlace& place, unsigned int x, unsigned int y,
                 unsigned int z);

    // A point of three i32.
    glm::vec3 readPoint32();

    // `bytes` bytes of the file into `block`, checked like require().
    void readBlock(std::vector<char>& block, uint64_t bytes);

    // A sample image as readSample leaves it: its bytes where the reader
    // holds them in memory, or else in a copy of its own.
    struct SampleImage {
        std::unique_ptr<unsigned char[]> copy;
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
    };
    // The sample image at the read position of `sfx` (numbered `index` in
    // messages) into `image`: 0, or -1 no "RIFF" tag, -2 no valid size, -3
    // the image runs past the data, -4 it is past what the samples may still
    // hold (sampleMemory), -5 so is what the audio layer decodes it to.
    int readSample(BinaryReader& sfx, unsigned long index, SampleImage& image);

    // A u16 from a record in memory; throws RecordEnded when its data ended.
    static uint16_t recordWord(BinaryReader& r);

    // Angles of the file: quarter turns in the top two bits, and 1024ths of
    // a turn; both in radians.
    static float quarterTurns(uint16_t angle);
    static float angleUnits(unsigned int v);

    // The last pass of every load, before anything is prepared: drops or
    // neutralises the references the file made that name nothing.
    void validateLevel();

    // Fails the load when one frame with every room in view would take more
    // draw calls or polygons than inputLimits allows.
    void requireDrawableFrames();

    // Prefix of this reader's own log lines.
    const char* logPrefix = "LoaderTR2: ";

    // Per-level bookkeeping for the checks above, reset by openLevel().
    std::string levelPath;
    const char* sectionName = "header";
    long long fileSize = 0;
    uint64_t decodeBudget = 0;
    MemoryBudget levelMemory;
    // What the samples of one load may make the audio layer hold, MAIN.SFX's
    // or a TR1 level's, claimed by readSample, and how many it read; both
    // start again with startSamples.
    MemoryBudget sampleMemory{inputLimits::sampleDecodedBytes};
    unsigned int samplesRead = 0;
    // Starts the samples of the file open at `fd`: their budget is twice the
    // bytes it holds plus 64 KB (a TR1 level may name a sample twice, and ALUT
    // widens what it decodes to 16 bits), at most inputLimits::sampleDecodedBytes.
    void startSamples(int fd);
    // The file the samples come from, named when one is refused.
    std::string samplePath;
    unsigned int texturePages = 0;
    struct PendingSprite {
        unsigned long room;
        RoomSprite* sprite;
    };
    // Room sprites and animated texture ranges name sprites and object
    // textures that come later in the file; they wait for validateLevel().
    std::vector<PendingSprite> pendingRoomSprites;
    std::vector<std::vector<int>> pendingAnimations;
    // Samples that did not load: loadSoundFiles names the reason, the TR1
    // reader the sample.
    DropLog sampleDrops;

private:
    void dropPendingRoomSprites();

    // The steps of validateLevel(): the room sprites and animated ranges that
    // waited for what they name are placed or dropped; faces naming no object
    // texture, and object textures and sprites naming no page, are counted.
    void placePendingRoomSprites();
    void addPendingAnimations();
    void countFacesWithoutTiles();
    void countTilesWithoutPages();

    // The `ranges` animated texture ranges of the section's words, from word
    // `p` on, queued for validateLevel(); `p` ends after the last. False, with
    // a debug line, at a range that runs past the words.
    bool queueAnimatedRanges(const std::vector<uint16_t>& list, uint16_t ranges, uint64_t& p);

    // The two lists of loadSprites(): how many records each holds; sequences
    // past the sprites are dropped.
    uint32_t readSpriteTextures();
    uint32_t readSpriteSequences(uint32_t numSpriteTextures);

    // The steps of loadMeshes(): each pointer makes a mesh, empty where the
    // pointer or its record is bad (which decodeMeshAt names: false).
    struct MeshSection;
    void addMesh(uint32_t index, uint32_t meshPointer, MeshSection& s);
    bool decodeMeshAt(uint32_t index, uint32_t meshPointer, MeshSection& s);

    // The steps of loadMoveables(): the section's seven lists, each read
    // with its own line.
    struct MoveableTables;
    struct MoveableRecord;
    struct MoveableDrops;
    // The frame words into `frames`: how many there are.
    uint64_t readFrameWords(std::vector<char>& frames);
    // The moveable records, each made a model in its first pose: how many.
    uint32_t readMoveableRecords(const MoveableTables& tables);
    void addMoveable(const MoveableRecord& moveable, const MoveableTables& tables,
                     MoveableDrops& drops);
    // The moveable's first key frame, or nothing where it or its mesh trees
    // run past their data; what decoding it read is spent.
    std::unique_ptr<BoneFrame> decodeFirstFrame(const MoveableRecord& moveable,
                                                const MoveableTables& tables);

    // The steps of one room of loadRooms(), in the order of its record.
    struct RoomParts;
    struct RoomDrops;
    // The header (position) and the vertices with their bounding box.
    void readRoomVertices(RoomParts& room);
    void readRoomFaces(RoomParts& room, RoomDrops& drops);
    void readRoomSprites(RoomParts& room, RoomDrops& drops);
    void readRoomPortals(RoomParts& room, unsigned int numRooms, RoomDrops& drops);
    // Sectors, lights, static objects and the closing fields.
    void readRoomContents(RoomParts& room, RoomDrops& drops);
    // A room's 16-bit count of records the level counts together: added to
    // `total`, which must stay within `limit`.
    uint32_t readRoomCount(uint64_t recordBytes, uint64_t heldBytes, uint64_t& total,
                           const CountLimit& limit);
    void addRoom(RoomParts& room, RoomDrops& drops);

    // Bytes between the read position and the end of the file.
    uint64_t bytesLeft();
    // The first words of every "file ends early" message.
    LogLevel& logEndsEarly(uint64_t bytes);
};

#endif
