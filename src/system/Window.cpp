#include "system/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "Camera.h"
#include "UI.h"
#include "system/WindowSDL.h"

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

void Window::setSize(glm::ivec2 s) {
    WindowSDL::setSize(s);
    UI::setSize(s);
    Camera::setSize(s);
    // Before the window (or after it) there is no GL context to tell.
    if (SDL_GL_GetCurrentContext() != nullptr)
        glViewport(0, 0, s.x, s.y);
}

glm::ivec2 Window::getSize() {
    return WindowSDL::getSize();
}

void Window::setFullscreen(bool f) {
    WindowSDL::setFullscreen(f);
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

void Window::setClipboard(const char* text) {
    WindowSDL::setClipboard(text);
}

const char* Window::getClipboard() {
    return WindowSDL::getClipboard();
}

void Window::inputPositionCallback(int x, int y) {
    WindowSDL::inputPositionCallback(x, y);
}
