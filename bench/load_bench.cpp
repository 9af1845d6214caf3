// Level loading: reading the file into the world and the texture and sound
// managers, then preparing the GPU buffers and textures, as Game::loadLevel
// does it, each phase timed on its own. Every level is loaded first in fresh
// processes (the program re-executes itself with --first-load), the load a
// user meets, then repeatedly in this one.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "support/GLHooks.h"
#include "Game.h"
#include "Mesh.h"
#include "support/QuietStdout.h"
#include "Room.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/Loader.h"
#include "system/Sound.h"

namespace {

// QUILLMOOR_BENCH_LOADS overrides it (1 for a callgrind run).
int loadsPerLevel = 15;
// Fresh processes per level; QUILLMOOR_BENCH_FIRST_LOADS overrides it (0: none).
int firstLoadsPerLevel = 7;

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

// One load in a fresh process: what it took and the memory it needed.
struct FirstLoad {
    double read = 0.0, prepare = 0.0; // as in LoadTimes
    long residentBefore = 0;          // KiB, engine open, nothing loaded yet
    long peak = 0;                    // KiB, peak of the whole process after the load
    bool ok = false;
};

const char* const firstLoadOption = "--first-load";
const char* const firstLoadMarker = "first-load:";

// The child's side: open the engine, load the level once, print one line.
int runFirstLoad(const char* path) {
    FirstLoad f;
    LoadTimes t;
    {
        QuietStdout quiet;
        if (!openEngine())
            return 1;
        Game::destroy();
        f.residentBefore = residentKiB();
        t = loadInPhases(path);
        f.peak = peakResidentKiB();
        Sound::shutdown();
    }
    if (!t.ok)
        return 1;
    std::printf("%s %.9f %.9f %ld %ld\n", firstLoadMarker, t.read, t.prepare, f.residentBefore,
                f.peak);
    return 0;
}

// The parent's side: this program run again on the level, its report parsed.
FirstLoad firstLoadInNewProcess(const std::string& path) {
    FirstLoad f;
    int out[2];
    if (pipe(out) != 0)
        return f;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(firstLoadOption),
                               const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while ((spawned == 0) && ((n = read(out[0], buffer, sizeof(buffer))) > 0))
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if ((spawned != 0) || (waitpid(child, &status, 0) != child) || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0))
        return f;

    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, std::strlen(firstLoadMarker), firstLoadMarker) != 0)
            continue;
        std::istringstream fields(line.substr(std::strlen(firstLoadMarker)));
        f.ok = static_cast<bool>(fields >> f.read >> f.prepare >> f.residentBefore >> f.peak);
    }
    return f;
}

void BM_Load(benchmark::State& state, BenchLevel level) {
    for (auto _ : state) {
        std::vector<double> firstRead, firstPrepare, firstTotal;
        long firstPeak = 0, firstGrowth = 0;
        for (int i = 0; i < firstLoadsPerLevel; i++) {
            FirstLoad f = firstLoadInNewProcess(level.path);
            if (!f.ok) {
                state.SkipWithError("the level did not load in a new process");
                return;
            }
            firstRead.push_back(f.read);
            firstPrepare.push_back(f.prepare);
            firstTotal.push_back(f.read + f.prepare);
            firstPeak = std::max(firstPeak, f.peak);
            firstGrowth = std::max(firstGrowth, f.peak - f.residentBefore);
        }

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
        if (firstLoadsPerLevel > 0) {
            state.counters["first_ms"] = median(firstTotal) * 1e3;
            state.counters["first_read_ms"] = median(firstRead) * 1e3;
            state.counters["first_prepare_ms"] = median(firstPrepare) * 1e3;
            state.counters["first_peak_MiB"] = static_cast<double>(firstPeak) / 1024.0;
            state.counters["first_load_MiB"] = static_cast<double>(firstGrowth) / 1024.0;
        }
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
    if ((argc == 3) && (std::strcmp(argv[1], firstLoadOption) == 0))
        return runFirstLoad(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (const char* loads = std::getenv("QUILLMOOR_BENCH_LOADS"))
        loadsPerLevel = std::max(1, std::atoi(loads));
    if (const char* loads = std::getenv("QUILLMOOR_BENCH_FIRST_LOADS"))
        firstLoadsPerLevel = std::max(0, std::atoi(loads));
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
