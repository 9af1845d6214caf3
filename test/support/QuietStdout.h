#ifndef QUILLMOOR_TEST_QUIETSTDOUT_H
#define QUILLMOOR_TEST_QUIETSTDOUT_H

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

// Sends standard output to /dev/null while alive: the engine echoes every log
// line there, which a test of many failed loads or a benchmark's figures
// (printed after the measured code has run) do not want.
class QuietStdout {
public:
    QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if ((saved >= 0) && (null >= 0))
            dup2(null, STDOUT_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved;
};

#endif
