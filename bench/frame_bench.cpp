// One frame of the real renderer on each level: the camera placed above Lara
// the way loading places it, then turned in fixed yaw steps all round, one
// frame per step, render mode Texture, frustum updating on.
//
//   frame_bench [benchmark options]      the figures
//   frame_bench --profile N FRAMES       for callgrind: loads level N (0-based)
//                                        and draws FRAMES frames with the
//                                        instrumentation on only around
//                                        Render::display
//
// Figures per frame: CPU time of the thread in Render::display (our code and
// the driver's command building, vertex work included), wall time of the
// whole frame with the buffer swap, rooms drawn, draw calls, triangles, heap
// allocations and GL objects created.
//
// Writes/<file>: the frames of the main loop, GUI included, around one that
// writes a file (the GUI's settings saved after a window was moved, or a
// screenshot), against that frame.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <benchmark/benchmark.h>
#include <glm/gtc/constants.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <valgrind/callgrind.h>

#include "BenchSupport.h"
#include "Camera.h"
#include "Entity.h"
#include "support/GLHooks.h"
#include "support/GuiContext.h"
#include "Game.h"
#include "support/QuietStdout.h"
#include "Render.h"
#include "Room.h"
#include "RoomMesh.h"
#include "RunTime.h"
#include "SoundManager.h"
#include "UI.h"
#include "World.h"
#include "commands/Command.h"
#include "system/Window.h"

