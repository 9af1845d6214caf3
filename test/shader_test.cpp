// GL programs, buffers and render targets, checked by reading pixels back.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "TextureManager.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "system/Shader.h"
#include "system/Window.h"

namespace {

// Every test opens the context at this size, and the fixture asserts the window really has it. The
// pixel positions below (insideSquare, mirrorOfSquare, levelX03) and the screen-form mapping are
// all derived from it.
const glm::ivec2 windowSize(320, 240);
// ShaderInitialize expects GL_COLOR_CLEAR_VALUE to equal this. The other tests read it back
// wherever nothing may have been drawn, and target.clear() is expected to leave the same colour.
const glm::vec4 clearColor(0.0f, 0.0f, 0.4f, 1.0f);

// Resets the window to the clear colour so that each test, or each stage within one, starts from
// known pixels.
void clearWindow() {
    // A previous draw into a ShaderTexture may leave that target bound with its smaller viewport.
    // Rebinding framebuffer 0 makes the clear, and the reads that follow, hit the window instead.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize.x, windowSize.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Colour at window coordinates (origin top left) of the bound framebuffer.
glm::vec4 at(int x, int y, int height = windowSize.y) {
    // height must be that of the framebuffer currently bound. For example, at(8, 8, 64) reads the
    // pixel 8 rows below the top of a 64-pixel-high target, not of the 240-pixel window.
    return GLTestContext::pixelTopLeft(x, y, height);
}

// The tolerance of 0.02, about five steps of 255, absorbs 8-bit rounding; the clear blue 0.4 is
// stored as 102/255. Each argument is evaluated once into a_ and e_. The do/while(0) lets the
// macro stand as one statement after an unbraced if.
#define EXPECT_COLOR(actual, expected)                                                             \
    do {                                                                                           \
        glm::vec4 a_ = (actual), e_ = (expected);                                                  \
        for (int i_ = 0; i_ < 4; i_++)                                                             \
            EXPECT_NEAR(a_[i_], e_[i_], 0.02f) << "component " << i_;                              \
    } while (0)

// A rectangle in window pixels as two triangles, with the whole texture on it.
void screenQuad(ShaderBuffer& vertices, ShaderBuffer& uvs, float x0, float y0, float x1, float y1) {
    // Two triangles, (x0,y0),(x1,y0),(x0,y1) and (x1,y0),(x1,y1),(x0,y1), paired one for one with
    // the six UVs below. UV (0,0) therefore lands on the (x0, y0) corner.
    vertices.bufferData(
        std::vector<glm::vec2>{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}});
    uvs.bufferData(std::vector<glm::vec2>{
        {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
}

// Counter-clockwise (seen by GL) square of level coordinates x, y in [0.2, 0.8].
// The 3D programs map level (x, y) to clip (-x, -y): the lower-left quarter.
const std::vector<glm::vec3> levelSquare = {{0.2f, 0.2f, 0.0f}, {0.8f, 0.2f, 0.0f},
                                            {0.8f, 0.8f, 0.0f}, {0.2f, 0.2f, 0.0f},
                                            {0.8f, 0.8f, 0.0f}, {0.2f, 0.8f, 0.0f}};
// Inside the square: clip (-0.5, -0.5) is window pixel (w/4, 3h/4).
const glm::ivec2 insideSquare(windowSize.x / 4, windowSize.y * 3 / 4);
// Its mirror image, where nothing may be drawn.
const glm::ivec2 mirrorOfSquare(windowSize.x * 3 / 4, windowSize.y / 4);

// A 2 x 2 RGBA image, 16 bytes in all, of one colour, loaded into a new system texture slot; the
// slot number is returned.
int solidTexture(glm::vec4 color) {
    std::vector<unsigned char> pixels;
    // The outer loop runs once per pixel. Each component is scaled by 255 and truncated, so green
    // (0,1,0,1) becomes the bytes 0, 255, 0, 255.
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 4; c++)
            pixels.push_back(static_cast<unsigned char>(color[c] * 255.0f));
    return TextureManager::loadBufferSlot(pixels.data(), 2, 2, ColorMode::RGBA, 32,
                                          TextureStorage::SYSTEM, -1, false);
}

} // namespace

// Runs before any other test of this program opens the context.
TEST(ShaderInitialize, LogsGLStringsAndSetsState) {
    // The capture is started before the context opens so that it records the GL strings logged
    // during initialisation.
    LogCapture log;
    QUILLMOOR_REQUIRE_GL(windowSize);
    for (const char* prefix : {"GL Ven.: ", "GL Ren.: ", "GL Ver.: ", "GLSL V.: "})
        EXPECT_TRUE(log.contains(prefix, LOG_DEBUG)) << prefix;

    // Checks the global state that the other tests rely on: the clear colour, culling, depth
    // testing with GL_LESS, alpha blending, a bound vertex array object and a point size of 5.
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_COLOR(glm::vec4(color[0], color[1], color[2], color[3]), clearColor);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_NE(value, 0);
    GLfloat point = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &point);
    // The 5-pixel point size is what lets ColouredFormsIntoWindowAndTarget hit a single point by
    // sampling its centre pixel.
    EXPECT_EQ(point, 5.0f);
}

// Each test gets the shared context at windowSize, a window verified to be that size, and a
// freshly cleared default framebuffer.
class ShaderDraw : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL(windowSize);
        ASSERT_EQ(Window::getSize(), windowSize);
        clearWindow();
    }
};

