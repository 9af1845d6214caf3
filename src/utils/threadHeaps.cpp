/*
 * Caps glibc malloc at two arenas when an address-space limit is set.
 */
#include "utils/threadHeaps.h"

#include <malloc.h>
#include <sys/resource.h>

void shareThreadHeapsUnderAddressSpaceLimit() {
    rlimit limit{};
    if ((getrlimit(RLIMIT_AS, &limit) == 0) && (limit.rlim_cur != RLIM_INFINITY))
        mallopt(M_ARENA_MAX, 2);
}
