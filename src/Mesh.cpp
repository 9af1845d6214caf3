/*
 * Mesh collects a mesh's textured and coloured polygons from the level's vertex and face lists,
 * then prepare turns them into GL buffers, and display draws them. The constructor copies each
 * polygon's corners into flat lists, with a kind per face (0 for a quad, 1 for a triangle) and the
 * texture tile or palette index it names. prepare builds triangles and texture runs for the
 * textured part and triangulates the coloured part. Both share one index buffer, with the coloured
 * indices starting at colorFirst. After prepare, faceIndices holds triangle indices instead of
 * face kinds, and the corner and palette lists are released. So prepare must come before display.
 */
#include "Mesh.h"

#include <algorithm>
#include <stdexcept>

#include <epoxy/gl.h>

#include "Log.h"
#include "TextureManager.h"
#include "global/global.h"
#include "system/Shader.h"

namespace {
// Appends the corners of one polygon, testing every index before it is used.
void addCorners(const std::vector<glm::vec3>& vertices, const unsigned int* indices,
                unsigned int count, std::vector<glm::vec3>& corners) {
    for (unsigned int i = 0; i < count; i++) {
        // Indices come from the level file, so one past the vertex list throws. Because this
        // happens in the constructor, no half-filled Mesh is ever made.
        if (indices[i] >= vertices.size())
            throw std::out_of_range("Mesh: vertex index past the vertex list");
        corners.push_back(vertices[indices[i]]);
    }
}

// Appends polygons of `count` corners (4 quads, 3 triangles): their kind (0
// quad, 1 triangle), corners and what each names (a tile or a palette index).
template <typename Face>
void addFaces(const std::vector<glm::vec3>& vertices, const std::vector<Face>& faces,
              unsigned int count, unsigned int Face::*names, std::vector<unsigned short>& kinds,
              std::vector<glm::vec3>& corners, std::vector<unsigned int>& named) {
    for (const Face& f : faces) {
        const unsigned int v[4] = {f.vertex1, f.vertex2, f.vertex3, f.vertex4};
        kinds.push_back((count == 4) ? 0 : 1);
        addCorners(vertices, v, count, corners);
        named.push_back(f.*names);
    }
}
} // namespace

Mesh::Mesh(const std::vector<glm::vec3>& vertices, const std::vector<IndexedRectangle>& rectangles,
           const std::vector<IndexedRectangle>& triangles,
           const std::vector<IndexedColoredRectangle>& coloredRectangles,
           const std::vector<IndexedColoredRectangle>& coloredTriangles)
    : gpuIndices(new ShaderBuffer()), gpuVerticesAndUVs(new ShaderBuffer()),
      gpuVerticesAndColors(new ShaderBuffer()), colorFirst(0), colorCount(0), reported(false) {
    // These are exact sizes: 4 corners per quad and 3 per triangle.
    faceIndices.reserve(rectangles.size() + triangles.size());
    faceCorners.reserve(rectangles.size() * 4 + triangles.size() * 3);
    faceTextures.reserve(rectangles.size() + triangles.size());
    colorFaceIndices.reserve(coloredRectangles.size() + coloredTriangles.size());
    colorFaceCorners.reserve(coloredRectangles.size() * 4 + coloredTriangles.size() * 3);
    colorFacePalette.reserve(coloredRectangles.size() + coloredTriangles.size());
    addFaces(vertices, rectangles, 4, &IndexedRectangle::texture, faceIndices, faceCorners,
             faceTextures);
    addFaces(vertices, triangles, 3, &IndexedRectangle::texture, faceIndices, faceCorners,
             faceTextures);
    addFaces(vertices, coloredRectangles, 4, &IndexedColoredRectangle::paletteIndex,
             colorFaceIndices, colorFaceCorners, colorFacePalette);
    addFaces(vertices, coloredTriangles, 3, &IndexedColoredRectangle::paletteIndex,
             colorFaceIndices, colorFaceCorners, colorFacePalette);
}

Mesh::~Mesh() = default;

