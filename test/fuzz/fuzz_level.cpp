// Level files: the input is written to a file and loaded the way the program
// does it, with whichever reader its version word picks. A level that loads
// is drawn once, so the portal walk and the mesh lists see the data too.
// A good MAIN.SFX lies beside it (the sample file itself has fuzz_sfx).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "Game.h"
#include "Render.h"
#include "support/GLTestContext.h"
#include "support/LevelWriter.h"
#include "system/Sound.h"
#include "system/Window.h"

#include <epoxy/gl.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    fuzzHeadlessEnvironment();
    if (!GLTestContext::open(glm::ivec2(64, 48))) {
        fprintf(stderr, "fuzz_level: no GL context: %s\n", GLTestContext::error().c_str());
        abort();
    }
    // Without audio the TR1 readers still parse their samples; with it they
    // also reach the sample upload.
    if (Sound::initialize() != 0)
        fprintf(stderr, "fuzz_level: no audio device, samples are not uploaded\n");
    // TR2 and TR3 levels take their samples from MAIN.SFX beside them: two
    // good ones, so the level's sample indices meet real buffers.
    std::vector<uint8_t> sfx = makeMainSfx({makeWave(), makeWave(22050, 16)});
    if (fuzzWrite("MAIN.SFX", sfx.data(), sfx.size()).empty())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzWrite("level.fuzz", data, size);
    if (path.empty())
        return 0;
    if (Game::loadLevel(path) == 0) {
        Render::display();
        // Ends the frame. The offscreen driver's swap does not wait for the GPU,
        // and the software driver keeps each buffer a queued draw used until it does.
        Window::swapBuffers();
        glFinish();
    }
    Game::destroy();
    return 0;
}
