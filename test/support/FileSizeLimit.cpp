/*
 * The constructor saves the file size limit and SIGXFSZ handler before lowering only the soft
 * limit. The destructor puts both back.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

void limitFileSizeOfThisProcess(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_DFL);
    // Soft and hard core limits of zero, so the signal's default ending writes no core file.
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    rlimit limited;
    getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}