TEST_F(ShaderDraw, ScreenFormIntoWindowAndTarget) {
    ShaderBuffer vertices, uvs;
    // Top-left quarter of the window, tinted red on the white texture.
    screenQuad(vertices, uvs, 0.0f, 0.0f, windowSize.x / 2.0f, windowSize.y / 2.0f);
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);

    Shader::drawGL(vertices, uvs, red, 0, TextureStorage::SYSTEM, GL_TRIANGLES, nullptr,
                   Shader::textShader);
    // Pixel (20, 20) lies in the quad (0..160, 0..120), which confirms the top-left origin. The
    // top-right and bottom-left probes lie outside it.
    EXPECT_COLOR(at(20, 20), red);
    EXPECT_COLOR(at(windowSize.x - 20, 20), clearColor);
    EXPECT_COLOR(at(20, windowSize.y - 20), clearColor);

    // A 64 x 64 target still maps by the window size: the same quarter of it.
    ShaderTexture target(64, 64);
    // The reads below rely on drawGL leaving the target bound after drawing into it.
    target.clear();
    Shader::drawGL(vertices, uvs, red, 0, TextureStorage::SYSTEM, GL_TRIANGLES, &target,
                   Shader::textShader);
    // The quad ends at window pixel (160, 120), which is half of each axis. In the 64-pixel target
    // that covers 0..32, so 8 and 24 lie inside and 40 lies outside.
    EXPECT_COLOR(at(8, 8, 64), red);
    EXPECT_COLOR(at(24, 24, 64), red);
    EXPECT_COLOR(at(40, 8, 64), clearColor);
    EXPECT_COLOR(at(8, 40, 64), clearColor);
}

