// Bitmap-font glyph tables (".lps"): read into the font in use, then every
// glyph measured and laid out with the new rectangles.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "system/FontTRLE.h"
#include "system/Window.h"

#include <epoxy/gl.h>

namespace {
std::string allCharacters;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    fuzzHeadlessEnvironment();
    if (!GLTestContext::open(glm::ivec2(64, 48))) {
        fprintf(stderr, "fuzz_lps: no GL context: %s\n", GLTestContext::error().c_str());
        abort();
    }
    // A blank page without a table beside it: the built-in table to start with.
    std::string page = fuzzDir() + "page.pc";
    if (!FontPageWriter().write(page) || (FontTRLE::initialize(page) != 0)) {
        fprintf(stderr, "fuzz_lps: the font page could not be loaded\n");
        abort();
    }
    for (int c = 1; c < 256; c++)
        allCharacters += static_cast<char>(c);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzWrite("table.lps", data, size);
    if (path.empty())
        return 0;
    FontTRLE::loadLPS(path);

    volatile unsigned int sink = FontTRLE::widthText(1.5f, allCharacters);
    sink = FontTRLE::heightText(1.0f, 200, allCharacters);
    (void)sink;

    std::vector<glm::vec2> vertices, uvs;
    for (unsigned int i = 0; i < FontTRLE::glyphCount; i++)
        FontTRLE::writeChar(i, 10, 10, 1.0f, vertices, uvs);
    FontTRLE::drawText(0, 0, 1.0f, glm::vec4(1.0f), allCharacters);
    // Ends the frame. The offscreen driver's swap does not wait for the GPU,
    // and the software driver keeps each buffer a queued draw used until it does.
    Window::swapBuffers();
    glFinish();
    return 0;
}
