/*
 * Measures input against limits: the bytes a file really holds, a budget scaled from them, and a
 * logged refusal for a size past its limit.
 */
#include "utils/inputLimits.h"

#include <sys/stat.h>

#include <algorithm>

#include "Log.h"

uint64_t heldBytes(int fd) {
    struct stat info;
    if ((fd < 0) || (fstat(fd, &info) != 0) || (info.st_size <= 0))
        return 0;
    uint64_t size = uint64_t(info.st_size);
    // For a sparse file the allocated blocks, counted in 512-byte units, can be fewer than the
    // size.
    if (info.st_blocks <= 0)
        return size;
    return std::min(size, uint64_t(info.st_blocks) * 512);
}

uint64_t budgetFor(uint64_t held, uint64_t multiple, uint64_t slack, uint64_t absolute) {
    // Caps before multiplying, so the product cannot overflow. With held 10, multiple 4, slack 100
    // and absolute 1000 the budget is 140; with held 300 it is 1200, past 900, so the budget is
    // 1000.
    if ((multiple != 0) && (held > (absolute / multiple)))
        return absolute;
    uint64_t budget = held * multiple;
    return (budget > absolute - std::min(absolute, slack)) ? absolute : budget + slack;
}

bool withinFileLimit(const char* what, const std::string& path, uint64_t size, uint64_t limit) {
    if (size <= limit)
        return true;
    Log::get(LOG_ERROR) << what << " \"" << path << "\" is " << size << " bytes long, past the "
                        << limit << " bytes it may have!" << '\n';
    return false;
}
