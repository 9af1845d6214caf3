#ifndef QUILLMOOR_WORLD_H
#define QUILLMOOR_WORLD_H

#include <memory>
#include <vector>

class Room;
class Sprite;
class SpriteSequence;
class Entity;
class SkeletalModel;
class StaticMesh;
class Mesh;

// Empties an owning list from its last element to its first; each element
// leaves the list before its destructor runs.
template <typename T> void destroyBackToFront(std::vector<std::unique_ptr<T>>& list) {
    while (!list.empty()) {
        std::unique_ptr<T> last = std::move(list.back());
        list.pop_back();
        last.reset();
    }
}

// The one container of the loaded level. It owns every object the readers hand
// it; level objects refer to one another by index into these lists.
class World {
public:
    World();
    ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Empties all seven lists in member order, each from last to first.
    void destroy();

    void addRoom(Room* room);
    unsigned long sizeRoom();
    Room* getRoom(unsigned long index);

    void addSprite(Sprite* sprite);
    unsigned long sizeSprite();
    Sprite* getSprite(unsigned long index);

    void addSpriteSequence(SpriteSequence* sprite);
    unsigned long sizeSpriteSequence();
    SpriteSequence* getSpriteSequence(unsigned long index);

    void addEntity(Entity* entity);
    unsigned long sizeEntity();
    Entity* getEntity(unsigned long index);

    void addSkeletalModel(SkeletalModel* model);
    unsigned long sizeSkeletalModel();
    SkeletalModel* getSkeletalModel(unsigned long index);

    void addStaticMesh(StaticMesh* model);
    unsigned long sizeStaticMesh();
    StaticMesh* getStaticMesh(unsigned long index);

    void addMesh(Mesh* mesh);
    unsigned long sizeMesh();
    Mesh* getMesh(unsigned long index);

private:
    std::vector<std::unique_ptr<Room>> mRooms;
    std::vector<std::unique_ptr<Sprite>> mSprites;
    std::vector<std::unique_ptr<SpriteSequence>> mSpriteSequences;
    std::vector<std::unique_ptr<Entity>> mEntities;
    std::vector<std::unique_ptr<SkeletalModel>> mModels;
    std::vector<std::unique_ptr<StaticMesh>> mStaticMeshes;
    std::vector<std::unique_ptr<Mesh>> mMeshes;
};

// The one world of the run, created by start-up before anything else.
World& getWorld();

#endif
