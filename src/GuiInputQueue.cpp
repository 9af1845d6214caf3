#include "GuiInputQueue.h"

#include "imgui.h"

namespace {

template <size_t N> void mark(std::bitset<N>& set, int key) {
    if ((key >= 0) && (static_cast<size_t>(key) < N))
        set.set(static_cast<size_t>(key));
}

} // namespace

void GuiInputQueue::setEditingKey(int key) {
    mark(editing, key);
}

void GuiInputQueue::setFocusEditingKey(int key) {
    mark(editing, key);
    mark(focusEditing, key);
}

void GuiInputQueue::setCtrlKey(int key) {
    mark(ctrl, key);
}

void GuiInputQueue::setShiftKey(int key) {
    mark(shift, key);
}

void GuiInputQueue::setShortcutKey(int key) {
    mark(shortcut, key);
}

void GuiInputQueue::key(int key, bool down) {
    if ((key < 0) || (key >= keyCount))
        return;
    offer({Key, key, down, 0.0f, 0.0f, std::string()});
}

void GuiInputQueue::mouseButton(int button, bool down, float x, float y) {
    if ((button < 0) || (button >= buttonCount))
        return;
    offer({Button, button, down, x, y, std::string()});
}

void GuiInputQueue::mousePosition(float x, float y) {
    offer({Position, 0, false, x, y, std::string()});
}

void GuiInputQueue::characters(const std::string& utf8) {
    if (!utf8.empty())
        offer({Text, 0, false, 0.0f, 0.0f, utf8});
}

void GuiInputQueue::nextFrame() {
    if (focusMoveFrames > 0)
        focusMoveFrames--;
    keyChanged.reset();
    buttonChanged.reset();
    editingKeyPressedBefore = editingKeyPressed;
    editingKeyPressed = false;
    handedOnInput = false;
    focusEditingKeyPressedBefore = focusEditingKeyPressed;
    focusEditingKeyPressed = false;
    fieldRequestTook = fieldRequestTakes;
    fieldRequestTakes =
        !fieldRequestTook && (fieldTakesKeyboard != nullptr) && fieldTakesKeyboard();
    while (!pending.empty() && mayApply(pending.front())) {
        apply(pending.front());
        pending.pop_front();
    }
}

bool GuiInputQueue::holdsPress(bool (*matches)(int key)) const {
    for (const Event& e : pending) {
        if ((e.kind == Key) && e.down && matches(e.code))
            return true;
    }
    return false;
}

void GuiInputQueue::clear() {
    pending.clear();
    focusMoveFrames = 0;
    nextFrame();
}

bool GuiInputQueue::ctrlInvolved() const {
    if (ImGui::GetIO().KeyCtrl)
        return true;
    for (const Event& e : pending) {
        if ((e.kind == Key) && ctrl[static_cast<size_t>(e.code)])
            return true;
    }
    return false;
}

// Keys the GUI never reads cannot be lost: nothing holds them back but order.
bool GuiInputQueue::isRead(int key) const {
    size_t k = static_cast<size_t>(key);
    return editing[k] || ctrl[k] || shift[k] || (shortcut[k] && ctrlInvolved());
}

// A held key's automatic repeat changes nothing the GUI reads: it never
// waits, so holding a key cannot pile up presses behind slow frames.
bool GuiInputQueue::isRepeat(const Event& e) const {
    return e.down && ImGui::GetIO().KeysDown[e.code];
}

// A key that opens or closes a window moves the keyboard focus, and so may a
// click: the GUI decides on the press where the pointer is (a press over any
// window or the scene may take the focus), and a release may close or open a
// window. A held key's repeats toggle again at once, so holding a layer key
// cannot pile up waiting presses.
bool GuiInputQueue::movesFocus(const Event& e) const {
    if (e.kind == Button)
        return true;
    return (e.kind == Key) && e.down && !isRepeat(e) && (focusCheck != nullptr) &&
           focusCheck(e.code);
}

bool GuiInputQueue::mayApply(const Event& e) const {
    if ((e.kind == Key) && isRepeat(e))
        return true;
    // What a click does is decided in its frame; it goes after what came
    // before it, and what follows it goes after it.
    if (buttonChanged.any() || (handedOnInput && movesFocus(e)))
        return false;
    switch (e.kind) {
    case Key:
        if (!isRead(e.code))
            return true;
        if ((e.down && focusMoving()) || keyChanged[static_cast<size_t>(e.code)])
            return false;
        return !(e.down && editing[static_cast<size_t>(e.code)] &&
                 (editingKeyPressed || fieldTakesKeyboardNow()));
    case Button:
        return !(e.down && focusMoving());
    case Text:
        return !(focusMoving() || editingKeyPressed || editingKeyPressedBefore ||
                 fieldTakesKeyboardNow());
    case Position:
        return true;
    }
    return true;
}

// What may find no memory comes first (the key sink, room for the
// characters): an event it fails changes nothing and can be offered again.
void GuiInputQueue::apply(const Event& e) {
    ImGuiIO& io = ImGui::GetIO();
    switch (e.kind) {
    case Key: {
        size_t k = static_cast<size_t>(e.code);
        bool focusMoves = (keySink != nullptr) && keySink(e.code, e.down) && e.down;
        if (isRead(e.code) && !isRepeat(e)) {
            keyChanged.set(k);
            handedOnInput = handedOnInput || e.down;
        }
        io.KeysDown[k] = e.down;
        if (e.down && editing[k])
            editingKeyPressed = true;
        if (e.down && focusEditing[k])
            focusEditingKeyPressed = true;
        if (e.down)
            dropText = false;
        if (focusMoves) {
            dropText = true;
            moveFocus();
        }
        io.KeyCtrl = false;
        io.KeyShift = false;
        for (size_t i = 0; i < keyCount; i++) {
            if (io.KeysDown[i] && ctrl[i])
                io.KeyCtrl = true;
            if (io.KeysDown[i] && shift[i])
                io.KeyShift = true;
        }
        break;
    }
    case Button:
        io.MousePos = ImVec2(e.x, e.y);
        io.MouseDown[e.code] = e.down;
        buttonChanged.set(static_cast<size_t>(e.code));
        handedOnInput = true;
        moveFocus();
        if (buttonSink != nullptr)
            buttonSink(e.code, e.down);
        break;
    case Position:
        io.MousePos = ImVec2(e.x, e.y);
        break;
    case Text:
        if (dropText) {
            dropText = false;
        } else {
            // No more characters than bytes.
            io.InputQueueCharacters.reserve(io.InputQueueCharacters.Size +
                                            static_cast<int>(e.text.size()));
            io.AddInputCharactersUTF8(e.text.c_str());
            handedOnInput = true;
        }
        break;
    }
}

void GuiInputQueue::offer(const Event& e) {
    if (pending.empty() && mayApply(e))
        apply(e);
    else
        pending.push_back(e);
}
