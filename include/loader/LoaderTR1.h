#ifndef QUILLMOOR_LOADER_LOADERTR1_H
#define QUILLMOOR_LOADER_LOADERTR1_H

#include "loader/LoaderTR2.h"

// Reader of TR1 levels, "Unfinished Business" levels included.
class LoaderTR1 : public LoaderTR2 {
public:
    virtual int load(std::string f) override;

    virtual void loadPalette() override;
    virtual void loadTextures() override;
    virtual void loadRoomLights() override;
    virtual void loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) override;
    virtual void loadRoomVertex(RoomVertexTR2& vert) override;
    virtual void loadBoxesOverlapsZones() override;
    virtual void loadItems() override;
    virtual void loadSoundMap() override;
    virtual int getPaletteIndex(unsigned short index) override;
    virtual void loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                              unsigned short startingMesh, unsigned int meshTree,
                              unsigned int numMeshTrees, std::vector<int> meshTrees) override;

    virtual void loadSoundSamples();

private:
    // The TR1 order: the shared one with TR1's palette and sample slots.
    static std::vector<Section> tr1Sections();

    // Where the rest of the file, read from `start` with the palette first
    // (the "Unfinished Business" layout) or after the items, would end; -1
    // when it would run past the end of the file. Reads counts only.
    long long restEnd(long long start, bool paletteFirst);

    // Sections of the TR1 order: the note on the level's kind, and the
    // palette, which lies after the sprites or after the items.
    void noteUnfinishedBusiness();
    void loadPaletteAfterSprites();
    void loadPaletteAfterItems();

    bool unfinishedBusiness = false;
    bool paletteRead = false;
};

#endif
