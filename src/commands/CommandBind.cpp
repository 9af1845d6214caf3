/*
 * Implements the "bind" console command, which maps an action name to a keyboard or mouse key.
 * execute reads two words and turns the first into an ActionEvents value through a table lookup.
 * It turns the second into a KeyboardButton according to how it is quoted. Only when both are
 * known does it hand the pair to RunTime::setKeyBinding; each failure is logged for the user and
 * returns its own negative code.
 */
#include "commands/CommandBind.h"

#include "Log.h"
#include "RunTime.h"
#include "system/Keys.h"

CommandBind::~CommandBind() {}

std::string CommandBind::name() {
    return "bind";
}

std::string CommandBind::brief() {
    return "bind a keyboard/mouse action";
}

void CommandBind::printHelp() {
    static const char* const lines[] = {"bind-Command Usage:",
                                        "  bind ACTION KEY",
                                        "Available Actions:",
                                        "  menu",
                                        "  debug",
                                        "  forward",
                                        "  backward",
                                        "  left",
                                        "  right",
                                        "  jump",
                                        "  crouch",
                                        "  use",
                                        "  holster",
                                        "  walk",
                                        "Key-Format:",
                                        "  'a' or '1'    for character/number keys",
                                        "  \"leftctrl\"  for symbols and special keys"};
    for (auto line : lines)
        Log::get(LOG_USER) << line << '\n';
}

int CommandBind::execute(std::istream& args) {
    std::string a, b;
    // Both words come from plain word extraction, so a key name cannot hold blanks; a missing word
    // gives -1.
    if (!(args >> a >> b)) {
        Log::get(LOG_USER) << "Invalid use of bind-command" << '\n';
        return -1;
    }

    ActionEvents e = stringToActionEvent(a);
    if (e == ActionEventCount) {
        Log::get(LOG_USER) << "bind-Error: Unknown action (" << a << ")" << '\n';
        return -2;
    }

    KeyboardButton c = stringToKeyboardButton(b);
    if (c == KeyUnknown) {
        Log::get(LOG_USER) << "bind-Error: Unknown key (" << b << ")" << '\n';
        return -3;
    }

    RunTime::setKeyBinding(e, c);
    return 0;
}

// A word's position in the table is its enum value, so "jump" at index 7 yields
// static_cast<ActionEvents>(7). An unknown word yields ActionEventCount, which execute treats as
// the failure mark.
ActionEvents CommandBind::stringToActionEvent(std::string action) {
    static const char* const words[ActionEventCount] = {"menu",     "debug", "console", "forward",
                                                        "backward", "left",  "right",   "jump",
                                                        "crouch",   "use",   "holster", "walk"};
    for (int i = 0; i < ActionEventCount; i++) {
        if (action == words[i])
            return static_cast<ActionEvents>(i);
    }
    return ActionEventCount;
}

KeyboardButton CommandBind::stringToKeyboardButton(std::string key) {
    // A three-character 'a' form goes by its character. A double-quoted run of at least three
    // characters, such as "leftctrl", goes by the name between the quotes. A bare "" is therefore
    // refused.
    if ((key.length() == 3) && (key[0] == '\'') && (key[2] == '\''))
        return keyFromCharacter(static_cast<unsigned char>(key[1]));

    if ((key.length() >= 3) && (key[0] == '"') && (key[key.length() - 1] == '"'))
        return keyFromBindName(key.substr(1, key.length() - 2));
    return KeyUnknown;
}