namespace {

constexpr int yawSteps = 16;
constexpr int warmupTurns = 2; // the driver builds its shader variants here
constexpr int measuredTurns = 8;

// Turns the camera by one yaw step through its public mouse path.
void turn() {
    Camera::handleMouseMotion(1, 0);
}

bool loadForFrames(const std::string& path) {
    if (Game::loadLevel(path) != 0)
        return false;
    Camera::setUpdateViewFrustum(true);
    Render::setMode(RenderMode::Texture);
    Camera::setSensitivityX(glm::two_pi<float>() / yawSteps);
    return true;
}

struct FrameFigures {
    std::vector<double> displayCpu, displayWall, frameWall;
    std::vector<double> rooms, draws, triangles, allocations;
    uint64_t objectsCreated = 0;
    uint64_t maxAllocations = 0;
    std::set<Room*> roomsSeen;
};

FrameFigures drawFrames(int turns, bool record) {
    FrameFigures f;
    for (int i = 0; i < turns * yawSteps; i++) {
        turn();
        GLHooks::resetCounts();
        startCountingAllocations();
        double c0 = threadSeconds(), w0 = wallSeconds();
        Render::display();
        double c1 = threadSeconds(), w1 = wallSeconds();
        uint64_t allocations = stopCountingAllocations();
        GLCounts counts = GLHooks::counts();
        Window::swapBuffers();
        double w2 = wallSeconds();
        if (!record)
            continue;
        f.displayCpu.push_back(c1 - c0);
        f.displayWall.push_back(w1 - w0);
        f.frameWall.push_back(w2 - w0);
        f.rooms.push_back(static_cast<double>(Render::roomList.size()));
        f.draws.push_back(static_cast<double>(counts.drawCalls));
        f.triangles.push_back(static_cast<double>(counts.triangles));
        f.allocations.push_back(static_cast<double>(allocations));
        f.maxAllocations = std::max(f.maxAllocations, allocations);
        f.objectsCreated += counts.objectsCreated;
        f.roomsSeen.insert(Render::roomList.begin(), Render::roomList.end());
    }
    return f;
}

// Draw calls of each room seen against its budget: the texture pages its
// geometry uses plus one per static model and room sprite.
struct RoomBudget {
    int rooms = 0;
    int over = 0;          // rooms with more draw calls than the budget
    long excess = 0;       // draw calls above the budget, summed
    long geometryRuns = 0; // draw calls of the room geometry alone
    long geometryPages = 0;
};

RoomBudget checkRoomBudgets(const std::set<Room*>& rooms) {
    RoomBudget b;
    glm::mat4 VP = Camera::getProjectionMatrix() * Camera::getViewMatrix();
    bool models = Room::getShowRoomModels(), sprites = Room::getShowRoomSprites();
    for (Room* room : rooms) {
        std::set<unsigned int> pages;
        for (const TextureRun& run : room->getRoomMesh().getRuns())
            pages.insert(run.texture);

        Room::setShowRoomModels(false);
        Room::setShowRoomSprites(false);
        GLHooks::resetCounts();
        room->display(VP);
        long geometry = static_cast<long>(GLHooks::counts().drawCalls);
        Room::setShowRoomModels(models);
        Room::setShowRoomSprites(sprites);
        GLHooks::resetCounts();
        room->display(VP);
        long all = static_cast<long>(GLHooks::counts().drawCalls);

        long budget = static_cast<long>(pages.size() + room->sizeModels() + room->sizeSprites());
        b.rooms++;
        b.geometryRuns += geometry;
        b.geometryPages += static_cast<long>(pages.size());
        if (all > budget) {
            b.over++;
            b.excess += all - budget;
        }
    }
    GLHooks::resetCounts();
    return b;
}

void BM_Frame(benchmark::State& state, BenchLevel level) {
    for (auto _ : state) {
        FrameFigures f;
        RoomBudget budget;
        bool failed = false;
        {
            QuietStdout quiet;
            failed = !loadForFrames(level.path);
            if (!failed) {
                drawFrames(warmupTurns, false);
                f = drawFrames(measuredTurns, true);
                budget = checkRoomBudgets(f.roomsSeen);
            }
            Game::destroy();
        }
        if (failed) {
            state.SkipWithError("the level did not load");
            break;
        }
        state.SetIterationTime(median(f.displayCpu));
        state.counters["display_cpu_ms"] = median(f.displayCpu) * 1e3;
        state.counters["display_wall_ms"] = median(f.displayWall) * 1e3;
        state.counters["frame_wall_ms"] = median(f.frameWall) * 1e3;
        state.counters["rooms"] = median(f.rooms);
        state.counters["draws"] = median(f.draws);
        state.counters["triangles"] = median(f.triangles);
        state.counters["allocs"] = median(f.allocations);
        state.counters["allocs_max"] = static_cast<double>(f.maxAllocations);
        state.counters["gl_created"] = static_cast<double>(f.objectsCreated);
        state.counters["rooms_seen"] = budget.rooms;
        state.counters["rooms_over"] = budget.over;
        state.counters["draws_over"] = static_cast<double>(budget.excess);
        state.counters["geo_draws"] = static_cast<double>(budget.geometryRuns);
        state.counters["geo_pages"] = static_cast<double>(budget.geometryPages);
    }
}

// The debug window's sound viewers, both lists open and as long as `count`:
// the GUI's share of a frame (no GL drawing), which should not grow with the
// lists, since only the rows in view are drawn.
void BM_SoundViewers(benchmark::State& state) {
    const unsigned long count = static_cast<unsigned long>(state.range(0));
    for (unsigned long i = 0; i < count; i++) {
        SoundManager::addSoundSource(glm::vec3(static_cast<float>(i), 0, 0), 0, 0);
        SoundManager::addSoundDetail(0, 1.0f);
    }
    createGuiContext(ImVec2(1280, 720));
    auto frame = [] {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(500, 600));
        ImGui::Begin("Engine");
        for (const char* header : {"Sound Sources", "Sound Details"})
            ImGui::GetStateStorage()->SetInt(ImGui::GetID(header), 1);
        SoundManager::display();
        ImGui::End();
        ImGui::Render();
    };
    for (auto _ : state) {
        std::vector<double> cpu;
        for (int i = 0; i < 40; i++) {
            double c0 = threadSeconds();
            frame();
            if (i >= 10) // the first frames measure and lay out the lists
                cpu.push_back(threadSeconds() - c0);
        }
        state.SetIterationTime(median(cpu));
        state.counters["gui_frame_ms"] = median(cpu) * 1e3;
        state.counters["rows"] = static_cast<double>(count);
    }
    ImGui::DestroyContext();
    SoundManager::clear();
}

