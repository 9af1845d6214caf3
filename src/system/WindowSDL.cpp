#include "system/WindowSDL.h"

#include <new>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/common.hpp>

#include "Log.h"
#include "RunTime.h"
#include "UI.h"
#include "config.h"
#include "system/Keys.h"
#include "system/Window.h"
#include "utils/memoryReserve.h"

glm::ivec2 WindowSDL::size(DEFAULT_WIDTH, DEFAULT_HEIGHT);
glm::ivec2 WindowSDL::windowedSize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
glm::ivec2 WindowSDL::enteredFrom(DEFAULT_WIDTH, DEFAULT_HEIGHT);
bool WindowSDL::sizeInDoubt = false;
bool WindowSDL::windowLags = false;
bool WindowSDL::fullscreen = false;
bool WindowSDL::mousegrab = false;
bool WindowSDL::textinput = false;
bool WindowSDL::swapPresents = true;
bool (*WindowSDL::textStartCheck)(KeyboardButton key) = nullptr;
SDL_Window* WindowSDL::window = nullptr;
SDL_GLContext WindowSDL::context = nullptr;
SDL_GameController* WindowSDL::controller = nullptr;
std::string WindowSDL::clipboardText;

namespace {

const Uint32 subSystems =
    SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
// Started before the video, which picks its driver on its own (startVideo).
const Uint32 subSystemsBesideVideo = subSystems & ~SDL_INIT_VIDEO;

const char* mappingGamepad8116 =
    "341a0000000000000208000000000000,USB GAMEPAD "
    "8116,a:b0,x:b2,start:b7,back:b6,leftstick:b8,rightstick:b9,leftshoulder:b4,rightshoulder:"
    "b5,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,righty:a2,"
    "lefttrigger:,b:b1,y:b3,lefttrigger:a4,righttrigger:a4";

const char* mappingTwinJoystick =
    "10080000000000000100000000000000,Twin USB "
    "Joystick,a:b4,b:b2,y:b0,x:b6,start:b18,back:b16,leftstick:b20,rightstick:b22,leftshoulder:"
    "b12,rightshoulder:b14,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,leftx:a0,lefty:a2,"
    "rightx:a6,righty:a4,lefttrigger:b8,righttrigger:b10";

// The event that found no memory, to be handled first in the next batch.
SDL_Event waitingEvent;
bool eventWaits = false;

// SDL may give no name at all.
const char* nameOrEmpty(const char* name) {
    return (name != nullptr) ? name : "";
}

} // namespace

int WindowSDL::initialize() {
    int error = startSDL();
    if (error == 0)
        error = createWindow();
    if (error != 0)
        return error;

    setMousegrab(mousegrab);
    setTextInput(textinput);
    openController();
    return 0;
}

int WindowSDL::startSDL() {
    if (SDL_Init(subSystemsBesideVideo) != 0) {
        Log::get(LOG_ERROR) << "SDL_Init Error: " << SDL_GetError() << '\n';
        return -1;
    }
    if (startVideo() != 0) {
        SDL_QuitSubSystem(subSystemsBesideVideo);
        return -1;
    }
    SDL_DelEventWatch(&WindowSDL::watchQueuedEvent, nullptr);
    SDL_AddEventWatch(&WindowSDL::watchQueuedEvent, nullptr);

    const struct {
        SDL_GLattr attribute;
        int value;
    } attributes[] = {
        {SDL_GL_RED_SIZE, 8},
        {SDL_GL_GREEN_SIZE, 8},
        {SDL_GL_BLUE_SIZE, 8},
        {SDL_GL_ALPHA_SIZE, 8},
        {SDL_GL_DEPTH_SIZE, 24},
        {SDL_GL_DOUBLEBUFFER, 1},
        {SDL_GL_MULTISAMPLEBUFFERS, 1},
        {SDL_GL_MULTISAMPLESAMPLES, 4},
        {SDL_GL_CONTEXT_MAJOR_VERSION, 3},
        {SDL_GL_CONTEXT_MINOR_VERSION, 3},
        {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE},
    };
    for (const auto& a : attributes) {
        if (SDL_GL_SetAttribute(a.attribute, a.value) != 0) {
            Log::get(LOG_ERROR) << "SDL_GL_SetAttribute Error: " << SDL_GetError() << '\n';
            return -2;
        }
    }
    return 0;
}

