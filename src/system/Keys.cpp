/*
 * Translates between SDL key codes, the program's KeyboardButton values and the lowercase names
 * used for bindings, through one table of rows that both lookups scan in order. Digits and
 * lowercase letters skip the table: their KeyboardButton value is the character code itself.
 */
#include "system/Keys.h"

#include <SDL.h>

// Built once on first call and kept for the process. A row with sdlKey 0 (the mouse buttons) is
// reachable only by name, and a row with a null name only by SDL code, so the second return key
// maps to KeyEnter without a second binding name.
const std::vector<KeyRow>& keyTable() {
    static const std::vector<KeyRow> rows = {
        {SDLK_QUOTE, KeyQuote, "quote"},
        {SDLK_BACKSLASH, KeyBackslash, "backslash"},
        {SDLK_BACKSPACE, KeyBackspace, "backspace"},
        {SDLK_CAPSLOCK, KeyCapsLock, "capslock"},
        {SDLK_COMMA, KeyComma, "comma"},
        {SDLK_DELETE, KeyDel, "del"},
        {SDLK_UP, KeyUp, "up"},
        {SDLK_DOWN, KeyDown, "down"},
        {SDLK_LEFT, KeyLeft, "left"},
        {SDLK_RIGHT, KeyRight, "right"},
        {SDLK_END, KeyEnd, "end"},
        {SDLK_EQUALS, KeyEquals, "equals"},
        {SDLK_ESCAPE, KeyEscape, "escape"},
        {SDLK_F1, KeyF1, "f1"},
        {SDLK_F2, KeyF2, "f2"},
        {SDLK_F3, KeyF3, "f3"},
        {SDLK_F4, KeyF4, "f4"},
        {SDLK_F5, KeyF5, "f5"},
        {SDLK_F6, KeyF6, "f6"},
        {SDLK_F7, KeyF7, "f7"},
        {SDLK_F8, KeyF8, "f8"},
        {SDLK_F9, KeyF9, "f9"},
        {SDLK_F10, KeyF10, "f10"},
        {SDLK_F11, KeyF11, "f11"},
        {SDLK_F12, KeyF12, "f12"},
        {SDLK_BACKQUOTE, KeyBackquote, "backquote"},
        {SDLK_HOME, KeyHome, "home"},
        {SDLK_INSERT, KeyInsert, "insert"},
        {SDLK_LALT, KeyLeftAlt, "leftalt"},
        {SDLK_LCTRL, KeyLeftCtrl, "leftctrl"},
        {SDLK_LEFTBRACKET, KeyLeftBracket, "leftbracket"},
        {SDLK_LGUI, KeyLeftGui, "leftgui"},
        {SDLK_LSHIFT, KeyLeftShift, "leftshift"},
        {SDLK_MINUS, KeyMinus, "minus"},
        {SDLK_NUMLOCKCLEAR, KeyNumLock, "numlock"},
        {SDLK_PAGEDOWN, KeyPageDown, "pagedown"},
        {SDLK_PAGEUP, KeyPageUp, "pageup"},
        {SDLK_PAUSE, KeyPause, "pause"},
        {SDLK_PERIOD, KeyDot, "dot"},
        {SDLK_RALT, KeyRightAlt, "rightalt"},
        {SDLK_RCTRL, KeyRightCtrl, "rightctrl"},
        {SDLK_RETURN, KeyEnter, "enter"},
        {SDLK_RETURN2, KeyEnter, nullptr},
        {SDLK_RGUI, KeyRightGui, "rightgui"},
        {SDLK_RIGHTBRACKET, KeyRightBracket, "rightbracket"},
        {SDLK_RSHIFT, KeyRightShift, "rightshift"},
        {SDLK_SCROLLLOCK, KeyScrollLock, "scrolllock"},
        {SDLK_SEMICOLON, KeySemicolon, "semicolon"},
        {SDLK_SLASH, KeySlash, "slash"},
        {SDLK_SPACE, KeySpace, "space"},
        {SDLK_TAB, KeyTab, "tab"},
        {0, KeyLeftMouse, "leftmouse"},
        {0, KeyMiddleMouse, "middlemouse"},
        {0, KeyRightMouse, "rightmouse"},
        {0, KeyFourthMouse, "fourthmouse"},
        {0, KeyFifthMouse, "fifthmouse"},
    };
    return rows;
}

// Characters outside 0-9 and a-z, uppercase letters included, give KeyUnknown; for the rest the
// cast takes the character code itself as the button value.
KeyboardButton keyFromCharacter(int c) {
    if (((c >= '0') && (c <= '9')) || ((c >= 'a') && (c <= 'z')))
        return static_cast<KeyboardButton>(c);
    return KeyUnknown;
}

KeyboardButton keyFromSDLKey(int sdlKey) {
    // SDL gives letter and digit keys their lowercase character codes, so those resolve here
    // without a table scan.
    KeyboardButton character = keyFromCharacter(sdlKey);
    if (character != KeyUnknown)
        return character;
    for (const KeyRow& row : keyTable()) {
        // The zero test keeps a zero code from matching the mouse rows; the first matching row
        // wins.
        if ((row.sdlKey != 0) && (row.sdlKey == sdlKey))
            return row.key;
    }
    return KeyUnknown;
}

KeyboardButton keyFromBindName(const std::string& name) {
    for (const KeyRow& row : keyTable()) {
        if ((row.bindName != nullptr) && (name == row.bindName))
            return row.key;
    }
    return KeyUnknown;
}