TEST_F(ShaderDraw, TexturedFormsIntoWindowAndTarget) {
    const glm::vec4 green(0.0f, 1.0f, 0.0f, 1.0f);
    int texture = solidTexture(green);

    ShaderBuffer vertices, uvs, indices;
    vertices.bufferData(levelSquare);
    // One UV per vertex, all at the texture centre. drawGL asserts that the vertex and UV counts
    // match, as the death test shows.
    uvs.bufferData(std::vector<glm::vec2>(levelSquare.size(), glm::vec2(0.5f, 0.5f)));

    Shader::drawGL(vertices, uvs, texture, glm::mat4(1.0f), TextureStorage::SYSTEM, nullptr,
                   Shader::textureShader);
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), green);
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), clearColor);

    // Indexed: four corners, six indices.
    clearWindow();
    ShaderBuffer corners, cornerUVs;
    // Corners 0, 1, 2 and 5 of levelSquare. The indices 0,1,2 and 0,2,3 rebuild its two triangles
    // with the same winding, so culling keeps them.
    corners.bufferData(
        std::vector<glm::vec3>{levelSquare[0], levelSquare[1], levelSquare[2], levelSquare[5]});
    cornerUVs.bufferData(std::vector<glm::vec2>(4, glm::vec2(0.5f, 0.5f)));
    indices.bufferData(std::vector<unsigned short>{0, 1, 2, 0, 2, 3});
    Shader::drawGL(corners, cornerUVs, indices, texture, glm::mat4(1.0f), TextureStorage::SYSTEM,
                   nullptr, Shader::textureShader);
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), green);
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), clearColor);

    // Into a target, with the vertex dump: MVP times (x, y, z, 1), as is.
    ShaderTexture target(32, 32);
    target.clear();
    // Captures only this draw's log output, so that the dump lines can be counted.
    LogCapture log;
    glm::mat4 MVP(1.0f);
    MVP[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    Shader::drawGL(corners, cornerUVs, indices, texture, MVP, TextureStorage::SYSTEM, &target,
                   Shader::textureShader);
    // For 32 pixels, level x 0.2..0.8 becomes clip -0.8..-0.2, which is pixels 3.2..12.8 from the
    // left. Level y gives 19.2..28.8 from the top, so (8, 24) is inside and (24, 8) is on the
    // mirror side.
    EXPECT_COLOR(at(8, 24, 32), green);
    EXPECT_COLOR(at(24, 8, 32), clearColor);
    ASSERT_TRUE(log.containsExact("drawGL Vertex dump:")) << log.text();
    std::vector<LogEntry> lines = log.entries(LOG_DEBUG);
    // Five lines: the header plus one line per stored corner. The dump lists the four vertices,
    // not the six indices.
    ASSERT_EQ(lines.size(), 5u) << log.text();
    // The dump shows the product before the level-to-clip mirroring, so 0.2 stays 0.2 rather than
    // -0.2.
    EXPECT_EQ(lines[1].text, "0.2 0.2 0 -> 0.2 0.2 0");
    EXPECT_EQ(lines[4].text, "0.2 0.8 0 -> 0.2 0.8 0");
}

// Positions and a second attribute in one buffer, drawn from a stretch of an
// index list: the second attribute is read from its own part of the buffer,
// and the indices before the stretch (a square on the mirror side) are not drawn.
TEST_F(ShaderDraw, PairedBuffersDrawAStretchOfTheirIndices) {
    const glm::vec4 green(0.0f, 1.0f, 0.0f, 1.0f);
    unsigned char halves[8] = {255, 0, 0, 255, 0, 255, 0, 255}; // red left, green right
    // Two pixels wide: pixel 0 is red and pixel 1 is green. A u above 0.5 therefore samples green.
    int texture = TextureManager::loadBufferSlot(halves, 2, 1, ColorMode::RGBA, 32,
                                                 TextureStorage::SYSTEM, -1, false);
    std::vector<glm::vec3> corners = {levelSquare[0], levelSquare[1], levelSquare[2],
                                      levelSquare[5]};
    // Appends the negated corners 4..7, which the mirroring puts in the upper-right quarter around
    // mirrorOfSquare.
    for (int c = 0; c < 4; c++)
        corners.push_back(-corners[c]);
    ShaderBuffer indices, textured, coloured;
    // Indices 0..5 draw the negated square; indices 6..11 draw the original one.
    indices.bufferData(std::vector<unsigned short>{4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3});
    // Read as coordinates, the positions would put level x 0.3 on the red half.
    textured.bufferData(corners, std::vector<glm::vec2>(corners.size(), glm::vec2(0.9f, 0.5f)));
    // Level x 0.3 is clip -0.3, which is window x (1 - 0.3) / 2 * 320 = 112 = 320 * 7 / 20. Level
    // y 0.5 is the row of insideSquare.
    const glm::ivec2 levelX03(windowSize.x * 7 / 20, insideSquare.y);

    // Both numbers are 6, so the draw covers exactly the second half of the index list. Any offset
    // or count mix-up would light the mirror side or leave the square empty.
    Shader::drawGL(textured, indices, 6, 6, texture, glm::mat4(1.0f), TextureStorage::SYSTEM,
                   nullptr, Shader::textureShader);
    // Green here shows the UVs were read from their own part of the buffer; positions read as UVs
    // would give u = 0.3, which is red.
    EXPECT_COLOR(at(levelX03.x, levelX03.y), green);
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), green);
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), clearColor);

    clearWindow();
    coloured.bufferData(corners, std::vector<glm::vec3>(corners.size(), glm::vec3(1, 1, 0)));
    // Same layout, with a vec3 colour in place of the UVs and no texture.
    Shader::drawGL(coloured, indices, 6, 6, glm::mat4(1.0f), nullptr, Shader::colorShader);
    EXPECT_COLOR(at(levelX03.x, levelX03.y), glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), clearColor);
}

