#ifndef QUILLMOOR_SYSTEM_WINDOWSDL_H
#define QUILLMOOR_SYSTEM_WINDOWSDL_H

#include <string>

#include <glm/vec2.hpp>

#include "global/global.h"

typedef struct SDL_Window SDL_Window;
typedef struct _SDL_GameController SDL_GameController;
typedef void* SDL_GLContext;
union SDL_Event;

// The SDL2 backend of Window.
class WindowSDL {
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
    static void setTextStartCheck(bool (*startsText)(KeyboardButton key));

    static void setClipboard(const char* text);
    static const char* getClipboard();

    static void inputPositionCallback(int x, int y);

    // Translation of SDL input codes into our code space. The mouse, button and
    // axis forms return KeyUnknown for numbers that have no code (dropped events).
    static KeyboardButton keyFromSDL(int sdlKey);
    static KeyboardButton mouseButtonFromSDL(int button);
    static KeyboardButton controllerButtonFromSDL(int button);
    static KeyboardButton controllerAxisFromSDL(int axis);

private:
    // The steps of initialize, each returning its failure codes.
    static int startSDL();
    static int createWindow();
    static void openController();

    // Sees every event as the system queues it, before any is handled.
    static int watchQueuedEvent(void* data, SDL_Event* event);

    // A resize from outside (window manager, user) to s.
    static void followResize(glm::ivec2 s);

    static glm::ivec2 size;
    static glm::ivec2 windowedSize; // to return to when full screen ends
    static bool fullscreen;
    static bool mousegrab;
    static bool textinput;
    static bool (*textStartCheck)(KeyboardButton key);
    static SDL_Window* window;
    static SDL_GLContext context;
    static SDL_GameController* controller;

    // Our own copy of the last clipboard text; SDL's copy is freed at once.
    static std::string clipboardText;
};

#endif
