/*
 * Wraps the OpenGL objects the renderer draws with: ShaderBuffer owns one buffer object, made on
 * first upload or bind; ShaderTexture is an offscreen target of a colour texture and a depth
 * renderbuffer; Shader compiles and links a program, keeps its uniform locations in the order they
 * were added, and draws. initialize must run once with a context current: it binds the single
 * vertex array, sets the default draw state, builds the three static shaders and registers the
 * uniforms whose indices the drawGL overloads load by number. Each draw binds its target, uses the
 * program, loads uniforms, enables attributes 0 and 1, draws, then disables them.
 */
#include "system/Shader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <SDL.h>
#include <epoxy/gl.h>

#include "Log.h"
#include "TextureManager.h"
#include "global/global.h"
#include "system/Window.h"
#include "utils/memoryReserve.h"

namespace {

// Buffers, programs and targets may outlive the GL context (static objects are
// destroyed at process exit, after the window is gone): no GL call then.
bool contextCurrent() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

// The driver compiles code for a new drawing state as it draws: it cannot be
// unwound.
void drawArrays(unsigned int mode, int vertices) {
    NoUnwindScope driver;
    glDrawArrays(mode, 0, vertices);
}

// first counts indices, not bytes: with 16-bit indices it becomes a byte offset into the bound
// element buffer, so first 6 starts 12 bytes in. An element buffer must be bound beforehand, as
// the indexed draws do with indices.bindBuffer().
void drawElements(unsigned int mode, unsigned long first, unsigned long count) {
    NoUnwindScope driver;
    glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(first * sizeof(unsigned short)));
}

// glGetString returns null when the query fails, for example with no context; the empty string
// keeps the log stream from being handed a null pointer.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return (text != nullptr) ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

// ----------------------------------------------------------------------------

ShaderBuffer::~ShaderBuffer() {
    // Only a buffer this object made is deleted; without a current context the GL name is left
    // alone.
    if (created && contextCurrent()) {
        NoUnwindScope driver;
        glDeleteBuffers(1, &buffer);
    }
}

// Ownership moves: the source is left with created false, so its destructor deletes nothing.
ShaderBuffer::ShaderBuffer(ShaderBuffer&& other) noexcept
    : created(other.created), buffer(other.buffer), boundSize(other.boundSize),
      secondOffset(other.secondOffset) {
    other.created = false;
    other.buffer = 0;
    other.boundSize = 0;
    other.secondOffset = 0;
}

ShaderBuffer& ShaderBuffer::operator=(ShaderBuffer&& other) noexcept {
    if (this != &other) {
        // The buffer held before the move is released first, since after the assignment nothing
        // would refer to it.
        if (created && contextCurrent()) {
            NoUnwindScope driver;
            glDeleteBuffers(1, &buffer);
        }
        created = other.created;
        buffer = other.buffer;
        boundSize = other.boundSize;
        secondOffset = other.secondOffset;
        other.created = false;
        other.buffer = 0;
        other.boundSize = 0;
        other.secondOffset = 0;
    }
    return *this;
}

// Uploads elem elements of size bytes each, replacing the whole store: 6 vertices of 12 bytes give
// 72 bytes. roomForDriver runs before the no-unwind scope. boundSize becomes the element count
// that draws take as getSize, and secondOffset returns to 0 so the buffer reads as one stream.
void ShaderBuffer::bufferData(int elem, int size, void* data) {
    roomForDriver(static_cast<size_t>(elem) * static_cast<size_t>(size));
    NoUnwindScope driver;
    if (!created) {
        glGenBuffers(1, &buffer);
        created = true;
    }

    boundSize = elem;
    secondOffset = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(elem) * size, data, GL_STATIC_DRAW);
}

