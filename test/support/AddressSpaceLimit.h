#ifndef QUILLMOOR_TEST_SUPPORT_ADDRESSSPACELIMIT_H
#define QUILLMOOR_TEST_SUPPORT_ADDRESSSPACELIMIT_H

#include <cstdint>
#include <functional>
#include <string>

// Sanitizer builds reserve terabytes of address space up front: an address
// space limit cannot be set there. Empty where limits work, else why not.
std::string addressSpaceLimitsUnavailable();

// Runs `run` in a child process: its exit status, what `run` returned (0 to
// 255); -1 when it did not exit by itself (a crash, an abort, an exception
// that escaped `run`).
int inChildProcess(const std::function<int()>& run);

// As inChildProcess, the child's address space allowed to grow only
// `headroom` bytes past what it has mapped once `setUp` has run (unlimited):
// an allocation past that fails in the child, as it would on a machine with
// little memory. What the parent freed before is still free in the child:
// make fixtures in a child of their own.
int runWithAddressSpaceHeadroom(uint64_t headroom, const std::function<void()>& setUp,
                                const std::function<int()>& run);

#endif
