#ifndef QUILLMOOR_LOADER_LEVELFACES_H
#define QUILLMOOR_LOADER_LEVELFACES_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "utils/binary.h"

// The polygons of rooms and meshes: quads and triangles of four or three
// corner words, then a texture (or colour) word. The caller has checked that
// the data holds `count` of them.
template <typename Face, typename Word>
void readFaces(BinaryReader& r, uint32_t count, unsigned int corners, std::vector<Face>& list,
               Word word) {
    list.reserve(list.size() + count);
    for (uint32_t f = 0; f < count; f++) {
        uint16_t v[4] = {0, 0, 0, 0};
        for (unsigned int c = 0; c < corners; c++)
            v[c] = r.readU16();
        uint16_t t = r.readU16();
        list.emplace_back(word(t), v[0], v[1], v[2], v[3]);
    }
}

// Drops the faces naming a vertex the room or mesh does not have (a
// triangle's fourth corner is 0); returns how many. The others keep their order.
template <typename Face> size_t dropFacesPast(std::vector<Face>& list, unsigned long numVertices) {
    auto bad = [numVertices](const Face& f) {
        return (f.vertex1 >= numVertices) || (f.vertex2 >= numVertices) ||
               (f.vertex3 >= numVertices) || (f.vertex4 >= numVertices);
    };
    size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), bad), list.end());
    return before - list.size();
}

#endif
