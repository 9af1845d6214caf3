// Console command lines. The input is split into lines and each is run as if
// typed into the console. Safety: each input runs in a private folder, the
// RunTime folders point into it before every line, and inputs holding a path
// separator, "~" or ".." are skipped, so no line can name a file elsewhere;
// "sshot" runs with the program marked as not running, so it writes nothing.
// "quit" only clears the running flag, which is set again for the next line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Game.h"
#include "RunTime.h"
#include "commands/Command.h"
#include "commands/arguments.h"
#include "support/GLTestContext.h"
#include "system/Sound.h"

namespace {

const size_t maxLines = 32;

// The fuzzer's own folder: it names corpus and crash files relative to it, so
// the private folder is entered for each input only.
char startDir[4096];

std::string firstWord(const std::string& line) {
    std::istringstream in(withoutComment(line));
    std::string word;
    in >> word;
    return word;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    fuzzHeadlessEnvironment();
    if (!GLTestContext::open(glm::ivec2(64, 48))) {
        fprintf(stderr, "fuzz_command: no GL context: %s\n", GLTestContext::error().c_str());
        abort();
    }
    if (Sound::initialize() != 0)
        fprintf(stderr, "fuzz_command: no audio device\n");
    RunTime::initialize();
    Command::fillCommandList();
    if (getcwd(startDir, sizeof(startDir)) == nullptr) {
        perror("getcwd");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if ((text.find_first_of("/\\~") != std::string::npos) || (text.find("..") != std::string::npos))
        return 0;

    if (chdir(fuzzDir().c_str()) != 0) {
        perror("chdir");
        abort();
    }
    std::istringstream lines(text);
    std::string line;
    for (size_t n = 0; (n < maxLines) && std::getline(lines, line); n++) {
        RunTime::setBaseDir(fuzzDir());
        RunTime::setPakDir(fuzzDir());
        RunTime::setAudioDir(fuzzDir());
        RunTime::setDataDir(fuzzDir());
        RunTime::setRunning(firstWord(line) != "sshot");
        Command::command(line);
    }
    RunTime::setRunning(false);
    Game::destroy();
    if (chdir(startDir) != 0) {
        perror("chdir");
        abort();
    }
    return 0;
}
