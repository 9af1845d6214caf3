#ifndef QUILLMOOR_MESH_H
#define QUILLMOOR_MESH_H

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "RoomMesh.h"

class ShaderBuffer;
class ShaderTexture;

// One entry of the level's mesh table: textured and flat-coloured quads and
// triangles. Built by a reader, prepared once after the level's tiles and
// palette are known, then drawn with a caller-given matrix.
class Mesh {
public:
    // A vertex index past `vertices` throws std::out_of_range before the corner
    // is stored; the readers check their indices first.
    Mesh(const std::vector<glm::vec3>& vertices, const std::vector<IndexedRectangle>& rectangles,
         const std::vector<IndexedRectangle>& triangles,
         const std::vector<IndexedColoredRectangle>& coloredRectangles,
         const std::vector<IndexedColoredRectangle>& coloredTriangles);
    ~Mesh();

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // As RoomMesh::prepare.
    void prepare();
    void prepare(CappedLog& skippedLines);

    // Textured runs first (Shader::textureShader), then the coloured part
    // (Shader::colorShader); target null draws into the window.
    void display(glm::mat4 MVP, ShaderTexture* target);

    // Textured part. Before prepare: kind per polygon (0 quad, 1 triangle) and
    // tile per polygon; after: the triangle list and the page of every vertex.
    const std::vector<unsigned short>& getFaceIndices() const { return faceIndices; }
    const std::vector<unsigned int>& getFaceTextures() const { return faceTextures; }
    const std::vector<TextureRun>& getRuns() const { return runs; }
    // Coloured part, after prepare: number of indices drawn.
    int getColorIndexCount() const;
    // Coloured part, before prepare: kind per polygon (0 quad, 1 triangle).
    const std::vector<unsigned short>& getColoredFaceKinds() const { return colorFaceIndices; }

private:
    std::vector<unsigned short> faceIndices;
    std::vector<glm::vec3> faceCorners;
    std::vector<unsigned int> faceTextures;
    std::vector<unsigned short> colorFaceIndices;
    std::vector<glm::vec3> colorFaceCorners;
    std::vector<unsigned int> colorFacePalette;

    std::vector<TextureRun> runs;             // stretches of gpuIndices, one per texture page
    std::unique_ptr<ShaderBuffer> gpuIndices; // the runs, then the coloured part
    std::unique_ptr<ShaderBuffer> gpuVerticesAndUVs;
    std::unique_ptr<ShaderBuffer> gpuVerticesAndColors;
    unsigned long colorFirst, colorCount; // the coloured part's stretch of gpuIndices
    bool reported;                        // a missing texture page was logged
};

#endif
