/*
 * Turns a room's indexed quads and triangles into GPU buffers grouped by texture page, and draws
 * them. The constructor flattens the level data into three parallel lists: a kind per polygon, its
 * corners and its tile. prepare triangulates those through the texture tiles, joins each page's
 * triangles into one stretch of indices, and uploads indices, positions and UVs. After prepare,
 * faceIndices and faceTextures hold triangle indices and per-vertex pages instead of polygon kinds
 * and tiles. display then draws one call per stored run.
 */
#include "RoomMesh.h"

#include <algorithm>
#include <stdexcept>

#include "Log.h"
#include "TextureManager.h"
#include "global/global.h"
#include "system/Shader.h"

TexturedTriangles buildTexturedTriangles(const std::vector<unsigned short>& kinds,
                                         const std::vector<glm::vec3>& corners,
                                         const std::vector<unsigned int>& tiles) {
    // kinds and tiles are parallel, one entry per polygon.
    assertEqual(kinds.size(), tiles.size());

    // Sized once for every polygon kept: a vertex per corner, six indices per
    // quad (four corners) and three per triangle.
    std::vector<unsigned short> ind;
    std::vector<glm::vec3> vert;
    std::vector<glm::vec2> uvBuff;
    std::vector<unsigned int> tex;
    // Example: 100 corners reserve 100 vertices and 150 indices, enough when every polygon is a
    // quad; triangles need fewer.
    const size_t vertexBound = std::min<size_t>(corners.size(), MAX_PREPARED_VERTICES);
    ind.reserve(vertexBound + vertexBound / 2);
    vert.reserve(vertexBound);
    uvBuff.reserve(vertexBound);
    tex.reserve(vertexBound);
    // A negative tile count becomes 0, so every polygon is then dropped.
    const unsigned long tileCount =
        static_cast<unsigned long>(std::max(0, TextureManager::numTiles()));
    // Set by knownTile and read by addCorner, so a polygon's corners use the tile that its last
    // successful check found.
    const TextureTile* tile = nullptr;
    // Level data may name a tile that does not exist, or a tile with too few
    // corners; such a polygon is dropped rather than asserted in the lookups.
    auto knownTile = [&](unsigned long i, unsigned int n) {
        if (tiles[i] >= tileCount)
            return false;
        tile = TextureManager::getTile(static_cast<int>(tiles[i]));
        return tile->size() >= n;
    };
    // The first argument is ignored; corner indexes the full corner list and c picks the tile's
    // matching UV.
    auto addCorner = [&](unsigned long, unsigned long corner, unsigned int c) {
        vert.push_back(corners[corner]);
        uvBuff.push_back(tile->getUV(c));
        tex.push_back(static_cast<unsigned int>(tile->getTexture()));
    };
    // Counts the polygons dropped, for their tile or for the vertex limit named in prepare's log
    // line.
    const unsigned long skipped =
        triangulatePolygons(kinds, corners.size(), ind, knownTile, addCorner);

    // Indices form whole triangles, and the three vertex lists stay parallel.
    assertEqual(ind.size() % 3, 0);
    assertEqual(vert.size(), tex.size());
    assertEqual(vert.size(), uvBuff.size());

    TexturedTriangles result;
    result.indices = std::move(ind);
    result.vertices = std::move(vert);
    result.uvs = std::move(uvBuff);
    result.textures = std::move(tex);
    result.skipped = skipped;
    return result;
}

// Splits the index list into maximal stretches whose vertices share a texture page, as {page,
// start, count}. Example: pages per vertex [5,5,5,7,7,7] with indices 0 to 5 give {5,0,3} and
// {7,3,3}. An empty list gives no runs.
std::vector<IndexRun> findTextureRuns(const std::vector<unsigned short>& indices,
                                      const std::vector<unsigned int>& textures) {
    std::vector<IndexRun> runs;
    unsigned long i = 0;
    while (i < indices.size()) {
        assertLessThan(indices[i], textures.size());
        const unsigned int page = textures[indices[i]];
        unsigned long end = i + 1;
        while ((end < indices.size()) && (textures.at(indices[end]) == page))
            end++;
        runs.push_back({page, i, end - i});
        i = end;
    }
    return runs;
}

