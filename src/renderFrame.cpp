#include "renderFrame.h"

#include <new>

#include "Game.h"
#include "Log.h"
#include "Render.h"
#include "RunTime.h"
#include "UI.h"
#include "system/Window.h"
#include "utils/memoryReserve.h"

// Nothing of a frame catches std::bad_alloc: the GUI library and the GL
// driver cannot be unwound. The reserve serves a refusal anywhere in it.
void renderFrame() {
    Render::display();
    UI::display();
    Window::swapBuffers();
    RunTime::updateFPS();
    afterMemoryShortage();
}

// The level goes first: it holds most of what the program took, and it is
// shown again by loading it anew.
void afterMemoryShortage() {
    if (memoryReserveWasUsed()) {
        OwnCatchScope ownCatch;
        try {
            bool levelShown = Game::isLoaded();
            if (levelShown)
                Game::destroy();
            Log::outOfMemory(LOG_ERROR, {levelShown ? "Out of memory: the reserve served, and the "
                                                      "level is let go!"
                                                    : "Out of memory: the reserve served!"});
        } catch (std::bad_alloc&) {
        }
    }
    retakeMemoryReserve();
}
