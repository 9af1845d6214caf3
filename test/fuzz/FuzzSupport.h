#ifndef QUILLMOOR_FUZZ_FUZZSUPPORT_H
#define QUILLMOOR_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// A private working folder for one fuzz process, made in /dev/shm (else the
// system's temporary folder) on first use and removed at exit. Ends in '/'.
const std::string& fuzzDir();

// Writes the input to `name` inside fuzzDir(); returns the full path, or an
// empty string when the file cannot be written.
std::string fuzzWrite(const std::string& name, const uint8_t* data, size_t size);

// Headless GL and silent audio for targets that upload textures or samples:
// the offscreen video driver, the null OpenAL driver, no shader cache.
void fuzzHeadlessEnvironment();

// Every input of a target linked with FuzzSupport.cpp (and the linker's
// --wrap=LLVMFuzzerTestOneInput) may take QUILLMOOR_FUZZ_CPU_SECONDS of the
// process's CPU time, 10 s unless set: past that it aborts with a line naming
// the figure, a finding that libFuzzer keeps as a crash.

#endif
