#ifndef QUILLMOOR_COMMANDS_COMMANDSET_H
#define QUILLMOOR_COMMANDS_COMMANDSET_H

#include <string>

#include "commands/Command.h"

// What running a "set" line would cost, told without running it: a folder
// set (later names may name it), a font of either format loaded from a file
// that opens (Font::opens), the window switched to or from full screen, or
// given a size it may have. A line that fails before that part, or sets
// anything else, costs nothing worth telling.
enum class SetCost { None, Folder, TrueTypeFont, BitmapFont, ScreenMode, WindowSize };

// "set VAR VAL": changes a run-time setting.
class CommandSet : public Command {
public:
    ~CommandSet() override;
    std::string name() override;
    std::string brief() override;
    void printHelp() override;
    int execute(std::istream& args) override;

    // "set size" past what a window may be (Window::setSize; the other failures:
    // -1 unknown variable, -2 to -8 an invalid value of size, fullscreen,
    // audio, volume, mouse_x, mouse_y, fps, -10 to -14 a quote left open in
    // the value of basedir, pakdir, audiodir, datadir, font).
    static constexpr int sizeTooLarge = -9;

    // What execute() would cost on `args`, read as execute() reads them and
    // changing nothing; what execute() would log for a value it refuses is
    // logged.
    static SetCost cost(std::istream& args);

    // What execute() still does on `args` where the line is passed over for
    // a later one of its kind (a costly line, Command::executeFile): the part
    // that costs nothing. A size and a full-screen mode are recorded, the
    // window left as it is (Window::recordSize, Window::recordFullscreen); a
    // font is not loaded. True where what the line decides (decides()) then
    // shows a value no line has made: a font's name, and the size in full
    // screen (the desktop's, known once the window is switched).
    static bool passOver(std::istream& args);

    // The variable whose value, as "get" shows it, a line on `args` decides
    // once it worked or was passed over, or null for none (an unknown
    // variable; a size asked for in full screen, kept for leaving it). Only
    // the variable's name is read.
    static const char* decides(std::istream& args);
};

// "get VAR": logs the value of a run-time setting.
class CommandGet : public Command {
public:
    ~CommandGet() override;
    std::string name() override;
    std::string brief() override;
    void printHelp() override;
    int execute(std::istream& args) override;
};

// The filter of "set"'s string values: strips one pair of enclosing quotes,
// replaces "$(pakdir)", "$(audiodir)", "$(datadir)" and "$(basedir)" by the
// current directories (in that order), then expands a leading "~". False,
// with `name` unchanged, when it would be longer than
// inputLimits::configNameBytes (the longer text is never made).
bool expandNames(std::string& name);

#endif
