#ifndef QUILLMOOR_SYSTEM_KEYS_H
#define QUILLMOOR_SYSTEM_KEYS_H

#include <string>
#include <vector>

#include "global/global.h"

// The one table of named keys: the window translates SDL key codes through
// it and `bind` reads key names through it. Digits and letters have no row:
// their SDL codes and our codes are their ASCII codes, and `bind` names them
// as 'a' or '1'.
struct KeyRow {
    int sdlKey;           // 0: none (the mouse buttons)
    KeyboardButton key;   // our code
    const char* bindName; // its word in `bind`; null for a second SDL code
};

// In code order, from KeyQuote to KeyFifthMouse.
const std::vector<KeyRow>& keyTable();

// Our code of a digit or lower-case letter; KeyUnknown for other characters.
KeyboardButton keyFromCharacter(int c);

// Our code of an SDL key code; KeyUnknown for keys without one.
KeyboardButton keyFromSDLKey(int sdlKey);

// Our code of a key's `bind` word ("leftctrl"); KeyUnknown for other words.
KeyboardButton keyFromBindName(const std::string& name);

#endif
