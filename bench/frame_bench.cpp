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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/constants.hpp>
#include <imgui.h>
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
#include "SoundManager.h"
#include "World.h"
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
    benchmark::RegisterBenchmark("SoundViewers", BM_SoundViewers)
        ->Arg(100)
        ->Arg(200000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
