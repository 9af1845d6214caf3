#ifndef QUILLMOOR_UTILS_THREADHEAPS_H
#define QUILLMOOR_UTILS_THREADHEAPS_H

// Under an address-space limit (`prlimit --as`, `ulimit -v`) the C library
// gives each thread that allocates a heap of its own, 64 MiB of address space
// each however little it holds: the driver's, the sound library's and the
// window system's threads took a third of a 660 MiB limit before a level was
// loaded. There, every thread but the first shares one heap. Without a limit
// nothing changes. Call first, before any thread is started. No effect on an
// allocator other than the C library's.
void shareThreadHeapsUnderAddressSpaceLimit();

#endif