// ---------------------------------------------------------------------------
// Frames around a write, each drawn as the main loop draws it: the first
// level in view, the GUI with its "Engine" window. The GUI's files and the
// screenshots go to a fresh folder on the disk the temporary folder is on.

enum class Written { Settings, Screenshot };

std::string madeWritesFolder; // removed as the program ends

std::string writesFolder() {
    if (madeWritesFolder.empty()) {
        char pattern[] = "/tmp/quillmoor-bench-writes-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            madeWritesFolder = pattern;
            mkdir((madeWritesFolder + "/sshots").c_str(), 0700);
        }
    }
    return madeWritesFolder;
}

bool openGui() {
    static bool opened = false;
    if (opened)
        return true;
    if (writesFolder().empty())
        return false;
    RunTime::setBaseDir(writesFolder());
    Command::fillCommandList();
    if (UI::initialize() != 0)
        return false;
    // The save follows a move within a few frames, not the GUI's 5 s.
    ImGui::GetIO().IniSavingRate = 0.05f;
    UI::setVisible(true);
    RunTime::setRunning(true);
    opened = true;
    return true;
}

// One turn of the main loop without events; `inFrame` runs where a console
// command runs. True in `saving` when the GUI asked for its settings to be
// saved in this frame.
double loopFrame(const std::function<void()>& inFrame, bool& saving) {
    double w0 = wallSeconds();
    UI::eventsFinished();
    saving = ImGui::GetIO().WantSaveIniSettings;
    Render::display();
    if (inFrame)
        inFrame();
    UI::display();
    Window::swapBuffers();
    return wallSeconds() - w0;
}

size_t screenshotsWritten() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(writesFolder() + "/sshots"))
        count += (entry.path().filename().string()[0] != '.') ? 1 : 0;
    return count;
}

bool settingsSaved(const std::string& wanted) {
    FILE* f = std::fopen((writesFolder() + "/imgui.ini").c_str(), "rb");
    if (f == nullptr)
        return false;
    std::string text(1 << 16, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), f));
    std::fclose(f);
    return text.find(wanted) != std::string::npos;
}

struct WriteFrames {
    std::vector<double> around, writing;
    bool failed = false;
};

// A drag of the "Engine" window's title bar to `x`, as a user's hand gives
// it: the mouse events the window hands the GUI's input handlers, one a frame
// (onto the bar, pressed, half way, there, released). Where it was left, as
// the settings name it; empty without the window.
std::string dragEngineTo(float x, const std::function<void()>& frame) {
    ImGuiWindow* engine = ImGui::FindWindowByName("Engine");
    if (engine == nullptr)
        return "";
    const ImRect bar = engine->TitleBarRect();
    const int grabX = static_cast<int>(bar.Min.x + std::min(60.0f, bar.GetWidth() / 2.0f));
    const int grabY = static_cast<int>(bar.GetCenter().y);
    const int dx = static_cast<int>(x - engine->Pos.x);
    const std::vector<std::function<void()>> steps = {
        [=] { UI::handleMouseMotion(0, 0, grabX, grabY); },
        [=] { UI::handleMouseClick(grabX, grabY, KeyLeftMouse, false); },
        [=] { UI::handleMouseMotion(dx / 2, 0, grabX + dx / 2, grabY); },
        [=] { UI::handleMouseMotion(dx - dx / 2, 0, grabX + dx, grabY); },
        [=] { UI::handleMouseClick(grabX + dx, grabY, KeyLeftMouse, true); },
    };
    for (const auto& step : steps) {
        step();
        frame();
    }
    return "Pos=" + std::to_string(static_cast<int>(engine->Pos.x)) + "," +
           std::to_string(static_cast<int>(engine->Pos.y));
}

