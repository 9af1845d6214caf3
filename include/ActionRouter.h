#ifndef QUILLMOOR_ACTIONROUTER_H
#define QUILLMOOR_ACTIONROUTER_H

#include <vector>

#include "global/global.h"

// What has the keyboard when a key arrives: no GUI item, the console's own
// input line, another text field, or another GUI item (a held button).
enum class KeyboardFocus { None, ConsoleLine, TextField, OtherItem };

// The modifiers held and the keyboard's owner as a key arrives.
struct KeyContext {
    bool systemKeyHeld = false; // a system (Windows, Command) key
    bool modifierHeld = false;  // Shift, Ctrl, Alt or AltGr
    KeyboardFocus focus = KeyboardFocus::None;
};

// The three GUI layers that can cover the game view, shown or not (or, as a
// result of GuiLayers::toggledBy, toggled or not).
struct GuiLayers {
    bool debug = false;
    bool console = false;
    bool menu = false;

    bool any() const { return debug || console || menu; }

    // The layers a key transition toggles, with the layers shown when it
    // arrives. Only presses toggle, and none while a system key is held.
    // While a GUI item has the keyboard, keys type into it. Only the console
    // key still closes a shown console (its character is no text then), and
    // only when pressed on its own outside other text fields: with Shift it
    // types its own character ("~"), and on the console's line a console key
    // on a letter, digit or space types that.
    static GuiLayers toggledBy(KeyboardButton key, bool pressed, const KeyContext& context,
                               const GuiLayers& shown);
};

// The layers shown and the keyboard's owner as the key presses decided so far
// in a frame leave them, before the GUI has drawn a frame with them: a press
// typed right after a toggle is judged by where it will go.
struct LayersAhead {
    GuiLayers shown;
    KeyboardFocus focus = KeyboardFocus::None;

    // The layers toggled: a key that opens the console gives its line the
    // keyboard, any other toggle leaves it to nothing.
    void take(const GuiLayers& toggled);
};

// Where held actions go: starts and ends reach the sink (the game) in order.
// The camera reads held actions once per frame, so an action that ends in the
// frame it started ends in the next one instead. When a layer opens, the
// releases of held keys no longer reach the game, so every action is ended
// then; the sink passes an end on only for actions it holds.
class ActionRouter {
public:
    typedef void (*Sink)(ActionEvents action, bool ended);
    explicit ActionRouter(Sink sink) : sink(sink) {}

    // The first event of a frame (or its end, when there is none): hands on
    // the ends that waited for this frame. True when this call began it.
    bool beginFrame();
    // The frame's events are done; `layerShown` as the frame leaves them.
    void endFrame(bool layerShown);

    void route(ActionEvents action, bool ended);
    // A key record while no layer is shown: every movement action bound to it.
    void routeKey(KeyboardButton key, bool pressed);
    // Tells the layers now shown: ends every action when one has just opened.
    void layersShown(bool layerShown);

private:
    Sink sink;
    bool started[ActionEventCount] = {false};
    std::vector<ActionEvents> endsForNextFrame;
    bool frameBegun = false;
    bool layerWasShown = false;
};

// The key of `action` is `key`; KeyUnknown never matches, so unmapped keys
// reach no action.
bool keyMatches(KeyboardButton key, ActionEvents action);

#endif
