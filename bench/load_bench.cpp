// Level loading: reading the file into the world and the texture and sound
// managers, then preparing the GPU buffers and textures, as Game::loadLevel
// does it, each phase timed on its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "support/GLHooks.h"
#include "Game.h"
#include "Mesh.h"
#include "Quiet.h"
#include "Room.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/Loader.h"

namespace {

// QUILLMOOR_BENCH_LOADS overrides it (1 for a callgrind run).
int loadsPerLevel = 15;

struct LoadTimes {
    double read = 0.0;          // reader, wall, without the GL uploads it makes
    double readUpload = 0.0;    // GL uploads made by the reader (TR2/TR3 texture pages)
    double readCpu = 0.0;       // reader, CPU time of this thread, uploads included
    double prepare = 0.0;       // mesh, room, sound and texture preparation, wall
    double prepareUpload = 0.0; // GL uploads and mipmaps within prepare
    uint64_t objects = 0;       // GL objects made by the whole load
    uint64_t bufferUploads = 0;
    uint64_t textureUploads = 0;
    double destroy = 0.0; // Game::destroy of the loaded level
    long resident = 0;    // KiB, with the level loaded
    bool ok = false;
};

// The steps of Game::loadLevel after Game::destroy, split in two.
// Not inlined, so a profiler can collect exactly this.
__attribute__((noinline)) LoadTimes loadInPhases(const std::string& path) {
    LoadTimes t;
    GLHooks::resetCounts();
    double uploadBefore = GLHooks::counts().uploadSeconds;
    double w0 = wallSeconds(), c0 = threadSeconds();
    {
        std::unique_ptr<Loader> loader = Loader::createLoader(path);
        if (!loader || (loader->load(path) != 0))
            return t;
    }
    double w1 = wallSeconds(), c1 = threadSeconds();
    double upload = GLHooks::counts().uploadSeconds - uploadBefore;

    World& world = getWorld();
    for (unsigned long i = 0; i < world.sizeMesh(); i++)
        world.getMesh(i)->prepare();
    for (unsigned long i = 0; i < world.sizeRoom(); i++)
        world.getRoom(i)->prepare();
    SoundManager::prepareSources();
    TextureManager::prepare();
    double w2 = wallSeconds();
    GLCounts counts = GLHooks::counts();
    t.resident = residentKiB();
    Game::destroy();
    t.destroy = wallSeconds() - w2;

    t.prepareUpload = counts.uploadSeconds - uploadBefore - upload;
    t.objects = counts.objectsCreated;
    t.bufferUploads = counts.bufferUploads;
    t.textureUploads = counts.textureUploads;
    t.readUpload = upload;
    t.read = (w1 - w0) - upload;
    t.readCpu = c1 - c0;
    t.prepare = (w2 - w1) + upload;
    t.ok = true;
    return t;
}

void BM_Load(benchmark::State& state, BenchLevel level) {
    for (auto _ : state) {
        std::vector<double> read, readUpload, readCpu, prepare, prepareUpload, destroy, total,
            loadLevel;
        LoadTimes last;
        long peak = 0, resident = 0, residentBefore = 0;
        bool failed = false;
        {
            QuietStdout quiet;
            Game::destroy();
            residentBefore = residentKiB();
            for (int i = 0; i < loadsPerLevel; i++) {
                Game::destroy();
                resetPeakMemory();
                LoadTimes t = loadInPhases(level.path);
                if (!t.ok) {
                    failed = true;
                    break;
                }
                peak = std::max(peak, peakResidentKiB());
                last = t;
                resident = t.resident;
                prepareUpload.push_back(t.prepareUpload);
                destroy.push_back(t.destroy);
                read.push_back(t.read);
                readUpload.push_back(t.readUpload);
                readCpu.push_back(t.readCpu);
                prepare.push_back(t.prepare);
                total.push_back(t.read + t.prepare);
            }
            // The program's own path, for comparison with the sum of the phases.
            for (int i = 0; !failed && (i < loadsPerLevel); i++) {
                Game::destroy();
                double w0 = wallSeconds();
                failed = (Game::loadLevel(level.path) != 0);
                loadLevel.push_back(wallSeconds() - w0);
            }
            Game::destroy();
        }
        if (failed) {
            state.SkipWithError("the level did not load");
            break;
        }
        state.SetIterationTime(median(total));
        state.counters["read_ms"] = median(read) * 1e3;
        state.counters["read_upload_ms"] = median(readUpload) * 1e3;
        state.counters["read_cpu_ms"] = median(readCpu) * 1e3;
        state.counters["prepare_ms"] = median(prepare) * 1e3;
        state.counters["prepare_upload_ms"] = median(prepareUpload) * 1e3;
        state.counters["destroy_ms"] = median(destroy) * 1e3;
        state.counters["gl_objects"] = static_cast<double>(last.objects);
        state.counters["buffer_uploads"] = static_cast<double>(last.bufferUploads);
        state.counters["texture_uploads"] = static_cast<double>(last.textureUploads);
        state.counters["total_ms"] = median(total) * 1e3;
        state.counters["loadLevel_ms"] = median(loadLevel) * 1e3;
        state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
        state.counters["rss_MiB"] = static_cast<double>(resident) / 1024.0;
        state.counters["level_MiB"] = static_cast<double>(resident - residentBefore) / 1024.0;
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* loads = std::getenv("QUILLMOOR_BENCH_LOADS"))
        loadsPerLevel = std::max(1, std::atoi(loads));
    if (!openEngine())
        return 1;
    for (const BenchLevel& level : benchLevels())
        benchmark::RegisterBenchmark(("Load/" + level.name).c_str(), BM_Load, level)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
