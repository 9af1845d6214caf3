// The standard assert is redefined in global/assertions.h, but any header that
// includes <cassert> after it (glm does) puts the C library's macro back. That
// macro ends in __assert_fail; providing it here sends those failures through
// the same report as our own assertions.
#include <assert.h>

#include "global/assertions.h"

extern "C" void __assert_fail(const char* assertion, const char* file, unsigned int line,
                              const char* function) noexcept {
    (void)function;
    assertEqualImplementation(assertion, false, true, file, static_cast<int>(line), nullptr);
}
