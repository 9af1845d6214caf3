#include "utils/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include "Log.h"
#include "utils/filesystem.h"

namespace {

// The same words as unreadableReason() gives, as codes.
int codeOf(const std::string& reason) {
    if (reason == "not found")
        return -1;
    if (reason == "a folder")
        return -2;
    if (reason == "not a regular file")
        return -3;
    return -4;
}

} // namespace

ReadableFile::ReadableFile() : input(nullptr) {
    input.setstate(std::ios_base::badbit);
}

ReadableFile::~ReadableFile() {
    input.rdbuf(nullptr);
}

int ReadableFile::open(const std::string& path, bool logRefusal) {
    if (is_open())
        return 1;

    int opened = openChecked(path);
    if (opened >= 0) {
        auto file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
            opened, std::ios_base::in | std::ios_base::binary);
        if (file->is_open()) {
            buffer = std::move(file);
            fd = opened;
            input.rdbuf(buffer.get());
            input.clear();
            return 0;
        }
        why = std::strerror(errno);
        ::close(opened);
    }
    if (logRefusal && (why != "not found"))
        Log::get(LOG_ERROR) << "Refusing to read \"" << path << "\": " << why << '\n';
    return codeOf(why);
}

// The descriptor of path when it is a readable regular file, else -1 with
// `why` set. The path is looked at before anything is opened, so no device is
// ever touched; the opened descriptor is checked again.
int ReadableFile::openChecked(const std::string& path) {
    why = unreadableReason(path);
    if (!why.empty())
        return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = (errno == ENOENT)   ? "not found"
              : (errno == EACCES) ? "permission denied"
                                  : std::strerror(errno);
        return -1;
    }
    struct stat info;
    if ((fstat(fd, &info) != 0) || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait; the flag only mattered for open().
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadableFile::is_open() const {
    return buffer != nullptr;
}

std::istream& ReadableFile::stream() {
    return input;
}

const std::string& ReadableFile::reason() const {
    return why;
}