// With no arguments the buffer is bound as the element (index) buffer; that binding is kept in the
// vertex array bound in setUpDrawState.
void ShaderBuffer::bindBuffer() {
    NoUnwindScope driver;
    if (!created) {
        glGenBuffers(1, &buffer);
        created = true;
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// Packs two arrays with the same element count back to back in one buffer: 3 positions of 12 bytes
// and 3 UVs of 8 bytes give 60 bytes with secondOffset 36, where stream 1 reads from.
void ShaderBuffer::bufferPair(int elements, const void* first, size_t firstBytes,
                              size_t secondElements, const void* second, size_t secondBytes) {
    assertEqual(static_cast<size_t>(elements), secondElements);
    std::unique_ptr<unsigned char[]> data(new unsigned char[firstBytes + secondBytes]);
    // Zero-byte copies are skipped, so an empty array may come with a null pointer.
    if (firstBytes > 0)
        std::memcpy(data.get(), first, firstBytes);
    if (secondBytes > 0)
        std::memcpy(data.get() + firstBytes, second, secondBytes);
    bufferData(1, static_cast<int>(firstBytes + secondBytes), data.get());
    // bufferData set boundSize to 1 and secondOffset to 0 for its single blob, so both are set
    // again here.
    boundSize = elements;
    secondOffset = firstBytes;
}

void ShaderBuffer::bindBuffer(int location, int size) {
    bindBuffer(location, size, 0);
}

// Enables attribute location and points it at this buffer as size floats per vertex, tightly
// packed (stride 0); stream 0 starts at the front, any other stream at secondOffset. The buffer is
// created empty if nothing was uploaded.
void ShaderBuffer::bindBuffer(int location, int size, int stream) {
    NoUnwindScope driver;
    if (!created) {
        glGenBuffers(1, &buffer);
        created = true;
    }

    glEnableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const size_t offset = (stream == 0) ? 0 : secondOffset;
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(offset));
}

// Only disables the attribute array; the buffer itself stays bound.
void ShaderBuffer::unbind(int location) {
    assertEqual(created, true);
    glDisableVertexAttribArray(location);
}

unsigned int ShaderBuffer::getBuffer() {
    assertTrue(created);
    return buffer;
}

// ----------------------------------------------------------------------------

ShaderTexture::ShaderTexture(int w, int h) : width(w), height(h), framebuffer(0), depth(0) {
    // The slot first: where it finds no memory, no GL object is made yet.
    texture = TextureManager::loadBufferSlot(nullptr, static_cast<unsigned int>(width),
                                             static_cast<unsigned int>(height), ColorMode::RGBA, 32,
                                             TextureStorage::SYSTEM, -1, false);
    NoUnwindScope driver;
    glGenFramebuffers(1, &framebuffer);
    // bind() binds the framebuffer so the attachments below land on it, and sets the viewport to
    // this target's size; the framebuffer is still bound when the constructor returns.
    bind();

    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                         TextureManager::getTextureID(texture, TextureStorage::SYSTEM), 0);

    // Fragment output 0 goes to the colour texture.
    GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);

    assertEqual(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
}

ShaderTexture::~ShaderTexture() {
    if (!contextCurrent())
        return;

    NoUnwindScope driver;
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &framebuffer);
}

