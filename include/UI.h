#ifndef QUILLMOOR_UI_H
#define QUILLMOOR_UI_H

#include <list>
#include <string>

#include <glm/vec2.hpp>

#include "ActionRouter.h"
#include "global/global.h"

struct ImDrawList;

// The debug interface: GUI set-up and drawing, the "Engine" window and the
// input routing between the GUI and the game. Static members only.
class UI {
public:
    static int initialize();
    static void shutdown();
    static void setSize(glm::ivec2 size);
    static void display();
    static void renderImGui(ImDrawList** lists, int count);

    // Input handlers, called by the window layer in event order.
    static void handleKeyboard(KeyboardButton key, bool pressed);
    static void handleText(char* text, bool editing);
    static void handleMouseClick(unsigned int x, unsigned int y, KeyboardButton button,
                                 bool released);
    static void handleMouseMotion(int xrel, int yrel, int xabs, int yabs);
    static void handleMouseScroll(int xrel, int yrel);
    static void handleControllerAxis(float value, KeyboardButton axis);
    static void handleControllerButton(KeyboardButton button, bool released);
    static void eventsFinished();

    static void setVisible(bool v) { visible = v; }
    static bool isVisible() { return visible; }

    // A key transition with the modifiers held when the GUI got it, and the
    // layers it toggles, decided then.
    struct KeyEvent {
        KeyboardButton key;
        bool pressed;
        bool systemKeyHeld;
        bool modifierHeld;
        GuiLayers toggled;
    };
    struct MotionEvent {
        int xrel, yrel, x, y;
    };

    // A key transition as the GUI gets it, in order with the rest of its
    // input (called by the GUI's input queue): queued for the bindings; true
    // for a press that toggles a layer.
    static bool keyReachedGUI(int key, bool pressed);
    // Whether a press of the key would toggle a layer if the GUI got it now.
    static bool keyWouldToggle(int key);
    // A mouse button's transition as the GUI gets it, in order with the rest
    // of its input: a click outside the GUI's windows closes the console and
    // the "Engine" window in that frame.
    static void buttonReachedGUI(int button, bool pressed);

private:
    // The key transition as the GUI would get it now, with its toggles.
    static KeyEvent judgeKey(KeyboardButton key, bool pressed);
    // The steps of eventsFinished.
    static void beginGuiFrame();
    static void routeQueuedInput();

    static bool visible;
    static int fontTex;
    static std::string iniFilename;
    static std::string logFilename;

    static std::list<KeyEvent> keyboardEvents;
    static bool clickReached; // by a button transition, in this frame
    static std::list<MotionEvent> motionEvents;
    static bool metaKeyIsActive;
};

#endif
