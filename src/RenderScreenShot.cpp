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

namespace {

// The most one screenshot's picture may take: 128 MB, a full-screen 8K
// display with room to spare (a window is far smaller, see Window::setSize).
const size_t maxScreenshotBytes = 128u << 20;

// The first number no screenshot of this run has named yet. A screenshot
// takes one as it is asked for, and its write one more for each name it
// finds taken: a number named once, by a file or by a refusal's line, is
// never named again, whatever thread names it.
std::atomic<int> unnamed{0};

int takeNumber() {
    return unnamed++;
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
    bool firstTried = false;
    auto next = [first, &firstTried] {
        if (firstTried)
            return takeNumber();
        firstTried = true;
        return first;
    };
    return writeNumberedFile(stem, Render::screenshotEnding, next, png, result.name, result.reason);
}

// `number` is the one taken for it, once it is.
int takeScreenShot(const char* filenameBase, std::function<void(int)> written, int& number) {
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

    const int first = number = takeNumber();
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
    return 0;
}

} // namespace

// A picture that finds no memory fails only the screenshot; the handler
// allocates nothing.
int Render::screenShot(const char* filenameBase, std::function<void(int)> written) {
    assertTrue(filenameBase != nullptr);
    int number = -1;
    try {
        return takeScreenShot(filenameBase, std::move(written), number);
    } catch (std::bad_alloc&) {
        if (number < 0)
            number = takeNumber();
        char text[16];
        std::snprintf(text, sizeof(text), "%d", number);
        Log::outOfMemory(LOG_ERROR, {"Error saving image \"", filenameBase, "-", text,
                                     screenshotEnding, "\"! (out of memory)"});
        return -4;
    }
}