// Binds first, so the clear hits this target's colour and depth, with the clear colour set in
// setUpDrawState.
void ShaderTexture::clear() {
    bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Rendering afterwards maps onto the texture's pixels; bindTarget(nullptr) restores the window
// framebuffer and viewport.
void ShaderTexture::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

// ----------------------------------------------------------------------------

Shader Shader::textShader;
Shader Shader::textureShader;
Shader Shader::colorShader;
// One vertex array shared by every shader, made in setUpDrawState and deleted in shutdown.
unsigned int Shader::vertexArrayID = 0;

// The static shaders are destroyed at process exit, when the context may be gone; programID below
// 0 means no program was linked.
Shader::~Shader() {
    if ((programID >= 0) && contextCurrent()) {
        NoUnwindScope driver;
        glDeleteProgram(static_cast<GLuint>(programID));
    }
}

namespace {

// Compiles one stage. Success is the compile status; a non-empty info log is
// logged either way (warnings on success, the error text on failure).
bool compileStage(GLuint shader, const char* source, const char* header) {
    GLint status = GL_FALSE, logLength = 0;
    {
        NoUnwindScope driver;
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    }

    if (logLength > 0) {
        // The reported length counts the terminator; the extra zeroed byte keeps the text
        // terminated even if the driver writes less.
        std::vector<char> message(logLength + 1, '\0');
        {
            NoUnwindScope driver;
            glGetShaderInfoLog(shader, logLength, nullptr, message.data());
        }
        if (status != GL_TRUE) {
            Log::get(LOG_ERROR) << header << '\n';
            Log::get(LOG_ERROR) << message.data() << '\n';
        } else {
            Log::get(LOG_WARNING) << message.data() << '\n';
        }
    } else if (status != GL_TRUE) {
        Log::get(LOG_ERROR) << header << '\n';
    }

    return status == GL_TRUE;
}

void deleteStages(GLuint vertexID, GLuint fragmentID) {
    NoUnwindScope driver;
    glDeleteShader(vertexID);
    glDeleteShader(fragmentID);
}

} // namespace

// Returns the program name on success, -1 when the vertex stage fails, -2 for the fragment stage
// and -3 for the link. Both stages are created before either compiles, so every failure path
// deletes both.
int Shader::compile(const char* vertex, const char* fragment) {
    assertTrue(vertex != nullptr);
    assertTrue(fragment != nullptr);

    GLuint vertexID = 0, fragmentID = 0;
    {
        NoUnwindScope driver;
        vertexID = glCreateShader(GL_VERTEX_SHADER);
        fragmentID = glCreateShader(GL_FRAGMENT_SHADER);
    }

    if (!compileStage(vertexID, vertex, "Vertex Shader compilation error:")) {
        deleteStages(vertexID, fragmentID);
        return -1;
    }

    if (!compileStage(fragmentID, fragment, "Fragment Shader compilation error:")) {
        deleteStages(vertexID, fragmentID);
        return -2;
    }

    // A program compiled again replaces the previous one.
    if (programID >= 0)
        glDeleteProgram(static_cast<GLuint>(programID));

    GLint status = GL_FALSE, logLength = 0;
    {
        NoUnwindScope driver;
        programID = static_cast<int>(glCreateProgram());
        glAttachShader(static_cast<GLuint>(programID), vertexID);
        glAttachShader(static_cast<GLuint>(programID), fragmentID);
        glLinkProgram(static_cast<GLuint>(programID));
        glGetProgramiv(static_cast<GLuint>(programID), GL_LINK_STATUS, &status);
        glGetProgramiv(static_cast<GLuint>(programID), GL_INFO_LOG_LENGTH, &logLength);
    }

    if (logLength > 0) {
        std::vector<char> message(logLength + 1, '\0');
        glGetProgramInfoLog(static_cast<GLuint>(programID), logLength, nullptr, message.data());
        if (status != GL_TRUE) {
            Log::get(LOG_ERROR) << "Shader link error:" << '\n';
            Log::get(LOG_ERROR) << message.data() << '\n';
        } else {
            Log::get(LOG_WARNING) << message.data() << '\n';
        }
    } else if (status != GL_TRUE) {
        Log::get(LOG_ERROR) << "Shader link error:" << '\n';
    }

    // The stages are no longer needed once linked; the program keeps its linked code after they
    // are deleted.
    glDeleteShader(vertexID);
    glDeleteShader(fragmentID);

    // A failed link leaves programID at -1, so use() and addUniform() assert instead of using a
    // dead program.
    if (status != GL_TRUE) {
        glDeleteProgram(static_cast<GLuint>(programID));
        programID = -1;
        return -3;
    }

    return programID;
}

void Shader::use() {
    assertGreaterThanEqual(programID, 0);
    glUseProgram(static_cast<GLuint>(programID));
}

// Returns the index the location was stored at, counting from 0 in call order; drawGL loads
// uniforms by these indices, so initialize must add them in the order the draws expect. A uniform
// the GLSL compiler dropped as unused also reports -1.
int Shader::addUniform(const char* name) {
    assertGreaterThanEqual(programID, 0);
    GLint location = glGetUniformLocation(static_cast<GLuint>(programID), name);
    if (location < 0) {
        Log::get(LOG_ERROR) << "Can't find GLSL Uniform \"" << name << "\"!" << '\n';
        return -1;
    }

    uniforms.push_back(static_cast<unsigned int>(location));
    return static_cast<int>(uniforms.size()) - 1;
}

// Maps an index from addUniform back to its GL location.
int Shader::getUniform(int n) {
    assertGreaterThanEqual(n, 0);
    assertLessThan(n, uniforms.size());
    return static_cast<int>(uniforms.at(n));
}

// glUniform writes into the program in use, so callers use() the shader before loading.
void Shader::loadUniform(int uni, glm::vec2 xy) {
    glUniform2f(getUniform(uni), xy.x, xy.y);
}

void Shader::loadUniform(int uni, glm::vec4 vec) {
    glUniform4f(getUniform(uni), vec.r, vec.g, vec.b, vec.a);
}

void Shader::loadUniform(int uni, glm::mat4 mat) {
    glUniformMatrix4fv(getUniform(uni), 1, GL_FALSE, &mat[0][0]);
}

// TextureManager binds the texture and reports the unit it used; the sampler uniform takes that
// unit number, not the texture name.
void Shader::loadUniform(int uni, int texture, TextureStorage store) {
    int unit = TextureManager::bindTexture(static_cast<unsigned int>(texture), store);
    glUniform1i(getUniform(uni), unit);
}

// ----------------------------------------------------------------------------

void Shader::resetTextTint() {
    // While no array is enabled for the attribute at textTintLocation, the shader reads this
    // constant; white makes the tint multiply to no change.
    glVertexAttrib4f(textTintLocation, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Generates the one vertex array and leaves it bound, so every attribute and element binding lands
// in it. Starts in 3D state: culling and depth test on, depth passing when less; alpha blending
// on; points drawn 5 pixels wide.
void Shader::setUpDrawState() {
    NoUnwindScope driver;
    glGenVertexArrays(1, &vertexArrayID);
    glBindVertexArray(vertexArrayID);

    glClearColor(0.0f, 0.0f, 0.4f, 1.0f);

    set2DState(false, true);
    glDepthFunc(GL_LESS);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glPointSize(5.0f);
}

// Needs a current context. Each failing step returns its own negative code, -1 to -9 in order, and
// stops; 0 means all three shaders and their uniforms are ready.
int Shader::initialize() {
    Log::get(LOG_DEBUG) << "GL Ven.: " << glText(GL_VENDOR) << '\n';
    Log::get(LOG_DEBUG) << "GL Ren.: " << glText(GL_RENDERER) << '\n';
    Log::get(LOG_DEBUG) << "GL Ver.: " << glText(GL_VERSION) << '\n';
    Log::get(LOG_DEBUG) << "GLSL V.: " << glText(GL_SHADING_LANGUAGE_VERSION) << '\n';

    setUpDrawState();

    if (textShader.compile(textShaderVertex, textShaderFragment) < 0)
        return -1;
    // Index 0 is screen, 1 textureSampler, 2 colorVar, matching what the text drawGL loads.
    if (textShader.addUniform("screen") < 0)
        return -2;
    if (textShader.addUniform("textureSampler") < 0)
        return -3;
    if (textShader.addUniform("colorVar") < 0)
        return -4;
    // The constant attribute value is context state, not program state, so it is set once here
    // rather than per draw.
    resetTextTint();

    if (textureShader.compile(textureShaderVertex, textureShaderFragment) < 0)
        return -5;
    // Index 0 is MVP and 1 textureSampler for the textured draws; colorShader below has MVP alone
    // at 0.
    if (textureShader.addUniform("MVP") < 0)
        return -6;
    if (textureShader.addUniform("textureSampler") < 0)
        return -7;

    if (colorShader.compile(colorShaderVertex, colorShaderFragment) < 0)
        return -8;
    if (colorShader.addUniform("MVP") < 0)
        return -9;

    return 0;
}

// Resets the name to 0 so a second call does nothing.
void Shader::shutdown() {
    if (vertexArrayID != 0) {
        glDeleteVertexArrays(1, &vertexArrayID);
        vertexArrayID = 0;
    }
}

// on turns culling off and, when depth is true, the depth test too; off turns them back on. depth
// false leaves the depth test as it is.
void Shader::set2DState(bool on, bool depth) {
    if (on) {
        glDisable(GL_CULL_FACE);
        if (depth)
            glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_CULL_FACE);
        if (depth)
            glEnable(GL_DEPTH_TEST);
    }
}

void Shader::bindTarget(ShaderTexture* target) {
    if (target != nullptr) {
        target->bind();
    } else {
        // Always back to the window: an earlier draw may have left a target bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glm::ivec2 size = Window::getSize();
        glViewport(0, 0, size.x, size.y);
    }
}

// Draws 2D screen-space geometry: 2 floats per position and UV, uniforms 0 to 2 set to screen
// size, texture unit and colour. Culling and depth test are off for the draw, so quads of either
// winding show and are not hidden by depth, then restored to the 3D state.
void Shader::drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, glm::vec4 color,
                    unsigned int texture, TextureStorage store, unsigned int mode,
                    ShaderTexture* target, Shader& shader) {
    assertEqual(vertices.getSize(), uvs.getSize());
    if (mode == GL_TRIANGLES)
        assertEqual((vertices.getSize() % 3), 0);

    bindTarget(target);
    shader.use();
    // The vertex shader maps pixels to clip space with this size: on an 800 by 600 window, pixel
    // (400, 300) lands at (0, 0) and pixel (0, 0) at (-1, 1), the top left.
    shader.loadUniform(0, glm::vec2(Window::getSize()));
    shader.loadUniform(1, static_cast<int>(texture), store);
    shader.loadUniform(2, color);
    vertices.bindBuffer(0, 2);
    uvs.bindBuffer(1, 2);

    set2DState(true, true);
    drawArrays(mode, vertices.getSize());
    set2DState(false, true);

    vertices.unbind(0);
    uvs.unbind(1);
}

void Shader::drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, unsigned int texture, glm::mat4 MVP,
                    TextureStorage store, ShaderTexture* target, Shader& shader) {
    assertEqual(vertices.getSize(), uvs.getSize());
    assertEqual((vertices.getSize() % 3), 0);

    bindTarget(target);
    shader.use();
    shader.loadUniform(0, MVP);
    shader.loadUniform(1, static_cast<int>(texture), store);
    vertices.bindBuffer(0, 3);
    uvs.bindBuffer(1, 2);

    drawArrays(GL_TRIANGLES, vertices.getSize());

    vertices.unbind(0);
    uvs.unbind(1);
}