int WindowSDL::createWindow() {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    windowedSize = size;
    enteredFrom = size;
    windowLags = false;

    window = SDL_CreateWindow(VERSION, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                              size.y, flags);
    if (window == nullptr) {
        Log::get(LOG_ERROR) << "SDL_CreateWindow Error: " << SDL_GetError() << '\n';
        return -3;
    }

    int w = size.x, h = size.y;
    SDL_GetWindowSize(window, &w, &h);
    size = glm::ivec2(w, h);

    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Log::get(LOG_ERROR) << "SDL_GL_CreateContext Error: " << SDL_GetError() << '\n';
        return -4;
    }

    int doubleBuffered = 1;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    swapPresents = (doubleBuffered != 0);

    // A window manager then keeps every resize within what GL draws; the
    // pixel figure, which no maximum size can tell, is held by followResize.
    const glm::ivec2 drawable = Window::getDrawableLimit();
    SDL_SetWindowMaximumSize(window, drawable.x, drawable.y);
    return 0;
}

void WindowSDL::openController() {
    if (SDL_NumJoysticks() == 0) {
        Log::get(LOG_INFO) << "No Joystick found!" << '\n';
        return;
    }

    SDL_GameControllerAddMapping(mappingGamepad8116);
    SDL_GameControllerAddMapping(mappingTwinJoystick);

    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_IsGameController(i)) {
            controller = SDL_GameControllerOpen(i);
            if (controller != nullptr) {
                Log::get(LOG_INFO)
                    << "Using controller \"" << nameOrEmpty(SDL_GameControllerName(controller))
                    << "\"..." << '\n';
                break;
            }
            Log::get(LOG_WARNING) << "Couldn't open controller \""
                                  << nameOrEmpty(SDL_GameControllerNameForIndex(i)) << "\"!"
                                  << '\n';
        } else {
            Log::get(LOG_WARNING) << "Joystick \"" << nameOrEmpty(SDL_JoystickNameForIndex(i))
                                  << "\" is no compatible controller!" << '\n';
        }
    }
}

KeyboardButton WindowSDL::keyFromSDL(int key) {
    return keyFromSDLKey(key);
}

KeyboardButton WindowSDL::mouseButtonFromSDL(int button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return KeyLeftMouse;
    case SDL_BUTTON_MIDDLE:
        return KeyMiddleMouse;
    case SDL_BUTTON_RIGHT:
        return KeyRightMouse;
    case SDL_BUTTON_X1:
        return KeyFourthMouse;
    case SDL_BUTTON_X2:
        return KeyFifthMouse;
    default:
        return KeyUnknown;
    }
}

KeyboardButton WindowSDL::controllerButtonFromSDL(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return KeyControllerA;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyControllerB;
    case SDL_CONTROLLER_BUTTON_X:
        return KeyControllerX;
    case SDL_CONTROLLER_BUTTON_Y:
        return KeyControllerY;
    case SDL_CONTROLLER_BUTTON_BACK:
        return KeyControllerBack;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return KeyControllerGuide;
    case SDL_CONTROLLER_BUTTON_START:
        return KeyControllerStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return KeyControllerLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return KeyControllerRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return KeyControllerLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return KeyControllerRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KeyControllerDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KeyControllerDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return KeyControllerDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return KeyControllerDpadRight;
    default:
        return KeyUnknown;
    }
}

KeyboardButton WindowSDL::controllerAxisFromSDL(int axis) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return KeyControllerLeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return KeyControllerLeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return KeyControllerRightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return KeyControllerRightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return KeyControllerLeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return KeyControllerRightTrigger;
    default:
        return KeyUnknown;
    }
}

// An event whose handling finds no memory has changed nothing (see the
// handlers) and is handled again: it waits, ahead of the events behind it in
// SDL's queue, for the next batch. A quit request is followed meanwhile.
void WindowSDL::eventHandling() {
    bool handling = true;
    if (eventWaits) {
        eventWaits = false;
        handling = handleOrKeep(waitingEvent);
    }
    SDL_Event event;
    while (handling && SDL_PollEvent(&event))
        handling = handleOrKeep(event);
    if (!handling && quitRequested())
        RunTime::setRunning(false);

    if (sizeInDoubt)
        followRealSize();
    UI::eventsFinished();

    // A key that was to open a layer opened none.
    if (!textinput && SDL_IsTextInputActive())
        SDL_StopTextInput();
}

bool WindowSDL::handleOrKeep(SDL_Event& event) {
    OwnCatchScope ownCatch;
    try {
        handleEvent(event);
        return true;
    } catch (std::bad_alloc&) {
        waitingEvent = event;
        eventWaits = true;
        Log::outOfMemory(LOG_ERROR,
                         {"Out of memory handling an input event; it waits for the next frame!"});
        return false;
    }
}