// Runs of one page are joined, pages in the order they first appear and each
// page's triangles in list order: a mesh whose polygons alternate between
// pages would otherwise cost a draw call per polygon. The depth test makes the
// order of opaque triangles irrelevant.
std::vector<TextureRun> joinTextureRuns(const std::vector<unsigned short>& indices,
                                        const std::vector<unsigned int>& textures,
                                        std::vector<unsigned short>& ordered) {
    std::vector<IndexRun> found = findTextureRuns(indices, textures);
    std::vector<TextureRun> runs;
    std::vector<size_t> pageOfRun;
    pageOfRun.reserve(found.size());
    // Each run's page is found by a linear search and its count added to that page's total;
    // pageOfRun records which page each run belongs to.
    for (const IndexRun& run : found) {
        size_t p = 0;
        while ((p < runs.size()) && (runs[p].texture != run.texture))
            p++;
        if (p == runs.size())
            runs.push_back({run.texture, 0, 0});
        runs[p].count += run.count;
        pageOfRun.push_back(p);
    }

    // Indices are appended after whatever ordered already holds, and each page's first is an
    // offset into ordered.
    const unsigned long base = ordered.size();
    std::vector<unsigned long> next(runs.size());
    // Prefix sums place the pages back to back. Example: runs of page 5 (3), page 7 (6) and page 5
    // (3) from base 0 give page 5 at 0 with 6 and page 7 at 6 with 6; the second page-5 run lands
    // at 3.
    for (size_t p = 0; p < runs.size(); p++) {
        runs[p].first = (p == 0) ? base : (runs[p - 1].first + runs[p - 1].count);
        next[p] = runs[p].first;
    }
    ordered.resize(base + indices.size());
    for (size_t r = 0; r < found.size(); r++) {
        const IndexRun& run = found[r];
        std::copy(indices.begin() + run.start, indices.begin() + run.start + run.count,
                  ordered.begin() + next[pageOfRun[r]]);
        next[pageOfRun[r]] += run.count;
    }
    return runs;
}

// Pages that are not loaded are skipped, and every page is skipped when the count is negative. The
// caller's reported flag limits this to one debug line.
void drawTextureRuns(const std::vector<TextureRun>& runs, ShaderBuffer& indices,
                     ShaderBuffer& verticesAndUVs, glm::mat4 MVP, ShaderTexture* target,
                     bool& reported, const char* owner) {
    const int loaded = TextureManager::numTextures(TextureStorage::GAME);
    for (const TextureRun& run : runs) {
        if ((loaded < 0) || (run.texture >= static_cast<unsigned int>(loaded))) {
            if (!reported) {
                Log::get(LOG_DEBUG) << owner << ": texture page " << run.texture
                                    << " is not loaded (" << loaded << " pages), not drawn\n";
                reported = true;
            }
            continue;
        }
        Shader::drawGL(verticesAndUVs, indices, run.first, run.count, run.texture, MVP,
                       TextureStorage::GAME, target, Shader::textureShader);
    }
}

// vertices.at throws std::out_of_range for a corner index past the vertex list.
RoomMesh::RoomMesh(const std::vector<RoomVertexTR2>& vertices,
                   const std::vector<IndexedRectangle>& rectangles,
                   const std::vector<IndexedRectangle>& triangles)
    : gpuIndices(new ShaderBuffer()), gpuVerticesAndUVs(new ShaderBuffer()), reported(false) {
    auto corner = [&vertices](unsigned int index) {
        const RoomVertexTR2& v = vertices.at(index);
        return glm::vec3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    };
    faceIndices.reserve(rectangles.size() + triangles.size());
    faceCorners.reserve(rectangles.size() * 4 + triangles.size() * 3);
    faceTextures.reserve(rectangles.size() + triangles.size());

    for (const IndexedRectangle& r : rectangles) {
        glm::vec3 c[4] = {corner(r.vertex1), corner(r.vertex2), corner(r.vertex3),
                          corner(r.vertex4)};
        // Kind 0 marks a four-corner polygon and 1 a three-corner one; all rectangles are listed
        // before all triangles.
        faceIndices.push_back(0);
        faceCorners.insert(faceCorners.end(), c, c + 4);
        faceTextures.push_back(r.texture);
    }
    for (const IndexedRectangle& t : triangles) {
        glm::vec3 c[3] = {corner(t.vertex1), corner(t.vertex2), corner(t.vertex3)};
        faceIndices.push_back(1);
        faceCorners.insert(faceCorners.end(), c, c + 3);
        faceTextures.push_back(t.texture);
    }
}

RoomMesh::~RoomMesh() = default;

void RoomMesh::prepare() {
    CappedLog skippedLines(LOG_DEBUG);
    prepare(skippedLines);
}

void RoomMesh::prepare(CappedLog& skippedLines) {
    TexturedTriangles t = buildTexturedTriangles(faceIndices, faceCorners, faceTextures);
    if (t.skipped > 0)
        skippedLines.line() << "RoomMesh: " << t.skipped
                            << " polygons with an unknown texture tile or past the "
                            << MAX_PREPARED_VERTICES << " vertex limit skipped\n";

    std::vector<unsigned short> ordered;
    runs = joinTextureRuns(t.indices, t.textures, ordered);
    // The joined indices are moved into the GPU buffer; the runs stored in runs index into it.
    gpuIndices->bufferData(std::move(ordered));
    gpuVerticesAndUVs->bufferData(t.vertices, t.uvs);
    // faceIndices now holds triangle indices, which display tests for emptiness.
    faceIndices = std::move(t.indices);
    faceTextures = std::move(t.textures);
}

void RoomMesh::display(glm::mat4 MVP) {
    if (faceIndices.empty())
        return;
    drawTextureRuns(runs, *gpuIndices, *gpuVerticesAndUVs, MVP, nullptr, reported, "RoomMesh");
}