TEST_F(ShaderDraw, ColouredFormsIntoWindowAndTarget) {
    ShaderBuffer vertices, colors;
    vertices.bufferData(levelSquare);
    colors.bufferData(std::vector<glm::vec3>(levelSquare.size(), glm::vec3(1.0f, 1.0f, 0.0f)));
    // Non-indexed colour draw of the six levelSquare vertices, giving yellow in the lower-left
    // quarter.
    Shader::drawGL(vertices, colors, glm::mat4(1.0f), GL_TRIANGLES, nullptr, Shader::colorShader);
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), clearColor);

    // Indexed points of 5 pixels: only the second one is drawn.
    clearWindow();
    ShaderBuffer points, pointColors, indices;
    // Level (0.5, 0.5) maps to insideSquare and (-0.5, -0.5) to mirrorOfSquare, which is (240,
    // 60).
    points.bufferData(std::vector<glm::vec3>{{0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}});
    pointColors.bufferData(std::vector<glm::vec3>{{1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}});
    // Only vertex 1 is referenced, so vertex 0 must leave insideSquare at the clear colour.
    indices.bufferData(std::vector<unsigned short>{1});
    Shader::drawGL(points, pointColors, indices, glm::mat4(1.0f), GL_POINTS, nullptr,
                   Shader::colorShader);
    EXPECT_COLOR(at(mirrorOfSquare.x, mirrorOfSquare.y), glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), clearColor);

    ShaderTexture target(16, 16);
    target.clear();
    Shader::drawGL(vertices, colors, glm::mat4(1.0f), GL_TRIANGLES, &target, Shader::colorShader);
    // For 16 pixels the square covers 1.6..6.4 from the left and 9.6..14.4 from the top, so (4,
    // 12) is inside.
    EXPECT_COLOR(at(4, 12, 16), glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_COLOR(at(12, 4, 16), clearColor);
}

// A window draw must rebind framebuffer 0 and restore the window viewport even right after a
// target draw; otherwise it would land in the target.
TEST_F(ShaderDraw, WindowDrawAfterTargetDrawReachesTheWindow) {
    ShaderBuffer vertices, uvs;
    screenQuad(vertices, uvs, 0.0f, 0.0f, static_cast<float>(windowSize.x),
               static_cast<float>(windowSize.y));
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);

    ShaderTexture target(32, 32);
    target.clear();
    // The quad spans the whole window, so by the window-size mapping it fills the entire 32 x 32
    // target.
    Shader::drawGL(vertices, uvs, red, 0, TextureStorage::SYSTEM, GL_TRIANGLES, &target,
                   Shader::textShader);

    Shader::drawGL(vertices, uvs, blue, 0, TextureStorage::SYSTEM, GL_TRIANGLES, nullptr,
                   Shader::textShader);
    GLint bound = -1, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Checked directly from GL state, in addition to the blue pixel, so a wrong binding or
    // viewport cannot go unnoticed.
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(viewport[2], windowSize.x);
    EXPECT_EQ(viewport[3], windowSize.y);
    EXPECT_COLOR(at(windowSize.x - 5, windowSize.y - 5), blue);

    // Rebinding the target shows that its red content survived the later window draw.
    target.bind();
    EXPECT_COLOR(at(16, 16, 32), red);
}

