// Memory that runs out at any allocation. A load whose memory runs out from
// its Nth allocation on (memory that is gone stays gone, so the handlers must
// manage without it): the first refusal throws, the reserve untouched, and
// the load fails alone; no exception leaves it, it reports failure (or
// success, past its last allocation), and nothing it made is left behind:
// LeakSanitizer checks that after each loader in the sanitizer build. A
// refusal in a frame or a GL driver call outside our catches, on any thread:
// the reserve serves it and the program goes on; a run of refusals there ends
// the program with one line. An address space limit cannot be used there; a
// replaced operator new can.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <thread>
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
#include "support/LogCapture.h"
#include "support/ScriptWriter.h"
#include "system/Font.h"
#include "system/FontTTF.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/memoryReserve.h"
#include "utils/png.h"
#include "utils/WriteQueue.h"
#include "utils/safeWrite.h"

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
// How many calls in a row from failFrom are refused; a retry after the
// new-handler is the next call, as in the system's operator new.
thread_local unsigned long failRun = ~0UL;

// Which calls are counted and refused: the loads refuse only where a refusal
// may throw (our own code in its catch), the frames every call, the driver's
// uploads and compiles only the driver's.
enum class Refusing { OwnCatches, Everywhere, DriverOnly };
thread_local Refusing refusing = Refusing::OwnCatches;

// The software GL driver compiles a shader for each new drawing state with
// operator new on the calling thread. It is no code of ours and cannot take an
// exception: its allocations are counted and failed only where a test asks.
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

bool counted(const void* caller) {
    switch (refusing) {
    case Refusing::OwnCatches:
        return !inDriver(caller) && refusalMayThrow();
    case Refusing::Everywhere:
        return true;
    case Refusing::DriverOnly:
        return inDriver(caller);
    }
    return false;
}

// Whether the last refusal on this thread was made where it throws (a catch
// of ours) rather than where the reserve serves it.
thread_local bool lastRefusalThrew = false;

bool refused(const void* caller) {
    if (!counting || !counted(caller))
        return false;
    unsigned long call = calls++;
    bool refuse = (call >= failFrom) && (call - failFrom < failRun);
    if (refuse)
        lastRefusalThrew = refusalMayThrow();
    return refuse;
}

