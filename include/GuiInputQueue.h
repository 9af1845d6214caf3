#ifndef QUILLMOOR_GUIINPUTQUEUE_H
#define QUILLMOOR_GUIINPUTQUEUE_H

#include <bitset>
#include <deque>
#include <string>

// Input for a GUI that reads key and mouse-button state once per frame. A key
// or button that goes down and up before the GUI looks would never be seen,
// so a transition that would undo one made in the same frame waits for the
// next frame, and so does everything that arrives after it (order is kept).
// A held key's automatic repeats change nothing the GUI reads and never wait.
// Characters and editing keys are limited as well: the GUI handles typed
// characters before editing keys and at most one editing key per frame, so a
// character after an editing key, or a second editing key, waits too. An
// editing key may move the keyboard focus (Enter ends the line, Escape lets
// go of it, Tab moves on), which the GUI does in the next frame, and a field
// that takes the keyboard ignores the characters and editing keys of the
// frame it takes it in: characters wait one frame longer after every editing
// key, editing keys after those that move the focus, and both while a field
// takes the keyboard on a request of its own.
// A key that opens or closes a window and a click (its press or its release)
// move the focus further: a window opens, closes or takes the focus. One rule
// holds for both. Such an input waits for a frame of its own when a press the
// GUI reads, characters or a click were handed on before it in this frame: the
// GUI's frame gives them to the window they were typed for, which it may close
// (a line typed before the console key or a click on the console's close box
// stays on the line). After it, every press and character the GUI reads waits
// for the frame after the next, when the focus has moved (a line typed right
// after the console key goes into the console's line, however slow the
// frames). A click also ends its frame: the GUI decides in that frame what it
// does, where the pointer is, so nothing after it is handed on before the next
// frame, and the mouse stays where a button went down or up until then.
class GuiInputQueue {
public:
    static const int keyCount = 512;
    static const int buttonCount = 5;

    // Tells which key indices the GUI reads (its key map and modifiers);
    // other keys are held back only to keep their order. Ctrl-only keys count
    // while Ctrl is down.
    void setEditingKey(int key);
    // An editing key that may move the keyboard focus to a field.
    void setFocusEditingKey(int key);
    void setCtrlKey(int key);
    void setShiftKey(int key);
    void setShortcutKey(int key);

    void key(int key, bool down);
    void mouseButton(int button, bool down, float x, float y);
    void mousePosition(float x, float y);
    void characters(const std::string& utf8);

    // Told of every key transition when the GUI gets it, in order. It returns
    // true for a press that moves the keyboard focus (a window opens or
    // closes): what is typed next waits as after an editing key, and the
    // key's own character is no text.
    typedef bool (*KeySink)(int key, bool down);
    void setKeySink(KeySink sink) { keySink = sink; }
    // Asked before a press is handed on: whether the key sink would take it
    // as moving the keyboard focus if it got it now.
    typedef bool (*FocusCheck)(int key);
    void setFocusCheck(FocusCheck check) { focusCheck = check; }
    // Asked as a frame's input begins: whether a text field takes the keyboard
    // in this frame through a focus request of the last one. What the field
    // would ignore waits for the next frame (once: a request that never takes
    // effect holds nothing back for long).
    typedef bool (*FieldTakesKeyboard)();
    void setFieldTakesKeyboard(FieldTakesKeyboard check) { fieldTakesKeyboard = check; }
    // Told of every button transition when the GUI gets it, in order.
    typedef void (*ButtonSink)(int button, bool down);
    void setButtonSink(ButtonSink sink) { buttonSink = sink; }

    // A press of a key that `matches` still waits to be handed on.
    bool holdsPress(bool (*matches)(int key)) const;

    // A new frame's input begins: what waits is handed on as far as the rules
    // allow.
    void nextFrame();

    bool empty() const { return pending.empty(); }
    void clear();

private:
    enum Kind { Key, Button, Position, Text };
    struct Event {
        Kind kind;
        int code;
        bool down;
        float x, y;
        std::string text;
    };

    bool ctrlInvolved() const;
    bool isRead(int key) const;
    bool isRepeat(const Event& e) const;
    bool movesFocus(const Event& e) const;
    bool mayApply(const Event& e) const;
    void apply(const Event& e);
    void offer(const Event& e);

    std::deque<Event> pending;
    std::bitset<keyCount> editing, focusEditing, ctrl, shift, shortcut;
    std::bitset<keyCount> keyChanged;
    std::bitset<buttonCount> buttonChanged;
    // Frames left until a key or a click has moved the keyboard focus.
    bool focusMoving() const { return focusMoveFrames > 0; }
    void moveFocus() { focusMoveFrames = 2; }
    int focusMoveFrames = 0;
    bool editingKeyPressed = false;
    bool editingKeyPressedBefore = false; // in the frame before this one
    // A press the GUI reads, a click or characters were handed on this frame.
    bool handedOnInput = false;
    bool dropText = false; // the next characters are those of a focus-moving key
    bool focusEditingKeyPressed = false;
    bool focusEditingKeyPressedBefore = false;
    // A field takes the keyboard on a request in this frame, and did in the
    // one before.
    bool fieldRequestTakes = false;
    bool fieldRequestTook = false;
    // A field may take the keyboard in this frame.
    bool fieldTakesKeyboardNow() const { return focusEditingKeyPressedBefore || fieldRequestTakes; }
    KeySink keySink = nullptr;
    FocusCheck focusCheck = nullptr;
    FieldTakesKeyboard fieldTakesKeyboard = nullptr;
    ButtonSink buttonSink = nullptr;
};

#endif
