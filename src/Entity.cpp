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
    translation = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, -position.y, position.z));
    placement = glm::rotate(translation, angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Skeletal models, then static meshes, then sprite sequences; the first match
// of a kind wins within it, and a sprite sequence wins over the other kinds.
void Entity::findDrawable() {
    World& world = getWorld();
    for (unsigned long i = 0; (i < world.sizeSkeletalModel()) && (cache == -1); i++) {
        if (world.getSkeletalModel(i)->getID() == id) {
            cacheType = CACHE_MODEL;
            cache = static_cast<int>(i);
        }
    }
    for (unsigned long i = 0; (i < world.sizeStaticMesh()) && (cache == -1); i++) {
        if (world.getStaticMesh(i)->getID() == id) {
            cacheType = CACHE_MESH;
            cache = static_cast<int>(i);
        }
    }
    for (unsigned long i = 0; i < world.sizeSpriteSequence(); i++) {
        if (world.getSpriteSequence(i)->getID() == id) {
            cacheType = CACHE_SPRITE;
            cache = static_cast<int>(i);
            break;
        }
    }
}

void Entity::display(glm::mat4 VP) {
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
