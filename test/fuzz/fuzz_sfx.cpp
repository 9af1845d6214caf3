// Sample files (MAIN.SFX, and the sample block TR1 levels embed): RIFF WAVE
// images back to back, read and handed to the sound system one by one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "loader/LoaderTR2.h"
#include "system/Sound.h"
#include "utils/binary.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    fuzzHeadlessEnvironment();
    if (Sound::initialize() != 0) {
        fprintf(stderr, "fuzz_sfx: no audio device (ALSOFT_DRIVERS=null?)\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BinaryMemory memory(reinterpret_cast<const char*>(data), static_cast<long long>(size));
    LoaderTR2 loader;
    loader.loadSoundFiles(memory, 0);
    Sound::clear();
    return 0;
}