// As the standard one: a refusal calls the new-handler and tries again, or
// throws where there is none.
void* allocateOrThrow(std::size_t size, const void* caller) {
    for (;;) {
        if (!refused(caller)) {
            if (void* p = std::malloc(size == 0 ? 1 : size))
                return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// As the program's (utils/nothrowNew.cpp): tried once, null when refused,
// never the new-handler.
void* allocateOrNull(std::size_t size, const void* caller) noexcept {
    return refused(caller) ? nullptr : std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, __builtin_return_address(0));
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

// A reserve small enough to be taken again for every trial.
const size_t testReserveBytes = 1 << 20;

struct FailingLoad {
    const char* name;
    std::function<int()> load;
    // The result and what it left are sound: a failure leaves nothing loaded.
    std::function<bool(int)> sound;
};

// Allocations the load makes when none fails; what it left is looked at as
// after any trial (the GUI's settings are let go there).
unsigned long allocationsOf(const FailingLoad& l) {
    QuietStdout quiet;
    calls = 0;
    failFrom = ~0UL;
    counting = true;
    int result = l.load();
    counting = false;
    l.sound(result);
    return calls;
}

// The load with every allocation from the nth on failing; empty when all held,
// else what did not.
std::string failFromAllocation(const FailingLoad& l, unsigned long n) {
    int result = 0;
    bool escaped = false;
    {
        QuietStdout quiet;
        retakeMemoryReserve();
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

// The temporaries of safe writes in `folder`.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strstr(entry->d_name, "quillmoor-tmp") != nullptr)
                found.push_back(entry->d_name);
        closedir(dir);
    }
    return found;
}

std::string readTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    installMemoryReserve(testReserveBytes);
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
    // A file replaced through its temporary (the GUI's settings at quit): the
    // old text or the new, and never a temporary of its own left beside it.
    const std::string replaced = testLevelDir() + "/replaced.ini";
    ASSERT_TRUE(writeTestBytes({'o', 'l', 'd'}, "replaced.ini") == replaced);
    // What an earlier run of a faulty build left.
    removeUnfinishedWrites(replaced);
    removeUnfinishedWrites(copiedSplash);
    loads.push_back({"a file replaced through its temporary",
                     [&] {
                         OwnCatchScope ownCatch;
                         try {
                             std::string reason;
                             return replaceFile(replaced, "new", reason);
                         } catch (std::bad_alloc&) {
                             return writeOutOfMemory;
                         }
                     },
                     [&](int result) {
                         std::string text = readTestFile(replaced);
                         bool sound = (result == 0) ? (text == "new")
                                                    : ((result == writeOutOfMemory) &&
                                                       ((text == "old") || (text == "new")));
                         return sound && temporariesIn(testLevelDir()).empty();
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
    removeMemoryReserve();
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

// Something typed on the console's line and the mouse moved, for the next
// turn of the main loop (the GUI takes it over the next few frames).
void pushTyping() {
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

const char* const reserveServedLevelLine =
    "Out of memory: the reserve served, and the level is let go!";
const char* const reserveServedLine = "Out of memory: the reserve served!";

// The GUI as the program begins it, in a context of its own: none of its
// windows exists yet. The font stays the one the program uploaded.
void freshProgramGui() {
    static ImFontAtlas fonts;
    ImTextureID font = ImGui::GetIO().Fonts->TexID;
    ImGui::DestroyContext();
    glm::ivec2 size = Window::getSize();
    createGuiContext(ImVec2(float(size.x), float(size.y)), &fonts);
    fonts.TexID = font;
}

// Opens the "Engine" window's render mode list, as a click on it does, once
// the next frame has begun.
void openRenderModeList() {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = [](ImGuiContext* context, ImGuiContextHook* self) {
        ImGuiWindow* engine = ImGui::FindWindowByName("Engine");
        if (engine != nullptr)
            ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, engine->GetID("Render Mode##render")));
        ImGui::RemoveContextHook(context, self->HookId);
    };
    ImGui::AddContextHook(GImGui, &hook);
}

void pushMouseButton(int x, int y, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

const char* const fileDialog = "Select a file##filedialog";

// Where the menu's "Select Level File" button is in a fresh GUI (found once
// by moving the mouse down the page), the real pointer moved there too, so
// that the window system's own motion events agree with the click.
ImVec2 fileDialogButton() {
    static ImVec2 found(-1.0f, -1.0f);
    if (found.x < 0.0f) {
        Menu::setVisible(true);
        turn();
        ImGuiID id = ImHashStr("Select Level File", 0, ImGui::FindWindowByName("Menu")->ID);
        for (int y = 0; (found.x < 0.0f) && (y < 200); y += 3) {
            UI::handleMouseMotion(0, 0, 40, y);
            turn();
            if (GImGui->HoveredId == id)
                found = ImVec2(40.0f, static_cast<float>(y));
        }
    }
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), int(found.x), int(found.y));
    for (int i = 0; (i < 200) && (ImGui::GetIO().MousePos.y != found.y); i++)
        turn();
    return found;
}

// A frame that opens something for the first time: `prepare` sets it up in a
// fresh GUI (a level loaded or not), the two turns after it are measured.
struct FirstOpening {
    const char* name;
    bool level;
    std::function<void()> prepare;
    // The window it opens, checked in a run with memory to spare.
    const char* window;
};

std::vector<FirstOpening> firstOpenings() {
    return {
        {"the Engine window", true, [] { UI::setVisible(true); }, "Engine"},
        {"the viewers", true,
         [] {
             UI::setVisible(true);
             turn();
             openEngineSections();
         },
         nullptr},
        {"a popup", true,
         [] {
             UI::setVisible(true);
             turn();
             ImGuiWindow* engine = ImGui::FindWindowByName("Engine");
             engine->StateStorage.SetInt(engine->GetID("Render Settings##render"), 1);
             turn();
             openRenderModeList();
         },
         "##Combo_00"},
        {"the file dialog", false,
         [] {
             ImVec2 at = fileDialogButton();
             freshProgramGui();
             Menu::setVisible(true);
             // A new window's items take the mouse from its second frame on.
             turn();
             turn();
             // The menu's "Select Level File" button, pressed and let go.
             pushMouseButton(int(at.x), int(at.y), true);
             turn();
             pushMouseButton(int(at.x), int(at.y), false);
         },
         fileDialog},
        {"the console, typed on", true,
         [] {
             Console::setVisible(true);
             pushTyping();
         },
         "Console"},
    };
}

// A trial's start: a fresh GUI, the reserve held, `opening` prepared.
void prepareOpening(const FirstOpening& opening, const std::string& level) {
    hideLayers();
    freshProgramGui();
    retakeMemoryReserve();
    memoryReserveWasUsed();
    if (opening.level != Game::isLoaded()) {
        if (opening.level)
            Game::loadLevel(level);
        else
            Game::destroy();
    }
    opening.prepare();
}

// The two frames that open it, `run` allocations in a row refused from the
// nth on; returns the allocations they made.
unsigned long openRefusing(unsigned long n, unsigned long run) {
    calls = 0;
    failFrom = n;
    failRun = run;
    refusing = Refusing::Everywhere;
    counting = true;
    turn();
    turn();
    counting = false;
    refusing = Refusing::OwnCatches;
    failRun = ~0UL;
    return calls;
}

// What a trial left: empty when it went as it should, else what did not.
std::string openWithOneRefusal(const FirstOpening& opening, const std::string& level,
                               unsigned long n, unsigned long* total) {
    QuietStdout quiet;
    prepareOpening(opening, level);
    LogCapture log;
    unsigned long made = openRefusing(n, 1);
    if (total != nullptr)
        *total = made;
    bool refused = made > n;
    turn();
    const ImGuiContext& g = *GImGui;
    const char* line = opening.level ? reserveServedLevelLine : reserveServedLine;
    size_t lines = 0;
    for (const LogEntry& e : log.entries())
        lines += (e.text.rfind("Out of memory", 0) == 0) ? 1 : 0;
    if (g.FrameCountRendered != g.FrameCount)
        return "the next frame drew not";
    if (!refused)
        return ((opening.window == nullptr) || (ImGui::FindWindowByName(opening.window) != nullptr))
                   ? ""
                   : std::string("no ") + opening.window + " opened";
    // Refused in a catch of ours: that alone failed, and the reserve was
    // left for what cannot unwind.
    if (lastRefusalThrew) {
        if (log.containsExact(reserveServedLevelLine) || log.containsExact(reserveServedLine))
            return "the reserve served a refusal in a catch of ours:\n" + log.text();
        if (Game::isLoaded() != opening.level)
            return "the level was let go";
        return memoryReserveHeld() ? "" : "the reserve is gone";
    }
    if ((lines != 1) || !log.containsExact(line))
        return "not the one line \"" + std::string(line) + "\":\n" + log.text();
    if (Game::isLoaded())
        return "the level stays";
    if (!memoryReserveHeld())
        return "the reserve is not taken again";
    return "";
}

// Runs `trials` on each first opening, in the program's GUI over a small
// level with the reserve installed, once a run of the opening with memory to
// spare has counted its allocations (`total`).
void overFirstOpenings(const std::function<void(const FirstOpening&, const std::string& level,
                                                unsigned long total)>& trials) {
    showGuiOverLevel();
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string level = writeTestLevel(smallLevel(LevelGame::TR2), "small.tr2");
    installMemoryReserve(testReserveBytes);
    // The size the program opens with, where the menu's button is.
    ASSERT_EQ(Window::setSize(glm::ivec2(640, 480)), 0);
    NoPixels noPixels;
    for (const FirstOpening& opening : firstOpenings()) {
        unsigned long total = 0;
        ASSERT_EQ(openWithOneRefusal(opening, level, ~0UL, &total), "") << opening.name;
        ASSERT_GT(total, 0UL) << opening.name;
        trials(opening, level, total);
    }
    hideLayers();
    Window::setSize(glm::ivec2(160, 120));
    removeMemoryReserve();
}

// One refused allocation anywhere in a frame that opens a window, a viewer,
// a popup, the file dialog or the console for the first time (the GUI library
// building it, our own code, the driver drawing it): outside our catches the
// reserve serves it, the frame completes, one line says so, the level is let
// go, the reserve is taken again and the frames go on; inside one (routing
// the input) that alone fails, and the level and the reserve stay.
TEST(AllocationFailure, OneRefusalInAFrameIsServedByTheReserve) {
    QUILLMOOR_REQUIRE_GL();
    overFirstOpenings(
        [](const FirstOpening& opening, const std::string& level, unsigned long total) {
            std::vector<std::string> failures;
            // Points spread over the whole frame: each trial loads the level anew.
            const unsigned long trials = 40;
            const unsigned long step = std::max(1UL, total / trials);
            for (unsigned long n = 0; n < total; n += step) {
                std::string failure = openWithOneRefusal(opening, level, n, nullptr);
                if (!failure.empty() && (failures.size() < 10))
                    failures.push_back("allocation " + std::to_string(n) + " of " +
                                       std::to_string(total) + ": " + failure);
            }
            EXPECT_TRUE(failures.empty()) << opening.name << ":\n"
                                          << ::testing::PrintToString(failures);
        });
}

// How a child that made refusals ends, besides the program's own end for
// want of memory.
const int childServed = 0, childNoRefusal = 10, childNotServed = 11, childWentOn = 12;

const char* const outOfMemoryEndLine =
    "Out of memory where nothing may stop for it, and no reserve is left: Quillmoor ends!";

// In the child: a run of refusals, more than the reserve serves, from the nth
// allocation of the frames that open `opening`. Where the run reaches the GUI
// library or the driver the program ends with its one line; where our own
// catches take what the reserve leaves, they fail alone and the frames go on.
[[noreturn]] void openWithARun(const FirstOpening& opening, const std::string& level,
                               unsigned long n) {
    dup2(2, 1);
    prepareOpening(opening, level);
    openRefusing(n, 16);
    afterMemoryShortage();
    turn();
    bool drew = GImGui->FrameCountRendered == GImGui->FrameCount;
    std::fputs(drew ? "the frames went on\n" : "the frames stopped\n", stderr);
    _exit(drew ? childWentOn : childNotServed);
}

// A run of refusals at points spread over the frames that open a window, a
// viewer, a popup, the file dialog or the console for the first time: the
// program ends with one line and its own status, or the frames go on; never
// an unwinding through the GUI library or the driver, a signal, an assertion
// or a hang.
TEST(AllocationFailure, ARunOfRefusalsInAFrameEndsTheProgramOrFailsAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QUILLMOOR_REQUIRE_GL();
    auto endedOrWentOn = [](int status) {
        return WIFEXITED(status) && ((WEXITSTATUS(status) == outOfMemoryExitStatus) ||
                                     (WEXITSTATUS(status) == childWentOn));
    };
    const std::string ended = "(" + std::string(outOfMemoryEndLine) + "|the frames went on)";
    overFirstOpenings(
        [&](const FirstOpening& opening, const std::string& level, unsigned long total) {
            // A fixed count of points, so that every child finds its own.
            const unsigned long points = 3;
            for (unsigned long k = 0; k < points; k++) {
                unsigned long n = total * k / points;
                EXPECT_EXIT(openWithARun(opening, level, n), endedOrWentOn, ended)
                    << opening.name << ", refusals from allocation " << n << " of " << total;
            }
        });
}

// The GL driver's own work as the program does it: in a fresh process each
// uploads or compiles for the first time.
struct DriverWork {
    const char* name;
    std::function<bool()> run; // true when it did its work
};

// In the child: the driver's allocations from the nth on refused, one or a
// run; it ends the child with childServed when the reserve served, the work
// was done, the one line said so and the reserve was taken again.
[[noreturn]] void refuseInDriver(const DriverWork& work, unsigned long n, bool oneRefusal) {
    dup2(2, 1);
    installMemoryReserve(testReserveBytes);
    noteDriverCode();
    LogCapture log;
    calls = 0;
    failFrom = n;
    failRun = oneRefusal ? 1 : ~0UL;
    refusing = Refusing::DriverOnly;
    counting = true;
    bool done = work.run();
    counting = false;
    if (calls <= n) {
        std::fputs("no refusal\n", stderr);
        _exit(childNoRefusal);
    }
    afterMemoryShortage();
    bool served =
        done && memoryReserveHeld() && !Game::isLoaded() &&
        (log.containsExact(reserveServedLevelLine) || log.containsExact(reserveServedLine));
    _exit(served ? childServed : childNotServed);
}

// The driver uploading a picture (the splash's, a title picture's: drawn
// mipmaps compile code) or compiling the shaders of a first frame over a
// level (a level's pages take no memory of the driver's own: their mipmaps
// are ours): one refusal there is served by the reserve and the work is
// done; a run of them ends the program with one line and its own status,
// never an unwinding through the driver, a signal or a hang.
TEST(AllocationFailure, RefusalsInsideTheDriverNeverUnwindIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QUILLMOOR_REQUIRE_GL();
    const std::string splash = std::string(QUILLMOOR_SOURCE_DIR) + "/data/splash.tga";
    std::string png = encodePNG(640, 480, std::vector<unsigned char>(640 * 480 * 3, 90).data());
    const std::string title =
        writeTestBytes(std::vector<uint8_t>(png.begin(), png.end()), "title.png");
    const std::string level = writeTestLevel(smallLevel(LevelGame::TR2), "pages.tr2");
    auto picture = [](const std::string& path) {
        return [path] { return TextureManager::loadImage(path, TextureStorage::SYSTEM, -1) >= 0; };
    };
    const DriverWork works[] = {
        {"the splash's upload", picture(splash)},
        {"a title picture's upload", picture(title)},
        {"a first frame's shaders",
         [&] {
             if ((Game::loadLevel(level) != 0) || (UI::initialize() != 0))
                 return false;
             Console::setVisible(true);
             turn();
             return true;
         }},
    };
    const std::string endLine = outOfMemoryEndLine;
    for (const DriverWork& work : works) {
        for (unsigned long n : {0UL, 200UL}) {
            auto served = [n](int status) {
                return WIFEXITED(status) && ((WEXITSTATUS(status) == childServed) ||
                                             ((n > 0) && (WEXITSTATUS(status) == childNoRefusal)));
            };
            auto ended = [n](int status) {
                return WIFEXITED(status) && ((WEXITSTATUS(status) == outOfMemoryExitStatus) ||
                                             ((n > 0) && (WEXITSTATUS(status) == childNoRefusal)));
            };
            EXPECT_EXIT(refuseInDriver(work, n, true), served, "")
                << work.name << ", one refusal at the driver's allocation " << n;
            EXPECT_EXIT(refuseInDriver(work, n, false), ended,
                        (n == 0) ? endLine : "(" + endLine + "|no refusal)")
                << work.name << ", refusals from the driver's allocation " << n;
        }
    }
}

// In the child: two threads refuse their next allocation at the same moment,
// outside any catch of ours (the main thread in the GUI library against the
// writer thread). It ends the child with childServed when both got their
// memory from the one release; a thread that finds the reserve released by
// the other tries once again before it gives up. `thenRefusedAgain`: the main
// thread, which saw no release, then finds its next allocation refused twice,
// with no reserve left and nothing released since its first try.
[[noreturn]] void twoThreadsRefuse(bool thenRefusedAgain) {
    dup2(2, 1);
    installMemoryReserve(testReserveBytes);
    std::atomic<int> ready{0};
    std::atomic<int> served{0};
    auto refuseOnce = [&ready, &served] {
        refusing = Refusing::Everywhere;
        calls = 0;
        failFrom = 0;
        failRun = 1;
        ready++;
        while (ready.load() < 2) {
        }
        counting = true;
        char* memory = new char[256];
        counting = false;
        // Seen from outside, so that the allocation is made.
        asm volatile("" : : "r"(memory) : "memory");
        delete[] memory;
        served++;
    };
    std::thread first(refuseOnce), second(refuseOnce);
    first.join();
    second.join();
    if ((served.load() != 2) || !memoryReserveWasUsed() || memoryReserveHeld())
        _exit(childNotServed);
    if (thenRefusedAgain) {
        refusing = Refusing::Everywhere;
        calls = 0;
        failFrom = 0;
        failRun = 2;
        counting = true;
        char* memory = new char[256];
        counting = false;
        asm volatile("" : : "r"(memory) : "memory");
        delete[] memory;
        _exit(childWentOn);
    }
    _exit(retakeMemoryReserve() ? childServed : childNotServed);
}

// Two threads whose allocations are refused at once, where nothing may
// unwind: the reserve released for one serves both. A retry is made once for
// a release the thread has not seen: refused again, the program ends with its
// line and status, never a loop.
TEST(AllocationFailure, TwoThreadsRefusedAtOnceAreBothServed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exitedWith = [](int code) {
        return [code](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == code); };
    };
    for (int trial = 0; trial < 10; trial++)
        EXPECT_EXIT(twoThreadsRefuse(false), exitedWith(childServed), "") << "trial " << trial;
    EXPECT_EXIT(twoThreadsRefuse(true), exitedWith(outOfMemoryExitStatus), outOfMemoryEndLine);
}

// A key's press and release that find no memory, in its event, its routing
// or its frame, reach the layers once: the key waits and is routed later,
// never lost and never routed twice.
TEST(AllocationFailure, AKeyTogglesOnceWhereverMemoryRunsOut) {
    QUILLMOOR_REQUIRE_GL();
    showGuiOverLevel();
    if (HasFatalFailure())
        return;
    installMemoryReserve(testReserveBytes);
    NoPixels noPixels;
    auto trial = [](unsigned long failingFrom) {
        QuietStdout quiet;
        retakeMemoryReserve();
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
    removeMemoryReserve();
}

} // namespace
