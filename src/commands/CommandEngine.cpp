/*
 * Implements three console commands. "load" reads one possibly quoted path and hands it to
 * Game::loadLevel. "sshot" asks the renderer for a screenshot named from screenshotStem(). "quit"
 * clears the RunTime running flag. Load and sshot refuse to act unless RunTime reports the game
 * running.
 */
#include "commands/CommandEngine.h"

#include "Game.h"
#include "Log.h"
#include "Render.h"
#include "RunTime.h"
#include "UserFolders.h"
#include "commands/arguments.h"
#include "utils/strings.h"

CommandLoad::~CommandLoad() {}

std::string CommandLoad::name() {
    return "load";
}

std::string CommandLoad::brief() {
    return "load a level file";
}

void CommandLoad::printHelp() {
    Log::get(LOG_USER) << "load-Command Usage:" << '\n';
    Log::get(LOG_USER) << "  load /path/to/level" << '\n';
}

int CommandLoad::execute(std::istream& args) {
    if (!RunTime::isRunning()) {
        Log::get(LOG_USER) << "Use load command interactively!" << '\n';
        return -1;
    }

    std::string map;
    // A quoted path may hold blanks, and readArgument logs a quote that never closes. The quotes
    // are stripped before loading.
    if (readArgument(args, map, "load", -1) != 0)
        return -1;
    // The level loader's own result becomes the command's result.
    return Game::loadLevel(unquoted(map));
}

namespace {

void reportNotWritten(int error) {
    Log::get(LOG_USER) << "sshot-Error: Screenshot not written (" << error << ")" << '\n';
}

} // namespace

CommandScreenshot::~CommandScreenshot() {}

std::string CommandScreenshot::name() {
    return "sshot";
}

std::string CommandScreenshot::brief() {
    return "make a screenshot";
}

void CommandScreenshot::printHelp() {
    Log::get(LOG_USER) << "sshot-Command Usage:" << '\n';
    Log::get(LOG_USER) << "  sshot" << '\n';
    Log::get(LOG_USER) << "You wont be able to capture imgui..." << '\n';
}

int CommandScreenshot::execute(std::istream& args) {
    (void)args;
    if (!RunTime::isRunning()) {
        Log::get(LOG_USER) << "Use sshot command interactively!" << '\n';
        return -1;
    }

    // The renderer logs why a screenshot fails; the user still learns it did,
    // at once or, once the writer is done with it, in a later frame.
    int error = Render::screenShot(screenshotStem().c_str(), [](int written) {
        if (written != 0)
            reportNotWritten(written);
    });
    // A failure known at once gives -2. A failure reported later through the callback still
    // returns 0 here.
    if (error != 0) {
        reportNotWritten(error);
        return -2;
    }
    return 0;
}

CommandQuit::~CommandQuit() {}

std::string CommandQuit::name() {
    return "quit";
}

std::string CommandQuit::brief() {
    return "exit Quillmoor";
}

int CommandQuit::execute(std::istream& args) {
    (void)args;
    // Only the running flag is cleared here; nothing else is torn down in this command.
    RunTime::setRunning(false);
    return 0;
}