bool WindowSDL::quitRequested() {
    SDL_PumpEvents();
    SDL_Event quit;
    return SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void WindowSDL::handleEvent(SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        RunTime::setRunning(false);
        break;

    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_RESIZED)
            followResize(glm::ivec2(event.window.data1, event.window.data2));
        break;

    case SDL_KEYDOWN:
    case SDL_KEYUP:
        UI::handleKeyboard(keyFromSDL(event.key.keysym.sym), event.type == SDL_KEYDOWN);
        break;

    case SDL_TEXTEDITING:
        UI::handleText(event.edit.text, true);
        break;

    case SDL_TEXTINPUT:
        UI::handleText(event.text.text, false);
        break;

    case SDL_MOUSEMOTION:
        UI::handleMouseMotion(event.motion.xrel, event.motion.yrel, event.motion.x, event.motion.y);
        break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        KeyboardButton button = mouseButtonFromSDL(event.button.button);
        if (button != KeyUnknown)
            UI::handleMouseClick(event.button.x, event.button.y, button,
                                 event.type == SDL_MOUSEBUTTONUP);
        break;
    }

    case SDL_MOUSEWHEEL:
        if ((event.wheel.x != 0) || (event.wheel.y != 0))
            UI::handleMouseScroll(event.wheel.x, event.wheel.y);
        break;

    case SDL_CONTROLLERAXISMOTION: {
        KeyboardButton axis = controllerAxisFromSDL(event.caxis.axis);
        if (axis != KeyUnknown)
            UI::handleControllerAxis(event.caxis.value / 32768.0f, axis);
        break;
    }

    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        KeyboardButton button = controllerButtonFromSDL(event.cbutton.button);
        if (button != KeyUnknown)
            UI::handleControllerButton(button, event.type == SDL_CONTROLLERBUTTONUP);
        break;
    }

    default:
        break;
    }
}

// SDL turns a whole batch of the window system's events into its own at
// once, before the first is handled, and gives keys their characters only
// while text input is on. The key that opens the console is handled after its
// whole batch was turned, so text input has to start as the key is queued.
int WindowSDL::watchQueuedEvent(void*, SDL_Event* event) {
    if ((event->type == SDL_KEYDOWN) && !textinput && (textStartCheck != nullptr) &&
        !SDL_IsTextInputActive() && textStartCheck(keyFromSDL(event->key.keysym.sym)))
        SDL_StartTextInput();
    return 0;
}

void WindowSDL::followResize(glm::ivec2 s) {
    // Without a window manager nothing holds an outside resize to the maximum
    // size (a window larger than GL can draw aborts in the next swap), and no
    // maximum size holds it to the pixel figure (past it a frame costs
    // seconds): it is brought back within both, the pixel figure aside in
    // full screen. An outside resize is followed, never refused, so one below
    // a pixel becomes one.
    glm::ivec2 within = Window::heldWithin(s, !fullscreen);
    if (within != s)
        SDL_SetWindowSize(window, within.x, within.y);

    // Stored first, so the window is not asked again for the size it has.
    size = within;
    Window::followSize(size);
}

glm::ivec2 WindowSDL::realSize() {
    glm::ivec2 s = size;
    if (!askX11ForSize(window, s))
        SDL_GetWindowSize(window, &s.x, &s.y);
    return s;
}

void WindowSDL::followRealSize() {
    glm::ivec2 real = realSize(), reported = size;
    SDL_GetWindowSize(window, &reported.x, &reported.y);
    sizeInDoubt = (real != reported);
    if (real != size)
        followResize(real);
}

void WindowSDL::swapBuffers() {
    SDL_GL_SwapWindow(window);
    // The swap of a single-buffered surface (the offscreen driver's pbuffer)
    // does nothing: it neither ends the frame nor waits for it, and the
    // software GL driver then queues frame after frame with their commands
    // and buffers. Waiting for the frame holds the loop to the rate the
    // driver draws at, as a presenting swap does.
    if (!swapPresents)
        glFinish();
}

void WindowSDL::shutdown() {
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }

    if (controller != nullptr) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }

    if (window != nullptr) {
        SDL_DelEventWatch(&WindowSDL::watchQueuedEvent, nullptr);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(subSystems);
        SDL_Quit();
        window = nullptr;
    }
}

