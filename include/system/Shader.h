#ifndef QUILLMOOR_SYSTEM_SHADER_H
#define QUILLMOOR_SYSTEM_SHADER_H

#include <cstddef>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "TextureManager.h"

// One GL buffer object holding a vertex attribute stream or 16-bit indices.
// Construction makes no GL call, so buffers may be static objects; the GL
// object is made on the first upload or bind.
class ShaderBuffer {
public:
    ShaderBuffer() : created(false), buffer(0), boundSize(0) {}
    ~ShaderBuffer();

    // Owns a GL name: movable, not copyable.
    ShaderBuffer(const ShaderBuffer&) = delete;
    ShaderBuffer& operator=(const ShaderBuffer&) = delete;
    ShaderBuffer(ShaderBuffer&& other) noexcept;
    ShaderBuffer& operator=(ShaderBuffer&& other) noexcept;

    void bufferData(int elem, int size, void* data);

    // Two attribute streams of equal length in this one buffer, the second
    // after the first (a GL buffer costs the driver about a kilobyte of its
    // own); bindBuffer(location, size, 1) binds the second.
    template <typename A, typename B>
    void bufferData(const std::vector<A>& first, const std::vector<B>& second) {
        static_assert((std::is_same<A, glm::vec2>::value || std::is_same<A, glm::vec3>::value) &&
                          (std::is_same<B, glm::vec2>::value || std::is_same<B, glm::vec3>::value),
                      "unsupported ShaderBuffer element type");
        bufferPair(static_cast<int>(first.size()), first.data(), first.size() * sizeof(A),
                   second.size(), second.data(), second.size() * sizeof(B));
    }

    // glm::vec2, glm::vec3, glm::vec4 or unsigned short elements.
    template <typename T> void bufferData(std::vector<T> v) {
        static_assert(std::is_same<T, glm::vec2>::value || std::is_same<T, glm::vec3>::value ||
                          std::is_same<T, glm::vec4>::value ||
                          std::is_same<T, unsigned short>::value,
                      "unsupported ShaderBuffer element type");
        bufferData(static_cast<int>(v.size()), static_cast<int>(sizeof(T)),
                   v.empty() ? nullptr : static_cast<void*>(v.data()));
    }

    void bindBuffer();
    void bindBuffer(int location, int size);
    void bindBuffer(int location, int size, int stream);
    void unbind(int location);

    int getSize() { return boundSize; }
    unsigned int getBuffer();

private:
    void bufferPair(int elements, const void* first, size_t firstBytes, size_t secondElements,
                    const void* second, size_t secondBytes);

    bool created;
    unsigned int buffer;
    int boundSize;
    size_t secondOffset = 0; // bytes, of the second stream of a pair
};

// An off-screen render target: framebuffer, depth renderbuffer and a colour
// texture in a new slot of the system storage (which outlives the target).
class ShaderTexture {
public:
    ShaderTexture(int w, int h);
    ~ShaderTexture();

    ShaderTexture(const ShaderTexture&) = delete;
    ShaderTexture& operator=(const ShaderTexture&) = delete;

    void clear();
    void bind();
    int getTexture() { return texture; }

private:
    int width, height;
    unsigned int framebuffer, depth;
    int texture;
};

// One GLSL program with its uniform list, plus the built-in programs and the
// draw entry points everything but the GUI goes through.
class Shader {
public:
    Shader() : programID(-1) {}
    ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    int compile(const char* vertex, const char* fragment);
    void use();

    int addUniform(const char* name);
    int getUniform(int n);

    void loadUniform(int uni, glm::vec2 xy);
    void loadUniform(int uni, glm::vec4 vec);
    void loadUniform(int uni, glm::mat4 mat);
    void loadUniform(int uni, int texture, TextureStorage store);

    static int initialize();
    static void shutdown();

    // First flag true: no face culling; false: culling on. When the second flag
    // is set, the depth test follows (off for true, on for false).
    static void set2DState(bool on, bool depth);

    // Screen form: 2D positions in window pixels.
    static void drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, glm::vec4 color,
                       unsigned int texture, TextureStorage store, unsigned int mode,
                       ShaderTexture* target, Shader& shader);

    // Textured form.
    static void drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, unsigned int texture,
                       glm::mat4 MVP, TextureStorage store, ShaderTexture* target, Shader& shader);

    // Indexed textured form.
    static void drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, ShaderBuffer& indices,
                       unsigned int texture, glm::mat4 MVP, TextureStorage store,
                       ShaderTexture* target, Shader& shader);
    // The same with positions and coordinates paired in one buffer, `count`
    // indices from index `first`.
    static void drawGL(ShaderBuffer& verticesAndUVs, ShaderBuffer& indices, unsigned long first,
                       unsigned long count, unsigned int texture, glm::mat4 MVP,
                       TextureStorage store, ShaderTexture* target, Shader& shader);

    // Coloured form.
    static void drawGL(ShaderBuffer& vertices, ShaderBuffer& colors, glm::mat4 MVP,
                       unsigned int mode, ShaderTexture* target, Shader& shader);

    // Indexed coloured form.
    static void drawGL(ShaderBuffer& vertices, ShaderBuffer& colors, ShaderBuffer& indices,
                       glm::mat4 MVP, unsigned int mode, ShaderTexture* target, Shader& shader);

    // Indexed coloured triangles, positions and colours paired in one buffer.
    static void drawGL(ShaderBuffer& verticesAndColors, ShaderBuffer& indices, unsigned long first,
                       unsigned long count, glm::mat4 MVP, ShaderTexture* target, Shader& shader);

    // Screen positions (location 0) and texture coordinates (1) drawn in
    // `colorVar` (uniform 2), times a colour per vertex where a stream is bound
    // at `textTintLocation` (the GUI); resetTextTint makes it white again
    // after that stream is unbound.
    static Shader textShader;
    static const int textTintLocation = 2;
    static void resetTextTint();
    static Shader textureShader;
    static Shader colorShader;

private:
    // The vertex array, clear colour, depth test and blending of the whole run.
    static void setUpDrawState();
    // Window (null target: default framebuffer, window-sized viewport) or target.
    static void bindTarget(ShaderTexture* target);

    static unsigned long indexCount(ShaderBuffer& indices);
    // The indexed forms; a stream of 1 takes the second stream of a paired buffer.
    static void drawIndexedTextured(ShaderBuffer& vertices, ShaderBuffer& uvs, int uvStream,
                                    ShaderBuffer& indices, unsigned long first, unsigned long count,
                                    unsigned int texture, glm::mat4 MVP, TextureStorage store,
                                    ShaderTexture* target, Shader& shader);
    static void drawIndexedColored(ShaderBuffer& vertices, ShaderBuffer& colors, int colorStream,
                                   ShaderBuffer& indices, unsigned long first, unsigned long count,
                                   glm::mat4 MVP, unsigned int mode, ShaderTexture* target,
                                   Shader& shader);

    int programID;
    std::vector<unsigned int> uniforms;

    static const char* textShaderVertex;
    static const char* textShaderFragment;
    static const char* textureShaderVertex;
    static const char* textureShaderFragment;
    static const char* colorShaderVertex;
    static const char* colorShaderFragment;

    static unsigned int vertexArrayID;
};

#endif
