// Loads whose memory runs out at any allocation: from the Nth allocation of
// the load on, every one fails (memory that is gone stays gone, so the
// handlers must manage without it). No exception leaves the load, it reports
// failure (or success, past its last allocation), and nothing it made is left
// behind: LeakSanitizer checks that after each loader in the sanitizer build.
// An address space limit cannot be used there; a replaced operator new can.

#include <fcntl.h>
#include <sys/stat.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include "Console.h"
#include "Game.h"
#include "GuiSettingsFile.h"
#include "Script.h"
#include "TextureManager.h"
#include "UserFolders.h"
#include "Camera.h"
#include "Entity.h"
#include "Menu.h"
#include "Render.h"
#include "RunTime.h"
#include "UI.h"
#include "World.h"
#include "commands/Command.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "support/GuiContext.h"
#include "renderFrame.h"
#include "support/GLTestContext.h"
#include "support/UITest.h"
#include "support/QuietStdout.h"
#include "support/LevelWriter.h"
#include "support/LevelWriterFiles.h"
#include "support/ScriptWriter.h"
#include "system/Font.h"
#include "system/FontTTF.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/png.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMOOR_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMOOR_LEAK_CHECKS 1
#endif
#endif
#ifdef QUILLMOOR_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Only the test's own thread is counted: the audio and GL layers have their
// own threads, which keep their memory.
thread_local bool counting = false;
thread_local unsigned long calls = 0;
thread_local unsigned long failFrom = ~0UL;

// The software GL driver compiles a shader for each new drawing state with
// operator new on the calling thread. It is no code of ours and cannot take an
// exception: its allocations are neither counted nor failed.
struct CodeRange {
    uintptr_t begin, end;
};
CodeRange driverCode[64];
int driverRanges = 0;

int noteDriverObject(dl_phdr_info* info, size_t, void*) {
    const char* name = (info->dlpi_name != nullptr) ? info->dlpi_name : "";
    if ((std::strstr(name, "libLLVM") == nullptr) && (std::strstr(name, "_dri.so") == nullptr))
        return 0;
    for (int i = 0; (i < info->dlpi_phnum) && (driverRanges < 64); i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if ((segment.p_type == PT_LOAD) && (segment.p_flags & PF_X)) {
            uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            driverCode[driverRanges++] = {begin, begin + segment.p_memsz};
        }
    }
    return 0;
}

// Once the GL driver is loaded.
void noteDriverCode() {
    driverRanges = 0;
    dl_iterate_phdr(noteDriverObject, nullptr);
}

bool inDriver(const void* caller) {
    uintptr_t at = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < driverRanges; i++) {
        if ((at >= driverCode[i].begin) && (at < driverCode[i].end))
            return true;
    }
    return false;
}

