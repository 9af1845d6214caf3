// The window's size as the X server has it. Kept apart: the X headers define
// names (None, Bool, Status) that clash with ordinary code.
#include "system/WindowSDL.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool WindowSDL::askX11ForSize(SDL_Window* window, glm::ivec2& s) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if ((window == nullptr) || !SDL_GetWindowWMInfo(window, &info) ||
        (info.subsystem != SDL_SYSWM_X11))
        return false;

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                     &depth) == 0)
        return false;
    s = glm::ivec2(static_cast<int>(w), static_cast<int>(h));
    return true;
#else
    (void)window;
    (void)s;
    return false;
#endif
}
