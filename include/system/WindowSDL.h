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

    // False where the window keeps its size: in full screen s is only the
    // windowed size leaving it gives back.
    static bool setSize(glm::ivec2 s);
    static glm::ivec2 getSize();

    static void setFullscreen(bool f);
    static bool getFullscreen();

    // The size and the mode as setSize and setFullscreen leave them (the
    // windowed size recorded on entering full screen or asked for in it, and
    // given back on leaving it, included), with the window itself left as it
    // is: it takes them with the next mode given to it (or, out of full
    // screen, the next size). Nothing waits for the window system.
    static bool recordSize(glm::ivec2 s);
    static void recordFullscreen(bool f);

    static void setMousegrab(bool g);
    static bool getMousegrab();

    static void setTextInput(bool t);
    static bool getTextInput();
    static void setTextStartCheck(bool (*startsText)(KeyboardButton key));

    static void setClipboard(const char* text);
    static const char* getClipboard();

    static void inputPositionCallback(int x, int y);

    // The size of `window` as the X server has it, into s; false (s unchanged)
    // under another video driver. SDL reports the size it asked for, which a
    // server without window manager may not have given the window.
    static bool askX11ForSize(SDL_Window* window, glm::ivec2& s);

    // Translation of SDL input codes into our code space. The mouse, button and
    // axis forms return KeyUnknown for numbers that have no code (dropped events).
    static KeyboardButton keyFromSDL(int sdlKey);
    static KeyboardButton mouseButtonFromSDL(int button);
    static KeyboardButton controllerButtonFromSDL(int button);
    static KeyboardButton controllerAxisFromSDL(int axis);

private:
    // The steps of initialize, each returning its failure codes.
    static int startSDL();
    // SDL's video on a driver that shows the window to the user: SDL_VIDEODRIVER's
    // choice, else the first of SDL's drivers that shows one, a named display
    // that does not open at once asked again for about 2 s. -1, with the
    // refusal logged, where none starts.
    static int startVideo();
    static int createWindow();
    static void openController();

    // Sees every event as the system queues it, before any is handled.
    static int watchQueuedEvent(void* data, SDL_Event* event);
    // One event to the GUI's handlers; false when it found no memory and now
    // waits to be handled again.
    static bool handleOrKeep(SDL_Event& event);
    static void handleEvent(SDL_Event& event);
    static bool quitRequested();

    // A resize from outside (window manager, user) to s.
    static void followResize(glm::ivec2 s);
    // The size the window has, which after a full-screen change may not be
    // what SDL reports.
    static glm::ivec2 realSize();
    // Follows the window's real size while SDL's may differ from it (see
    // sizeInDoubt).
    static void followRealSize();
    // The windowed size recorded on entering full screen, and the mode.
    static void recordMode(bool f);
    // In full screen (with a window), records s as the windowed size to
    // return to and is true: the window keeps the desktop's size.
    static bool keepsForLeaving(glm::ivec2 s);
    // Gives the window the size s where it or SDL has another.
    static void resizeWindowTo(glm::ivec2 s);
    static bool windowIsFullscreen();

    static glm::ivec2 size;
    static glm::ivec2 windowedSize; // to return to when full screen ends
    // The size the window had as full screen began, which full screen keeps
    // without a window manager.
    static glm::ivec2 enteredFrom;
    // Set by a full-screen change, cleared once SDL's size is the window's:
    // SDL takes the size it asked for as the window's at once, and then drops
    // the resize event that brings the window there.
    static bool sizeInDoubt;
    // Set where a size or a mode was recorded and not given to the window,
    // cleared once the window has both again.
    static bool windowLags;
    static bool fullscreen;
    static bool mousegrab;
    static bool textinput;
    // False for a single-buffered surface, whose swap shows nothing and
    // waits for nothing.
    static bool swapPresents;
    static bool (*textStartCheck)(KeyboardButton key);
    static SDL_Window* window;
    static SDL_GLContext context;
    static SDL_GameController* controller;

    // Our own copy of the last clipboard text; SDL's copy is freed at once.
    static std::string clipboardText;
};

#endif
