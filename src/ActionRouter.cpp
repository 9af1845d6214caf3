/*
 * Turns key events into game actions and GUI layer toggles: toggledBy picks the layers a press
 * toggles, LayersAhead::take applies them, and ActionRouter passes action starts and ends to its
 * sink frame by frame, called as beginFrame, then route or routeKey, then endFrame.
 */
#include "ActionRouter.h"

#include <algorithm>

#include "RunTime.h"

bool keyMatches(KeyboardButton key, ActionEvents action) {
    return (key != KeyUnknown) && (RunTime::getKeyBinding(action) == key);
}

namespace {

bool typesText(KeyboardButton key) {
    return ((key >= Key0) && (key <= Key9)) || ((key >= KeyA) && (key <= KeyZ)) ||
           (key == KeySpace);
}

// The console key pressed while the console is shown closes it only where it
// would not type: a modifier makes it a character, another text field takes
// it, and on the console's own line a letter, digit or space is text.
bool closesConsole(KeyboardButton key, const KeyContext& context) {
    if (context.modifierHeld || (context.focus == KeyboardFocus::TextField))
        return false;
    return !((context.focus == KeyboardFocus::ConsoleLine) && typesText(key));
}

} // namespace

// Nothing toggles on a release or while the system key is held. While a shown layer has keyboard
// focus, the debug and menu keys type instead, and the console key closes the console only where
// closesConsole allows it.
GuiLayers GuiLayers::toggledBy(KeyboardButton key, bool pressed, const KeyContext& context,
                               const GuiLayers& shown) {
    GuiLayers toggled;
    if (!pressed || context.systemKeyHeld)
        return toggled;
    bool typing = (context.focus != KeyboardFocus::None) && shown.any();
    toggled.console =
        keyMatches(key, ActionConsole) && (shown.console ? closesConsole(key, context) : !typing);
    toggled.debug = !typing && keyMatches(key, ActionDebug);
    toggled.menu = !typing && keyMatches(key, ActionMenu);
    return toggled;
}

// Flips each toggled layer. The console line gets the focus when this toggle opened the console,
// and any other toggle clears the focus.
void LayersAhead::take(const GuiLayers& toggled) {
    if (!toggled.any())
        return;
    shown.debug = shown.debug != toggled.debug;
    shown.console = shown.console != toggled.console;
    shown.menu = shown.menu != toggled.menu;
    bool consoleOpened = toggled.console && shown.console;
    focus = consoleOpened ? KeyboardFocus::ConsoleLine : KeyboardFocus::None;
}

bool ActionRouter::beginFrame() {
    if (frameBegun)
        return false;
    frameBegun = true;
    for (bool& s : started)
        s = false;
    std::vector<ActionEvents> ends;
    ends.swap(endsForNextFrame);
    for (ActionEvents action : ends)
        sink(action, true);
    return true;
}

void ActionRouter::endFrame(bool layerShown) {
    layerWasShown = layerShown;
    frameBegun = false;
}

// A start marks the action as started this frame. An end for a started action is queued, so a
// press and release within one frame still give the sink a start now and an end at the next
// beginFrame. Any other end goes out at once.
void ActionRouter::route(ActionEvents action, bool ended) {
    assertLessThan(action, ActionEventCount);
    auto waiting = std::find(endsForNextFrame.begin(), endsForNextFrame.end(), action);
    if (!ended) {
        // Pressed again before its end was passed on: it is simply still held.
        if (waiting != endsForNextFrame.end())
            endsForNextFrame.erase(waiting);
        started[action] = true;
        sink(action, false);
    } else if (started[action]) {
        if (waiting == endsForNextFrame.end())
            endsForNextFrame.push_back(action);
    } else {
        sink(action, true);
    }
}

void ActionRouter::routeKey(KeyboardButton key, bool pressed) {
    for (int a = ActionForward; a < ActionEventCount; a++) {
        ActionEvents action = static_cast<ActionEvents>(a);
        if (keyMatches(key, action))
            route(action, !pressed);
    }
}

// When a layer appears that was not shown before, every action is ended, so nothing stays held
// underneath it.
void ActionRouter::layersShown(bool layerShown) {
    if (layerShown && !layerWasShown) {
        for (int a = ActionForward; a < ActionEventCount; a++)
            sink(static_cast<ActionEvents>(a), true);
    }
    layerWasShown = layerShown;
}
