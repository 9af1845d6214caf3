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

namespace {

// Lends no bytes in place: every image is copied into a buffer of its own
// size, as from a file, so the sanitizers catch any read past its end (the
// whole input would lie behind an image lent in place).
class CopyingMemory : public BinaryMemory {
public:
    using BinaryMemory::BinaryMemory;
    const char* bytesAt(long long, long long) const override { return nullptr; }
};

} // namespace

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
    CopyingMemory memory(reinterpret_cast<const char*>(data), static_cast<long long>(size));
    LoaderTR2 loader;
    loader.loadSoundFiles(memory, 0);
    Sound::clear();
    return 0;
}
