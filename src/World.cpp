/*
 * Owns the world's rooms, sprites, sprite sequences, entities, skeletal models, static meshes and
 * meshes, each kept in its own list of unique pointers. The add members take raw pointers and own
 * them from then on. The get members return borrowed pointers by index, and the size members
 * return counts. destroy empties every list, and the destructor runs it, so the world is torn down
 * the same way in both cases.
 */
#include "World.h"
#include "Entity.h"
#include "Mesh.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "global/global.h"

World::World() = default;
World::~World() {
    destroy();
}

// The lists are emptied in a fixed order, rooms first and meshes last; calling it on empty lists
// does nothing harmful, which is why the destructor may call it again.
void World::destroy() {
    destroyBackToFront(mRooms);
    destroyBackToFront(mSprites);
    destroyBackToFront(mSpriteSequences);
    destroyBackToFront(mEntities);
    destroyBackToFront(mModels);
    destroyBackToFront(mStaticMeshes);
    destroyBackToFront(mMeshes);
}

// The same three members for each of the seven lists. An item is owned
// before the list grows, so a list that cannot grow does not lose it.
#define QUILLMOOR_WORLD_LIST(Type, list)                                                           \
    void World::add##Type(Type* item) {                                                            \
        list.push_back(std::unique_ptr<Type>(item));                                               \
    }                                                                                              \
    unsigned long World::size##Type() {                                                            \
        return list.size();                                                                        \
    }                                                                                              \
    Type* World::get##Type(unsigned long index) {                                                  \
        assertLessThan(index, list.size());                                                        \
        return list[index].get();                                                                  \
    }

// A get whose index is at or past the list's size fails its assertion. Pointers from get stay
// owned by the world and must not be deleted by the caller.
QUILLMOOR_WORLD_LIST(Room, mRooms)
QUILLMOOR_WORLD_LIST(Sprite, mSprites)
QUILLMOOR_WORLD_LIST(SpriteSequence, mSpriteSequences)
QUILLMOOR_WORLD_LIST(Entity, mEntities)
QUILLMOOR_WORLD_LIST(SkeletalModel, mModels)
QUILLMOOR_WORLD_LIST(StaticMesh, mStaticMeshes)
QUILLMOOR_WORLD_LIST(Mesh, mMeshes)

#undef QUILLMOOR_WORLD_LIST