void Shader::drawGL(ShaderBuffer& vertices, ShaderBuffer& uvs, ShaderBuffer& indices,
                    unsigned int texture, glm::mat4 MVP, TextureStorage store,
                    ShaderTexture* target, Shader& shader) {
    drawIndexedTextured(vertices, uvs, 0, indices, 0, indexCount(indices), texture, MVP, store,
                        target, shader);
}

// verticesAndUVs comes from bufferPair: positions at its front, UVs read as stream 1 from
// secondOffset.
void Shader::drawGL(ShaderBuffer& verticesAndUVs, ShaderBuffer& indices, unsigned long first,
                    unsigned long count, unsigned int texture, glm::mat4 MVP, TextureStorage store,
                    ShaderTexture* target, Shader& shader) {
    drawIndexedTextured(verticesAndUVs, verticesAndUVs, 1, indices, first, count, texture, MVP,
                        store, target, shader);
}

// getSize of an index buffer is its element count; a negative one counts as 0.
unsigned long Shader::indexCount(ShaderBuffer& indices) {
    return static_cast<unsigned long>(std::max(0, indices.getSize()));
}

void Shader::drawIndexedTextured(ShaderBuffer& vertices, ShaderBuffer& uvs, int uvStream,
                                 ShaderBuffer& indices, unsigned long first, unsigned long count,
                                 unsigned int texture, glm::mat4 MVP, TextureStorage store,
                                 ShaderTexture* target, Shader& shader) {
    assertEqual(vertices.getSize(), uvs.getSize());
    assertEqual((count % 3), 0);
    // The range first to first + count must lie within the uploaded indices.
    assertLessThanEqual(first + count, indexCount(indices));

    bindTarget(target);

    // With an offscreen target, the position buffer is read back and each vertex is logged beside
    // its MVP-transformed position, taking 3 floats per vertex from the buffer's start.
    if (target != nullptr) {
        std::vector<glm::vec3> data(vertices.getSize());
        if (!data.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, vertices.getBuffer());
            glGetBufferSubData(GL_ARRAY_BUFFER, 0,
                               static_cast<GLsizeiptr>(data.size() * sizeof(glm::vec3)),
                               data.data());
        }

        Log::get(LOG_DEBUG) << "drawGL Vertex dump:" << '\n';
        for (const glm::vec3& v : data) {
            glm::vec4 p = MVP * glm::vec4(v, 1.0f);
            Log::get(LOG_DEBUG) << v << " -> " << glm::vec3(p) << '\n';
        }
    }

    shader.use();
    shader.loadUniform(0, MVP);
    shader.loadUniform(1, static_cast<int>(texture), store);
    vertices.bindBuffer(0, 3);
    uvs.bindBuffer(1, 2, uvStream);
    indices.bindBuffer();

    drawElements(GL_TRIANGLES, first, count);

    vertices.unbind(0);
    uvs.unbind(1);
}

