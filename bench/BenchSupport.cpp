/*
 * Provides the shared pieces the benchmarks use: allocation counting, memory and clock readings,
 * medians, the levels to run on, and engine start-up. The global operator new and delete are
 * replaced so every allocation passes through one counter, which counts only between
 * startCountingAllocations and stopCountingAllocations. benchLevels uses real test data where
 * testDataPath finds it and otherwise writes a synthetic level into a fresh temporary folder. A
 * static object deletes those files and folders at exit. openEngine must succeed before anything
 * draws: it opens the GL context and then installs the GL hooks, while sound is optional.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <unistd.h>

#include <time.h>

#include "support/GLHooks.h"
#include "support/TestHelpers.h"
#include "support/GLTestContext.h"
#include "support/LevelWriter.h"
#include "support/TestData.h"
#include "system/Sound.h"

// ---------------------------------------------------------------------------
// Allocation counter. Replacing the global operator new catches every C++
// allocation of the engine (containers, strings, new'd objects). Counting is
// switched on only around the measured code.

static std::atomic<bool> countingAllocations{false};
static std::atomic<uint64_t> allocationCounter{0};

// The count is taken before malloc, so a failed allocation is still counted; relaxed order only
// keeps the tally and orders nothing else.
static void* countedAllocation(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocationCounter.fetch_add(1, std::memory_order_relaxed);
    // A zero size is raised to 1, so a successful call never returns null, even for empty
    // requests.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
// Unlike the throwing forms, this one returns null when malloc fails.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocationCounter.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
// Every delete form hands the pointer to std::free, matching the malloc in each new; the sized
// forms ignore the size.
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

void startCountingAllocations() {
    // The counter is reset before counting is switched on, so nothing from an earlier run is
    // carried into the new figure.
    allocationCounter.store(0);
    countingAllocations.store(true);
}

uint64_t stopCountingAllocations() {
    // Counting is switched off before the read, so allocations made after this call are not
    // included.
    countingAllocations.store(false);
    return allocationCounter.load();
}

// ---------------------------------------------------------------------------

long residentKiB() {
    return processStatusKiB("VmRSS:");
}
long peakResidentKiB() {
    return processStatusKiB("VmHWM:");
}

void resetPeakMemory() {
    resetResidentPeak();
}

// The vector is taken by value because sorting reorders it. For {3,1,2} the sorted middle gives 2;
// for {4,1,3,2} it gives 0.5*(2+3) = 2.5; an empty vector gives 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return (n % 2 == 1) ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

static double clockSeconds(clockid_t id) {
    timespec t;
    clock_gettime(id, &t);
    // For example, 2 s and 500000000 ns give 2.5 seconds.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double threadSeconds() {
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double wallSeconds() {
    return clockSeconds(CLOCK_MONOTONIC);
}

// ---------------------------------------------------------------------------

// Removes the synthetic level files when the program ends.
struct SyntheticFiles {
    std::vector<std::string> files, dirs;
    ~SyntheticFiles() {
        for (const std::string& f : files)
            std::remove(f.c_str());
        // Files are removed first because rmdir only removes empty folders.
        for (const std::string& d : dirs)
            rmdir(d.c_str());
    }
};
static SyntheticFiles syntheticFiles;

// A stand-in level of some size: the writer's small level with its rooms
// repeated along x, each joined to its neighbours, and Lara in the first.
static std::string writeSyntheticLevel(LevelGame game, const std::string& name) {
    LevelDescription d = smallLevel(game);
    // The 48 copies sit 1024 units apart along x, so room 5 is at x = 5120 with portals to rooms 4
    // and 6; rooms 0 and 47 each get one portal.
    const int copies = 48;
    std::vector<LevelRoom> rooms;
    for (int i = 0; i < copies; i++) {
        LevelRoom r = d.rooms[0];
        r.x = i * 1024;
        r.portals.clear();
        for (int n : {i - 1, i + 1}) {
            if ((n < 0) || (n >= copies))
                continue;
            // Each portal is a copy of room 0's first portal with only its target changed, so room
            // 0 of smallLevel must have at least one portal.
            LevelPortal p = d.rooms[0].portals[0];
            p.room = static_cast<uint16_t>(n);
            r.portals.push_back(p);
        }
        rooms.push_back(r);
    }
    d.rooms = rooms;
    d.items.push_back({0, 0, 512, 0, 512, 0});

    char dir[] = "/tmp/quillmoor-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in dir itself, so dir holds the created folder's name
    // afterwards.
    if (mkdtemp(dir) == nullptr)
        return "";
    std::string path = std::string(dir) + "/" + name;
    // The paths are recorded before writing, so the folder and any partial file are removed at
    // exit even if the write fails.
    syntheticFiles.dirs.push_back(dir);
    syntheticFiles.files.push_back(path);
    if (!writeFile(path, writeLevel(d).bytes))
        return "";
    return path;
}

std::vector<BenchLevel> benchLevels() {
    struct Candidate {
        const char* name;
        const char* relative;
        LevelGame game;
        const char* syntheticName;
    };
    static const Candidate candidates[] = {
        {"tr1", "tr1/LEVEL2_DEMO.PHD", LevelGame::TR1, "synthetic.phd"},
        {"tr2", "tr2/WALL.TR2", LevelGame::TR2, "synthetic.tr2"},
        {"tr3", "tr3/JUNGLE.TR2", LevelGame::TR3, "synthetic3.tr2"},
    };
    std::vector<BenchLevel> levels;
    for (const Candidate& c : candidates) {
        std::string path = testDataPath(c.relative);
        // Real data is used when found; otherwise a synthetic level is written. A candidate for
        // which both fail is dropped, so the list can hold fewer than three levels.
        if (!path.empty()) {
            levels.push_back({c.name, path, false});
            continue;
        }
        path = writeSyntheticLevel(c.game, c.syntheticName);
        if (!path.empty())
            levels.push_back({std::string(c.name) + "-synthetic", path, true});
    }
    return levels;
}

bool openEngine() {
    if (!GLTestContext::open()) {
        std::fprintf(stderr, "no GL 3.3 context: %s\n", GLTestContext::error().c_str());
        return false;
    }
    if (!GLHooks::install()) {
        std::fprintf(stderr, "could not hook the GL entry points\n");
        return false;
    }
    // Sound is optional for the figures; with ALSOFT_DRIVERS=null it opens silently.
    if (Sound::initialize() != 0)
        std::fprintf(stderr, "no audio device; sound buffers are not made\n");
    return true;
}
