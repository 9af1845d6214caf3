// Memory taken while pictures are decoded and enlarged: it must follow the
// picture, not the sizes a header claims or working copies. Every allocation
// of this program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "utils/pcx.h"
#include "utils/pixel.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* counted(size_t size) {
    // The size is kept in front of the block so that delete can count it off.
    void* block = std::malloc(size + 16);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    long long now = liveBytes += static_cast<long long>(size);
    long long peak = peakBytes;
    while ((now > peak) && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}

void uncounted(void* p) {
    if (p == nullptr)
        return;
    void* block = static_cast<char*>(p) - 16;
    liveBytes -= static_cast<long long>(*static_cast<size_t*>(block));
    std::free(block);
}

// Most bytes held at once while f runs, beyond what was held before.
template <typename F> long long peakDuring(F f) {
    long long before = liveBytes;
    peakBytes = before;
    f();
    return peakBytes - before;
}

} // namespace

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

TEST(PictureMemory, EnlargingKeepsNoWorkingCopies) {
    struct Case {
        unsigned int width, height, bpp;
    } cases[] = {{1000, 600, 32}, {300, 200, 24}, {2048, 700, 32}};
    for (const Case& c : cases) {
        unsigned int bytesPerPixel = c.bpp / 8;
        std::vector<unsigned char> picture(size_t(c.width) * c.height * bytesPerPixel, 77);
        unsigned int width = c.width, height = c.height;
        unsigned char* enlarged = nullptr;
        long long peak =
            peakDuring([&] { enlarged = scaleBuffer(picture.data(), &width, &height, c.bpp); });
        ASSERT_NE(enlarged, nullptr);
        long long result = static_cast<long long>(width) * height * bytesPerPixel;
        EXPECT_LE(peak, result + 4096) << c.width << "x" << c.height;
        EXPECT_EQ(enlarged[result - 1], 77);
        delete[] enlarged;
    }
}

TEST(PictureMemory, DecodingFollowsThePictureNotTheHeader) {
    // Lines padded to 65535 bytes and extra planes that are refused: the file
    // backs it all, but memory must follow the 16 x 40 pixels.
    struct Case {
        unsigned char planes;
        int result;
    } cases[] = {{1, 0}, {3, 0}, {4, 0}, {9, -11}};
    for (const Case& c : cases) {
        const unsigned int width = 16, height = 40, lineBytes = 65535;
        std::vector<unsigned char> file(128, 0);
        file[0] = 0x0A;
        file[2] = 1; // run-length encoded
        file[3] = 8;
        file[8] = width - 1;
        file[10] = height - 1;
        file[65] = c.planes;
        file[66] = lineBytes & 0xFF;
        file[67] = lineBytes >> 8;
        for (size_t left = size_t(lineBytes) * c.planes * height; left > 0;) {
            size_t n = std::min<size_t>(left, 63);
            file.push_back(static_cast<unsigned char>(0xC0 | n));
            file.push_back(9);
            left -= n;
        }
        char name[] = "/tmp/quillmoor_pcx_memory_XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        close(fd);

        unsigned char* image = nullptr;
        unsigned int w = 0, h = 0, bpp = 0;
        ColorMode mode;
        int result = 0;
        long long peak = peakDuring([&] { result = pcxLoad(name, &image, &w, &h, &mode, &bpp); });
        std::remove(name);
        EXPECT_EQ(result, c.result) << int(c.planes);
        // The RGBA result and the kept planes, plus the file stream's buffers.
        EXPECT_LE(peak, 2 * 4 * width * height + 65536) << int(c.planes);
        delete[] image;
    }
}
