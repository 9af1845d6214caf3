#ifndef QUILLMOOR_SYSTEM_GLYPHQUAD_H
#define QUILLMOOR_SYSTEM_GLYPHQUAD_H

#include <vector>

#include <glm/vec2.hpp>

// Appends a glyph's rectangle as two triangles (screen coordinates, y down)
// and the page coordinates of its corners. Both triangles turn the same way;
// text is drawn with face culling off.
inline void appendGlyphQuad(std::vector<glm::vec2>& vertices, std::vector<glm::vec2>& uvs,
                            glm::vec2 topLeft, glm::vec2 bottomRight, glm::vec2 uvTopLeft,
                            glm::vec2 uvBottomRight) {
    const glm::vec2 bottomLeft(topLeft.x, bottomRight.y), topRight(bottomRight.x, topLeft.y);
    const glm::vec2 uvBottomLeft(uvTopLeft.x, uvBottomRight.y);
    const glm::vec2 uvTopRight(uvBottomRight.x, uvTopLeft.y);
    for (const glm::vec2& v : {bottomLeft, topLeft, bottomRight, topRight, bottomRight, topLeft})
        vertices.push_back(v);
    for (const glm::vec2& uv :
         {uvBottomLeft, uvTopLeft, uvBottomRight, uvTopRight, uvBottomRight, uvTopLeft})
        uvs.push_back(uv);
}

#endif
