/*
 * Estimates the draw calls and polygons of a frame in which every room of the loaded world is in
 * view, and levelFrameCost returns the totals. LevelCost works out each mesh's cost once, up
 * front. total() then adds each room's own mesh, its static objects and its sprites, plus the
 * drawable of each item standing in a room that exists, with item costs cached per id. PageCounter
 * turns textured polygons into one draw per distinct texture page. forKeptPolygons applies the
 * same vertex limit to every polygon that is counted.
 */
#include "loader/FrameCost.h"

#include <unordered_map>
#include <vector>

#include "Entity.h"
#include "Mesh.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "World.h"

namespace {

// Adds both counts, so the costs of rooms, meshes and items can be summed with c += ....
FrameCost& operator+=(FrameCost& a, const FrameCost& b) {
    a.draws += b.draws;
    a.polygons += b.polygons;
    return a;
}

// Calls `use(i)` for every polygon (kinds: 0 quad, 1 triangle) that
// preparing keeps: one `known(i)`, within the 16-bit vertex limit, as
// triangulatePolygons keeps them.
template <typename Known, typename Use>
void forKeptPolygons(const std::vector<unsigned short>& kinds, Known known, Use use) {
    // Running total of the vertices kept so far, checked against MAX_PREPARED_VERTICES before each
    // polygon.
    unsigned long vertices = 0;
    for (unsigned long i = 0; i < kinds.size(); i++) {
        const unsigned int n = (kinds[i] == 0) ? 4 : 3;
        // A polygon that would pass the limit is skipped but does not end the walk: if only 3
        // vertices remain, a quad is skipped while a later triangle is still kept.
        if (!known(i) || (vertices + n > MAX_PREPARED_VERTICES))
            continue;
        vertices += n;
        use(i);
    }
}

// The textured polygons of a room or mesh by their object textures: one
// draw call for each texture page they use.
class PageCounter {
public:
    // A negative page count gives an empty table, so no page ever counts a draw.
    explicit PageCounter(int pages) : seen(size_t(pages > 0 ? pages : 0), 0) {}

    FrameCost count(const std::vector<unsigned short>& kinds,
                    const std::vector<unsigned int>& tiles) {
        // Bumping the stamp marks every page unseen for this count without clearing the table, so
        // a page counts once per room or mesh, not once per level.
        stamp++;
        FrameCost c;
        // Polygons whose tile number is not below the tile count are skipped entirely; tiles must
        // hold an entry for every entry of kinds.
        const unsigned long known = static_cast<unsigned long>(TextureManager::numTiles());
        forKeptPolygons(
            kinds, [&](unsigned long i) { return tiles[i] < known; },
            [&](unsigned long i) {
                c.polygons++;
                int page = TextureManager::getTile(static_cast<int>(tiles[i]))->getTexture();
                // Example: kept faces on pages 2, 2 and 5 give 3 polygons and 2 draws. A page
                // outside the table adds its polygon but no draw.
                if ((page >= 0) && (size_t(page) < seen.size()) && (seen[size_t(page)] != stamp)) {
                    seen[size_t(page)] = stamp;
                    c.draws++;
                }
            });
        return c;
    }

private:
    std::vector<uint32_t> seen; // the stamp of the last count that used each page
    uint32_t stamp = 0;
};

// Indices of the world's drawables by id: the first of each kind, and the
// last static mesh (which a room's static object draws).
struct DrawablesById {
    // Each map gives an id's position in its world list.
    std::unordered_map<int, int> firstModel, firstMesh, lastMesh, firstSprite;

    explicit DrawablesById(World& world) {
        for (unsigned long i = 0; i < world.sizeSkeletalModel(); i++)
            firstModel.emplace(world.getSkeletalModel(i)->getID(), int(i));
        for (unsigned long i = 0; i < world.sizeStaticMesh(); i++) {
            firstMesh.emplace(world.getStaticMesh(i)->getID(), int(i));
            // emplace keeps the first index for an id, while assignment keeps overwriting, so
            // lastMesh ends with the last static mesh of that id.
            lastMesh[world.getStaticMesh(i)->getID()] = int(i);
        }
        for (unsigned long i = 0; i < world.sizeSpriteSequence(); i++)
            firstSprite.emplace(world.getSpriteSequence(i)->getID(), int(i));
    }

    // Gives -1 for an unknown id; staticMeshCost turns a negative index into a zero cost.
    static int find(const std::unordered_map<int, int>& index, int id) {
        auto it = index.find(id);
        return (it == index.end()) ? -1 : it->second;
    }
};

// Members are built in declaration order, so pages and ids exist before the constructor body fills
// meshes through meshCost.
class LevelCost {
public:
    // meshes holds one cost per world mesh, by the mesh's position. meshOf looks them up instead
    // of recounting a mesh for every room object, bone and item that uses it.
    LevelCost(World& world, int pages) : world(world), pages(pages), ids(world) {
        for (unsigned long i = 0; i < world.sizeMesh(); i++)
            meshes.push_back(meshCost(*world.getMesh(i)));
    }