bool WindowSDL::setSize(glm::ivec2 s) {
    assertTrue((s.x > 0) && (s.y > 0));
    if (keepsForLeaving(s))
        return false;
    if ((window != nullptr) && windowLags) {
        // The window may not have the size recorded last.
        resizeWindowTo(s);
        windowLags = windowIsFullscreen();
    } else if ((window != nullptr) && ((s.x != size.x) || (s.y != size.y))) {
        SDL_SetWindowSize(window, s.x, s.y);
    }
    size = s;
    return true;
}

bool WindowSDL::recordSize(glm::ivec2 s) {
    assertTrue((s.x > 0) && (s.y > 0));
    if (keepsForLeaving(s))
        return false;
    size = s;
    windowLags = windowLags || (window != nullptr);
    return true;
}

// The window system does not resize a full-screen window: it keeps the size
// asked for as the windowed size it returns to.
bool WindowSDL::keepsForLeaving(glm::ivec2 s) {
    if ((window == nullptr) || !fullscreen)
        return false;
    windowedSize = s;
    return true;
}

void WindowSDL::resizeWindowTo(glm::ivec2 s) {
    glm::ivec2 reported = size;
    SDL_GetWindowSize(window, &reported.x, &reported.y);
    if ((realSize() != s) || (reported != s))
        SDL_SetWindowSize(window, s.x, s.y);
}

bool WindowSDL::windowIsFullscreen() {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

glm::ivec2 WindowSDL::getSize() {
    return size;
}

void WindowSDL::setFullscreen(bool f) {
    bool leaving = fullscreen && !f;
    recordMode(f);
    if (window == nullptr)
        return;

    // A window behind what was recorded first takes the size it would have
    // had, which full screen keeps without a window manager.
    if (windowLags && f)
        resizeWindowTo(enteredFrom);
    // Full screen takes the desktop's size, which may have more pixels than
    // a window may be given (see followResize).
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager the window keeps its size, but SDL keeps the
    // full-screen size as the window's; asking for the old size again makes
    // both agree.
    if (leaving)
        SDL_SetWindowSize(window, windowedSize.x, windowedSize.y);
    else if (windowLags && !f)
        resizeWindowTo(size);
    windowLags = false;

    // The change's queued window events carry sizes that may be stale by now
    // (full screen switched on and off again); every window event but a resize
    // is ignored anyway. The size the window has now is the one to draw with,
    // and a window manager may still change it.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    followResize(realSize());
    sizeInDoubt = true;
}

void WindowSDL::recordFullscreen(bool f) {
    bool leaving = fullscreen && !f;
    recordMode(f);
    if (leaving)
        size = windowedSize;
    windowLags = windowLags || (window != nullptr);
}

void WindowSDL::recordMode(bool f) {
    if (f && !fullscreen) {
        windowedSize = size;
        enteredFrom = size;
    }
    fullscreen = f;
}

bool WindowSDL::getFullscreen() {
    return fullscreen;
}

void WindowSDL::setMousegrab(bool g) {
    mousegrab = g;
    if (window != nullptr) {
        if (mousegrab) {
            SDL_SetRelativeMouseMode(SDL_TRUE);
        } else {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_ShowCursor(1);
        }
    }
}

bool WindowSDL::getMousegrab() {
    return mousegrab;
}

void WindowSDL::setTextInput(bool t) {
    textinput = t;
    if (textinput)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool WindowSDL::getTextInput() {
    return textinput;
}

void WindowSDL::setTextStartCheck(bool (*startsText)(KeyboardButton key)) {
    textStartCheck = startsText;
}

void WindowSDL::setClipboard(const char* text) {
    if (window == nullptr)
        return;
    if (SDL_SetClipboardText(text) < 0)
        Log::get(LOG_ERROR) << "SDL_SetClipboardText Error: " << SDL_GetError() << '\n';
}

const char* WindowSDL::getClipboard() {
    if (window == nullptr)
        return nullptr;

    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        Log::get(LOG_ERROR) << "SDL_GetClipboardText Error: " << SDL_GetError() << '\n';
        return nullptr;
    }

    // SDL's string is ours to free; keep a copy that lives until the next paste.
    clipboardText = text;
    SDL_free(text);
    return clipboardText.c_str();
}

void WindowSDL::inputPositionCallback(int x, int y) {
    SDL_Rect rect;
    rect.x = x;
    rect.y = y;
    rect.w = 50;
    rect.h = 25;
    SDL_SetTextInputRect(&rect);
}
