// Loads under a memory limit: a file within every budget of its reader can
// still need more memory than the machine has left. That load fails with its
// own code and line, and the program goes on. Each case runs in a child
// process with little address space to spare; the parent opens no window, so
// the child may open its own.

#include <malloc.h>
#include <stdlib.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Console.h"
#include "Game.h"
#include "RunTime.h"
#include "Script.h"
#include "TextureManager.h"
#include "UserFolders.h"
#include "UI.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "renderFrame.h"
#include "commands/Command.h"
#include "config.h"
#include "system/Font.h"
#include "system/FontTTF.h"
#include "system/Window.h"
#include "support/AddressSpaceLimit.h"
#include "support/GLTestContext.h"
#include "loader/LevelLayout.h"
#include "support/LevelWriter.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"
#include "support/PictureWriter.h"
#include "support/ScriptWriter.h"
#include "support/UITest.h"
#include "utils/inputLimits.h"
#include "utils/memoryReserve.h"

namespace {

// What a child reports: 0 when the load failed as it should and the program
// went on, else the first thing that did not hold.
enum Outcome { Held = 0, WrongResult = 1, NoLine = 2, NotAfterwards = 3 };

// The load's result and its line, then a load that must still work.
int outcome(bool resultHolds, const LogCapture& log, const std::string& line,
            const std::function<bool()>& afterwards) {
    int result = !resultHolds               ? WrongResult
                 : !log.containsExact(line) ? NoLine
                 : !afterwards()            ? NotAfterwards
                                            : Held;
    if (result != Held)
        std::cerr << "expected \"" << line << "\", outcome " << result << ":\n" << log.text();
    return result;
}

// A TR2 level of 15 million mesh-tree records, 60 MB held on disk: within
// what a level may hold (its budget is sized by the bytes the file holds, so
// the records cannot lie in a hole), more than the child may map.
std::string levelOfManyMeshTrees() {
    LevelDescription d;
    WrittenLevel w = writeLevel(d);
    size_t at = w.sections.at("meshtrees");
    const uint32_t trees = 15000000;
    patchU32(w.bytes, at, trees);
    w.bytes.insert(w.bytes.begin() + long(at + 4), size_t(trees) * LevelRecords::meshTree, 0);
    return writeTestBytes(w.bytes, "trees.tr2");
}

// A script of 1200 levels whose names and item names are too long to be
// kept inside their string objects: a few megabytes once read.
std::string scriptOfManyLevels() {
    std::vector<std::pair<std::string, std::string>> levels;
    for (int i = 0; i < 1200; i++)
        levels.push_back({"A level with a name too long to be kept inside " + std::to_string(i),
                          "data/level" + std::to_string(i) + ".tr2"});
    ScriptWriter w = ScriptWriter::withLevels(levels);
    auto lengthen = [](std::vector<std::string>& names) {
        for (auto& name : names)
            name = "An item with a name too long to be kept inside " + name;
    };
    for (auto& names : w.puzzles)
        lengthen(names);
    for (auto& names : w.pickups)
        lengthen(names);
    for (auto& names : w.keys)
        lengthen(names);
    std::string path = testLevelDir() + "/TOMBPC.DAT";
    EXPECT_TRUE(w.writeFile(path));
    return path;
}

// MAIN.SFX beside the test's levels: one sample whose RIFF image is 60 MB,
// written in full (the samples of a MAIN.SFX may take what twice the bytes
// it holds allow, within its length limit).
std::string samplesBesideTheLevels() {
    const uint32_t sample = 60 << 20;
    static_assert(sample <= inputLimits::soundFileBytes, "a file the samples are read from");
    std::vector<uint8_t> image(sample, 0);
    const char header[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::copy(header, header + sizeof(header), image.begin());
    patchU32(image, 4, sample - 8);
    return writeTestBytes(image, "MAIN.SFX");
}

// An 8-bit PCX picture of side x side pixels, one colour in runs of 63.
std::string pcxPicture(unsigned int side, const std::string& name) {
    std::vector<uint8_t> bytes(128, 0);
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = 8;
    auto put16 = [&](size_t at, unsigned int v) {
        bytes[at] = uint8_t(v & 0xFF);
        bytes[at + 1] = uint8_t(v >> 8);
    };
    put16(8, side - 1);
    put16(10, side - 1);
    bytes[65] = 1;
    put16(66, side);
    for (uint64_t left = uint64_t(side) * side; left > 0;) {
        unsigned int run = unsigned(std::min<uint64_t>(left, 63));
        bytes.push_back(uint8_t(0xC0 | run));
        bytes.push_back(7);
        left -= run;
    }
    bytes.push_back(12);
    bytes.resize(bytes.size() + 768, 0x80);
    return writeTestBytes(bytes, name);
}

// A real TrueType font with 40 MB of zeros after its tables, written out: a
// font is read only up to a few times the bytes it really holds.
std::string largeFont() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (font.empty())
        return "";
    font.resize(font.size() + (40 << 20), 0);
    return writeTestBytes(font, "large.ttf");
}

// Configuration files of one line of zeros (a hole) of `bytes` bytes, then a
// line that turns the overlay on.
std::string configurationOfOneLongLine(uint64_t bytes, const std::string& name) {
    const std::string after = "\nset fps true\n";
    return writeTestBytesWithHole(std::vector<uint8_t>(after.begin(), after.end()), 0, bytes, name);
}

struct LimitedLoad {
    const char* name;
    // Headroom of the child's address space, past what it has mapped.
    uint64_t headroom;
    bool needsGL;
    std::function<int()> run;
    // The window's size, where it matters.
    glm::ivec2 windowSize = glm::ivec2(0, 0);
};

TEST(MemoryLimit, ALoadThatFindsNoMemoryFailsAndTheProgramGoesOn) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;

