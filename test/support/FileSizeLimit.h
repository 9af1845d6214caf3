#ifndef QUILLMOOR_TEST_SUPPORT_FILESIZELIMIT_H
#define QUILLMOOR_TEST_SUPPORT_FILESIZELIMIT_H

#include <sys/resource.h>

// A full disk for this process while the object lives: writes to regular
// files past `bytes` fail with EFBIG ("File too large") instead of raising
// SIGXFSZ. Keep its scope to the call under test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved;
    void (*oldHandler)(int);
};

// For a child process (before exec, or in place of a kill mid-write): the
// limit with SIGXFSZ at its default, so a write past `bytes` ends the process
// unless it ignores the signal itself (and leaves no core file).
void limitFileSizeOfThisProcess(rlim_t bytes);

#endif