TEST_F(ShaderDraw, ScreenFormLeavesCullingAndDepthOn) {
    ShaderBuffer vertices, uvs;
    screenQuad(vertices, uvs, 0.0f, 0.0f, 10.0f, 10.0f);
    // With the second flag false, only culling changes; the explicit glDisable then sets up the
    // state the draw must undo.
    Shader::set2DState(true, false);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)); // false depth flag leaves it alone
    glDisable(GL_DEPTH_TEST);

    // After the screen-form draw, culling and depth testing are both expected to be on again,
    // whatever they were before.
    Shader::drawGL(vertices, uvs, glm::vec4(1.0f), 0, TextureStorage::SYSTEM, GL_TRIANGLES, nullptr,
                   Shader::textShader);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    Shader::set2DState(true, true);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // With the first flag false, both culling and depth testing come back on, even though the
    // second flag is true.
    Shader::set2DState(false, true);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ShaderDraw, EmptyAndNeverFilledBuffersDrawNothing) {
    ShaderBuffer vertices, uvs, indices;
    // Zero-element buffers must draw nothing and not fail the size asserts.
    vertices.bufferData(std::vector<glm::vec3>());
    uvs.bufferData(std::vector<glm::vec2>());
    EXPECT_EQ(vertices.getSize(), 0);
    Shader::drawGL(vertices, uvs, 0, glm::mat4(1.0f), TextureStorage::SYSTEM, nullptr,
                   Shader::textureShader);

    ShaderBuffer fresh, freshColors, freshIndices;
    // Buffers that were never filled, indices included, must be accepted by drawGL as empty.
    Shader::drawGL(fresh, freshColors, freshIndices, glm::mat4(1.0f), GL_TRIANGLES, nullptr,
                   Shader::colorShader);
    EXPECT_COLOR(at(insideSquare.x, insideSquare.y), clearColor);

    // Re-uploading replaces contents and count.
    vertices.bufferData(levelSquare);
    // getSize counts elements, not bytes: the six vec3 of levelSquare give 6.
    EXPECT_EQ(vertices.getSize(), 6);
    unsigned int name = vertices.getBuffer();
    // The count follows the new upload, while the GL buffer name is kept rather than reallocated.
    vertices.bufferData(std::vector<glm::vec3>(3));
    EXPECT_EQ(vertices.getSize(), 3);
    EXPECT_EQ(vertices.getBuffer(), name);

    // Moving hands the GL buffer over.
    ShaderBuffer moved(std::move(vertices));
    EXPECT_EQ(moved.getBuffer(), name);
    EXPECT_EQ(moved.getSize(), 3);
    // The moved-from buffer reports zero elements, so it holds no buffer any more.
    EXPECT_EQ(vertices.getSize(), 0);
}

// A destroyed target does not return its slot: b gets the slot after a's, and the system count
// grows by two.
TEST_F(ShaderDraw, EveryTargetTakesAFurtherSystemSlot) {
    int first = 0;
    {
        ShaderTexture a(16, 16);
        first = a.getTexture();
    }
    ShaderTexture b(16, 16);
    EXPECT_EQ(b.getTexture(), first + 1);
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), first + 2);
}

// ---------------------------------------------------------------------------

namespace {

// Writes passed from position, so the fragment stage's input is actually fed and the link has
// nothing to complain about.
const char* goodVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
out vec3 passed;
void main() { passed = position; gl_Position = vec4(position, 1); }
)";

// Only used is read; unused is there so that UniformsAreAddressedByIndex can look up a uniform the
// compiler may drop.
const char* goodFragment = R"(#version 330 core
in vec3 passed;
uniform vec4 used;
uniform vec4 unused;
layout(location = 0) out vec4 color;
void main() { color = used + vec4(passed, 0); }
)";

} // namespace