// Without a caller's log, skipped polygons are reported on a debug-level CappedLog of its own.
void Mesh::prepare() {
    CappedLog skippedLines(LOG_DEBUG);
    prepare(skippedLines);
}

void Mesh::prepare(CappedLog& skippedLines) {
    TexturedTriangles t = buildTexturedTriangles(faceIndices, faceCorners, faceTextures);
    // One index buffer for both parts: the textured runs, then the coloured part.
    std::vector<unsigned short> indices;
    runs = joinTextureRuns(t.indices, t.textures, indices);
    // Most meshes have only one of the two parts; an empty part gets no GL buffer.
    if (!t.vertices.empty())
        gpuVerticesAndUVs->bufferData(t.vertices, t.uvs);
    faceIndices = std::move(t.indices);
    faceTextures = std::move(t.textures);

    std::vector<unsigned short> indCol;
    std::vector<glm::vec3> vertCol;
    std::vector<glm::vec3> cols;
    // A quad's 4 corners become 6 indices and a triangle's 3 stay 3, so indices never exceed 1.5
    // times the corners. For example, 40 quad corners give 60 indices.
    const size_t colorBound = std::min<size_t>(colorFaceCorners.size(), MAX_PREPARED_VERTICES);
    indCol.reserve(colorBound + colorBound / 2);
    vertCol.reserve(colorBound);
    cols.reserve(colorBound);
    // A palette index from the level beyond the palette is dropped, not asserted.
    auto knownColor = [&](unsigned long i, unsigned int) {
        return colorFacePalette[i] < static_cast<unsigned int>(TextureManager::COLOR_PALETTE_SIZE);
    };
    // This runs for each corner kept: i is the face and corner indexes colorFaceCorners. The
    // palette's alpha is not used.
    auto addCorner = [&](unsigned long i, unsigned long corner, unsigned int) {
        const glm::vec4 c = TextureManager::getPalette(static_cast<int>(colorFacePalette[i]));
        vertCol.push_back(colorFaceCorners[corner]);
        cols.push_back(glm::vec3(c.r, c.g, c.b));
    };
    const unsigned long skipped =
        t.skipped + triangulatePolygons(colorFaceIndices, colorFaceCorners.size(), indCol,
                                        knownColor, addCorner);
    // The index list must hold whole triangles, and there must be one colour for every vertex.
    assertEqual(indCol.size() % 3, 0);
    assertEqual(vertCol.size(), cols.size());

    // colorFirst counts index elements into the shared buffer, past the textured indices.
    colorFirst = indices.size();
    colorCount = indCol.size();
    if (!indCol.empty()) {
        indices.insert(indices.end(), indCol.begin(), indCol.end());
        gpuVerticesAndColors->bufferData(vertCol, cols);
    }
    if (!indices.empty())
        gpuIndices->bufferData(std::move(indices));

    if (skipped > 0)
        skippedLines.line() << "Mesh: " << skipped
                            << " polygons with an unknown texture tile or colour, or past the "
                            << MAX_PREPARED_VERTICES << " vertex limit, skipped\n";

    // Drawing needs only the index list and the page of every vertex.
    std::vector<glm::vec3>().swap(faceCorners);
    // Swapping with an empty vector frees the memory; clear would keep the capacity.
    std::vector<unsigned short>().swap(colorFaceIndices);
    std::vector<glm::vec3>().swap(colorFaceCorners);
    std::vector<unsigned int>().swap(colorFacePalette);
}

void Mesh::display(glm::mat4 MVP, ShaderTexture* target) {
    // After prepare, faceIndices holds the textured triangle indices, so an empty list means there
    // is no textured part.
    if (!faceIndices.empty())
        drawTextureRuns(runs, *gpuIndices, *gpuVerticesAndUVs, MVP, target, reported, "Mesh");
    if (colorCount > 0)
        Shader::drawGL(*gpuVerticesAndColors, *gpuIndices, colorFirst, colorCount, MVP, target,
                       Shader::colorShader);
}

// This is the number of indices in the coloured part, 0 before prepare.
int Mesh::getColorIndexCount() const {
    return static_cast<int>(colorCount);
}