// Per-vertex colours are 3 floats; the fragment shader makes every fragment opaque.
void Shader::drawGL(ShaderBuffer& vertices, ShaderBuffer& colors, glm::mat4 MVP, unsigned int mode,
                    ShaderTexture* target, Shader& shader) {
    assertEqual(vertices.getSize(), colors.getSize());
    if (mode == GL_TRIANGLES)
        assertEqual((vertices.getSize() % 3), 0);

    bindTarget(target);
    shader.use();
    shader.loadUniform(0, MVP);
    vertices.bindBuffer(0, 3);
    colors.bindBuffer(1, 3);

    drawArrays(mode, vertices.getSize());

    vertices.unbind(0);
    colors.unbind(1);
}

void Shader::drawGL(ShaderBuffer& vertices, ShaderBuffer& colors, ShaderBuffer& indices,
                    glm::mat4 MVP, unsigned int mode, ShaderTexture* target, Shader& shader) {
    drawIndexedColored(vertices, colors, 0, indices, 0, indexCount(indices), MVP, mode, target,
                       shader);
}

// Takes a bufferPair buffer with colours as stream 1, and always draws triangles.
void Shader::drawGL(ShaderBuffer& verticesAndColors, ShaderBuffer& indices, unsigned long first,
                    unsigned long count, glm::mat4 MVP, ShaderTexture* target, Shader& shader) {
    drawIndexedColored(verticesAndColors, verticesAndColors, 1, indices, first, count, MVP,
                       GL_TRIANGLES, target, shader);
}

