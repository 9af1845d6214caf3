// Start-up, main loop and shutdown of Quillmoor.

#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <iostream>
#include <memory>
#include <string>

#include "Camera.h"
#include "Entity.h"
#include "Log.h"
#include "Menu.h"
#include "Mesh.h"
#include "Render.h"
#include "Room.h"
#include "RunTime.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "UI.h"
#include "UserFolders.h"
#include "World.h"
#include "commander.h"
#include "commands/Command.h"
#include "config.h"
#include "system/Font.h"
#include "system/Shader.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/time.h"

static std::string configFileToUse;
// Sole owner of the one world. Its members are destroyed inline, which is why
// every level object type is included above.
static std::shared_ptr<World> gWorld;

static void terminateHandler();
static std::terminate_handler oldTerminateHandler = std::set_terminate(terminateHandler);

World& getWorld() {
    return *gWorld;
}

void renderFrame() {
    Render::display();
    UI::display();
    Window::swapBuffers();
    RunTime::updateFPS();
}

static void configCallback(command_t* self) {
    if (self->arg != nullptr)
        configFileToUse = self->arg;
}

// The first configuration file that opens is run; none at all is fine.
static void runConfigFile() {
    if (!configFileToUse.empty()) {
        Command::executeFile(configFileToUse);
        return;
    }

    if (Command::executeFile(DEFAULT_CONFIG_FILE) == 0)
        return;

    if (Command::executeFile(std::string(DEFAULT_CONFIG_PATH) + "/" + DEFAULT_CONFIG_FILE) == 0)
        return;

    std::string prefix = INSTALL_PREFIX;
    if (prefix != "/")
        prefix += "/";
    Command::executeFile(prefix + "share/Quillmoor/" + DEFAULT_CONFIG_FILE);
}

int main(int argc, char* argv[]) {
    command_t cmd;
    command_init(&cmd, argv[0], VERSION);
    command_option(&cmd, "-c", "--config <file>", "select config file to use", configCallback);
    command_parse(&cmd, argc, argv);
    command_free(&cmd);

    RunTime::initialize();
    gWorld = std::make_shared<World>();
    Command::fillCommandList();

    Log::get(LOG_INFO) << "Initializing " << VERSION << '\n';

    int error = Window::initialize();
    if (error != 0) {
        std::cout << "Could not initialize Window (" << error << ")!" << std::endl;
        return -1;
    }

    error = Shader::initialize();
    if (error != 0) {
        std::cout << "Could not initialize OpenGL (" << error << ")!" << std::endl;
        return -2;
    }

    error = TextureManager::initialize();
    if (error != 0) {
        std::cout << "Could not initialize TextureManager (" << error << ")!" << std::endl;
        return -3;
    }

    runConfigFile();
    prepareUserFolders(); // a first start finds what it needs, where the settings say

    error = TextureManager::initializeSplash();
    if (error != 0) {
        std::cout << "Coult not load Splash Texture (" << error << ")!" << std::endl;
        return -4;
    }

    error = Sound::initialize();
    if (error != 0) {
        std::cout << "Could not initialize Sound (" << error << ")!" << std::endl;
        return -5;
    }

    error = UI::initialize();
    if (error != 0) {
        std::cout << "Could not initialize Debug UI (" << error << ")!" << std::endl;
        return -6;
    }

    error = Menu::initialize();
    if (error != 0) {
        std::cout << "Could not initialize Menu (" << error << ")!" << std::endl;
        return -7;
    }

    Log::get(LOG_INFO) << "Starting " << VERSION << '\n';

    Camera::setSize(Window::getSize());
    Menu::setVisible(true);
    systemTimerReset();
    RunTime::setRunning(true);
    Render::setMode(Splash);

    while (RunTime::isRunning()) {
        Window::eventHandling();
        renderFrame();
    }

    Menu::shutdown();
    UI::shutdown();
    Font::shutdown();
    Sound::shutdown();
    Shader::shutdown();
    Window::shutdown();

    std::cout << std::endl;
    std::cout << "Thanks for testing " << VERSION << std::endl;
    std::cout << "Build date: " << __DATE__ << " @ " << __TIME__ << std::endl;
    std::cout << "Build host: " << BUILD_HOST << std::endl;
    std::cout << "Web site  : https://quillmoor.invalid/" << std::endl;
    std::cout << "Contact   : quillmoor@quillmoor.invalid" << std::endl;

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
