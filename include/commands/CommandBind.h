#ifndef QUILLMOOR_COMMANDS_COMMANDBIND_H
#define QUILLMOOR_COMMANDS_COMMANDBIND_H

#include <string>

#include "commands/Command.h"
#include "global/global.h"

// "bind ACTION KEY": assigns a key or mouse button to a bindable action.
class CommandBind : public Command {
public:
    ~CommandBind() override;
    std::string name() override;
    std::string brief() override;
    void printHelp() override;
    int execute(std::istream& args) override;

    // ActionEventCount for a word that names no action.
    static ActionEvents stringToActionEvent(std::string action);

    // 'a' / '1' character form or "name" form; KeyUnknown for anything else.
    static KeyboardButton stringToKeyboardButton(std::string key);
};

#endif
