/*
 * Gives the model with id 0 the meshes of the model with id laraSkinObject: every bone of every
 * frame of every animation takes the mesh index of the same bone in the skin's first frame. It
 * returns false when either model is missing or frameless, or when any frame has more bones than
 * the skin.
 */
#include "loader/LaraSkin.h"

#include "Log.h"
#include "SkeletalModel.h"
#include "World.h"

namespace {

// Returns the first model with the id, or null.
SkeletalModel* findModel(World& world, int id) {
    for (unsigned long i = 0; i < world.sizeSkeletalModel(); i++)
        if (world.getSkeletalModel(i)->getID() == id)
            return world.getSkeletalModel(i);
    return nullptr;
}

BoneFrame* firstFrame(SkeletalModel* model) {
    if ((model == nullptr) || (model->size() == 0) || (model->get(0).size() == 0))
        return nullptr;
    return &model->get(0).get(0);
}

} // namespace

bool dressLaraInSkin() {
    World& world = getWorld();
    SkeletalModel* lara = findModel(world, 0);
    BoneFrame* skin = firstFrame(findModel(world, laraSkinObject));
    if ((firstFrame(lara) == nullptr) || (skin == nullptr))
        return false;

    // All frames are checked before any is changed, so a refused skin leaves the skeleton as it
    // was.
    for (unsigned long a = 0; a < lara->size(); a++) {
        for (unsigned long f = 0; f < lara->get(a).size(); f++) {
            if (lara->get(a).get(f).size() > skin->size()) {
                Log::get(LOG_DEBUG) << "LaraSkin: the skin has " << skin->size()
                                    << " bones, fewer than Lara's skeleton, not used\n";
                return false;
            }
        }
    }

    for (unsigned long a = 0; a < lara->size(); a++) {
        for (unsigned long f = 0; f < lara->get(a).size(); f++) {
            BoneFrame& frame = lara->get(a).get(f);
            for (unsigned long b = 0; b < frame.size(); b++)
                frame.get(b).setMeshIndex(skin->get(b).getMeshIndex());
        }
    }
    return true;
}
