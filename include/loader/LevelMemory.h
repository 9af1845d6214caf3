#ifndef QUILLMOOR_LOADER_LEVELMEMORY_H
#define QUILLMOOR_LOADER_LEVELMEMORY_H

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "Entity.h"
#include "Mesh.h"
#include "Room.h"
#include "RoomData.h"
#include "RoomMesh.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "system/Shader.h"

// What one record of a level becomes in memory, in bytes: the section readers
// charge it against what a level may hold (see levelLimits) for
// every record they count, before they make anything. The figures include
// what the objects take once the level is prepared for drawing.
namespace recordMemory {

// The allocator's bookkeeping of one allocation.
constexpr uint64_t allocation = 16;
// A list entry, by pointer or by value, in a list that may have grown to
// twice its length.
template <typename T> constexpr uint64_t listEntry() {
    return 2 * sizeof(T);
}
// An object of its own, held by pointer in a list.
template <typename T> constexpr uint64_t object() {
    return sizeof(T) + allocation + listEntry<void*>();
}
// A GL buffer object: its handle, made with its owner, and once it holds
// data, what the driver keeps for it (about a kilobyte with Mesa) and the data.
constexpr uint64_t bufferHandle = sizeof(ShaderBuffer) + allocation;
constexpr uint64_t driverBuffer = 1024;
constexpr uint64_t glBuffer(uint64_t dataBytes) {
    return bufferHandle + driverBuffer + dataBytes;
}
// One corner of a face as rooms and meshes hold it: its position, then once
// prepared a vertex with texture coordinates (or a colour), its page and
// about one and a half indices.
constexpr uint64_t faceCorner = 3 * sizeof(glm::vec3) + sizeof(unsigned int) + 3;
// A face of a room or mesh: the record as read, its kind and tile, and its
// corners.
constexpr uint64_t face(unsigned int corners) {
    return sizeof(IndexedRectangle) + sizeof(unsigned short) + sizeof(unsigned int) +
           corners * faceCorner;
}
constexpr uint64_t quad = face(4);
constexpr uint64_t triangle = face(3);

// Records that keep nothing.
constexpr uint64_t none = 0;

// Rooms: the room, its box, its mesh with the two GL buffers every room
// gets; its faces, sprites, portals and static objects come on top (its
// vertices are dropped once the room is made).
constexpr uint64_t room = object<Room>() + sizeof(BoundingBox) + allocation + sizeof(RoomMesh) +
                          allocation + 2 * glBuffer(0);
// A vertex while its room is read.
constexpr uint64_t roomVertex = sizeof(RoomVertexTR2);
constexpr uint64_t roomSprite = object<RoomSprite>();
constexpr uint64_t portal = object<Portal>();
constexpr uint64_t roomStatic = object<StaticModel>();

// A mesh with the handles of its three GL buffers; its faces and the buffers
// they fill come on top (an empty mesh, a placeholder for a bad pointer, gets
// no buffer).
constexpr uint64_t mesh = object<Mesh>() + 3 * bufferHandle;

// Moveables: the model with its one animation frame and key frame; a bone
// with its place in the key frame and its pose.
constexpr uint64_t moveable =
    object<SkeletalModel>() + object<AnimationFrame>() + object<BoneFrame>();
constexpr uint64_t bone = object<BoneTag>() + sizeof(glm::mat4);
// The mesh-tree list and the copy that decoding a key frame takes.
constexpr uint64_t meshTree = 2 * sizeof(int);

constexpr uint64_t staticMesh = object<StaticMesh>() + 2 * (sizeof(BoundingBox) + allocation);
constexpr uint64_t objectTexture =
    object<TextureTile>() + 4 * sizeof(TextureTileVertex) + allocation;
// A sprite with its corners and texture coordinates in two GL buffers.
constexpr uint64_t sprite =
    object<Sprite>() + glBuffer(6 * sizeof(glm::vec3)) + glBuffer(6 * sizeof(glm::vec2));
constexpr uint64_t spriteSequence = object<SpriteSequence>();
// An animated texture word: as read, in its range and in the texture manager.
constexpr uint64_t animatedTextureWord = sizeof(uint16_t) + 2 * sizeof(int);
// A range: its list while it waits, and in the texture manager.
constexpr uint64_t animatedTextureRange = 2 * (listEntry<std::vector<int>>() + allocation);
constexpr uint64_t item = object<Entity>();

constexpr uint64_t soundSource = listEntry<SoundSource>();
constexpr uint64_t soundDetail = listEntry<SoundDetail>();
constexpr uint64_t sampleIndex = listEntry<int>();

} // namespace recordMemory

#endif