    // The fixtures are made in a child: what making them frees would be
    // free heap in every child below, handed out past its limit.
    std::string dir = testLevelDir() + "/";
    std::string level = dir + "trees.tr2", emptyLevel = dir + "empty.tr2";
    std::string script = dir + "TOMBPC.DAT", smallScript = dir + "small.DAT";
    std::string sfx = dir + "MAIN.SFX";
    std::string picture = dir + "large.pcx", smallPicture = dir + "small.pcx";
    std::string png = dir + "large.png";
    // A splash picture of 100 MB to copy (holes, read as zeros), and where to.
    std::string shippedSplash = dir + "shipped.tga", copiedSplash = dir + "copied.tga";
    std::string font = dir + "large.ttf";
    // One line of 15 MB within a file the size limit lets through, and a file
    // past that limit.
    std::string longLine = dir + "long.ini", largeConfig = dir + "large.ini";
    const uint64_t largeConfigBytes = uint64_t(128) << 20;
    ASSERT_EQ(inChildProcess([] {
                  levelOfManyMeshTrees();
                  writeTestLevel(LevelDescription{}, "empty.tr2");
                  scriptOfManyLevels();
                  ScriptWriter::withLevels({{"The Wall", "data/wall.tr2"}})
                      .writeFile(testLevelDir() + "/small.DAT");
                  samplesBesideTheLevels();
                  pcxPicture(4096, "large.pcx");
                  pcxPicture(16, "small.pcx");
                  writeTestBytes(zeroPng({4096, 8, 4}), "large.png");
                  writeTestBytesWithHole({0}, 1, 100 << 20, "shipped.tga");
                  configurationOfOneLongLine(15 << 20, "long.ini");
                  configurationOfOneLongLine(largeConfigBytes, "large.ini");
                  mkdir((testLevelDir() + "/sshots").c_str(), 0755);
                  bool fontMade = !largeFont().empty();
                  return (fontMade && !::testing::Test::HasFailure()) ? 0 : 1;
              }),
              0)
        << "fixtures not made (no DejaVu font?)";

