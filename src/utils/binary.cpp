#include "utils/binary.h"

#include <algorithm>
#include <cstring>

#include "global/global.h"

namespace {

// Size of the window of a file that BinaryFile keeps in memory.
const long long fileWindowSize = 256 * 1024;

// The first byte of this word in memory is 1 on a little-endian host.
const uint32_t bigendiandetection = 1;

// Turns little-endian bytes into host order.
void swapByteOrder(char* data, unsigned int n) {
    if (*reinterpret_cast<const char*>(&bigendiandetection) != 0)
        return;
    for (unsigned int i = 0; i < (n / 2); i++) {
        char tmp = data[i];
        data[i] = data[n - 1 - i];
        data[n - 1 - i] = tmp;
    }
}

} // namespace

// The typed reads. Unsigned values are composed from single-byte reads, low
// part first, so a value cut by the end of the data keeps its low bytes.

int8_t BinaryReader::read8() {
    char buffer[1];
    read(buffer, 1);
    return static_cast<int8_t>(buffer[0]);
}

uint8_t BinaryReader::readU8() {
    char buffer[1];
    read(buffer, 1);
    return static_cast<uint8_t>(buffer[0]);
}

int16_t BinaryReader::read16() {
    char buffer[2];
    read(buffer, 2);
    swapByteOrder(buffer, 2);
    int16_t value;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
}

uint16_t BinaryReader::readU16() {
    uint16_t low = readU8();
    uint16_t high = readU8();
    return static_cast<uint16_t>(low | (high << 8));
}

int32_t BinaryReader::read32() {
    char buffer[4];
    read(buffer, 4);
    swapByteOrder(buffer, 4);
    int32_t value;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
}

uint32_t BinaryReader::readU32() {
    uint32_t low = readU16();
    uint32_t high = readU16();
    return low | (high << 16);
}

int64_t BinaryReader::read64() {
    char buffer[8];
    read(buffer, 8);
    swapByteOrder(buffer, 8);
    int64_t value;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
}

uint64_t BinaryReader::readU64() {
    uint64_t low = readU32();
    uint64_t high = readU32();
    return low | (high << 32);
}

