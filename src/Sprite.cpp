/*
 * Builds upright textured quads for sprites and draws them. makeSpriteQuad turns a sprite's place
 * on a 256-pixel texture page into two triangles of vertices and texture coordinates. The Sprite
 * constructor uploads those once, and Sprite::display draws them with the sprite's page.
 * SpriteSequence::display maps a frame to the world's sprite; missing sprites or pages are skipped
 * and logged once per object.
 */
#include "Sprite.h"

#include <vector>

#include "Log.h"
#include "TextureManager.h"
#include "World.h"
#include "global/global.h"
#include "system/Shader.h"

// Width and height carry the pixel size in their upper bits: width 8192 gives w = 32 texels and W
// = 128 model units, so the quad is drawn at four times its texel size.
SpriteQuad makeSpriteQuad(int x, int y, int width, int height) {
    const int w = width >> 8;
    const int h = height >> 8;
    const int W = static_cast<int>(static_cast<float>(w) * 4.0f);
    const int H = static_cast<int>(static_cast<float>(h) * 4.0f);

    // Left and top edges sit 2 pixels inside the image.
    const glm::vec2 uv0(static_cast<float>(x + 2) / 256.0f, static_cast<float>(y + h) / 256.0f);
    const glm::vec2 uv1(static_cast<float>(x + 2) / 256.0f, static_cast<float>(y + 2) / 256.0f);
    const glm::vec2 uv2(static_cast<float>(x + w) / 256.0f, static_cast<float>(y + 2) / 256.0f);
    const glm::vec2 uv3(static_cast<float>(x + w) / 256.0f, static_cast<float>(y + h) / 256.0f);

    // Stands on the model origin, centred along x, rising by H (y points down).
    const float halfW = static_cast<float>(W) / 2.0f;
    const glm::vec3 p0(-halfW, 0.0f, 0.0f);
    const glm::vec3 p1(-halfW, static_cast<float>(-H), 0.0f);
    const glm::vec3 p2(halfW, static_cast<float>(-H), 0.0f);
    const glm::vec3 p3(halfW, 0.0f, 0.0f);

    SpriteQuad quad;
    // Two triangles, p0-p1-p2 and p3-p0-p2, cover the quad; each uv matches its vertex by index.
    const glm::vec3 vertices[6] = {p0, p1, p2, p3, p0, p2};
    const glm::vec2 uvs[6] = {uv0, uv1, uv2, uv3, uv0, uv2};
    for (int i = 0; i < 6; i++) {
        quad.vertices[i] = vertices[i];
        quad.uvs[i] = uvs[i];
    }
    // Stored as (left, bottom, right, top) in texture space: uv0 is the bottom-left corner and uv2
    // the top-right.
    quad.uvBounds = glm::vec4(uv0.x, uv0.y, uv2.x, uv2.y);
    return quad;
}

Sprite::Sprite(int texture, int x, int y, int width, int height)
    : texture(texture), gpuVertices(new ShaderBuffer()), gpuUVs(new ShaderBuffer()),
      reported(false) {
    const SpriteQuad quad = makeSpriteQuad(x, y, width, height);
    gpuVertices->bufferData(std::vector<glm::vec3>(quad.vertices, quad.vertices + 6));
    gpuUVs->bufferData(std::vector<glm::vec2>(quad.uvs, quad.uvs + 6));
    uvBounds = quad.uvBounds;
}

Sprite::~Sprite() = default;

// Sprite `index` of the sequence is the world's sprite start + index; a range
// past the sprite list is skipped rather than asserted by the world's getter.
void SpriteSequence::display(glm::mat4 MVP, int index) {
    assertGreaterThanEqual(index, 0);
    assertLessThan(index, length);

    World& world = getWorld();
    // Widened to long so that a large start plus index cannot overflow int before the bounds
    // check.
    const long sprite = static_cast<long>(start) + index;
    if ((sprite < 0) || (static_cast<unsigned long>(sprite) >= world.sizeSprite())) {
        if (!reported) {
            Log::get(LOG_DEBUG) << "SpriteSequence " << id << ": sprite " << sprite
                                << " does not exist (" << world.sizeSprite()
                                << " sprites), not drawn\n";
            reported = true;
        }
        return;
    }
    world.getSprite(static_cast<unsigned long>(sprite))->display(MVP);
}

void Sprite::display(glm::mat4 MVP) {
    const int loaded = TextureManager::numTextures(TextureStorage::GAME);
    // A page number outside the game pages loaded now, such as 5 with 3 pages, is skipped and
    // reported only once.
    if ((texture < 0) || (texture >= loaded)) {
        if (!reported) {
            Log::get(LOG_DEBUG) << "Sprite: texture page " << texture << " is not loaded ("
                                << loaded << " pages), not drawn\n";
            reported = true;
        }
        return;
    }
    Shader::drawGL(*gpuVertices, *gpuUVs, static_cast<unsigned int>(texture), MVP,
                   TextureStorage::GAME, nullptr, Shader::textureShader);
}
