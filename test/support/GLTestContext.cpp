/*
 * Opens the program's real window, shader and texture systems once per process for test programs,
 * and then reads pixels back from GL. A file-local state records whether the context was never
 * opened, is open, failed, or was closed, and `failure` keeps the message of the first failed
 * step. open() runs the window, shader and texture initializers in that order. A closed or failed
 * context is never opened again. close() first pins every loaded shared library and then shuts
 * down the shader and window systems.
 */
#include "support/GLTestContext.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include "TextureManager.h"
#include "system/Shader.h"
#include "system/Window.h"
#include "system/WindowSDL.h"

namespace {
// Closed is the only state from which open() tries anything; Failed and Finished both make later
// calls return false.
enum class State { Closed, Open, Failed, Finished };
State state = State::Closed;
std::string failure;
} // namespace

bool GLTestContext::open(glm::ivec2 size) {
    if (state == State::Open)
        return true;
    if (state != State::Closed)
        return false;

    if ((size.x > 0) && (size.y > 0))
        WindowSDL::setSize(size);

    // Set before the first initializer, so a failure at any step leaves Failed and a later open()
    // returns false without retrying.
    state = State::Failed;
    int res = Window::initialize();
    if (res != 0) {
        failure = "Window::initialize returned " + std::to_string(res) + ": " + SDL_GetError();
        return false;
    }
    res = Shader::initialize();
    if (res != 0) {
        failure = "Shader::initialize returned " + std::to_string(res);
        return false;
    }
    res = TextureManager::initialize();
    if (res != 0) {
        failure = "TextureManager::initialize returned " + std::to_string(res);
        return false;
    }

    state = State::Open;
    return true;
}

bool GLTestContext::isOpen() {
    return state == State::Open;
}

const std::string& GLTestContext::error() {
    return failure;
}

void GLTestContext::keepLoadedLibraries() {
    // The callback returns 0 so the walk goes on over every loaded object.
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) -> int {
            // The main program reports an empty name and is skipped. RTLD_NOLOAD loads nothing
            // new; it only adds a reference to an object that is already loaded, so a later unload
            // by SDL does not drop it.
            if ((info->dlpi_name != nullptr) && (info->dlpi_name[0] != '\0'))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD); // one more reference
            return 0;
        },
        nullptr);
}

void GLTestContext::close() {
    if (state == State::Open) {
        keepLoadedLibraries();
        Shader::shutdown();
        Window::shutdown();
    }
    // Set even when the context was never opened, so open() after close() always fails.
    state = State::Finished;
}

std::string GLTestContext::videoDriver() {
    const char* name = SDL_GetCurrentVideoDriver();
    return (name != nullptr) ? name : "";
}

std::vector<unsigned char> GLTestContext::readPixels(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // Packs rows with no padding, so the buffer of w*h*4 bytes holds exactly what GL writes for
    // any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

glm::vec4 GLTestContext::pixelTopLeft(int x, int y, int height) {
    // Turns a top-left row into GL's bottom-up row, e.g. y 0 in a framebuffer of height 600 reads
    // GL row 599.
    std::vector<unsigned char> p = readPixels(x, height - 1 - y, 1, 1);
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}
