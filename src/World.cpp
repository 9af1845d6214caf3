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

void World::destroy() {
    destroyBackToFront(mRooms);
    destroyBackToFront(mSprites);
    destroyBackToFront(mSpriteSequences);
    destroyBackToFront(mEntities);
    destroyBackToFront(mModels);
    destroyBackToFront(mStaticMeshes);
    destroyBackToFront(mMeshes);
}

void World::addRoom(Room* room) {
    mRooms.emplace_back(room);
}

unsigned long World::sizeRoom() {
    return mRooms.size();
}

Room* World::getRoom(unsigned long index) {
    assertLessThan(index, mRooms.size());
    return mRooms[index].get();
}

void World::addSprite(Sprite* sprite) {
    mSprites.emplace_back(sprite);
}

unsigned long World::sizeSprite() {
    return mSprites.size();
}

Sprite* World::getSprite(unsigned long index) {
    assertLessThan(index, mSprites.size());
    return mSprites[index].get();
}

void World::addSpriteSequence(SpriteSequence* sprite) {
    mSpriteSequences.emplace_back(sprite);
}

unsigned long World::sizeSpriteSequence() {
    return mSpriteSequences.size();
}

SpriteSequence* World::getSpriteSequence(unsigned long index) {
    assertLessThan(index, mSpriteSequences.size());
    return mSpriteSequences[index].get();
}

void World::addEntity(Entity* entity) {
    mEntities.emplace_back(entity);
}

unsigned long World::sizeEntity() {
    return mEntities.size();
}

Entity* World::getEntity(unsigned long index) {
    assertLessThan(index, mEntities.size());
    return mEntities[index].get();
}

void World::addSkeletalModel(SkeletalModel* model) {
    mModels.emplace_back(model);
}

unsigned long World::sizeSkeletalModel() {
    return mModels.size();
}

SkeletalModel* World::getSkeletalModel(unsigned long index) {
    assertLessThan(index, mModels.size());
    return mModels[index].get();
}

void World::addStaticMesh(StaticMesh* model) {
    mStaticMeshes.emplace_back(model);
}

unsigned long World::sizeStaticMesh() {
    return mStaticMeshes.size();
}

StaticMesh* World::getStaticMesh(unsigned long index) {
    assertLessThan(index, mStaticMeshes.size());
    return mStaticMeshes[index].get();
}

void World::addMesh(Mesh* mesh) {
    mMeshes.emplace_back(mesh);
}

unsigned long World::sizeMesh() {
    return mMeshes.size();
}

Mesh* World::getMesh(unsigned long index) {
    assertLessThan(index, mMeshes.size());
    return mMeshes[index].get();
}
