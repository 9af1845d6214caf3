#ifndef QUILLMOOR_SYSTEM_WINDOW_H
#define QUILLMOOR_SYSTEM_WINDOW_H

#include <glm/vec2.hpp>

#include "global/global.h"

// The one application window with its GL context and input events. Every call
// forwards to WindowSDL; setSize also tells the GUI, the camera and the viewport.
class Window {
public:
    static int initialize();
    static void eventHandling();
    static void swapBuffers();
    static void shutdown();

    // Resizes the window and tells the GUI, the camera and the viewport; 0.
    // In full screen the window, and they with it, keep the desktop's size:
    // s is the windowed size leaving full screen gives back.
    // Every size asked for comes through here (a resize from outside comes
    // through followSize, held by heldWithin): one with a side
    // past getDrawableLimit() would end the program with an X error, one of
    // more than inputLimits::windowPixels would cost seconds and gigabytes a
    // frame, and one below a pixel leaves nothing to draw the GUI in, so
    // either is logged and refused (sizeTooLarge, sizeTooSmall), and nothing
    // changes, in full screen too.
    static int setSize(glm::ivec2 s);
    static constexpr int sizeTooLarge = -1;
    static constexpr int sizeTooSmall = -2;
    // setSize's check alone, for sizes read wider than an int (a typed
    // field): 0, or the code after logging why, with the values as given.
    static int checkSize(long long width, long long height);
    // setSize with the window itself left as it is until it is next given a
    // mode or (out of full screen) a size: what a line passed over in a
    // configuration file still does, at no cost.
    static int recordSize(glm::ivec2 s);
    // The size the window system gave the window, held within heldWithin:
    // the GUI, the camera and the viewport take it. Full screen takes the
    // desktop's size, which may have more pixels than setSize gives.
    static void followSize(glm::ivec2 s);
    static glm::ivec2 getSize();
    // The size a resize from outside to s leaves the window: each side from 1
    // to what getDrawableLimit() allows and, with `pixelFigure` (not in full
    // screen, which takes the desktop's size), shrunk in its shape to at most
    // inputLimits::windowPixels.
    static glm::ivec2 heldWithin(glm::ivec2 s, bool pixelFigure);
    // The longest sides the current GL context draws in the window's frame:
    // its viewport and renderbuffer limits, and its texture limit, since a
    // driver may keep the window's buffers as textures; 16384 each before
    // there is a context.
    static glm::ivec2 getDrawableLimit();
    // The pixels of the current GL context's window, which may differ from
    // getSize() (a refused or pending resize, high-density screens); (0, 0)
    // without a context.
    static glm::ivec2 getDrawableSize();

    static void setFullscreen(bool f);
    // setFullscreen with the window left as it is (see recordSize): the
    // windowed size (the size on entering full screen, or the last one asked
    // for in it) is the size again on leaving it.
    static void recordFullscreen(bool f);
    static bool getFullscreen();

    static void setMousegrab(bool g);
    static bool getMousegrab();

    static void setTextInput(bool t);
    static bool getTextInput();

    // While text input is off, a key press that `startsText` accepts turns the
    // system's text input on the moment the system queues it: the keys typed
    // right after it, queued in the same batch before any of it is handled,
    // then arrive with their characters. After the batch, text input is again
    // as setTextInput last left it.
    typedef bool (*TextStartCheck)(KeyboardButton key);
    static void setTextStartCheck(TextStartCheck startsText);

    static void setClipboard(const char* text);
    static const char* getClipboard();

    static void inputPositionCallback(int x, int y);
};

#endif