    // A picture that finds no memory is named; a small one loads after it.
    auto pictureOutOfMemory = [&smallPicture](const std::string& path) {
        return [path, &smallPicture] {
            LogCapture log;
            int result = TextureManager::loadImage(path, TextureStorage::SYSTEM, -1);
            return outcome(
                result == -6, log, "Out of memory loading picture \"" + path + "\"!", [&] {
                    return TextureManager::loadImage(smallPicture, TextureStorage::SYSTEM, -1) >= 0;
                });
        };
    };
    const LimitedLoad loads[] = {
        {"a level", 40 << 20, false,
         [&] {
             LogCapture log;
             int result = Game::loadLevel(level);
             return outcome(result == -3, log, "Out of memory loading level \"" + level + "\"!",
                            [&] { return Game::loadLevel(emptyLevel) == 0; });
         }},
        {"a script", 1 << 20, false,
         [&] {
             LogCapture log;
             Script s;
             int result = s.load(script);
             return outcome((result == 40) && (s.levelCount() == 0), log,
                            "Script: Out of memory reading \"" + script + "\"!",
                            [&] { return (s.load(smallScript) == 0) && (s.levelCount() == 1); });
         }},
        {"the samples beside a level", 32 << 20, false,
         [&] {
             LogCapture log;
             int result = Game::loadLevel(emptyLevel);
             return outcome(result == 0, log, "LoaderTR2: Out of memory loading \"" + sfx + "\"!",
                            [] { return Game::isLoaded(); });
         }},
        {"a picture", 32 << 20, true, pictureOutOfMemory(picture)},
        {"a picture the image library decodes", 32 << 20, true, pictureOutOfMemory(png)},
        {"the splash picture's copy", 32 << 20, false,
         [&] {
             LogCapture log;
             int result = copySplash(shippedSplash, copiedSplash);
             return outcome((result == -2) && (access(copiedSplash.c_str(), F_OK) != 0), log,
                            "Could not copy \"" + shippedSplash + "\" to \"" + copiedSplash +
                                "\": out of memory",
                            [&] { return copySplash(smallPicture, copiedSplash) == 0; });
         }},
        {"a font", 16 << 20, false,
         [&] {
             LogCapture log;
             int result = Font::initialize(font);
             return outcome((result == -4) && !FontTTF::isLoaded(), log,
                            "Out of memory loading font \"" + font + "\"!",
                            [] { return Font::initialize("") == 0; });
         }},
        {"a screenshot of the largest window", 16 << 20, true,
         [&] {
             RunTime::setBaseDir(testLevelDir());
             RunTime::setRunning(true);
             LogCapture log;
             int result = Command::command("sshot");
             // The numbered file it was for, named without an allocation.
             std::string shot = testLevelDir() + "/sshots/" + VERSION_SHORT + "-0.png";
             return outcome((result == -2) && log.containsExact("Error saving image \"" + shot +
                                                                "\"! (out of memory)"),
                            log, "sshot-Error: Screenshot not written (-4)", [] {
                                return (Window::setSize(glm::ivec2(64, 64)) == 0) &&
                                       (Command::command("sshot") == 0);
                            });
         },
         glm::ivec2(3840, 2160)}, // a window at its pixel figure
        {"a configuration line of 15 MB", 4 << 20, false,
         [&] {
             RunTime::setShowFPS(false);
             LogCapture log;
             int result = Command::executeFile(longLine);
             return outcome((result == 0) && RunTime::getShowFPS(), log,
                            "Line 1 of \"" + longLine + "\" is longer than " +
                                std::to_string(inputLimits::configLineBytes) + " bytes, not run!",
                            [] { return Command::command("set fps false") == 0; });
         }},
        {"a configuration file of 128 MB", 4 << 20, false,
         [&] {
             RunTime::setShowFPS(false);
             LogCapture log;
             int result = Command::executeFile(largeConfig);
             return outcome((result == -2) && !RunTime::getShowFPS(), log,
                            "Configuration file \"" + largeConfig + "\" is " +
                                std::to_string(largeConfigBytes + 14) + " bytes long, past the " +
                                std::to_string(inputLimits::configFileBytes) +
                                " bytes it may have!",
                            [&] { return Command::executeFile(longLine) == 0; });
         }},
    };
    for (const LimitedLoad& load : loads) {
        auto setUp = [&load] {
            if (load.needsGL && !GLTestContext::open())
                _exit(254);
            if ((load.windowSize.x > 0) && (Window::setSize(load.windowSize) != 0))
                _exit(253);
            Command::fillCommandList();
        };
        EXPECT_EQ(runWithAddressSpaceHeadroom(load.headroom, setUp, load.run), Held) << load.name;
    }
    // The large files, sparse or not.
    for (const std::string& sparse :
         {level, sfx, font, longLine, largeConfig, shippedSplash, copiedSplash})
        unlink(sparse.c_str());
}

