#include "utils/standardStreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void openMissingStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if ((fcntl(fd, F_GETFD) != -1) || (errno != EBADF))
            continue;
        // The lowest free descriptor is fd itself, as the ones below are open.
        int opened = open("/dev/null", (fd == 0) ? O_RDONLY : O_WRONLY);
        if ((opened >= 0) && (opened != fd)) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void ignoreFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}
