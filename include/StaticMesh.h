#ifndef QUILLMOOR_STATICMESH_H
#define QUILLMOOR_STATICMESH_H

#include <memory>

#include <glm/mat4x4.hpp>

#include "RoomData.h"

// A type of static scenery: its object id, the world mesh that draws it and
// the level's two boxes for it (visibility and collision, in mesh space; only
// drawn as a debug overlay).
class StaticMesh {
public:
    // Takes ownership of both boxes.
    StaticMesh(int id, int meshIndex, BoundingBox* firstBox, BoundingBox* secondBox);
    ~StaticMesh();

    StaticMesh(const StaticMesh&) = delete;
    StaticMesh& operator=(const StaticMesh&) = delete;

    int getID() const { return id; }
    int getMeshIndex() const { return meshIndex; }
    const BoundingBox& getFirstBox() const { return *firstBox; }
    const BoundingBox& getSecondBox() const { return *secondBox; }

    // A mesh index past the world's meshes draws nothing (logged once).
    void display(glm::mat4 MVP);

    static bool getShowBoundingBox() { return showBoundingBox; }
    static void setShowBoundingBox(bool s) { showBoundingBox = s; }

private:
    int id;
    int meshIndex;
    std::unique_ptr<BoundingBox> firstBox;
    std::unique_ptr<BoundingBox> secondBox;
    bool reported;

    static bool showBoundingBox;
};

#endif
