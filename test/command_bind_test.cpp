/*
 * Checks how bind lines are read: action words and quoted key names must map to exact codes, the
 * shared key table must give each named key one word and a matching SDL code, and whole `bind`
 * command lines must either change one binding or fail with a result code and a logged message.
 * The parse and key-table tests call the converters directly. The line tests use the fixture and
 * capture the log with LogCapture. They compare every action's binding against a snapshot taken
 * after RunTime::initialize.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RunTime.h"
#include "commands/Command.h"
#include "commands/CommandBind.h"
#include "support/LogCapture.h"
#include "system/Keys.h"

namespace {

// Only the tests that run whole command lines through Command::command use this fixture. SetUp
// initializes the run time and fills the command list before any line is run.
class CommandBindTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunTime::initialize();
        Command::fillCommandList();
    }
};

// Reduces the captured log entries to their texts so a case's expected messages compare as a plain
// vector. A case that logs nothing expects an empty vector.
std::vector<std::string> texts(const LogCapture& cap) {
    std::vector<std::string> result;
    for (auto& e : cap.entries())
        result.push_back(e.text);
    return result;
}

} // namespace

// Each name against the code it must give, written out pair by pair: a table
// that followed the engine's own order would repeat a wrong entry unnoticed.
TEST(CommandBindParse, ActionWords) {
    const std::pair<const char*, ActionEvents> words[] = {
        {"menu", ActionMenu},       {"debug", ActionDebug},       {"console", ActionConsole},
        {"forward", ActionForward}, {"backward", ActionBackward}, {"left", ActionLeft},
        {"right", ActionRight},     {"jump", ActionJump},         {"crouch", ActionCrouch},
        {"use", ActionUse},         {"holster", ActionHolster},   {"walk", ActionWalk}};
    for (const auto& [word, action] : words)
        EXPECT_EQ(CommandBind::stringToActionEvent(word), action) << word;
    // Matching is exact and case-sensitive. Quotes and trailing spaces are not stripped, so each
    // of these gives ActionEventCount, the not-found value.
    for (const char* other : {"", "Menu", "FORWARD", "fly", "'forward'", "\"jump\"", "walk "})
        EXPECT_EQ(CommandBind::stringToActionEvent(other), ActionEventCount) << other;
}

TEST(CommandBindParse, CharacterKeys) {
    const std::pair<const char*, KeyboardButton> keys[] = {
        {"'a'", KeyA}, {"'w'", KeyW}, {"'s'", KeyS}, {"'d'", KeyD}, {"'q'", KeyQ},
        {"'z'", KeyZ}, {"'0'", Key0}, {"'5'", Key5}, {"'9'", Key9}};
    for (const auto& [name, key] : keys)
        EXPECT_EQ(CommandBind::stringToKeyboardButton(name), key) << name;
    // Every digit and letter has a code of its own.
    std::vector<KeyboardButton> seen;
    // Walks '0' to '9' and 'a' to 'z' by character arithmetic, 36 names in all. A character that
    // returns KeyUnknown, or whose code an earlier character already returned, fails at that
    // character.
    for (const char* range : {"09", "az"}) {
        for (char c = range[0]; c <= range[1]; c++) {
            KeyboardButton key = CommandBind::stringToKeyboardButton(std::string("'") + c + "'");
            EXPECT_NE(key, KeyUnknown) << c;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << c;
            seen.push_back(key);
        }
    }
    // Every other character in the quoted form is unknown; "'" is not tried as a name.
    for (const char* k : {"'W'", "'A'", "' '", "'#'", "'''", "'\"'", "'/'", "'@'", "'{'"})
        EXPECT_EQ(CommandBind::stringToKeyboardButton(k), KeyUnknown) << k;
}

TEST(CommandBindParse, NamedKeys) {
    const std::pair<const char*, KeyboardButton> keys[] = {
        {"quote", KeyQuote},
        {"backslash", KeyBackslash},
        {"backspace", KeyBackspace},
        {"capslock", KeyCapsLock},
        {"comma", KeyComma},
        {"del", KeyDel},
        {"up", KeyUp},
        {"down", KeyDown},
        {"left", KeyLeft},
        {"right", KeyRight},
        {"end", KeyEnd},
        {"equals", KeyEquals},
        {"escape", KeyEscape},
        {"f1", KeyF1},
        {"f2", KeyF2},
        {"f3", KeyF3},
        {"f4", KeyF4},
        {"f5", KeyF5},
        {"f6", KeyF6},
        {"f7", KeyF7},
        {"f8", KeyF8},
        {"f9", KeyF9},
        {"f10", KeyF10},
        {"f11", KeyF11},
        {"f12", KeyF12},
        {"backquote", KeyBackquote},
        {"home", KeyHome},
        {"insert", KeyInsert},
        {"leftalt", KeyLeftAlt},
        {"leftctrl", KeyLeftCtrl},
        {"leftbracket", KeyLeftBracket},
        {"leftgui", KeyLeftGui},
        {"leftshift", KeyLeftShift},
        {"minus", KeyMinus},
        {"numlock", KeyNumLock},
        {"pagedown", KeyPageDown},
        {"pageup", KeyPageUp},
        {"pause", KeyPause},
        {"dot", KeyDot},
        {"rightalt", KeyRightAlt},
        {"rightctrl", KeyRightCtrl},
        {"enter", KeyEnter},
        {"rightgui", KeyRightGui},
        {"rightbracket", KeyRightBracket},
        {"rightshift", KeyRightShift},
        {"scrolllock", KeyScrollLock},
        {"semicolon", KeySemicolon},
        {"slash", KeySlash},
        {"space", KeySpace},
        {"tab", KeyTab},
        {"leftmouse", KeyLeftMouse},
        {"middlemouse", KeyMiddleMouse},
        {"rightmouse", KeyRightMouse},
        {"fourthmouse", KeyFourthMouse},
        {"fifthmouse", KeyFifthMouse},
    };
    // Named keys are only recognised inside double quotes, so each word is wrapped before the
    // lookup.
    for (const auto& [name, key] : keys)
        EXPECT_EQ(CommandBind::stringToKeyboardButton(std::string("\"") + name + "\""), key)
            << name;

    // Bare words, single-quoted names, unclosed quotes, uppercase, a leading space, single letters
    // in double quotes and names not in the table all give KeyUnknown.
    for (const char* k : {"", "w", "f1", "\"\"", "\"", "\"W\"", "\"a\"", "\"F1\"", "\"f1", "f1\"",
                          "'f1'", "\"f13\"", "\" f1\"", "\"controllera\"", "\"unknown\""})
        EXPECT_EQ(CommandBind::stringToKeyboardButton(k), KeyUnknown) << k;
}

// The window and `bind` read the one key table: every named code from
// KeyQuote to KeyFifthMouse has one word, which `bind` reads as that code, and
// each SDL code of a row gives that row's code.
TEST(KeyTable, EveryRowReachesItsKeyByNameAndSDLCode) {
    std::vector<std::string> words;
    // Counts per key code how many rows name it. The size KeyUnknown + 1 leaves room to index
    // every code up to KeyUnknown.
    std::vector<int> named(KeyUnknown + 1, 0);
    for (const KeyRow& row : keyTable()) {
        // A zero SDL code marks a row without one, and its round trip through keyFromSDLKey is
        // skipped.
        if (row.sdlKey != 0) {
            EXPECT_EQ(keyFromSDLKey(row.sdlKey), row.key) << "SDL key " << row.sdlKey;
        }
        // Rows with no bind word are only checked by their SDL code.
        if (row.bindName == nullptr)
            continue;
        named[row.key]++;
        // A word already met in an earlier row fails here, so two rows cannot share a name.
        EXPECT_EQ(std::count(words.begin(), words.end(), row.bindName), 0) << row.bindName;
        words.push_back(row.bindName);
        EXPECT_EQ(CommandBind::stringToKeyboardButton(std::string("\"") + row.bindName + "\""),
                  row.key)
            << row.bindName;
    }
    // Each code from KeyQuote to KeyFifthMouse must be named exactly once. Codes outside that
    // range may have no word.
    for (int k = KeyQuote; k <= KeyFifthMouse; k++)
        EXPECT_EQ(named[k], 1) << "key " << k;
}

// Results are 0 for a binding made, -1 for a missing action or key, -2 for an unknown action and
// -3 for an unknown key. "bind jump # 'w'" gives -1 because '#' starts a comment and leaves no
// key. Words after the key and a trailing '\r' are accepted. ActionMenu and KeyUnknown fill the
// failing rows and are never compared.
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
        {"bind debug '#'", -3, {"bind-Error: Unknown key ('#')"}, ActionMenu, KeyUnknown},
    };
    for (auto& c : cases) {
        // Initializing again per case gives every line the same starting bindings whatever earlier
        // cases bound. The snapshot is taken after that.
        RunTime::initialize();
        KeyboardButton before[ActionEventCount];
        for (int i = 0; i < ActionEventCount; i++)
            before[i] = RunTime::getKeyBinding(static_cast<ActionEvents>(i));

        LogCapture cap;
        EXPECT_EQ(Command::command(c.line), c.result) << c.line;
        EXPECT_EQ(texts(cap), c.logged) << c.line;
        for (int i = 0; i < ActionEventCount; i++) {
            auto a = static_cast<ActionEvents>(i);
            // On success only the named action takes the new key. On failure every binding must
            // equal the snapshot, so a line that failed after binding anything would show here.
            KeyboardButton expected = ((c.result == 0) && (a == c.action)) ? c.key : before[i];
            EXPECT_EQ(RunTime::getKeyBinding(a), expected) << c.line << ", action " << i;
        }
    }
}

// Binding a key to a second action leaves it on the first as well: both actions report KeyUp.
TEST_F(CommandBindTest, OneKeyForTwoActions) {
    EXPECT_EQ(Command::command("bind forward \"up\""), 0);
    EXPECT_EQ(Command::command("bind jump \"up\""), 0);
    EXPECT_EQ(RunTime::getKeyBinding(ActionForward), KeyUp);
    EXPECT_EQ(RunTime::getKeyBinding(ActionJump), KeyUp);
}
