#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunTime.h"
#include "commands/Command.h"
#include "commands/CommandBind.h"
#include "support/LogCapture.h"

namespace {

class CommandBindTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        Command::fillCommandList();
    }
};

std::vector<std::string> texts(const LogCapture& cap) {
    std::vector<std::string> result;
    for (auto& e : cap.entries())
        result.push_back(e.text);
    return result;
}

} // namespace

TEST(CommandBindParse, ActionWords) {
    const char* words[] = {"menu",  "debug", "console", "forward", "backward", "left",
                           "right", "jump",  "crouch",  "use",     "holster",  "walk"};
    for (int i = 0; i < ActionEventCount; i++)
        EXPECT_EQ(CommandBind::stringToActionEvent(words[i]), static_cast<ActionEvents>(i))
            << words[i];
    for (const char* other : {"", "Menu", "FORWARD", "fly", "'forward'", "\"jump\"", "walk "})
        EXPECT_EQ(CommandBind::stringToActionEvent(other), ActionEventCount) << other;
}

TEST(CommandBindParse, CharacterKeys) {
    for (char c = '0'; c <= '9'; c++)
        EXPECT_EQ(CommandBind::stringToKeyboardButton(std::string("'") + c + "'"),
                  static_cast<KeyboardButton>(Key0 + (c - '0')));
    for (char c = 'a'; c <= 'z'; c++)
        EXPECT_EQ(CommandBind::stringToKeyboardButton(std::string("'") + c + "'"),
                  static_cast<KeyboardButton>(KeyA + (c - 'a')));
    // Every other character in the quoted form is unknown; "'" is not tried as a name.
    for (const char* k : {"'W'", "'A'", "' '", "'#'", "'''", "'\"'", "'/'", "'@'", "'{'"})
        EXPECT_EQ(CommandBind::stringToKeyboardButton(k), KeyUnknown) << k;
}

TEST(CommandBindParse, NamedKeys) {
    const char* names[] = {
        "quote",       "backslash",    "backspace",  "capslock",    "comma",      "del",
        "up",          "down",         "left",       "right",       "end",        "equals",
        "escape",      "f1",           "f2",         "f3",          "f4",         "f5",
        "f6",          "f7",           "f8",         "f9",          "f10",        "f11",
        "f12",         "backquote",    "home",       "insert",      "leftalt",    "leftctrl",
        "leftbracket", "leftgui",      "leftshift",  "minus",       "numlock",    "pagedown",
        "pageup",      "pause",        "dot",        "rightalt",    "rightctrl",  "enter",
        "rightgui",    "rightbracket", "rightshift", "scrolllock",  "semicolon",  "slash",
        "space",       "tab",          "leftmouse",  "middlemouse", "rightmouse", "fourthmouse",
        "fifthmouse"};
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), 55U);
    for (int i = 0; i < 55; i++)
        EXPECT_EQ(CommandBind::stringToKeyboardButton(std::string("\"") + names[i] + "\""),
                  static_cast<KeyboardButton>(KeyQuote + i))
            << names[i];
    // Spot checks against the named codes.
    EXPECT_EQ(CommandBind::stringToKeyboardButton("\"f1\""), KeyF1);
    EXPECT_EQ(CommandBind::stringToKeyboardButton("\"escape\""), KeyEscape);
    EXPECT_EQ(CommandBind::stringToKeyboardButton("\"leftmouse\""), KeyLeftMouse);
    EXPECT_EQ(CommandBind::stringToKeyboardButton("\"fifthmouse\""), KeyFifthMouse);

    for (const char* k : {"", "w", "f1", "\"\"", "\"", "\"W\"", "\"a\"", "\"F1\"", "\"f1", "f1\"",
                          "'f1'", "\"f13\"", "\" f1\"", "\"controllera\"", "\"unknown\""})
        EXPECT_EQ(CommandBind::stringToKeyboardButton(k), KeyUnknown) << k;
}

TEST_F(CommandBindTest, LinesBindOrFail) {
    struct {
        const char* line;
        int result;
        std::vector<std::string> logged;
        ActionEvents action; // checked when result is 0
        KeyboardButton key;
    } cases[] = {
        {"bind forward 'w'", 0, {}, ActionForward, KeyW},
        {"bind forward 'x' # move with x", 0, {}, ActionForward, KeyX},
        {"bind console \"f1\"", 0, {}, ActionConsole, KeyF1},
        {"bind walk \"leftshift\" extra words", 0, {}, ActionWalk, KeyLeftShift},
        {"bind\tjump\t'5'", 0, {}, ActionJump, Key5},
        {"bind use \"rightmouse\"\r", 0, {}, ActionUse, KeyRightMouse},
        {"bind", -1, {"Invalid use of bind-command"}, ActionMenu, KeyUnknown},
        {"bind jump", -1, {"Invalid use of bind-command"}, ActionMenu, KeyUnknown},
        {"bind jump # 'w'", -1, {"Invalid use of bind-command"}, ActionMenu, KeyUnknown},
        {"bind fly 'w'", -2, {"bind-Error: Unknown action (fly)"}, ActionMenu, KeyUnknown},
        {"bind fly nonsense", -2, {"bind-Error: Unknown action (fly)"}, ActionMenu, KeyUnknown},
        {"bind Forward 'w'", -2, {"bind-Error: Unknown action (Forward)"}, ActionMenu, KeyUnknown},
        {"bind forward w", -3, {"bind-Error: Unknown key (w)"}, ActionMenu, KeyUnknown},
        {"bind forward 'W'", -3, {"bind-Error: Unknown key ('W')"}, ActionMenu, KeyUnknown},
        {"bind forward \"W\"", -3, {"bind-Error: Unknown key (\"W\")"}, ActionMenu, KeyUnknown},
        {"bind forward \"a\"", -3, {"bind-Error: Unknown key (\"a\")"}, ActionMenu, KeyUnknown},
        {"bind forward \"\"", -3, {"bind-Error: Unknown key (\"\")"}, ActionMenu, KeyUnknown},
        {"bind debug '#'", -3, {"bind-Error: Unknown key (')"}, ActionMenu, KeyUnknown},
    };
    for (auto& c : cases) {
        RunTime::initialize();
        KeyboardButton before[ActionEventCount];
        for (int i = 0; i < ActionEventCount; i++)
            before[i] = RunTime::getKeyBinding(static_cast<ActionEvents>(i));

        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << c.line;
        EXPECT_EQ(texts(cap), c.logged) << c.line;
        for (int i = 0; i < ActionEventCount; i++) {
            auto a = static_cast<ActionEvents>(i);
            KeyboardButton expected = ((c.result == 0) && (a == c.action)) ? c.key : before[i];
            EXPECT_EQ(RunTime::getKeyBinding(a), expected) << c.line << ", action " << i;
        }
    }
}

TEST_F(CommandBindTest, OneKeyForTwoActions) {
    EXPECT_EQ(Command::command("bind forward \"up\""), 0);
    EXPECT_EQ(Command::command("bind jump \"up\""), 0);
    EXPECT_EQ(RunTime::getKeyBinding(ActionForward), KeyUp);
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeyUp);
}