TEST(ShaderCompile, ResultsAndMessages) {
    QUILLMOOR_REQUIRE_GL(windowSize);

    const struct {
        const char* name;
        const char* vertex;
        const char* fragment;
        // 1 accepts any non-negative program name. The failures are -1 (vertex), -2 (fragment) and
        // -3 (link).
        int result; // 1: any program name
        const char* message;
        int level;
    } cases[] = {
        {"good", goodVertex, goodFragment, 1, nullptr, LOG_ERROR},
        {"vertex syntax", "#version 330 core\nvoid main() { oops }\n", goodFragment, -1,
         "Vertex Shader compilation error:", LOG_ERROR},
        {"fragment syntax", goodVertex, "#version 330 core\nvoid main() { 1 = 2; }\n", -2,
         "Fragment Shader compilation error:", LOG_ERROR},
        {"link: no main", "#version 330 core\nvoid notMain() { gl_Position = vec4(0); }\n",
         goodFragment, -3, "Shader link error:", LOG_ERROR},
        // Mesa warns at link time about an input no stage writes: still a program.
        {"link warning only", "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n",
         "#version 330 core\nin vec3 missing;\nout vec4 c;\nvoid main() { c = vec4(missing, "
         "1); }\n",
         1, "missing", LOG_WARNING},
        // A warning in the info log is no failure.
        {"warning only",
         "#version 330 core\n#extension GL_QUILLMOOR_nonexistent : warn\n"
         "layout(location = 0) in vec3 position;\nout vec3 passed;\n"
         "void main() { passed = position; gl_Position = vec4(position, 1); }\n",
         goodFragment, 1, "GL_QUILLMOOR_nonexistent", LOG_WARNING},
    };

    for (const auto& c : cases) {
        LogCapture log;
        Shader shader;
        int result = shader.compile(c.vertex, c.fragment);
        // Successful cases, the warning ones included, must log no errors, so warnings may not be
        // reported at LOG_ERROR.
        if (c.result == 1) {
            EXPECT_GE(result, 0) << c.name << "\n" << log.text();
            EXPECT_EQ(log.entries(LOG_ERROR).size(), 0u) << c.name << "\n" << log.text();
        } else {
            EXPECT_EQ(result, c.result) << c.name << "\n" << log.text();
        }
        // The level is consulted only when a message is given; the good case's LOG_ERROR is never
        // checked.
        if (c.message != nullptr) {
            EXPECT_TRUE(log.contains(c.message, c.level)) << c.name << "\n" << log.text();
        }
    }
}

TEST(ShaderCompile, UniformsAreAddressedByIndex) {
    QUILLMOOR_REQUIRE_GL(windowSize);
    Shader shader;
    ASSERT_GE(shader.compile(goodVertex, goodFragment), 0);

    LogCapture log;
    // Indices are handed out in call order, starting at 0.
    EXPECT_EQ(shader.addUniform("used"), 0);
    // The compiler drops a uniform nothing reads.
    EXPECT_EQ(shader.addUniform("unused"), -1);
    EXPECT_TRUE(log.containsExact("Can't find GLSL Uniform \"unused\"!")) << log.text();
    // A failed lookup takes no index, so the next name gets 1. Repeating a name adds a new index
    // for the same location.
    EXPECT_EQ(shader.addUniform("used"), 1);
    EXPECT_EQ(shader.getUniform(0), shader.getUniform(1));
}

namespace {

// Death tests run first, before any context: the child opens its own.
void drawMismatchedStreams() {
    GLTestContext::open(windowSize);
    ShaderBuffer v, uvs;
    // Counts 3 and 2, with the byte sizes of a vec3 and a vec2, so the two streams differ in
    // length.
    v.bufferData(3, 12, nullptr);
    uvs.bufferData(2, 8, nullptr);
    Shader::drawGL(v, uvs, 0, glm::mat4(1.0f), TextureStorage::SYSTEM, nullptr,
                   Shader::textureShader);
}

void drawPartialTriangle() {
    GLTestContext::open(windowSize);
    ShaderBuffer v, colors;
    // Four vertices is no whole number of triangles for GL_TRIANGLES.
    v.bufferData(4, 12, nullptr);
    colors.bufferData(4, 12, nullptr);
    Shader::drawGL(v, colors, glm::mat4(1.0f), GL_TRIANGLES, nullptr, Shader::colorShader);
}

} // namespace

TEST(ShaderDeathTest, BrokenContracts) {
    // The assertion report goes to standard output; the death test reads stderr.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Shader s;
            s.getUniform(-1);
        },
        "n >= 0");
    // A fresh Shader has no uniforms, so even index 0 is out of range.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Shader s;
            s.getUniform(0);
        },
        "n < uniforms.size\\(\\)");
    // use() requires a compiled program.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Shader s;
            s.use();
        },
        "programID >= 0");
    // unbind requires that data was uploaded at least once.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            ShaderBuffer b;
            b.unbind(0);
        },
        "created == true");
    // The expected texts are regular expressions, so the parentheses in the assert conditions are
    // escaped.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            drawMismatchedStreams();
        },
        "vertices.getSize\\(\\) == uvs.getSize\\(\\)");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            drawPartialTriangle();
        },
        "\\(vertices.getSize\\(\\) % 3\\) == 0");
}
