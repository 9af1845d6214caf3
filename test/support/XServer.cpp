/*
 * Starts a private Xvfb server and finds free display numbers for tests. XServer::start forks Xvfb
 * with -displayfd and reads the number it picks from a pipe; the destructor terminates the server
 * and reaps it. FreeDisplay instead claims an unused number by taking its lock file, as an X
 * server would, and removes the lock and socket file when destroyed.
 */
#include "support/XServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether some server listens on the display's abstract socket, which
// outlives its file's removal.
bool abstractSocketInUse(int displayNumber) {
    std::ifstream sockets("/proc/net/unix");
    const std::string name = "@/tmp/.X11-unix/X" + std::to_string(displayNumber);
    std::string line;
    // Each line of /proc/net/unix ends with the socket's path, with abstract names written with a
    // leading @, so a suffix match finds the display.
    while (std::getline(sockets, line))
        if ((line.size() >= name.size()) &&
            (line.compare(line.size() - name.size(), name.size(), name) == 0))
            return true;
    return false;
}

// The display number Xvfb writes to `fd` once it takes connections; -1 after
// `seconds` or when it ends first.
int readDisplayNumber(int fd, int seconds) {
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Reads one byte at a time until a newline; each poll waits at most 100 ms, so the deadline is
    // checked regularly.
    while ((text.find('\n') == std::string::npos) && (std::chrono::steady_clock::now() < end)) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        // read returns 0 once every write end is closed, as when Xvfb exits, which ends the wait
        // early.
        if (read(fd, &c, 1) != 1)
            return -1;
        text += c;
    }
    // "99\n" gives 99.
    return (text.find('\n') == std::string::npos) ? -1 : std::atoi(text.c_str());
}

std::string lockPathOf(int displayNumber) {
    return "/tmp/.X" + std::to_string(displayNumber) + "-lock";
}

// Takes the display's lock file as an X server does, its process id in it.
bool lockDisplay(int displayNumber) {
    // O_EXCL makes the open fail when the lock already exists, so only one process takes a number.
    int fd = open(lockPathOf(displayNumber).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (fd < 0)
        return false;
    char text[16];
    // The process id right-aligned in ten columns plus a newline: 11 bytes.
    int length = std::snprintf(text, sizeof(text), "%10d\n", static_cast<int>(getpid()));
    bool written = (write(fd, text, length) == length);
    close(fd);
    if (!written)
        unlink(lockPathOf(displayNumber).c_str());
    return written;
}

} // namespace

XServer::~XServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        // Reaps the server so it does not linger as a zombie.
        waitpid(pid, nullptr, 0);
    }
}

bool XServer::start() {
    int fds[2];
    if (pipe(fds) != 0) {
        failure = "no pipe";
        return false;
    }
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        int quiet = open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened, dup2 fails and stderr is left as it was.
        dup2(quiet, 2); // its notes on the displays it passes over
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
               "tcp", "-noreset", "-ardelay", "30000", static_cast<char*>(nullptr));
        // Reached only when exec fails; exiting closes the pipe's write end.
        _exit(127);
    }
    // The parent must close its write end, or read would never see end of file when Xvfb exits;
    // after a failed fork, read sees end of file at once.
    close(fds[1]);
    number = readDisplayNumber(fds[0], 60);
    close(fds[0]);
    if (number < 0)
        failure = "Xvfb did not start";
    return number >= 0;
}

std::string XServer::socketPathOf(int displayNumber) {
    return "/tmp/.X11-unix/X" + std::to_string(displayNumber);
}

FreeDisplay::FreeDisplay() {
    std::error_code ec;
    // Starting at 700 plus the process id modulo 200 spreads parallel test programs over different
    // numbers; the loop stops at the first number it locks or at 10000.
    for (int n = 700 + getpid() % 200; (number < 0) && (n < 10000); n++)
        if (!std::filesystem::exists(XServer::socketPathOf(n), ec) && !abstractSocketInUse(n) &&
            lockDisplay(n))
            number = n;
}

FreeDisplay::~FreeDisplay() {
    // Nothing to remove when no number was claimed.
    if (number < 0)
        return;
    std::error_code ec;
    std::filesystem::remove(socketPath(), ec);
    std::filesystem::remove(lockPathOf(number), ec);
}

bool XServer::xvfbInstalled() {
    // The shell's command -v exits 0 only when Xvfb is found on PATH.
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}