float BinaryReader::readFloat() {
    uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// ----------------------------------------------------------------------------
// BinaryFile
//
// The file is read through a window of fileWindowSize bytes; `size` is the end
// of the data as far as it is known (taken at open, lowered when a read comes
// up short), so reads at the end cost no system call.

BinaryFile::BinaryFile(std::string f) {
    assertEqual(open(f), 0);
}

// The file itself is closed by its ReadableFile (the assertions below keep
// their places in this file).
BinaryFile::~BinaryFile() {
    delete[] buffer;
}

// Single bytes inside the window take the short way, all else goes to readSlow.
void BinaryFile::read(char* d, int c) {
    if ((c == 1) && (position >= bufferStart) && (position < bufferStart + bufferLength)) {
        d[0] = buffer[position++ - bufferStart];
        return;
    }
    readSlow(d, c);
}

// The position may lie past the end of the file.
long long BinaryFile::tell() {
    assertTrue(file.is_open());
    return position;
}

void BinaryFile::seek(long long pos) {
    assertTrue(file.is_open());
    position = (pos < 0) ? size : pos; // an offset from damaged data: the end
}

// Kept out of line so the short way of read() needs no stack frame. open(),
// eof() and the window handling follow after BinaryMemory; the stream is only
// ever moved by fill(), so `position` alone is the reader's position.
//
//
__attribute__((noinline)) void BinaryFile::readSlow(char* d, int c) {
    assertTrue(file.is_open());
    readWindow(d, c);
}

// ----------------------------------------------------------------------------
// BinaryMemory

BinaryMemory::BinaryMemory(const char* d, long long m) : data(nullptr), offset(0), max(-1) {
    assertEqual(open(d, m), 0);
}
BinaryMemory::~BinaryMemory() {} // the bytes stay with their owner

int BinaryMemory::open(const char* d, long long m) {
    if (data != nullptr)
        return 1;
    if (d != nullptr) {
        data = d;
        offset = 0;
        max = m;
    }
    return 0;
}

bool BinaryMemory::eof() {
    return offset >= max;
}

long long BinaryMemory::tell() {
    assertGreaterThanEqual(offset, 0);
    return offset;
}

void BinaryMemory::seek(long long pos) {
    offset = (pos >= 0) ? pos : std::max(max, 0LL);
}

// Copies what lies inside the range, zeroes the rest, stops at the end.
const char* BinaryMemory::bytesAt(long long pos, long long count) const {
    if ((data == nullptr) || (pos < 0) || (count < 0) || (pos > max) || (count > max - pos))
        return nullptr;
    return data + pos;
}

void BinaryMemory::read(char* d, int c) {
    if ((c == 1) && (offset >= 0) && (offset < max)) {
        d[0] = data[offset++];
        return;
    }
    assertGreaterThanEqual(offset, 0);
    assertGreaterThan(c, 0);
    long long available = (offset < max) ? (max - offset) : 0;
    long long n = std::min(static_cast<long long>(c), available);
    if (n > 0)
        std::memcpy(d, data + offset, n);
    if (n < c) {
        noteShortRead(offset);
        std::memset(d + n, 0, c - n);
    }
    offset += n;
}

// ----------------------------------------------------------------------------
// BinaryFile: opening and the window

int BinaryFile::open(std::string f, bool logRefusal) {
    if (file.is_open())
        return 1;
    if (f.empty())
        return 0;
    if (file.open(f, logRefusal) != 0)
        return 1;
    std::istream& in = file.stream();
    in.seekg(0, std::ios_base::end);
    std::streamoff end = in.tellg();
    in.clear();
    size = (end > 0) ? static_cast<long long>(end) : 0;
    buffer = new char[fileWindowSize];
    bufferStart = 0;
    bufferLength = 0;
    position = 0;
    return 0;
}

bool BinaryFile::eof() {
    if (!file.is_open())
        return true;
    if ((position >= bufferStart) && (position < bufferStart + bufferLength))
        return false;
    return !fill(position);
}

// Copies what the file holds at the position; the rest of the destination is
// zeroed and the position stops at the end (or stays where it is when already
// past it). A count below 1 copies nothing.
void BinaryFile::readWindow(char* d, int c) {
    if (c < 1)
        return;

    long long start = position;
    long long wanted = c;
    while (wanted > 0) {
        long long inWindow = bufferStart + bufferLength - position;
        if ((position < bufferStart) || (inWindow <= 0)) {
            // A read of a window or more goes straight to its destination.
            if (wanted >= fileWindowSize) {
                long long n = readAt(position, d, wanted);
                if (n <= 0)
                    break;
                d += n;
                wanted -= n;
                position += n;
                continue;
            }
            if (!fill(position))
                break;
            inWindow = bufferLength;
        }
        long long n = std::min(wanted, inWindow);
        std::memcpy(d, buffer + (position - bufferStart), n);
        d += n;
        wanted -= n;
        position += n;
    }
    if (wanted > 0) {
        noteShortRead(start);
        std::memset(d, 0, wanted);
    }
}

// Loads the window starting at pos; false when no byte exists there.
bool BinaryFile::fill(long long pos) {
    bufferStart = pos;
    bufferLength = readAt(pos, buffer, fileWindowSize);
    return bufferLength > 0;
}

// Up to `most` bytes of the file from pos into d: how many there were.
long long BinaryFile::readAt(long long pos, char* d, long long most) {
    if ((pos < 0) || (pos >= size))
        return 0;
    long long wanted = std::min(most, size - pos);
    std::istream& in = file.stream();
    in.clear();
    in.seekg(pos);
    if (in)
        in.read(d, wanted);
    long long n = in ? wanted : static_cast<long long>(in.gcount());
    in.clear();
    if (n < wanted)
        size = pos + n; // the file is shorter than it was at open
    return n;
}