    FrameCost total() {
        FrameCost c;
        // Flags rooms by the index each room reports, so items can be matched to rooms that exist.
        std::vector<char> drawnRoom(world.sizeRoom(), 0);
        for (unsigned long i = 0; i < world.sizeRoom(); i++) {
            Room& room = *world.getRoom(i);
            c += roomCost(room);
            if ((room.getIndex() >= 0) && (size_t(room.getIndex()) < drawnRoom.size()))
                drawnRoom[size_t(room.getIndex())] = 1;
        }
        for (unsigned long i = 0; i < world.sizeEntity(); i++) {
            Entity& e = *world.getEntity(i);
            // Items whose room number is negative, too large, or names no flagged room add
            // nothing.
            if ((e.getRoom() >= 0) && (size_t(e.getRoom()) < drawnRoom.size()) &&
                (drawnRoom[size_t(e.getRoom())] != 0))
                c += entityCost(e.getID());
        }
        return c;
    }

private:
    // Textured faces cost a draw per page, and all coloured faces kept under the vertex limit
    // share one extra draw: 4 coloured faces add 4 polygons and 1 draw, while none add nothing.
    FrameCost meshCost(Mesh& mesh) {
        FrameCost c = pages.count(mesh.getFaceIndices(), mesh.getFaceTextures());
        uint64_t coloured = 0;
        forKeptPolygons(
            mesh.getColoredFaceKinds(), [](unsigned long) { return true; },
            [&coloured](unsigned long) { coloured++; });
        if (coloured > 0) {
            c.polygons += coloured;
            c.draws++;
        }
        return c;
    }

    // An index outside the mesh list costs nothing.
    FrameCost meshOf(int index) const {
        return ((index >= 0) && (size_t(index) < meshes.size())) ? meshes[size_t(index)]
                                                                 : FrameCost();
    }

    // A negative index, as DrawablesById::find returns for an unknown id, costs nothing; a
    // non-negative one must name a static mesh.
    FrameCost staticMeshCost(int index) const {
        return (index < 0)
                   ? FrameCost()
                   : meshOf(world.getStaticMesh(static_cast<unsigned long>(index))->getMeshIndex());
    }

    // Sprites count one draw and one polygon each, and static objects use the last static mesh
    // with their id.
    FrameCost roomCost(Room& room) {
        FrameCost c =
            pages.count(room.getRoomMesh().getFaceIndices(), room.getRoomMesh().getFaceTextures());
        for (unsigned long i = 0; i < room.sizeModels(); i++)
            c += staticMeshCost(
                DrawablesById::find(ids.lastMesh, room.getModel(i).getStaticMeshId()));
        c.draws += room.sizeSprites();
        c.polygons += room.sizeSprites();
        return c;
    }

    // Only the first frame of the first animation is counted, one mesh per bone, and a model
    // without frames costs nothing. index must name a skeletal model.
    FrameCost modelCost(int index) const {
        FrameCost c;
        SkeletalModel& model = *world.getSkeletalModel(static_cast<unsigned long>(index));
        if ((model.size() == 0) || (model.get(0).size() == 0))
            return c;
        BoneFrame& frame = model.get(0).get(0);
        for (unsigned long b = 0; b < frame.size(); b++)
            c += meshOf(frame.get(b).getMeshIndex());
        return c;
    }

    // Each id's cost is found once: many items share few ids.
    FrameCost entityCost(int id) {
        auto known = entities.find(id);
        if (known != entities.end())
            return known->second;
        // chooseDrawable is given the first model, static mesh and sprite sequence with this id,
        // or -1 for each one that is missing.
        Entity::Drawable d = Entity::chooseDrawable(DrawablesById::find(ids.firstModel, id),
                                                    DrawablesById::find(ids.firstMesh, id),
                                                    DrawablesById::find(ids.firstSprite, id));
        FrameCost c;
        // A sprite costs one draw and one polygon; any other drawable type leaves the cost at
        // zero.
        if (d.cacheType == Entity::CACHE_SPRITE)
            c = FrameCost{1, 1};
        else if (d.cacheType == Entity::CACHE_MODEL)
            c = modelCost(d.cache);
        else if (d.cacheType == Entity::CACHE_MESH)
            c = staticMeshCost(d.cache);
        // Zero costs are cached too, so an id with no drawable is looked up only once.
        entities.emplace(id, c);
        return c;
    }

    World& world;
    PageCounter pages;
    DrawablesById ids;
    std::vector<FrameCost> meshes;
    std::unordered_map<int, FrameCost> entities;
};

} // namespace

// pages sizes the PageCounter table: polygons on pages at or past it add no draws.
FrameCost levelFrameCost(int pages) {
    return LevelCost(getWorld(), pages).total();
}
