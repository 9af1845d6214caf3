/*
 * Draws a static mesh by looking up its mesh in the world on every call, and optionally its two
 * bounding boxes, which it owns and releases on destruction.
 */
#include "StaticMesh.h"

#include "Log.h"
#include "Mesh.h"
#include "World.h"

bool StaticMesh::showBoundingBox = false;

StaticMesh::StaticMesh(int id, int meshIndex, BoundingBox* firstBox, BoundingBox* secondBox)
    : id(id), meshIndex(meshIndex), firstBox(firstBox), secondBox(secondBox), reported(false) {}

StaticMesh::~StaticMesh() {
    secondBox.reset();
    firstBox.reset();
}

void StaticMesh::display(glm::mat4 MVP) {
    World& world = getWorld();
    // An index past the world's meshes is logged once and the mesh skipped, but the boxes still
    // draw.
    if ((meshIndex >= 0) && (static_cast<unsigned long>(meshIndex) < world.sizeMesh())) {
        world.getMesh(static_cast<unsigned long>(meshIndex))->display(MVP, nullptr);
    } else if (!reported) {
        Log::get(LOG_DEBUG) << "StaticMesh " << id << ": mesh " << meshIndex
                            << " does not exist, not drawn\n";
        reported = true;
    }

    if (showBoundingBox) {
        firstBox->display(MVP, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        secondBox->display(MVP, glm::vec3(1.0f, 0.0f, 1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    }
}