void Shader::drawIndexedColored(ShaderBuffer& vertices, ShaderBuffer& colors, int colorStream,
                                ShaderBuffer& indices, unsigned long first, unsigned long count,
                                glm::mat4 MVP, unsigned int mode, ShaderTexture* target,
                                Shader& shader) {
    assertEqual(vertices.getSize(), colors.getSize());
    if (mode == GL_TRIANGLES)
        assertEqual((count % 3), 0);
    assertLessThanEqual(first + count, indexCount(indices));

    bindTarget(target);
    shader.use();
    shader.loadUniform(0, MVP);
    vertices.bindBuffer(0, 3);
    colors.bindBuffer(1, 3, colorStream);
    indices.bindBuffer();

    drawElements(mode, first, count);

    vertices.unbind(0);
    colors.unbind(1);
}

// ----------------------------------------------------------------------------

const char* Shader::textShaderVertex = R"!?!(
#version 330 core

layout(location = 0) in vec2 vertexPosition_screen;
layout(location = 1) in vec2 vertexUV;
layout(location = 2) in vec4 vertexColor;

out vec2 UV;
out vec4 tint;

uniform vec2 screen;

void main() {
    vec2 halfScreen = screen / 2;
    vec2 vertexPosition_homogenous = (vertexPosition_screen - halfScreen) / halfScreen;

    gl_Position = vec4(vertexPosition_homogenous.x, -vertexPosition_homogenous.y, 0, 1);
    UV = vertexUV;
    tint = vertexColor;
}
)!?!";