// A load that finds no memory while a level is shown and the reserve held:
// the refusal throws in the load's catch at once, as before there was a
// reserve, so the load fails alone with its own line; the reserve is not
// spent on it, and no level is let go for it in the frame after.
TEST(MemoryLimit, ALoadThatFindsNoMemoryLeavesTheReserveAndTheLevelAfterIt) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    std::string dir = testLevelDir() + "/";
    std::string level = dir + "trees.tr2", emptyLevel = dir + "shown.tr2";
    ASSERT_EQ(inChildProcess([] {
                  levelOfManyMeshTrees();
                  writeTestLevel(LevelDescription{}, "shown.tr2");
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
    auto setUp = [&emptyLevel] {
        Command::fillCommandList();
        if (!installMemoryReserve() || (Game::loadLevel(emptyLevel) != 0))
            _exit(254);
    };
    auto run = [&] {
        LogCapture log;
        int result = Game::loadLevel(level);
        return outcome(result == -3, log, "Out of memory loading level \"" + level + "\"!", [&] {
            bool shown = Game::loadLevel(emptyLevel) == 0;
            afterMemoryShortage();
            return shown && Game::isLoaded() && memoryReserveHeld() &&
                   (log.text().find("the reserve served") == std::string::npos);
        });
    };
    EXPECT_EQ(runWithAddressSpaceHeadroom(40 << 20, setUp, run), Held);
    unlink(level.c_str());
}

// The pointer as the compiler cannot know it: an allocation whose result is
// only compared with null may otherwise be removed, and the comparison with it.
template <typename T> T* seen(T* pointer) {
    asm volatile("" : "+r"(pointer) : : "memory");
    return pointer;
}

// Blocks past 64 KB mapped on their own: a request past the limit then finds
// no room, whatever the parent left free in the heap.
void mapLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, 64 << 10);
}

// A child's set-up with large blocks mapped on their own and the reserve
// held.
void mapLargeBlocksAndHoldTheReserve() {
    mapLargeBlocks();
    if (!installMemoryReserve())
        _exit(254);
}

// Whether a request allowed to fail, of `size` bytes, got null and left the
// reserve held and unused (plain and aligned).
bool nullAndReserveKept(size_t size) {
    char* plain = seen(new (std::nothrow) char[size]);
    void* aligned = seen(::operator new(size, std::align_val_t(64), std::nothrow));
    bool kept = (plain == nullptr) && (aligned == nullptr) && memoryReserveHeld() &&
                !memoryReserveWasUsed();
    delete[] plain;
    ::operator delete(aligned, std::align_val_t(64));
    return kept;
}

