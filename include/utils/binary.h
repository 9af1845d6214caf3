#ifndef QUILLMOOR_UTILS_BINARY_H
#define QUILLMOOR_UTILS_BINARY_H

#include <cstdint>
#include <string>

#include "utils/ReadableFile.h"

// Little-endian reader. Running out of data is not an error here: a read that
// needs more bytes than remain delivers the rest and zeros, leaves the position
// at the end of the data and makes eof() true. Callers test eof()/tell(), or
// firstShortRead() after a run of reads.
class BinaryReader {
public:
    BinaryReader() {}
    virtual ~BinaryReader() {}

    virtual long long tell() = 0;
    virtual void seek(long long pos = 0) = 0;
    virtual bool eof() = 0;
    // Size of the data in bytes.
    virtual long long length() const = 0;

    virtual int8_t read8();
    virtual uint8_t readU8();

    virtual int16_t read16();
    virtual uint16_t readU16();

    virtual int32_t read32();
    virtual uint32_t readU32();

    virtual int64_t read64();
    virtual uint64_t readU64();

    virtual float readFloat();

    // Copies c bytes; bytes past the end of the data are zero.
    virtual void read(char* d, int c) = 0;

    // The `count` bytes from `pos` where the reader holds them in memory, so
    // they need no copy; nullptr where it does not (a file) or they are not
    // all there.
    virtual const char* bytesAt(long long pos, long long count) const {
        (void)pos;
        (void)count;
        return nullptr;
    }

    // The holes of a sparse file read as zeros and take no disk space: where
    // the next stretch that may hold other bytes starts at or after `pos`,
    // and where it ends. Where that cannot be told, everything from `pos` on
    // is such a stretch (pos, and no end: a very large value).
    virtual long long dataFrom(long long pos) { return pos; }
    virtual long long holeFrom(long long) { return INT64_MAX; }

    // Where the first read that got fewer bytes than it asked for started,
    // -1 while every read got all of its bytes. A file that shrinks while it
    // is read shows here.
    long long firstShortRead() const { return shortReadAt; }

protected:
    void noteShortRead(long long at) {
        if (shortReadAt < 0)
            shortReadAt = at;
    }

private:
    long long shortReadAt = -1;
};

class BinaryFile : public BinaryReader {
public:
    // An empty name opens nothing; call open() later to get a result code.
    BinaryFile(std::string f = "");
    virtual ~BinaryFile();

    // 1 when a file is already open or f cannot be opened (only a readable
    // regular file opens, see ReadableFile), 0 otherwise (also for an empty
    // name, which opens nothing). `logRefusal` as for ReadableFile::open.
    int open(std::string f = "", bool logRefusal = true);

    // Why the last open() failed (ReadableFile's words), and the open file's
    // size in bytes.
    const std::string& reason() const { return file.reason(); }
    virtual long long length() const { return size; }
    // The open file's descriptor (for fstat and the like), -1 when none is open.
    int descriptor() const { return file.descriptor(); }

    virtual long long tell();
    virtual void seek(long long pos = 0);
    virtual bool eof();
    virtual void read(char* d, int c);
    virtual long long dataFrom(long long pos);
    virtual long long holeFrom(long long pos);
    // For tests: every file then answers as on a file system that cannot
    // tell holes (lseek with SEEK_DATA or SEEK_HOLE fails with EINVAL, as on
    // FUSE, NFSv3 or 9p).
    static void pretendHolesUnknown(bool unknown);

private:
    bool fill(long long pos);
    long long readAt(long long pos, char* d, long long most);
    void readSlow(char* d, int c);
    void readWindow(char* d, int c);

    ReadableFile file;

    // Reads go through our own window of the file: the level readers fetch
    // most values a byte at a time.
    char* buffer = nullptr; // owned, fileWindowSize bytes once a file is open
    long long bufferStart = 0;
    long long bufferLength = 0;
    long long position = 0;
    long long size = 0;
};

// Reader over bytes owned by the caller, who keeps them alive while it is used.
// Positions past the end are allowed (eof() is true there, reads give zeros); a
// negative position, an offset from damaged data, counts as the end.
class BinaryMemory : public BinaryReader {
public:
    BinaryMemory(const char* d = nullptr, long long m = -1);
    virtual ~BinaryMemory();

    // 1 when the reader already has a range, 0 otherwise (a null d sets nothing).
    int open(const char* d = nullptr, long long m = -1);

    virtual long long tell();
    virtual void seek(long long pos = 0);
    virtual bool eof();
    virtual long long length() const { return (max > 0) ? max : 0; }
    virtual void read(char* d, int c);
    virtual const char* bytesAt(long long pos, long long count) const;

private:
    const char* data;
    long long offset;
    long long max;
};

#endif
