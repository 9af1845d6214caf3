// Start-up, main loop and shutdown of Quillmoor.

#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "Camera.h"
#include "Log.h"
#include "Menu.h"
#include "Render.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "UI.h"
#include "UserFolders.h"
#include "World.h"
#include "commander.h"
#include "commands/Command.h"
#include "commands/configurationSearch.h"
#include "config.h"
#include "renderFrame.h"
#include "system/Font.h"
#include "system/Shader.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/WriteQueue.h"
#include "utils/memoryReserve.h"
#include "utils/standardStreams.h"
#include "utils/threadHeaps.h"
#include "utils/time.h"

static std::string configFileToUse;
static std::unique_ptr<World> gWorld;

static void terminateHandler();
static std::terminate_handler oldTerminateHandler = std::set_terminate(terminateHandler);

World& getWorld() {
    return *gWorld;
}

static void configCallback(command_t* self) {
    if (self->arg != nullptr)
        configFileToUse = self->arg;
}

namespace {

// The configuration runs once the window, the GL programs and the texture
// store exist; the folders it names are made before anything is looked for in
// them, so a first start finds what it needs.
int configure() {
    runConfiguration(configurationFiles(configFileToUse));
    prepareUserFolders();
    return 0;
}

// The pictures the start loads from the pak folder, the splash and the
// menu's title pictures, cost together what one picture at its figures does.
PictureBudget startPictures;
// Their searches share one walk of the pak folder: each folder is read
// once, the splash keeps its choice and the menu its scripts.
std::unique_ptr<ScriptSearch> startScripts;

// The window and its GL context are made by the driver, which cannot be
// unwound: with no memory reserve left a refusal there ends the program.
int openWindow() {
    NoUnwindScope driver;
    return Window::initialize();
}

int loadSplash() {
    FileChoice splash{FileFilter(TextureManager::pictureEndings())};
    startScripts = std::make_unique<ScriptSearch>();
    searchPak({&splash, startScripts.get()}, startScripts.get());
    return loadSplashPicture(shippedDataFolders(), &startPictures, &splash);
}

int startMenu() {
    int result = Menu::initialize(&startPictures, startScripts.get());
    startScripts.reset();
    return result;
}

int announceStart() {
    Log::get(LOG_INFO) << "Starting " << VERSION << '\n';
    return 0;
}

// Start-up in order. The first step that fails prints its message with its
// code and ")!" and ends the program with its exit code.
struct StartUpStep {
    int (*run)();
    const char* failure; // nullptr: the step cannot fail
    int exitCode;
};

const StartUpStep startUpSteps[] = {
    {openWindow, "Could not initialize Window (", -1},
    {Shader::initialize, "Could not initialize OpenGL (", -2},
    {TextureManager::initialize, "Could not initialize TextureManager (", -3},
    {configure, nullptr, 0},
    {loadSplash, "Coult not load Splash Texture (", -4},
    {Sound::initialize, "Could not initialize Sound (", -5},
    {UI::initialize, "Could not initialize Debug UI (", -6},
    {startMenu, "Could not initialize Menu (", -7},
    {announceStart, nullptr, 0},
};

// No step fails with this code for any other reason.
const int stepOutOfMemory = -100;

// A step that finds no memory fails as any other; the handler allocates
// nothing.
template <typename Step> int runStep(Step run) {
    OwnCatchScope ownCatch;
    try {
        return run();
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory starting up!"});
        return stepOutOfMemory;
    }
}

// 0 when every step worked, else the failing step's exit code.
int startUp() {
    for (const StartUpStep& step : startUpSteps) {
        int error = runStep(step.run);
        if ((error != 0) && (step.failure != nullptr)) {
            std::cout << step.failure << error << ")!" << std::endl;
            return step.exitCode;
        }
    }
    return 0;
}

// The command line, the directories and key bindings, the world and the
// commands, before any step.
int prepareRun(int argc, char* argv[]) {
    command_t cmd;
    command_init(&cmd, argv[0], VERSION);
    command_option(&cmd, "-c", "--config <file>", "select config file to use", configCallback);
    command_parse(&cmd, argc, argv);
    command_free(&cmd);

    RunTime::initialize();
    gWorld = std::make_unique<World>();
    Command::fillCommandList();
    Log::get(LOG_INFO) << "Initializing " << VERSION << '\n';
    return 0;
}

// The writes still waiting (the settings' last save among them) end, and
// their results are logged, before the exit lines; a disk that does not
// answer holds the end up for quitPatience at most.
void shutDown() {
    Menu::shutdown();
    UI::shutdown();
    Font::shutdown();
    Sound::shutdown();
    {
        NoUnwindScope driver;
        Shader::shutdown();
        Window::shutdown();
    }
    fileWrites().finish(quitPatience);
}

void printExitLines() {
    std::cout << std::endl;
    std::cout << "Thanks for testing " << VERSION << std::endl;
    std::cout << "Build date: " << __DATE__ << " @ " << __TIME__ << std::endl;
    std::cout << "Build host: " << BUILD_HOST << std::endl;
    std::cout << "Web site  : https://quillmoor.invalid/" << std::endl;
    std::cout << "Contact   : quillmoor@quillmoor.invalid" << std::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    // First: from here on no refusal unwinds the GUI library or the driver,
    // and no thread has started yet.
    installMemoryHandler();
    shareThreadHeapsUnderAddressSpaceLimit();
    openMissingStandardStreams();
    ignoreBrokenPipes();
    ignoreFileSizeLimit();
    if (runStep([&] { return prepareRun(argc, argv); }) != 0)
        return 1;
    int exitCode = startUp();
    if (exitCode != 0)
        return exitCode;
    // Taken once the sound library and the driver have set up with the room
    // they had before there was a reserve; one that cannot be taken now is
    // taken after a later frame.
    retakeMemoryReserve();

    Camera::setSize(Window::getSize());
    Menu::setVisible(true);
    systemTimerReset();
    RunTime::setRunning(true);
    Render::setMode(Splash);

    while (RunTime::isRunning()) {
        Window::eventHandling();
        renderFrame();
    }

    // What the shutdown leaves for want of memory, the process's end releases.
    {
        OwnCatchScope ownCatch;
        try {
            shutDown();
        } catch (std::bad_alloc&) {
            Log::outOfMemory(LOG_ERROR, {"Out of memory shutting down!"});
        }
    }
    printExitLines();
    return 0;
}

static void terminateHandler() {
    void* frames[128];
    int count = backtrace(frames, 128);
    char** symbols = backtrace_symbols(frames, count);

    std::cout << std::endl;
    if (symbols != nullptr) {
        for (int i = count - 1; i >= 0; i--)
            std::cout << symbols[i] << std::endl;
        free(symbols);
    }
    std::cout.flush();

    if ((oldTerminateHandler != nullptr) && (oldTerminateHandler != terminateHandler))
        oldTerminateHandler();
    std::abort();
}