// Ten frames, the writing one, ten more; then frames, not counted, until the
// file is on the disk.
void writeOnce(Written what, int repetition, WriteFrames& f) {
    const float x = 40.0f + 10.0f * static_cast<float>(repetition);
    std::string place;
    size_t shotsBefore = screenshotsWritten();
    bool saving = false;
    for (int i = 0; i < 10; i++)
        f.around.push_back(loopFrame(nullptr, saving));
    if (what == Written::Settings) {
        // Moved by a drag, which asks for a save: the frame that does is the
        // writing one, during the drag or after it.
        double took = -1.0;
        auto frame = [&] {
            double t = loopFrame(nullptr, saving);
            if (saving && (took < 0.0))
                took = t;
        };
        place = dragEngineTo(x, frame);
        for (int i = 0; (i < 100) && (took < 0.0); i++)
            frame();
        f.writing.push_back(took);
        f.failed = f.failed || place.empty() || (took < 0.0);
    } else {
        f.writing.push_back(loopFrame([] { Command::command("sshot"); }, saving));
    }
    for (int i = 0; i < 10; i++)
        f.around.push_back(loopFrame(nullptr, saving));
    double deadline = wallSeconds() + 30.0;
    auto landed = [&] {
        return (what == Written::Settings) ? settingsSaved(place)
                                           : (screenshotsWritten() > shotsBefore);
    };
    while (!landed() && (wallSeconds() < deadline) && !f.failed)
        loopFrame(nullptr, saving);
    f.failed = f.failed || !landed();
}

void BM_Writes(benchmark::State& state, Written what) {
    for (auto _ : state) {
        WriteFrames f;
        bool failed = false;
        {
            QuietStdout quiet;
            failed = !openGui() || !loadForFrames(benchLevels()[0].path);
            RunTime::setBaseDir(writesFolder());
            bool saving = false;
            for (int i = 0; !failed && (i < 20); i++)
                loopFrame(nullptr, saving); // the driver builds its shader variants here
            for (int i = 0; !failed && (i < 20); i++)
                writeOnce(what, i, f);
            Game::destroy();
        }
        if (failed || f.failed) {
            state.SkipWithError("no GUI, no level or the file never came");
            break;
        }
        state.SetIterationTime(median(f.writing));
        state.counters["write_frame_ms"] = median(f.writing) * 1e3;
        state.counters["write_frame_max_ms"] =
            *std::max_element(f.writing.begin(), f.writing.end()) * 1e3;
        state.counters["frame_ms"] = median(f.around) * 1e3;
        state.counters["frame_max_ms"] = *std::max_element(f.around.begin(), f.around.end()) * 1e3;
    }
}

int profile(int index, int frames) {
    std::vector<BenchLevel> levels = benchLevels();
    if ((index < 0) || (static_cast<size_t>(index) >= levels.size())) {
        std::fprintf(stderr, "no level %d (%zu levels)\n", index, levels.size());
        return 1;
    }
    {
        QuietStdout quiet;
        if (!loadForFrames(levels[index].path))
            return 1;
        drawFrames(warmupTurns, false);
        for (int i = 0; i < frames; i++) {
            turn();
            CALLGRIND_START_INSTRUMENTATION;
            Render::display();
            CALLGRIND_STOP_INSTRUMENTATION;
            Window::swapBuffers();
        }
    }
    std::printf("profiled %d frames of %s\n", frames, levels[index].path.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4) && (std::strcmp(argv[1], "--profile") == 0)) {
        if (!openEngine())
            return 1;
        return profile(std::atoi(argv[2]), std::atoi(argv[3]));
    }

    benchmark::Initialize(&argc, argv);
    if (!openEngine())
        return 1;
    for (const BenchLevel& level : benchLevels())
        benchmark::RegisterBenchmark(("Frame/" + level.name).c_str(), BM_Frame, level)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    for (auto written : {std::make_pair("Writes/imgui.ini", Written::Settings),
                         std::make_pair("Writes/sshot", Written::Screenshot)})
        benchmark::RegisterBenchmark(written.first, BM_Writes, written.second)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SoundViewers", BM_SoundViewers)
        ->Arg(100)
        ->Arg(200000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!madeWritesFolder.empty())
        std::filesystem::remove_all(madeWritesFolder);
    return 0;
}
