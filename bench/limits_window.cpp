// The window at its size figure and screenshots of it: a configuration file
// of one line, "set size W H", then frames with the GUI; and the same window
// showing a picture of noise (no two neighbouring pixels alike, which no PNG
// filter or compressor shortens) taken with a screenshot, timed until its
// write's result reaches the main thread in a frame. Besides the shapes at
// the figure, the sizes of the largest real displays and of the GL limit.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <epoxy/gl.h>

#include "LimitCases.h"
#include "Render.h"
#include "UserFolders.h"
#include "commands/Command.h"
#include "system/Window.h"

namespace {

const char* const configName = "/config.ini";
const int frames = 10;

struct Size {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

bool writeSizeConfig(const std::string& dir, Size s) {
    mkdir((dir + "/base").c_str(), 0700);
    mkdir((dir + "/base/sshots").c_str(), 0700);
    return writeBytes(dir + configName, "set size " + std::to_string(s.width) + " " +
                                            std::to_string(s.height) + "\n");
}

// What a size line cost: the file's code, or 1 when the window does not have
// the size asked for (refused, or held to a smaller one).
int runSizeConfig(const std::string& dir, Size s) {
    int code = Command::executeFile(dir + configName);
    if (code != 0)
        return code;
    return (Window::getDrawableSize() == glm::ivec2(s.width, s.height)) ? 0 : 1;
}

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Every pixel of the window a hash of its place: the worst picture for the
// encoder's time and for the file's size.
void drawNoise() {
    static GLuint program = 0, vertexArray = 0;
    if (program == 0) {
        const char* vertex = "#version 330 core\n"
                             "void main() {\n"
                             "    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                             "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                             "}\n";
        const char* fragment =
            "#version 330 core\n"
            "out vec4 colour;\n"
            "uint mixed(uint x) {\n"
            "    x ^= x >> 16; x *= 0x7feb352du; x ^= x >> 15;\n"
            "    x *= 0x846ca68bu; x ^= x >> 16; return x;\n"
            "}\n"
            "void main() {\n"
            "    uvec2 p = uvec2(gl_FragCoord.xy);\n"
            "    uint h = mixed(p.x ^ mixed(p.y + 0x9e3779b9u));\n"
            "    colour = vec4(uvec4(h, h >> 8, h >> 16, 255u) & 255u) / 255.0;\n"
            "}\n";
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
        glLinkProgram(program);
        glGenVertexArrays(1, &vertexArray);
    }
    GLint previousProgram = 0, previousArray = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glUseProgram(static_cast<GLuint>(previousProgram));
    if (depth)
        glEnable(GL_DEPTH_TEST);
    if (blend)
        glEnable(GL_BLEND);
}

// The screenshot's write result, once a frame handed it on.
bool shotDelivered = false;

void delivered(int written) {
    if (written != 0)
        std::fprintf(stderr, "screenshot not written (%d)\n", written);
    shotDelivered = true;
}

int runScreenshot(const std::string& dir, Size s) {
    int code = runSizeConfig(dir, s);
    if (code != 0) {
        shotDelivered = true;
        return code;
    }
    // The driver takes the window's new size in a frame: the picture is
    // taken in the next one, as the console's command would be.
    Render::display();
    Window::swapBuffers();
    Render::display();
    drawNoise();
    code = Render::screenShot(screenshotStem().c_str(), delivered);
    if (code != 0)
        shotDelivered = true;
    return code;
}

// The largest window GL draws here (the bound before there was a figure),
// the worst shapes at the figure (the longest side GL draws, either way
// round), the largest real displays (8K, 5K), a 32:9 display, either way
// round, the figure's own shape (a 4K display) and a common desktop.
const Size sizes[] = {
    {16384, 16384}, {16384, 506}, {506, 16384}, {7680, 4320}, {5120, 2880},
    {5120, 1440},   {1440, 5120}, {3840, 2160}, {2560, 1440},
};

const int registered = [] {
    for (const Size& s : sizes) {
        LimitCase size{"window/size-" + s.name(), "windowPixels",
                       [s](const std::string& dir) { return writeSizeConfig(dir, s); },
                       [s](const std::string& dir) { return runSizeConfig(dir, s); }};
        size.frames = frames;
        size.gui = true;
        addLimitCase(size);

        LimitCase shot{"window/sshot-" + s.name(), "windowPixels",
                       [s](const std::string& dir) { return writeSizeConfig(dir, s); },
                       [s](const std::string& dir) { return runScreenshot(dir, s); }};
        shot.gui = true;
        shot.framesUntil = [] { return shotDelivered; };
        addLimitCase(shot);
    }
    return 0;
}();

} // namespace
