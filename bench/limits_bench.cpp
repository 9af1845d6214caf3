// The worst file at each figure of the input limits, each loaded or refused in
// a fresh process of its own: the time until it is done, the frames drawn
// after it and the whole program's peak memory. The cases live in
// limits_*.cpp beside this file; each registers itself with addLimitCase.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "LimitCases.h"
#include "Render.h"
#include "RunTime.h"
#include "UI.h"
#include "commands/Command.h"
#include "support/QuietStdout.h"
#include "system/Sound.h"
#include "system/Window.h"

namespace {

std::vector<LimitCase>& cases() {
    static std::vector<LimitCase> table;
    return table;
}

const char* const childOption = "--limit-case";
const int reportDescriptor = 3; // the child writes its one line of figures here
// A case that has not ended by then is killed and reported as such: the
// figure it stands at is far from safe.
const double childDeadlineSeconds = 300.0;

struct Report {
    int code = 0;
    double runSeconds = 0.0;
    double frameSeconds = 0.0; // all frames after the run
    double firstFrame = 0.0;   // seconds: the driver builds its shader variants in it
    double slowestFrame = 0.0; // seconds
    // The child's peak resident size: its own high-water mark once it has run
    // (the kernel's account at exit also holds the parent's, whose memory
    // the child shared until it started).
    long peakKiB = 0;
    bool finished = false; // the child reported and exited
    bool killed = false;   // past the deadline
};

const LimitCase* findCase(const std::string& name) {
    for (const LimitCase& c : cases())
        if (c.name == name)
            return &c;
    return nullptr;
}

// One frame as the main loop draws it, without the events.
void drawFrame(const LimitCase& c) {
    Render::display();
    if (c.gui) {
        UI::eventsFinished();
        if (c.guiBegun)
            c.guiBegun();
        UI::display();
    }
    Window::swapBuffers();
}

// The child's side: engine open as the program opens it, the case run and its
// frames drawn, one line of figures written to the report descriptor.
int runChild(const std::string& name, const std::string& dir) {
    const LimitCase* c = findCase(name);
    if (c == nullptr)
        return 2;
    Report r;
    {
        QuietStdout quiet;
        RunTime::initialize();
        Command::fillCommandList();
        RunTime::setBaseDir(dir + "/base");
        RunTime::setDataDir(dir + "/base");
        RunTime::setPakDir(dir + "/base");
        mkdir((dir + "/base").c_str(), 0700);
        if (!openEngine())
            return 3;
        if (c->gui && !c->guiInRun && (UI::initialize() != 0))
            return 4;
        double start = wallSeconds();
        if (c->gui && c->guiInRun && (UI::initialize() != 0))
            return 4;
        r.code = c->run(dir);
        r.runSeconds = wallSeconds() - start;
        // A case whose effect never comes is killed at the parent's deadline.
        for (int i = 0; (i < c->frames) || (c->framesUntil && !c->framesUntil()); i++) {
            double f = wallSeconds();
            drawFrame(*c);
            double took = wallSeconds() - f;
            r.frameSeconds += took;
            if (i == 0)
                r.firstFrame = took;
            r.slowestFrame = std::max(r.slowestFrame, took);
        }
        Sound::shutdown();
    }
    dprintf(reportDescriptor, "%d %.6f %.6f %.6f %.6f %ld\n", r.code, r.runSeconds, r.frameSeconds,
            r.firstFrame, r.slowestFrame, peakResidentKiB());
    return 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void removeTree(const std::string& dir) {
    nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Apparent and held bytes of everything below dir.
uint64_t treeApparent = 0, treeHeld = 0;
int countEntry(const char*, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F) {
        treeApparent += uint64_t(info->st_size);
        treeHeld += uint64_t(info->st_blocks) * 512;
    }
    return 0;
}

bool readLine(int fd, std::string& line, double deadline, pid_t child, Report& r) {
    char buffer[256];
    for (;;) {
        double left = deadline - wallSeconds();
        if (left <= 0.0) {
            kill(child, SIGKILL);
            r.killed = true;
            return false;
        }
        pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000.0) + 1);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return !line.empty();
        line.append(buffer, size_t(n));
    }
}

