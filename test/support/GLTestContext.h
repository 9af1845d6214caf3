#ifndef QUILLMOOR_TEST_SUPPORT_GLTESTCONTEXT_H
#define QUILLMOOR_TEST_SUPPORT_GLTESTCONTEXT_H

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

// The real window and GL 3.3 core context for test programs, opened once per
// process the way the program starts: Window::initialize, Shader::initialize,
// TextureManager::initialize (so system slot 0 is the white texture). Later
// calls return the first result. Needs a display (the test command runs
// under Xvfb); without one SDL falls back to its offscreen driver.
class GLTestContext {
public:
    // size: the window size to open with (the default of the program otherwise).
    static bool open(glm::ivec2 size = glm::ivec2(0, 0));
    static bool isOpen();

    // Why open() failed, for the test message.
    static const std::string& error();

    // Shader::shutdown and Window::shutdown; open() may not be called again.
    static void close();

    // Keeps every shared library loaded now in memory for the rest of the
    // process. Call before Window::shutdown: SDL then unloads the GL driver,
    // whose leftovers the leak checker could no longer attribute (and so not
    // match against the suppressions of the GL driver). close() does it itself.
    static void keepLoadedLibraries();

    // Name of SDL's video driver in use ("x11", "offscreen", ...).
    static std::string videoDriver();

    // RGBA bytes of a rectangle of the currently bound read framebuffer, rows
    // from the bottom as GL gives them. For the window, read before swapping.
    static std::vector<unsigned char> readPixels(int x, int y, int w, int h);

    // One pixel as colour 0..1, x and y in window coordinates (origin top left)
    // of a framebuffer of the given height.
    static glm::vec4 pixelTopLeft(int x, int y, int height);
};

// Fails the current test (fatally) when no GL context can be had.
// An optional argument gives the window size for the first opening.
#define QUILLMOOR_REQUIRE_GL(...)                                                                  \
    ASSERT_TRUE(GLTestContext::open(__VA_ARGS__)) << "no GL 3.3 context: " << GLTestContext::error()

#endif
