#ifndef QUILLMOOR_BENCH_BENCHSUPPORT_H
#define QUILLMOOR_BENCH_BENCHSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

// One level a benchmark runs on: a real file from QUILLMOOR_TEST_DATA or,
// when that is absent, a synthetic one written by the test level writer.
struct BenchLevel {
    std::string name; // short label for the benchmark name
    std::string path;
    bool synthetic;
};

// The three real levels, or synthetic stand-ins for those that are missing.
std::vector<BenchLevel> benchLevels();

// Heap allocations through operator new (this program replaces it), counted
// only between start and stop so the figures cover exactly the code between.
void startCountingAllocations();
uint64_t stopCountingAllocations(); // allocations since start

// Resident memory of this process in KiB (VmRSS) and its peak (VmHWM);
// resetPeakMemory() lets the peak start again from the current size.
long residentKiB();
long peakResidentKiB();
void resetPeakMemory();

double median(std::vector<double> values);

// Seconds of CPU time of the calling thread, and of the steady clock.
double threadSeconds();
double wallSeconds();

// The window, GL context, shaders, texture manager and (silent) audio the
// way the program starts; false with a message on stderr when unavailable.
bool openEngine();

#endif
