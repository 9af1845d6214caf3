#ifndef QUILLMOOR_UTILS_READABLEFILE_H
#define QUILLMOOR_UTILS_READABLEFILE_H

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// The one way the program opens a file for reading. Only a regular file this
// process may read is opened; a folder, a FIFO, a device or a missing path is
// refused without waiting on it (opening a FIFO the usual way blocks until a
// writer comes). The check is made on the opened descriptor, so a path
// swapped for a FIFO after the check is refused too.
class ReadableFile {
public:
    ReadableFile();
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // 0 when the file is open; otherwise reason() says why and the code tells
    // it apart: -1 not found, -2 a folder, -3 not a regular file, -4 not
    // readable. A refused path that exists is logged at LOG_ERROR with its
    // name (unless `logRefusal` is false: the caller says it in its own
    // words); a missing one is left to the caller, for whom it may be normal.
    // 1 (and nothing changes) when a file is already open.
    int open(const std::string& path, bool logRefusal = true);

    bool is_open() const;
    // Binary input over the open file (seekable); a stream in a failed state
    // when nothing is open.
    std::istream& stream();
    const std::string& reason() const;
    // The open file's descriptor (for queries the stream cannot make), -1
    // when nothing is open. Reads go through stream().
    int descriptor() const { return fd; }

private:
    int openChecked(const std::string& path);

    std::unique_ptr<std::streambuf> buffer;
    std::istream input;
    std::string why;
    int fd = -1;
};

#endif
