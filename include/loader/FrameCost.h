#ifndef QUILLMOOR_LOADER_FRAMECOST_H
#define QUILLMOOR_LOADER_FRAMECOST_H

#include <cstdint>

// What one frame draws of the level in the world when every room is in view,
// as when the camera is outside them all: each room with its static objects
// and sprites, and the items standing in it, as Render::display draws them.
struct FrameCost {
    uint64_t draws = 0;    // draw calls: a mesh one per texture page, one for its coloured faces
    uint64_t polygons = 0; // quads and triangles, a sprite one
};

// Over the world as a reader left it, before anything is prepared, with
// `pages` texture pages loaded: what the preparation drops (faces naming no
// object texture, pages not loaded) is not counted.
FrameCost levelFrameCost(int pages);

#endif
