#ifndef QUILLMOOR_SPRITE_H
#define QUILLMOOR_SPRITE_H

#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class ShaderBuffer;

// The upright quad of a sprite image: six vertices (two triangles) standing on
// the model origin, 4 level units per pixel, and their texture coordinates.
struct SpriteQuad {
    glm::vec3 vertices[6];
    glm::vec2 uvs[6];
    glm::vec4 uvBounds; // (u, v) bottom-left, then (u, v) top-right
};

// x, y: the image's top-left pixel on its page; width, height: the level
// file's size words, whose upper byte is the size in pixels.
SpriteQuad makeSpriteQuad(int x, int y, int width, int height);

// One flat picture of the level, drawn as an upright textured quad cut from a
// 256 x 256 texture page. Construction uploads the quad (needs the GL context).
class Sprite {
public:
    Sprite(int texture, int x, int y, int width, int height);
    ~Sprite();

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A page that is not a loaded game texture draws nothing (logged once).
    void display(glm::mat4 MVP);

    int getTexture() const { return texture; }
    glm::vec4 getUVs() const { return uvBounds; }

private:
    int texture;
    std::unique_ptr<ShaderBuffer> gpuVertices;
    std::unique_ptr<ShaderBuffer> gpuUVs;
    glm::vec4 uvBounds;
    bool reported;
};

// A run of consecutive sprites of the world's list belonging to one object id.
class SpriteSequence {
public:
    SpriteSequence(int id, int start, int length)
        : id(id), start(start), length(length), reported(false) {}

    int getID() const { return id; }
    int getStart() const { return start; }
    int size() const { return length; }

    // Draws sprite `index` (0 <= index < size()) of the sequence; a sprite
    // past the world's list draws nothing (logged once).
    void display(glm::mat4 MVP, int index);

private:
    int id;
    int start;
    int length;
    bool reported;
};

#endif
