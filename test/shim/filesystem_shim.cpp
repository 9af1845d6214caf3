// A preloaded library that plays a file system without locks and without
// unnamed files (O_TMPFILE) under the real code of the safe writers, for
// safe_write_shim_test. Each call reads the environment, so a test can change
// the play between writes:
//   QUILLMOOR_SHIM_FLOCK    the errno number flock fails with; unset: ENOLCK,
//                           "0": the real flock
//   QUILLMOOR_SHIM_TMPFILE  "1": O_TMPFILE opens as usual; else it fails with
//                           EOPNOTSUPP, as where the file system has none
//   QUILLMOOR_SHIM_LINKAT   the errno number linkat fails with; unset: the
//                           real linkat
// The calls that decide what survives a crash are noted in order, one line
// each ("fsync file", "fsync folder", "linkat", "rename", ...), and read with
// quillmoorShimCalls(); quillmoorShimForget() starts the notes anew.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char notes[1 << 16];
size_t noted = 0;

void note(const char* call) {
    size_t length = std::strlen(call);
    if (noted + length + 1 >= sizeof(notes))
        return;
    std::memcpy(notes + noted, call, length);
    noted += length;
    notes[noted++] = '\n';
    notes[noted] = '\0';
}

// The errno number the variable asks for; `unset` when it is not set.
int errnoAskedBy(const char* variable, int unset) {
    const char* value = std::getenv(variable);
    return (value == nullptr) ? unset : std::atoi(value);
}

bool refusesUnnamedFiles(int flags) {
    const char* value = std::getenv("QUILLMOOR_SHIM_TMPFILE");
    return ((flags & O_TMPFILE) == O_TMPFILE) && ((value == nullptr) || (value[0] != '1'));
}

bool takesMode(int flags) {
    return ((flags & O_CREAT) != 0) || ((flags & O_TMPFILE) == O_TMPFILE);
}

template <typename Fn> Fn real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int noteSync(int fd, const char* call, int (*sync)(int)) {
    struct stat info;
    bool folder = (fstat(fd, &info) == 0) && S_ISDIR(info.st_mode);
    note(folder ? (std::strcmp(call, "fsync") == 0 ? "fsync folder" : "fdatasync folder")
                : (std::strcmp(call, "fsync") == 0 ? "fsync file" : "fdatasync file"));
    return sync(fd);
}

} // namespace

// The mode argument of an open that takes one.
#define QUILLMOOR_SHIM_MODE(mode, flags)                                                           \
    mode_t mode = 0;                                                                               \
    if (takesMode(flags)) {                                                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = static_cast<mode_t>(va_arg(args, int));                                             \
        va_end(args);                                                                              \
    }                                                                                              \
    if (refusesUnnamedFiles(flags)) {                                                              \
        errno = EOPNOTSUPP;                                                                        \
        return -1;                                                                                 \
    }

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

extern "C" {

const char* quillmoorShimCalls() {
    return notes;
}

void quillmoorShimForget() {
    noted = 0;
    notes[0] = '\0';
}

int open(const char* path, int flags, ...) {
    QUILLMOOR_SHIM_MODE(mode, flags)
    return real<Open>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    QUILLMOOR_SHIM_MODE(mode, flags)
    return real<Open>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    QUILLMOOR_SHIM_MODE(mode, flags)
    return real<OpenAt>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    QUILLMOOR_SHIM_MODE(mode, flags)
    return real<OpenAt>("openat64")(dir, path, flags, mode);
}

int flock(int fd, int operation) {
    note("flock");
    int refusal = errnoAskedBy("QUILLMOOR_SHIM_FLOCK", ENOLCK);
    if (refusal == 0)
        return real<int (*)(int, int)>("flock")(fd, operation);
    errno = refusal;
    return -1;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    note("linkat");
    int refusal = errnoAskedBy("QUILLMOOR_SHIM_LINKAT", 0);
    if (refusal == 0)
        return real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from,
                                                                                toDir, to, flags);
    errno = refusal;
    return -1;
}

int rename(const char* from, const char* to) {
    note("rename");
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    note("renameat2");
    return real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        fromDir, from, toDir, to, flags);
}

int fsync(int fd) {
    return noteSync(fd, "fsync", real<int (*)(int)>("fsync"));
}

int fdatasync(int fd) {
    return noteSync(fd, "fdatasync", real<int (*)(int)>("fdatasync"));
}

} // extern "C"
