#include "renderFrame.h"

#include <new>

#include "Log.h"
#include "Render.h"
#include "RunTime.h"
#include "UI.h"
#include "system/Window.h"

// The handler allocates nothing: what the frame left half made (the GUI's
// frame, the drawing state) is ended or reset, and the level stays as it is,
// since no drawing leaves it half changed.
void renderFrame() {
    try {
        Render::display();
        UI::display();
        Window::swapBuffers();
        RunTime::updateFPS();
    } catch (std::bad_alloc&) {
        UI::dropFrame();
        Log::outOfMemory(LOG_ERROR, {"Out of memory drawing a frame; it is dropped!"});
    }
}
