#ifndef QUILLMOOR_LOADER_LOADERTR3_H
#define QUILLMOOR_LOADER_LOADERTR3_H

#include "loader/LoaderTR2.h"

// Reader of TR3 levels: TR2 with other room lights, room closing fields,
// room texture words and the object textures later in the file.
class LoaderTR3 : public LoaderTR2 {
public:
    virtual int load(std::string f) override;

    virtual void loadRoomLights() override;
    virtual void loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags) override;
    virtual void loadRoomMesh(std::vector<IndexedRectangle>& rectangles,
                              std::vector<IndexedRectangle>& triangles,
                              unsigned short& numRectangles, unsigned short& numTriangles) override;
};

#endif
