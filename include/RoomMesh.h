#ifndef QUILLMOOR_ROOMMESH_H
#define QUILLMOOR_ROOMMESH_H

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "global/global.h"

class CappedLog;

class ShaderBuffer;
class ShaderTexture;

// A room vertex as the readers pass it on; room geometry uses only x, y, z.
struct RoomVertexTR2 {
    int32_t x, y, z;
    int32_t light1, light2;
    uint32_t attributes;
};

// A textured polygon: four vertex indices and a texture tile number. Triangles
// use the same record and never read vertex4.
struct IndexedRectangle {
    unsigned int vertex1, vertex2, vertex3, vertex4;
    unsigned int texture;

    IndexedRectangle(unsigned int texture, unsigned int vertex1, unsigned int vertex2,
                     unsigned int vertex3, unsigned int vertex4)
        : vertex1(vertex1), vertex2(vertex2), vertex3(vertex3), vertex4(vertex4), texture(texture) {
    }
};

// A flat-coloured polygon of the mesh table: a palette index instead of a tile.
struct IndexedColoredRectangle {
    unsigned int vertex1, vertex2, vertex3, vertex4;
    unsigned int paletteIndex;

    IndexedColoredRectangle(unsigned int paletteIndex, unsigned int vertex1, unsigned int vertex2,
                            unsigned int vertex3, unsigned int vertex4)
        : vertex1(vertex1), vertex2(vertex2), vertex3(vertex3), vertex4(vertex4),
          paletteIndex(paletteIndex) {}
};

// Prepared vertices are addressed by 16-bit indices.
constexpr unsigned long MAX_PREPARED_VERTICES = 65536;

// Turns polygons (kinds: 0 quad, 1 triangle; their corners one after another,
// cornerCount in all) into a triangle list. Every corner kept becomes a vertex
// of its own; corners are taken in the order 2, 1, 0 (and 3 for a quad), which
// fixes each triangle's winding: a quad gives the triangles (2,1,0) and (3,2,0).
// keep(polygon, n) says whether a polygon of n corners is used;
// addCorner(polygon, cornerIndex, c) appends the vertex of its corner c (at
// cornerIndex among all corners). Returns how many polygons were dropped: not
// kept, or past the 16-bit vertex limit.
template <typename Keep, typename AddCorner>
unsigned long triangulatePolygons(const std::vector<unsigned short>& kinds, size_t cornerCount,
                                  std::vector<unsigned short>& indices, Keep keep,
                                  AddCorner addCorner) {
    unsigned long skipped = 0, base = 0, vertexCount = 0;
    for (unsigned long i = 0; i < kinds.size(); i++) {
        const unsigned int n = (kinds[i] == 0) ? 4 : 3;
        assertLessThanEqual(base + n, cornerCount);
        const unsigned long firstCorner = base;
        base += n;
        if (!keep(i, n) || (vertexCount + n > MAX_PREPARED_VERTICES)) {
            skipped++;
            continue;
        }
        for (unsigned int k = 0; k < n; k++) {
            const unsigned int c = (k == 0) ? 2 : ((k == 2) ? 0 : k);
            indices.push_back(static_cast<unsigned short>(vertexCount++));
            addCorner(i, firstCorner + c, c);
        }
        if (n == 4) {
            indices.push_back(indices[indices.size() - 4]);
            indices.push_back(indices[indices.size() - 3]);
        }
    }
    return skipped;
}

// Textured polygons turned into a triangle list (by triangulatePolygons), as
// uploaded to the GPU.
struct TexturedTriangles {
    std::vector<unsigned short> indices;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<unsigned int> textures; // texture page of every vertex
    unsigned long skipped = 0;          // polygons dropped (unknown tile, vertex limit)
};

// kinds: 0 quad, 1 triangle per polygon; corners: 4 or 3 per polygon; tiles:
// tile number per polygon. Polygons naming no tile of the texture manager, and
// those past the 16-bit vertex limit, are dropped and counted, never asserted.
TexturedTriangles buildTexturedTriangles(const std::vector<unsigned short>& kinds,
                                         const std::vector<glm::vec3>& corners,
                                         const std::vector<unsigned int>& tiles);

// A stretch of an index list whose vertices share one texture page.
struct IndexRun {
    unsigned int texture;
    unsigned long start;
    unsigned long count;
};

// Runs in list order; polygons are not regrouped, so each change of page along
// the list starts a new run.
std::vector<IndexRun> findTextureRuns(const std::vector<unsigned short>& indices,
                                      const std::vector<unsigned int>& textures);

// The triangles of one texture page of a prepared mesh: a stretch of the
// mesh's one index list.
struct TextureRun {
    unsigned int texture;
    unsigned long first; // in indices, from the start of the buffer
    unsigned long count;
};

// Appends the indices to `ordered` by page, one run per page: the runs of a
// page are joined in list order, pages ordered by their first run. A mesh
// uploads them into one buffer, not one per page: every GL buffer costs the
// driver about a kilobyte of fresh memory.
std::vector<TextureRun> joinTextureRuns(const std::vector<unsigned short>& indices,
                                        const std::vector<unsigned int>& textures,
                                        std::vector<unsigned short>& ordered);

// Draws the runs with the indexed textured form; runs whose page is not a
// loaded game texture are skipped, and `reported` notes that this was logged.
void drawTextureRuns(const std::vector<TextureRun>& runs, ShaderBuffer& indices,
                     ShaderBuffer& verticesAndUVs, glm::mat4 MVP, ShaderTexture* target,
                     bool& reported, const char* owner);

// A room's textured geometry: built from the reader's lists, prepared once
// (GPU upload), then drawn in runs of equal texture page.
class RoomMesh {
public:
    // A vertex index past the vertex list throws std::out_of_range.
    RoomMesh(const std::vector<RoomVertexTR2>& vertices,
             const std::vector<IndexedRectangle>& rectangles,
             const std::vector<IndexedRectangle>& triangles);
    ~RoomMesh();

    RoomMesh(const RoomMesh&) = delete;
    RoomMesh& operator=(const RoomMesh&) = delete;

    // The line about polygons left out goes to `skippedLines` (one per mesh,
    // capped over a level's meshes), or is written.
    void prepare();
    void prepare(CappedLog& skippedLines);
    void display(glm::mat4 MVP);

    // Before prepare: one kind (0 quad, 1 triangle) per polygon; after: the
    // triangle list.
    const std::vector<unsigned short>& getFaceIndices() const { return faceIndices; }
    const std::vector<glm::vec3>& getFaceCorners() const { return faceCorners; }
    // Before prepare: tile per polygon; after: texture page per vertex.
    const std::vector<unsigned int>& getFaceTextures() const { return faceTextures; }
    const std::vector<TextureRun>& getRuns() const { return runs; }

private:
    std::vector<unsigned short> faceIndices;
    std::vector<glm::vec3> faceCorners;
    std::vector<unsigned int> faceTextures;
    std::vector<TextureRun> runs;
    std::unique_ptr<ShaderBuffer> gpuIndices;
    std::unique_ptr<ShaderBuffer> gpuVerticesAndUVs;
    bool reported; // a missing texture page was logged
};

#endif