void* allocate(std::size_t size, const void* caller) noexcept {
    if (counting && !inDriver(caller) && (calls++ >= failFrom))
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size, const void* caller) {
    if (void* p = allocate(size, caller))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct FailingLoad {
    const char* name;
    std::function<int()> load;
    // The result and what it left are sound: a failure leaves nothing loaded.
    std::function<bool(int)> sound;
};

// Allocations the load makes when none fails.
unsigned long allocationsOf(const FailingLoad& l) {
    QuietStdout quiet;
    calls = 0;
    failFrom = ~0UL;
    counting = true;
    l.load();
    counting = false;
    return calls;
}

// The load with every allocation from the nth on failing; empty when all held,
// else what did not.
std::string failFromAllocation(const FailingLoad& l, unsigned long n) {
    int result = 0;
    bool escaped = false;
    {
        QuietStdout quiet;
        calls = 0;
        failFrom = n;
        counting = true;
        try {
            result = l.load();
        } catch (...) {
            escaped = true;
        }
        counting = false;
    }
    if (escaped)
        return "an exception escaped";
    if (!l.sound(result))
        return "result " + std::to_string(result);
    return "";
}

// A GUI context of its own, its fonts built once.
void freshGui() {
    static ImFontAtlas fonts;
    if (ImGui::GetCurrentContext() != nullptr)
        ImGui::DestroyContext();
    createGuiContext(ImVec2(800, 600), &fonts);
}

// Where a window of the GUI's settings stands in a frame drawn after them.
ImVec2 placeOf(const char* name) {
    ImGui::NewFrame();
    ImGui::Begin(name);
    ImVec2 pos = ImGui::GetWindowPos();
    ImGui::End();
    ImGui::Render();
    return pos;
}

// After a load of the settings written below: the places read, or, when it
// ran out of memory, none at all and the windows at their default places.
// A fresh GUI then waits for the next load.
bool guiSettingsSound(int result) {
    ImVec2 pos = placeOf("Saved");
    bool sound = (result == 0) ? ((pos.x == 120.0f) && (pos.y == 80.0f))
                               : ((result == -8) && (pos.x == 60.0f) && (pos.y == 60.0f));
    freshGui();
    return sound;
}

bool worldIsEmpty() {
    World& w = getWorld();
    return (w.sizeRoom() + w.sizeMesh() + w.sizeSkeletalModel() + w.sizeStaticMesh() +
                w.sizeSprite() + w.sizeSpriteSequence() + w.sizeEntity() ==
            0) &&
           (TextureManager::numTiles() == 0) && !Game::isLoaded();
}

TEST(AllocationFailure, EveryLoadFailsCleanlyWhereverMemoryRunsOut) {
    QUILLMOOR_REQUIRE_GL();
    ASSERT_EQ(Sound::initialize(), 0) << "no audio device (ALSOFT_DRIVERS=null?)";
    Command::fillCommandList();

    // The TR2 and TR3 levels read the MAIN.SFX beside them.
    writeTestBytes(makeMainSfx({makeWave(), makeWave()}), "MAIN.SFX");
    std::string levels[3];
    for (LevelGame game : {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3})
        levels[int(game)] = writeTestLevel(smallLevel(game));
    std::string scriptPath = testLevelDir() + "/TOMBPC.DAT";
    ASSERT_TRUE(
        ScriptWriter::withLevels({{"The Wall", "data/wall.tr2"}, {"Venice", "data/boat.tr2"}})
            .writeFile(scriptPath));
    std::string config = testLevelDir() + "/test.ini";
    {
        FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("bind forward 'w'\nset mouse_x 0.2 # a comment\nget mouse_x\nnonsense\nhelp\n",
                   f);
        std::fclose(f);
    }

    std::string png = encodePNG(16, 16, std::vector<unsigned char>(16 * 16 * 3, 90).data());
    std::string picture = writeTestBytes(std::vector<uint8_t>(png.begin(), png.end()), "small.png");
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string guiSettings = writeTestBytes(
        [] {
            std::string text = "[Window][Other]\nPos=5,5\n[Table][0x00000001,100000000]\n"
                               "Column 0 Width=5\n[Window][Saved]\nPos=120,80\nSize=50,50\n";
            return std::vector<uint8_t>(text.begin(), text.end());
        }(),
        "imgui.ini");
    freshGui();

    auto level = [](const std::string& path) { return [path] { return Game::loadLevel(path); }; };
    auto levelSound = [](int result) {
        return (result == 0) ? Game::isLoaded() : ((result == -3) && worldIsEmpty());
    };
    Script script;
    std::vector<FailingLoad> loads = {
        {"a TR1 level", level(levels[int(LevelGame::TR1)]), levelSound},
        {"a TR2 level and its MAIN.SFX", level(levels[int(LevelGame::TR2)]), levelSound},
        {"a TR3 level and its MAIN.SFX", level(levels[int(LevelGame::TR3)]), levelSound},
        {"a script", [&] { return script.load(scriptPath); },
         [&](int result) {
             return (result == 0) ? (script.levelCount() == 2)
                                  : ((result == 40) && (script.levelCount() == 0));
         }},
        {"a configuration file", [&] { return Command::executeFile(config); },
         [](int result) { return (result == 0) || (result == -3); }},
        {"a picture",
         [&] { return TextureManager::loadImage(picture, TextureStorage::SYSTEM, -1); },
         [](int result) { return (result >= 0) || (result == -6); }},
        {"GUI settings", [&] { return GuiSettingsFile::load(guiSettings); }, guiSettingsSound},
    };
    // The shipped splash copied whole or not at all (no memory may be left
    // only once the copy has taken its name).
    const std::string shippedSplash = std::string(QUILLMOOR_SOURCE_DIR) + "/data/splash.tga";
    const std::string copiedSplash = testLevelDir() + "/copied-splash.tga";
    loads.push_back({"the splash picture's copy",
                     [&] {
                         std::remove(copiedSplash.c_str());
                         return copySplash(shippedSplash, copiedSplash);
                     },
                     [&](int result) {
                         struct stat copied, shipped;
                         bool whole = (stat(copiedSplash.c_str(), &copied) == 0) &&
                                      (stat(shippedSplash.c_str(), &shipped) == 0) &&
                                      (copied.st_size == shipped.st_size);
                         bool none = access(copiedSplash.c_str(), F_OK) != 0;
                         return (result == 0) ? whole : ((result == -2) && (whole || none));
                     }});
    // The system's font, where it has one.
    if (access(font.c_str(), R_OK) == 0)
        loads.push_back({"a TrueType font", [&] { return Font::initialize(font); },
                         [](int result) {
                             return (result == 0) ? FontTTF::isLoaded()
                                                  : ((result == -4) && !FontTTF::isLoaded());
                         }});
    for (const FailingLoad& l : loads) {
        // Once whole first: what a first load makes once (shaders, tables)
        // is not the load's to free.
        ASSERT_TRUE(failFromAllocation(l, ~0UL).empty()) << l.name;
        unsigned long total = allocationsOf(l);
        ASSERT_GT(total, 0UL) << l.name << ": the replaced operator new is not used";
        std::vector<std::string> failures;
        // A few hundred each: every one is tried, and past the last none fails.
        for (unsigned long n = 0; n <= total; n++) {
            std::string failure = failFromAllocation(l, n);
            if (!failure.empty() && (failures.size() < 10))
                failures.push_back("allocation " + std::to_string(n) + " of " +
                                   std::to_string(total) + ": " + failure);
        }
        Game::destroy();
        Font::shutdown();
        EXPECT_TRUE(failures.empty()) << l.name << ":\n" << ::testing::PrintToString(failures);
#ifdef QUILLMOOR_LEAK_CHECKS
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << l.name << " left memory behind";
#endif
    }
    ImGui::DestroyContext();
}

// The sections of the "Engine" window, open as a user opens them.
void openEngineSections() {
    ImGuiWindow* engine = ImGui::FindWindowByName("Engine");
    ASSERT_NE(engine, nullptr);
    for (const char* section :
         {"Render Settings##render", "RunTime Settings", "Performance", "Texture Viewer",
          "Textile Viewer", "Animated Textile Viewer", "Sprite Sequence Viewer", "Sound Sources",
          "Sound Details", "Sound Map Player", "ImGui/Debug UI Help", "ShaderTexture Test"})
        engine->StateStorage.SetInt(engine->GetID(section), 1);
}

void turn() {
    Window::eventHandling();
    renderFrame();
}

// One turn of the main loop with something typed on the console's line and
// the mouse moved (the GUI takes it over the next few frames).
void typingTurn() {
    pushTap(SDLK_x);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'x';
    SDL_PushEvent(&text);
    pushTap(SDLK_BACKSPACE);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 200;
    motion.motion.y = 100;
    motion.motion.xrel = 1;
    SDL_PushEvent(&motion);
    turn();
}

// The GUI over a small level in a small window (it draws quickly, and lays
// everything out all the same), as the program starts: once per program.
void showGuiOverLevel() {
    static bool shown = false;
    if (shown)
        return;
    noteDriverCode();
    ASSERT_EQ(Sound::initialize(), 0) << "no audio device (ALSOFT_DRIVERS=null?)";
    Command::fillCommandList();
    RunTime::initialize();
    RunTime::setBaseDir(testLevelDir());
    RunTime::setPakDir(testLevelDir());
    writeTestBytes(makeMainSfx({makeWave()}), "MAIN.SFX");
    std::string level = writeTestLevel(smallLevel(LevelGame::TR2), "small.tr2");
    ASSERT_TRUE(ScriptWriter::withLevels({{"Small", "small.tr2"}})
                    .writeFile(testLevelDir() + "/TOMBPC.DAT"));
    ASSERT_EQ(Window::setSize(glm::ivec2(160, 120)), 0);
    ASSERT_EQ(UI::initialize(), 0);
    ASSERT_EQ(Menu::initialize(), 0);
    RunTime::setRunning(true);
    ASSERT_EQ(Game::loadLevel(level), 0);
    shown = true;
}

// A frame that found no memory is dropped, and so are the ones after it
// while memory stays gone; once it comes back, the next frame draws again:
// the GUI's frame ended soundly, nothing of the dropped ones left behind.
TEST(AllocationFailure, FramesGoOnWhereverMemoryRunsOut) {
    QUILLMOOR_REQUIRE_GL();
    showGuiOverLevel();
    if (HasFatalFailure())
        return;
    // Every layer over the level: the menu, the console taking the typing,
    // the "Engine" window with each of its sections.
    Menu::setVisible(true);
    Console::setVisible(true);
    UI::setVisible(true);
    NoPixels noPixels;
    typingTurn();
    openEngineSections();
    for (int i = 0; i < 3; i++)
        turn();
    glm::vec3 start = Game::getLara()->getPosition() + glm::vec3(0.0f, -1024.0f, 0.0f);
    ASSERT_FALSE(Render::roomList.empty());
    // A window hidden for a frame gives its buffers back, and makes them
    // anew as it opens again: the failing frames begin the console afresh.
    ImGui::GetIO().ConfigMemoryCompactTimer = 0.0f;
    auto turns = [start](unsigned long failingFrom) {
        QuietStdout quiet;
        Console::setVisible(false);
        turn();
        Console::setVisible(true);
        // The room walk of the camera's new place makes its list anew.
        std::vector<Room*>().swap(Render::roomList);
        Camera::setPosition(start);
        calls = 0;
        failFrom = failingFrom;
        counting = true;
        bool escaped = false;
        try {
            typingTurn();
            turn();
        } catch (...) {
            escaped = true;
        }
        counting = false;
        return escaped;
    };
    turns(~0UL);
    unsigned long total = calls;
    ASSERT_GT(total, 0UL);
    std::vector<std::string> failures;
    for (unsigned long n = 0; n <= total; n++) {
        bool escaped = turns(n);
        {
            QuietStdout quiet;
            turn();
        }
        const ImGuiContext& g = *GImGui;
        bool drawn = (g.FrameCountRendered == g.FrameCount) && (ImGui::GetDrawData() != nullptr) &&
                     (ImGui::GetDrawData()->CmdListsCount > 0) && Game::isLoaded() &&
                     !Render::roomList.empty();
        if ((escaped || !drawn) && (failures.size() < 10))
            failures.push_back("allocation " + std::to_string(n) + " of " + std::to_string(total) +
                               (escaped ? ": an exception escaped" : ": the next frame drew not"));
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    hideLayers();
    ImGui::GetIO().ConfigMemoryCompactTimer = 60.0f;
#ifdef QUILLMOOR_LEAK_CHECKS
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the dropped frames left memory behind";
#endif
}

// A key's press and release that find no memory, in its event, its routing
// or its frame, reach the layers once: the key waits and is routed later,
// never lost and never routed twice.
TEST(AllocationFailure, AKeyTogglesOnceWhereverMemoryRunsOut) {
    QUILLMOOR_REQUIRE_GL();
    showGuiOverLevel();
    if (HasFatalFailure())
        return;
    NoPixels noPixels;
    auto trial = [](unsigned long failingFrom) {
        QuietStdout quiet;
        hideLayers();
        turn();
        pushTap(SDLK_ESCAPE);
        calls = 0;
        failFrom = failingFrom;
        counting = true;
        turn();
        turn();
        counting = false;
        for (int i = 0; i < 3; i++)
            turn();
        return Menu::isVisible();
    };
    // Twice: the first opening of the menu makes its window.
    ASSERT_TRUE(trial(~0UL));
    ASSERT_TRUE(trial(~0UL));
    unsigned long total = calls;
    std::vector<std::string> failures;
    for (unsigned long n = 0; n <= total; n++) {
        if (!trial(n) && (failures.size() < 10))
            failures.push_back("allocation " + std::to_string(n) + " of " + std::to_string(total));
    }
    EXPECT_TRUE(failures.empty()) << "the menu did not open once:\n"
                                  << ::testing::PrintToString(failures);
    hideLayers();
}

} // namespace