// A request allowed to fail (`new (std::nothrow)`, as the GL driver's
// compiler sorts) that finds no memory gets null, outside every scope, in a
// catch of ours and where nothing may unwind: never the program's end, never
// the reserve, though the reserve could serve the smaller one. The program
// goes on, and what fits is still given.
TEST(MemoryLimit, ARequestAllowedToFailGetsNullAndLeavesTheReserve) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    auto run = [] {
        for (size_t size : {size_t(2) << 20, size_t(16) << 20, size_t(1) << 30}) {
            if (!nullAndReserveKept(size))
                return 1;
            {
                OwnCatchScope ownCatch;
                if (!nullAndReserveKept(size))
                    return 2;
            }
            {
                NoUnwindScope library;
                if (!nullAndReserveKept(size))
                    return 3;
            }
        }
        std::unique_ptr<char[]> fits(seen(new (std::nothrow) char[1 << 18]));
        return (fits != nullptr) ? 0 : 4;
    };
    EXPECT_EQ(runWithAddressSpaceHeadroom(1 << 20, mapLargeBlocksAndHoldTheReserve, run), 0)
        << "1: outside every scope, 2: in a catch of ours, 3: where nothing may unwind, "
           "4: what fits not given";
}

// The program's malloc and its kin as the libraries call them, where nothing
// may unwind: a request the allocator refuses is served by the reserve,
// which then counts as used (the frame after says so). One in a catch of
// ours gets null (our code manages without), and so does one the reserve
// could never serve, by its size or by its alignment: neither spends it.
TEST(MemoryLimit, ACAllocationWhereNothingMayUnwindIsServedByTheReserve) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    auto run = [] {
        const size_t served = 2 << 20;
        auto keptAndNull = [](void* memory) {
            return (seen(memory) == nullptr) && memoryReserveHeld() && !memoryReserveWasUsed();
        };
        {
            OwnCatchScope ownCatch;
            if (!keptAndNull(std::malloc(served)))
                return 1;
        }
        void* aligned = nullptr;
        if (!keptAndNull(std::malloc(memoryReserveBytes + (1 << 20))) ||
            !keptAndNull(memalign(size_t(1) << 44, 16)) ||
            !keptAndNull(std::calloc(memoryReserveBytes, 2)) ||
            (posix_memalign(&aligned, size_t(1) << 44, 16) != ENOMEM) || !keptAndNull(aligned))
            return 2;
        NoUnwindScope library;
        void* memory = seen(std::malloc(served));
        bool used = (memory != nullptr) && !memoryReserveHeld() && memoryReserveWasUsed();
        std::free(memory);
        return used ? 0 : 3;
    };
    EXPECT_EQ(runWithAddressSpaceHeadroom(1 << 20, mapLargeBlocksAndHoldTheReserve, run), 0)
        << "1: served in a catch of ours, 2: a request the reserve cannot serve spent it, "
           "3: not served where nothing may unwind";
}

// Past the reserve a refusal where nothing may unwind is final, in a
// library's scope or outside every scope: a C allocation gets null and the
// program goes on without a word, operator new ends it with one line and its
// own code.
TEST(MemoryLimit, PastTheReserveARefusalIsFinal) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const std::string ends =
        "Out of memory where nothing may stop for it, and no reserve is left: Quillmoor ends!\n";
    struct Past {
        const char* name;
        std::function<void*()> request;
        bool inLibrary;
        int status;
        std::string line;
    };
    const Past cases[] = {
        {"malloc outside every scope", [] { return std::malloc(1 << 20); }, false, 0, ""},
        {"calloc in a library", [] { return std::calloc(1 << 10, 1 << 10); }, true, 0, ""},
        {"operator new outside every scope", [] { return ::operator new(1 << 20); }, false,
         outOfMemoryExitStatus, ends},
        {"operator new in a library", [] { return ::operator new(1 << 20); }, true,
         outOfMemoryExitStatus, ends},
    };
    std::string out = testLevelDir() + "/past.txt";
    for (const Past& past : cases) {
        auto run = [&] {
            if (!std::freopen(out.c_str(), "w", stdout))
                return 1;
            std::unique_ptr<NoUnwindScope> library(past.inLibrary ? new NoUnwindScope : nullptr);
            // Served by the reserve at first, then past it.
            for (int i = 0; i < 64; i++) {
                if (seen(past.request()) == nullptr)
                    return (!memoryReserveHeld() && memoryReserveWasUsed()) ? 0 : 2;
            }
            return 3;
        };
        EXPECT_EQ(runWithAddressSpaceHeadroom(1 << 20, mapLargeBlocksAndHoldTheReserve, run),
                  past.status)
            << past.name << " (2: null with the reserve held, 3: never refused)";
        std::ifstream in(out);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, past.line) << past.name;
    }
    unlink(out.c_str());
}

