#ifndef QUILLMOOR_ENTITY_H
#define QUILLMOOR_ENTITY_H

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// A placed item of the level. Its drawable (sprite sequence, static mesh or
// skeletal model with the same object id) is looked up on first display.
class Entity {
public:
    // Kinds of drawable kept in cacheType.
    static constexpr int CACHE_SPRITE = 0;
    static constexpr int CACHE_MESH = 1;
    static constexpr int CACHE_MODEL = 2;

    // position in level space (y down); angles in radians, y about the vertical.
    Entity(int id, int room, glm::vec3 position, glm::vec3 angles);

    void display(glm::mat4 VP);

    // The drawable of an entity whose id the skeletal model `model`, the
    // static mesh `mesh` and the sprite sequence `sprite` have, the first of
    // each kind (-1: none of that kind): a sprite sequence wins over the
    // others, a skeletal model over a static mesh. cacheType -1 for none.
    struct Drawable {
        int cache;
        int cacheType;
    };
    static Drawable chooseDrawable(int model, int mesh, int sprite);

    int getID() const { return id; }
    int getRoom() const { return room; }
    glm::vec3 getPosition() const { return position; }
    glm::vec3 getAngles() const { return angles; }
    int getCache() const { return cache; }
    int getCacheType() const { return cacheType; }
    int getSprite() const { return sprite; }
    int getAnimation() const { return animation; }
    int getFrame() const { return frame; }

    static bool getShowEntitySprites() { return showEntitySprites; }
    static void setShowEntitySprites(bool s) { showEntitySprites = s; }
    static bool getShowEntityMeshes() { return showEntityMeshes; }
    static void setShowEntityMeshes(bool s) { showEntityMeshes = s; }
    static bool getShowEntityModels() { return showEntityModels; }
    static void setShowEntityModels(bool s) { showEntityModels = s; }

private:
    void findDrawable();

    int id;
    int room;
    glm::vec3 position;
    glm::vec3 angles;
    int cache;
    int cacheType;
    int sprite;
    int animation;
    int frame;

    // The world's lists do not change while a level is loaded, so the lookup
    // runs once; an entity without a drawable is logged once and skipped.
    bool searched;
    bool reported;
    glm::mat4 translation; // by (x, -y, z)
    glm::mat4 placement;   // translation turned by the entity's own yaw

    static bool showEntitySprites;
    static bool showEntityMeshes;
    static bool showEntityModels;
};

#endif
