#include "utils/random.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <random>

#include "global/global.h"

namespace {

std::minstd_rand engine;
bool engineIsSeeded = false;

// One distribution over [0, width] per range width in use.
std::map<int, std::uniform_int_distribution<int>> distributions;

} // namespace

int randomInteger(int max, int min) {
    if (max == min)
        return max;

    assertGreaterThan(max, min);

    if (!engineIsSeeded) {
        // The seeding rule of this generator maps a seed that is a multiple of
        // its modulus to 1, never to the invalid state 0.
        auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        engine.seed(static_cast<uint32_t>(ticks));
        engineIsSeeded = true;
    }

    int width = max - min;
    auto found = distributions.find(width);
    if (found == distributions.end())
        found = distributions.emplace(width, std::uniform_int_distribution<int>(0, width)).first;

    return found->second(engine) + min;
}