// Each texel is multiplied by the colorVar uniform and the per-vertex tint, so white in both
// leaves the texture unchanged.
const char* Shader::textShaderFragment = R"!?!(
#version 330 core

in vec2 UV;
in vec4 tint;

layout(location = 0) out vec4 color;

uniform sampler2D textureSampler;
uniform vec4 colorVar;

void main() {
    color = texture(textureSampler, UV) * colorVar * tint;
}
)!?!";

// y is negated before the MVP and x after it: with an identity MVP, (1, 2, 3) goes to (-1, -2, 3,
// 1).
const char* Shader::textureShaderVertex = R"!?!(
#version 330 core

layout(location = 0) in vec3 vertexPosition_modelspace;
layout(location = 1) in vec2 vertexUV;

out vec2 UV;

uniform mat4 MVP;

void main() {
    vec4 pos = MVP * vec4(vertexPosition_modelspace.x,
                          -vertexPosition_modelspace.y,
                          vertexPosition_modelspace.z,
                          1);
    gl_Position = vec4(-pos.x, pos.yzw);
    UV = vertexUV;
}
)!?!";

const char* Shader::textureShaderFragment = R"!?!(
#version 330 core

in vec2 UV;

layout(location = 0) out vec4 color;

uniform sampler2D textureSampler;

void main() {
    // See-through texels leave the depth buffer alone, so whatever lies
    // behind a cut-out still shows when it is drawn later.
    vec4 texel = texture(textureSampler, UV);
    if (texel.a < 0.1)
        discard;
    color = texel;
}
)!?!";

const char* Shader::colorShaderVertex = R"!?!(
#version 330 core

layout(location = 0) in vec3 vertexPosition_modelspace;
layout(location = 1) in vec3 vertexColor;

out vec3 color;

uniform mat4 MVP;

void main() {
    vec4 pos = MVP * vec4(vertexPosition_modelspace.x,
                          -vertexPosition_modelspace.y,
                          vertexPosition_modelspace.z,
                          1);
    gl_Position = vec4(-pos.x, pos.yzw);
    color = vertexColor;
}
)!?!";

// Alpha is always 1, so coloured geometry is opaque even with blending on.
const char* Shader::colorShaderFragment = R"!?!(
#version 330 core

in vec3 color;

layout(location = 0) out vec4 color_out;

void main() {
    color_out = vec4(color, 1);
}
)!?!";
