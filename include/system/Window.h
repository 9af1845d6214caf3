#ifndef QUILLMOOR_SYSTEM_WINDOW_H
#define QUILLMOOR_SYSTEM_WINDOW_H

#include <glm/vec2.hpp>

// The one application window with its GL context and input events. Every call
// forwards to WindowSDL; setSize also tells the GUI, the camera and the viewport.
class Window {
public:
    static int initialize();
    static void eventHandling();
    static void swapBuffers();
    static void shutdown();

    static void setSize(glm::ivec2 s);
    static glm::ivec2 getSize();

    static void setFullscreen(bool f);
    static bool getFullscreen();

    static void setMousegrab(bool g);
    static bool getMousegrab();

    static void setTextInput(bool t);
    static bool getTextInput();

    static void setClipboard(const char* text);
    static const char* getClipboard();

    static void inputPositionCallback(int x, int y);
};

#endif
