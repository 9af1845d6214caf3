#ifndef QUILLMOOR_LOADER_LOADERTR2_H
#define QUILLMOOR_LOADER_LOADERTR2_H

#include <cstdint>
#include <string>
#include <vector>

#include "loader/Loader.h"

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

// Reader of TR2 levels; the TR1 and TR3 readers replace some of its sections.
// Every section reader is virtual and called through the virtual table, so a
// replacement applies wherever the section is used.
class LoaderTR2 : public Loader {
public:
    virtual int load(std::string f) override; // 0

    virtual void loadPalette();                                                  // 1
    virtual void loadTextures();                                                 // 2
    virtual void loadRoomLights();                                               // 3
    virtual void loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels);  // 4
    virtual void loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags); // 5
    virtual void loadRoomVertex(RoomVertexTR2& vert);                            // 6
    virtual void loadRoomMesh(std::vector<IndexedRectangle>& rectangles,         // 7
                              std::vector<IndexedRectangle>& triangles,
                              unsigned short& numRectangles, unsigned short& numTriangles);
    virtual void loadRooms();                                                               // 8
    virtual void loadFloorData();                                                           // 9
    virtual void loadMeshes();                                                              // 10
    virtual void loadMoveables();                                                           // 11
    virtual void loadStaticMeshes();                                                        // 12
    virtual void loadTextiles();                                                            // 13
    virtual void loadSprites();                                                             // 14
    virtual void loadCameras();                                                             // 15
    virtual void loadSoundSources();                                                        // 16
    virtual void loadBoxesOverlapsZones();                                                  // 17
    virtual void loadAnimatedTextures();                                                    // 18
    virtual void loadItems();                                                               // 19
    virtual void loadCinematicFrames();                                                     // 20
    virtual void loadDemoData();                                                            // 21
    virtual void loadSoundMap();                                                            // 22
    virtual void loadSoundDetails();                                                        // 23
    virtual void loadSampleIndices();                                                       // 24
    virtual void loadExternalSoundFile(std::string f);                                      // 25
    virtual int loadSoundFiles(BinaryReader& sfx, unsigned int count);                      // 26
    virtual int getPaletteIndex(unsigned short index);                                      // 27
    virtual void loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes, // 28
                              unsigned short startingMesh, unsigned int meshTree,
                              unsigned int numMeshTrees, std::vector<int> meshTrees);
    virtual BoneFrame* loadFrame(BinaryReader& frame, unsigned short numMeshes, // 29
                                 unsigned short startingMesh, unsigned int meshTree,
                                 unsigned int numMeshTrees, std::vector<int> meshTrees);

    virtual ~LoaderTR2();

protected:
    // Thrown by a section reader when the file cannot hold what it is about to
    // read; load() turns it into loadFileEnded.
    struct FileEnded {};

    // Thrown while decoding a record from memory (a mesh, a key frame) that
    // would run past its data; the section skips that record.
    struct RecordEnded {};

    // Opens the file, checks the version word and resets the bookkeeping
    // below: 0, loadCannotOpen or loadWrongVersion.
    int openLevel(const std::string& f, bool (*versionOk)(uint32_t));

    // Fails the load unless `bytes` more bytes lie between the read position
    // and the end of the file. Called before every read whose size comes from
    // the file, so no read passes the end and no buffer is sized beyond what
    // the file holds.
    void require(uint64_t bytes);

    // Forward skip of a fixed or counted block, checked like require().
    void skip(uint64_t bytes);

    // Thrown by spend(); load() turns it into loadDamaged.
    struct FileDamaged {};

    // Records decoded from memory (meshes, key frames, TR1 samples) may be
    // named by many pointers. Every decode spends the bytes it read from one
    // budget proportional to the file's size, so a few bytes of pointers
    // cannot make the load build gigabytes.
    void spend(uint64_t bytes);

    // Bodies of sections whose layout differs between the games only in
    // record sizes: the passed-over navigation data and the items.
    void skipBoxesOverlapsZones(uint64_t boxBytes, uint64_t zoneBytesPerBox);
    void readItems(bool secondIntensity);

    // The last pass of every load, before anything is prepared: drops or
    // neutralises the references the file made that name nothing.
    void validateLevel();

    // Prefix of this reader's own log lines.
    const char* logPrefix = "LoaderTR2: ";

    // Per-level bookkeeping for the checks above, reset by openLevel().
    long long fileSize = 0;
    uint64_t decodeBudget = 0;
    unsigned int texturePages = 0;
    struct PendingSprite {
        unsigned long room;
        RoomSprite* sprite;
    };
    // Room sprites and animated texture ranges name sprites and object
    // textures that come later in the file; they wait for validateLevel().
    std::vector<PendingSprite> pendingRoomSprites;
    std::vector<std::vector<int>> pendingAnimations;

private:
    void dropPendingRoomSprites();
};

#endif
