#include "system/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/common.hpp>

#include "Camera.h"
#include "Log.h"
#include "UI.h"
#include "system/WindowSDL.h"
#include "utils/inputLimits.h"
#include "utils/memoryReserve.h"

int Window::initialize() {
    return WindowSDL::initialize();
}

void Window::eventHandling() {
    WindowSDL::eventHandling();
}

void Window::swapBuffers() {
    WindowSDL::swapBuffers();
}

void Window::shutdown() {
    WindowSDL::shutdown();
}

namespace {

// Logs why width x height cannot be the window's size: it is `comparison`
// than `bound`.
int refuseSize(long long width, long long height, const char* comparison, glm::ivec2 bound,
               const char* reason, int error) {
    Log::get(LOG_USER) << "set-size-Error: " << width << "x" << height << " is " << comparison
                       << " than " << bound.x << "x" << bound.y << ", " << reason << '\n';
    return error;
}

// Both sides within what GL draws, so their product is far from overflowing.
uint64_t pixelsOf(long long width, long long height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

} // namespace

int Window::checkSize(long long width, long long height) {
    if ((width < 1) || (height < 1))
        return refuseSize(width, height, "smaller", glm::ivec2(1, 1), "the least a window can be",
                          sizeTooSmall);
    glm::ivec2 drawable = getDrawableLimit();
    if ((width > drawable.x) || (height > drawable.y))
        return refuseSize(width, height, "larger", drawable, "the most GL can draw", sizeTooLarge);
    if (pixelsOf(width, height) > inputLimits::windowPixels) {
        Log::get(LOG_USER) << "set-size-Error: " << width << "x" << height << " has "
                           << pixelsOf(width, height) << " pixels, more than the "
                           << inputLimits::windowPixels << " a window may have" << '\n';
        return sizeTooLarge;
    }
    return 0;
}

namespace {

// The GUI, the camera and the viewport draw at s.
void drawAt(glm::ivec2 s) {
    {
        // Before the window (or after it) there is no GL context to tell.
        NoUnwindScope driver;
        if (SDL_GL_GetCurrentContext() != nullptr)
            glViewport(0, 0, s.x, s.y);
    }
    UI::setSize(s);
    Camera::setSize(s);
}

// In full screen the window keeps the desktop's size, and the GUI, the
// camera and the viewport with it: s is the windowed size leaving it gives
// back.
int sizeAs(glm::ivec2 s, bool (*store)(glm::ivec2)) {
    int error = Window::checkSize(s.x, s.y);
    if (error != 0)
        return error;
    bool taken = false;
    {
        // The window system and the GL driver resize its buffers.
        NoUnwindScope driver;
        taken = store(s);
    }
    if (taken)
        drawAt(s);
    return 0;
}

} // namespace

int Window::setSize(glm::ivec2 s) {
    return sizeAs(s, WindowSDL::setSize);
}

int Window::recordSize(glm::ivec2 s) {
    return sizeAs(s, WindowSDL::recordSize);
}

void Window::followSize(glm::ivec2 s) {
    drawAt(s);
}

glm::ivec2 Window::getSize() {
    return WindowSDL::getSize();
}

glm::ivec2 Window::heldWithin(glm::ivec2 s, bool pixelFigure) {
    glm::ivec2 held = glm::clamp(s, glm::ivec2(1, 1), getDrawableLimit());
    const uint64_t figure = inputLimits::windowPixels;
    if (!pixelFigure || (pixelsOf(held.x, held.y) <= figure))
        return held;
    // Both sides shrink by the same factor; what rounding leaves past the
    // figure comes off the longer side.
    double scale =
        std::sqrt(static_cast<double>(figure) / static_cast<double>(pixelsOf(held.x, held.y)));
    held = glm::max(glm::ivec2(glm::dvec2(held) * scale), glm::ivec2(1, 1));
    while (pixelsOf(held.x, held.y) > figure)
        held[(held.x >= held.y) ? 0 : 1]--;
    return held;
}

glm::ivec2 Window::getDrawableLimit() {
    if (SDL_GL_GetCurrentContext() == nullptr)
        return glm::ivec2(16384, 16384);
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0, texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    const GLint side = std::min(renderbuffer, texture);
    return glm::ivec2(std::min(viewport[0], side), std::min(viewport[1], side));
}

glm::ivec2 Window::getDrawableSize() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if ((window == nullptr) || (SDL_GL_GetCurrentContext() == nullptr))
        return glm::ivec2(0, 0);
    glm::ivec2 s(0, 0);
    if (!WindowSDL::askX11ForSize(window, s))
        SDL_GL_GetDrawableSize(window, &s.x, &s.y);
    return s;
}

void Window::setFullscreen(bool f) {
    WindowSDL::setFullscreen(f);
}

void Window::recordFullscreen(bool f) {
    glm::ivec2 before = getSize();
    WindowSDL::recordFullscreen(f);
    if (getSize() != before)
        drawAt(getSize());
}

bool Window::getFullscreen() {
    return WindowSDL::getFullscreen();
}

void Window::setMousegrab(bool g) {
    WindowSDL::setMousegrab(g);
}

bool Window::getMousegrab() {
    return WindowSDL::getMousegrab();
}

void Window::setTextInput(bool t) {
    WindowSDL::setTextInput(t);
}

bool Window::getTextInput() {
    return WindowSDL::getTextInput();
}

void Window::setTextStartCheck(TextStartCheck startsText) {
    WindowSDL::setTextStartCheck(startsText);
}

void Window::setClipboard(const char* text) {
    WindowSDL::setClipboard(text);
}

const char* Window::getClipboard() {
    return WindowSDL::getClipboard();
}

void Window::inputPositionCallback(int x, int y) {
    WindowSDL::inputPositionCallback(x, y);
}
