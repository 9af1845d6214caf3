/*
 * Places an object in the world and draws it with whichever drawable the world holds for its id.
 * The constructor builds a translation and a yaw-rotated placement from the position and angles.
 * On the first display call, findDrawable scans the world's skeletal models, static meshes and
 * sprite sequences, and chooseDrawable picks one, storing its index in cache and its kind in
 * cacheType. Later calls reuse that choice. Static flags hide each kind, and a sprite or key frame
 * that is out of range is logged once and skipped.
 */
#include "Entity.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Camera.h"
#include "Log.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "World.h"

bool Entity::showEntitySprites = true;
bool Entity::showEntityMeshes = true;
bool Entity::showEntityModels = true;

Entity::Entity(int id, int room, glm::vec3 position, glm::vec3 angles)
    : id(id), room(room), position(position), angles(angles), cache(-1), cacheType(-1), sprite(0),
      animation(0), frame(0), searched(false), reported(false) {
    // The y coordinate is negated, so an entity at position.y = 100 is translated to -100.
    translation = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, -position.y, position.z));
    // Only angles.y turns meshes and models, about the vertical axis; sprites use translation
    // alone.
    placement = glm::rotate(translation, angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
}

// A sprite wins over a model and a model over a mesh: model 3, mesh -1, sprite 5 gives {5,
// CACHE_SPRITE}. All -1 gives {-1, -1}, which display never draws.
Entity::Drawable Entity::chooseDrawable(int model, int mesh, int sprite) {
    if (sprite >= 0)
        return {sprite, CACHE_SPRITE};
    if (model >= 0)
        return {model, CACHE_MODEL};
    if (mesh >= 0)
        return {mesh, CACHE_MESH};
    return {-1, -1};
}

namespace {

// The first of `count` drawables whose `id(i)` is `id`, -1 for none.
template <typename Id> int firstWithId(unsigned long count, int id, Id idOf) {
    // With duplicate ids the lowest index wins.
    for (unsigned long i = 0; i < count; i++) {
        if (idOf(i) == id)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// The first drawable of each kind with the entity's id, one chosen of them.
void Entity::findDrawable() {
    World& world = getWorld();
    int model = firstWithId(world.sizeSkeletalModel(), id, [&world](unsigned long i) {
        return world.getSkeletalModel(i)->getID();
    });
    // A static mesh matters only where no model has the id.
    int mesh =
        (model >= 0) ? -1 : firstWithId(world.sizeStaticMesh(), id, [&world](unsigned long i) {
            return world.getStaticMesh(i)->getID();
        });
    int sprite = firstWithId(world.sizeSpriteSequence(), id, [&world](unsigned long i) {
        return world.getSpriteSequence(i)->getID();
    });
    Drawable d = chooseDrawable(model, mesh, sprite);
    cache = d.cache;
    cacheType = d.cacheType;
}

void Entity::display(glm::mat4 VP) {
    // The search runs once, even when it finds nothing, so a missing drawable is logged only once.
    if (!searched) {
        findDrawable();
        searched = true;
        if (cache < 0)
            Log::get(LOG_DEBUG) << "Entity: no drawable for object id " << id << ", not drawn\n";
    }
    if ((cache < 0) || (cacheType < 0))
        return;

    World& world = getWorld();
    if (cacheType == CACHE_SPRITE) {
        if (!showEntitySprites)
            return;
        SpriteSequence* sequence = world.getSpriteSequence(static_cast<unsigned long>(cache));
        if ((sprite < 0) || (sprite >= sequence->size())) {
            // A sequence read with no sprites cannot be drawn.
            if (!reported) {
                Log::get(LOG_DEBUG) << "Entity: sprite " << sprite << " of sequence " << id << " ("
                                    << sequence->size() << " sprites), not drawn\n";
                reported = true;
            }
            return;
        }
        // The sprite turns with the camera's rotation.x instead of the entity's own yaw.
        const glm::mat4 billboard =
            glm::rotate(translation, Camera::getRotation().x, glm::vec3(0.0f, 1.0f, 0.0f));
        sequence->display(VP * billboard, sprite);
    } else if (cacheType == CACHE_MESH) {
        if (!showEntityMeshes)
            return;
        world.getStaticMesh(static_cast<unsigned long>(cache))->display(VP * placement);
    } else if (cacheType == CACHE_MODEL) {
        if (!showEntityModels)
            return;
        SkeletalModel* model = world.getSkeletalModel(static_cast<unsigned long>(cache));
        // Both animation and frame must index into the model. The reported flag is shared with the
        // sprite case, so each entity logs at most one such failure.
        if ((animation < 0) || (static_cast<unsigned long>(animation) >= model->size()) ||
            (frame < 0) ||
            (static_cast<unsigned long>(frame) >=
             model->get(static_cast<unsigned long>(animation)).size())) {
            if (!reported) {
                Log::get(LOG_DEBUG) << "Entity: model " << id << " has no key frame " << animation
                                    << "/" << frame << ", not drawn\n";
                reported = true;
            }
            return;
        }
        model->display(VP * placement, animation, frame, nullptr);
    }
}