// The parent's side: this program run again on the case, its report and its
// peak memory (from the kernel's account of the child) collected.
Report runInChild(const LimitCase& c, const std::string& dir) {
    Report r;
    int out[2];
    if (pipe(out) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reading end first: it may be the report descriptor's own number.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_adddup2(&actions, out[1], reportDescriptor);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(childOption),
                               const_cast<char*>(c.name.c_str()), const_cast<char*>(dir.c_str()),
                               nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return r;
    }
    std::string line;
    readLine(out[0], line, wallSeconds() + childDeadlineSeconds, pid, r);
    close(out[0]);
    int status = 0;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) == pid)
        r.peakKiB = usage.ru_maxrss;
    if (!r.killed && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %ld", &r.code, &r.runSeconds,
                     &r.frameSeconds, &r.firstFrame, &r.slowestFrame, &r.peakKiB) == 6))
        r.finished = true;
    return r;
}

void measure(benchmark::State& state, const LimitCase& c) {
    for (auto _ : state) {
        std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string templ = base + "/quillmoor-limit-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            state.SkipWithError("no scratch folder");
            return;
        }
        std::string dir = name.data();
        if (!c.make(dir)) {
            removeTree(dir);
            state.SkipWithError("could not write the file");
            return;
        }
        treeApparent = treeHeld = 0;
        nftw(dir.c_str(), countEntry, 16, FTW_PHYS);
        Report r = runInChild(c, dir);
        removeTree(dir);

        double total = r.runSeconds + r.frameSeconds;
        state.SetIterationTime(r.finished ? total : childDeadlineSeconds);
        state.counters["run_s"] = r.runSeconds;
        state.counters["frames_s"] = r.frameSeconds;
        state.counters["slowest_frame_ms"] = r.slowestFrame * 1000.0;
        // The rate after the first frame, which also builds the driver's shaders.
        double later = r.frameSeconds - r.firstFrame;
        state.counters["fps"] = ((c.frames > 1) && (later > 0.0)) ? (c.frames - 1) / later : 0.0;
        state.counters["peak_MiB"] = double(r.peakKiB) / 1024.0;
        state.counters["file_MiB"] = double(treeApparent) / (1024.0 * 1024.0);
        state.counters["held_MiB"] = double(treeHeld) / (1024.0 * 1024.0);
        state.counters["code"] = r.code;
        state.counters["within"] =
            (r.finished && total <= 5.0 && r.peakKiB <= 1024L * 1024L) ? 1.0 : 0.0;
        state.SetLabel(c.figure + (r.killed ? " (killed at the deadline)"
                                            : (r.finished ? "" : " (ended without a report)")));
    }
}

} // namespace

int addLimitCase(LimitCase c) {
    cases().push_back(std::move(c));
    return int(cases().size()) - 1;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f.flush());
}

bool writeRepeated(const std::string& path, uint64_t size, char fill) {
    std::ofstream f(path, std::ios::binary);
    std::string block(1 << 20, fill);
    for (uint64_t left = size; left > 0 && f;) {
        uint64_t n = std::min<uint64_t>(left, block.size());
        f.write(block.data(), std::streamsize(n));
        left -= n;
    }
    return bool(f.flush());
}

int main(int argc, char* argv[]) {
    if ((argc == 4) && (std::strcmp(argv[1], childOption) == 0))
        return runChild(argv[2], argv[3]);
    // Only the case's files, in a folder that exists, for runs of other
    // programs on them (bench/pak_walk.sh).
    if ((argc == 4) && (std::strcmp(argv[1], "--make-case") == 0)) {
        const LimitCase* c = findCase(argv[2]);
        return ((c != nullptr) && c->make(argv[3])) ? 0 : 1;
    }

    for (const LimitCase& c : cases())
        benchmark::RegisterBenchmark(c.name.c_str(), measure, c)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
