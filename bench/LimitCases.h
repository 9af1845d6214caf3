#ifndef QUILLMOOR_BENCH_LIMITCASES_H
#define QUILLMOOR_BENCH_LIMITCASES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utils/inputLimits.h"

// One worst file at a figure of the input limits (utils/inputLimits.h): made in
// a scratch folder of its own, then loaded or refused in a fresh process,
// whose time and peak memory (the whole program's: window, GL and audio
// included) are what limits_bench reports, together with the frames drawn
// after it.
struct LimitCase {
    std::string name;   // "<subject>/<shape>", the benchmark's name
    std::string figure; // the figure it stands at, as named in inputLimits.h
    // Writes the file(s) below dir; untimed, in the parent. False: cannot.
    std::function<bool(const std::string& dir)> make;
    // Loads or refuses what make wrote, in the child, engine open; its code.
    std::function<int(const std::string& dir)> run;
    int frames = 0;   // frames drawn after run (the level shown, the GUI)
    bool gui = false; // UI::initialize runs before run, the frames draw the GUI
    // With gui: UI::initialize (which reads the GUI's settings file from the
    // base folder, dir + "/base") is timed as part of run, just before it.
    bool guiInRun = false;
    // Called in each GUI frame once it has begun, before the program draws
    // it (may be empty): what a user would have done in the GUI.
    std::function<void()> guiBegun = nullptr;
    // When set, frames go on past `frames` until it returns true (asked
    // after each frame): an effect that comes a few frames later, as a
    // write's result, is part of the case.
    std::function<bool()> framesUntil = nullptr;
};

// Adds a case to the table; returns its index, so a file registers its cases
// with `static const int registered = addLimitCase(...)`.
int addLimitCase(LimitCase c);

// Helpers for the cases' make functions.
bool writeBytes(const std::string& path, const std::string& bytes);
// A file of `size` bytes, each one `fill`, written in blocks (never held whole).
bool writeRepeated(const std::string& path, uint64_t size, char fill);
// A game-flow script of `entries` levels and files of each kind whose shown
// names are as long as its text figure allows, padded to `fileBytes` (bytes
// the file holds, which size its text budget: at the file figure, the text
// figure).
std::vector<uint8_t> scriptAtItsFigures(uint16_t entries,
                                        uint64_t fileBytes = inputLimits::scriptFileBytes);
// The widest picture the picture figures admit, 4096 x 4096 in 16-bit RGBA
// PNG, every row Paeth-filtered (the slowest to undo), in stored deflate
// blocks: 128 MiB.
bool widestPng(const std::string& path);
// A case's run: the start menu made as start-up makes it (the pak folder is
// dir + "/base"), then shown.
int showMenu(const std::string& dir);

#endif
