/*
 * Draws a box's eight corners as a debug overlay: first one line strip in the line color, then the
 * same corners as points in the dot color. Both passes upload into static buffers on every call,
 * so nothing is kept per box.
 */
#include "RoomData.h"

#include <epoxy/gl.h>

#include "system/Shader.h"

void BoundingBox::display(glm::mat4 MVP, glm::vec3 colorLine, glm::vec3 colorDot) const {
    // One line strip of 15 segments covers all twelve edges.
    static const unsigned short lineIndices[16] = {0, 2, 4, 1, 6, 7, 5, 3, 0, 1, 4, 7, 6, 3, 5, 2};
    static const unsigned short dotIndices[8] = {0, 1, 2, 3, 4, 5, 6, 7};

    // Shared by every box drawn; a debug overlay, so uploaded again per box.
    static ShaderBuffer vert, col, ind, vert2, col2, ind2;

    glm::vec3 vertices[8];
    glm::vec3 colors[8];
    for (int i = 0; i < 8; i++) {
        vertices[i] = corner[i];
        colors[i] = colorLine;
    }
    vert.bufferData(8, sizeof(glm::vec3), vertices);
    col.bufferData(8, sizeof(glm::vec3), colors);
    ind.bufferData(16, sizeof(unsigned short), const_cast<unsigned short*>(lineIndices));
    Shader::drawGL(vert, col, ind, MVP, GL_LINE_STRIP, nullptr, Shader::colorShader);

    // Only the colors change for the dot pass; the same corner positions go into the second set of
    // buffers.
    for (int i = 0; i < 8; i++)
        colors[i] = colorDot;
    vert2.bufferData(8, sizeof(glm::vec3), vertices);
    col2.bufferData(8, sizeof(glm::vec3), colors);
    ind2.bufferData(8, sizeof(unsigned short), const_cast<unsigned short*>(dotIndices));
    Shader::drawGL(vert2, col2, ind2, MVP, GL_POINTS, nullptr, Shader::colorShader);
}
