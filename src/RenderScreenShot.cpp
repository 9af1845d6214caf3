// Screenshots: the window's picture is read on the main thread and made a
// numbered PNG file on the writer thread (utils/WriteQueue.h), so that the
// frame waits neither on the encoder nor on the disk.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <string>

#include <epoxy/gl.h>

#include "Log.h"
#include "Render.h"
#include "global/assertions.h"
#include "system/Window.h"
#include "utils/WriteQueue.h"
#include "utils/png.h"
#include "utils/safeWrite.h"
#include "utils/memoryReserve.h"

namespace {

// The most one screenshot's picture may take: 128 MB, a full-screen 8K
// display with room to spare (a window is far smaller, see Window::setSize).
const size_t maxScreenshotBytes = 128u << 20;

// The number the next screenshot tries first, kept by the main thread, and
// the one past every name the writer tried, kept by the writer.
int count = 0;
std::atomic<int> writerCount{0};

int nextNumber() {
    return std::max(count, writerCount.load());
}

// The name the next screenshot tries first, for a line that may allocate
// nothing: number is filled in.
void nextNumberText(char (&number)[16]) {
    std::snprintf(number, sizeof(number), "%d", nextNumber());
}

void reportNotSaved(const std::string& name, const std::string& reason) {
    Log::get(LOG_ERROR) << "Error saving image \"" << name << "\"! (" << reason << ")" << '\n';
}

// The memory of the last picture written, kept for the next one: fresh
// memory costs the frame a page fault per 4 KB, milliseconds for a picture.
// One of up to a 4K window is kept.
const size_t keptPictureBytes = 32u << 20;
std::mutex spareMutex;
std::string spare;

std::string takeSpare() {
    std::lock_guard<std::mutex> lock(spareMutex);
    return std::move(spare);
}

void keepSpare(std::string& pixels) {
    std::lock_guard<std::mutex> lock(spareMutex);
    if ((pixels.capacity() <= keptPictureBytes) && (pixels.capacity() > spare.capacity()))
        spare.swap(pixels);
}

// The window's picture, bottom row first as GL delivers it, whatever target
// the last draw bound.
std::string readWindow(glm::ivec2 size) {
    std::string pixels = takeSpare();
    pixels.resize(static_cast<size_t>(size.x) * 3 * static_cast<size_t>(size.y));
    NoUnwindScope driver;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, &pixels[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return pixels;
}

// The file wants the top row first.
void turnUpright(std::string& pixels, size_t rowBytes) {
    const size_t rows = pixels.size() / rowBytes;
    for (size_t y = 0; y < rows / 2; y++) {
        char* top = &pixels[y * rowBytes];
        std::swap_ranges(top, top + rowBytes, &pixels[(rows - 1 - y) * rowBytes]);
    }
}

// On the writer thread: the picture encoded and given the first free number
// from `first` on. Names already taken by anything, even a file we may not
// read or a dangling link, are passed over: nothing is overwritten or written
// through a link.
int writePicture(const std::string& stem, int first, glm::ivec2 size, std::string& pixels,
                 WriteResult& result) {
    turnUpright(pixels, static_cast<size_t>(size.x) * 3);
    std::string png =
        encodePNG(size.x, size.y, reinterpret_cast<const unsigned char*>(pixels.data()));
    keepSpare(pixels);
    std::string().swap(pixels);
    if (png.empty()) {
        result.reason = "out of memory";
        return writeOutOfMemory;
    }
    int number = std::max(first, writerCount.load());
    int error =
        writeNumberedFile(stem, Render::screenshotEnding, number, png, result.name, result.reason);
    writerCount = number;
    return error;
}

int takeScreenShot(const char* filenameBase, std::function<void(int)> written) {
    // What GL really has to read, not the size last asked for.
    glm::ivec2 size = Window::getDrawableSize();
    if ((size.x <= 0) || (size.y <= 0)) {
        Log::get(LOG_ERROR) << "Can't take a screenshot of an empty window!" << '\n';
        return -1;
    }
    if (static_cast<size_t>(size.x) * 3 * static_cast<size_t>(size.y) > maxScreenshotBytes) {
        Log::get(LOG_ERROR) << "Screenshot of " << size.x << "x" << size.y << " is larger than "
                            << (maxScreenshotBytes >> 20) << " MB!" << '\n';
        return -3;
    }

    const int first = nextNumber();
    WriteRequest request;
    request.name = filenameBase + ("-" + std::to_string(first)) + Render::screenshotEnding;
    request.bytes = readWindow(size);
    request.write = [stem = std::string(filenameBase), first, size](std::string& pixels,
                                                                    WriteResult& result) {
        return writePicture(stem, first, size, pixels, result);
    };
    request.done = [written](const WriteResult& result) {
        if (result.error != 0)
            reportNotSaved(result.name, result.reason);
        if (written)
            written((result.error == 0) ? 0 : -2);
    };
    std::string name = request.name, reason;
    if (fileWrites().add(std::move(request), reason) != 0) {
        reportNotSaved(name, reason);
        return -5;
    }
    count = first + 1;
    return 0;
}

} // namespace

// A picture that finds no memory fails only the screenshot; the handler
// allocates nothing.
int Render::screenShot(const char* filenameBase, std::function<void(int)> written) {
    assertTrue(filenameBase != nullptr);
    OwnCatchScope ownCatch;
    try {
        return takeScreenShot(filenameBase, std::move(written));
    } catch (std::bad_alloc&) {
        char number[16];
        nextNumberText(number);
        Log::outOfMemory(LOG_ERROR, {"Error saving image \"", filenameBase, "-", number,
                                     screenshotEnding, "\"! (out of memory)"});
        return -4;
    }
}