// What the process may still allocate, taken in pieces down to `smallest`
// bytes (largest first), and given back: what is left holds no more than
// that in one piece. The window system's libraries need a little to go on
// with; a frame needs more.
class Ballast {
public:
    void take(size_t smallest) {
        // Ours, and it manages without: the reserve is left to the frames.
        OwnCatchScope ownCatch;
        for (size_t size = size_t(64) << 20; size >= smallest; size /= 2) {
            while (count < maxPieces) {
                void* piece = std::malloc(size);
                if (piece == nullptr)
                    break;
                pieces[count++] = piece;
            }
        }
    }
    void giveBack() {
        while (count > 0)
            std::free(pieces[--count]);
    }

private:
    static const size_t maxPieces = 1 << 20;
    static void* pieces[maxPieces];
    size_t count = 0;
};
void* Ballast::pieces[Ballast::maxPieces];

// Turns of the main loop; how many of their frames were not drawn (the
// GUI's frame ended unrendered).
int framesNotDrawnOf(int frames) {
    int notDrawn = 0;
    for (int i = 0; i < frames; i++) {
        Window::eventHandling();
        renderFrame();
        if (GImGui->FrameCountRendered != GImGui->FrameCount)
            notDrawn++;
    }
    return notDrawn;
}

// A level loads within the limit and leaves too little memory for the
// frames after it (the console opening large over a log of long lines needs
// far more than all before): the memory reserve serves them, they are drawn,
// one line says so and the level is let go; once memory is back the reserve
// is taken again, and "quit" typed on the console's line ends the loop as
// ever. The window system and the GL driver keep a little (any piece below
// 128 KB) to go on with; they need it to live.
TEST(MemoryLimit, FramesThatFindNoMemoryAreServedByTheReserve) {
    std::string unavailable = addressSpaceLimitsUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    std::string level = writeTestLevel(smallLevel(LevelGame::TR2), "frames.tr2");
    std::string base = testLevelDir();
    auto setUp = [] {
        if (!GLTestContext::open())
            _exit(254);
        Command::fillCommandList();
    };
    auto run = [&] {
        if (!installMemoryReserve())
            return 1;
        RunTime::setBaseDir(base);
        if ((UI::initialize() != 0) || (Game::loadLevel(level) != 0))
            return 1;
        RunTime::setRunning(true);
        Console::setVisible(true);
        framesNotDrawnOf(2);
        ImGui::SetWindowSize("Console", ImVec2(1200, 700));
        for (int i = 0; i < 100; i++)
            Log::get(LOG_USER) << std::string(1000, 'x') << '\n';
        LogCapture log;
        Ballast ballast;
        ballast.take(128 << 10);
        int notDrawn = framesNotDrawnOf(2);
        ballast.giveBack();
        if ((notDrawn != 0) ||
            !log.containsExact("Out of memory: the reserve served, and the level is let go!") ||
            Game::isLoaded())
            return 2;
        if ((framesNotDrawnOf(2) != 0) || !memoryReserveHeld())
            return 3;
        SDL_Event text = {};
        text.type = SDL_TEXTINPUT;
        std::strcpy(text.text.text, "quit");
        SDL_PushEvent(&text);
        pushTap(SDLK_RETURN);
        for (int i = 0; (i < 100) && RunTime::isRunning(); i++)
            framesNotDrawnOf(1);
        return RunTime::isRunning() ? 4 : 0;
    };
    EXPECT_EQ(runWithAddressSpaceHeadroom(96 << 20, setUp, run), 0)
        << "1: no level, 2: the frames not served, 3: no frame drawn after or no reserve taken "
           "again, 4: quit not run";
}

} // namespace
