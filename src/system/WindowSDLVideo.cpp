// The video driver the window is made on: one that shows it to the user, or
// a refusal saying why there is none. Left to itself SDL2 falls back, without
// a word, to a driver that draws into memory, and the program would run on
// with no window anyone can see.
#include "system/WindowSDL.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "Log.h"
#include "utils/strings.h"

namespace {

// The user's own choice of drivers; SDL reads it as its hint of that name.
const char* const driverVariable = SDL_HINT_VIDEODRIVER;

// SDL's drivers that show nothing: taken only when the user's choice names them.
const char* const unseenDrivers[] = {"offscreen", "dummy", "evdev"};

// The drivers that connect to a display a variable names. Such a display may
// not open at once (its server starting, or resetting as its last client
// left), so it is asked again for a short while.
const struct {
    const char* driver;
    const char* variable;
} displayVariables[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};

const auto namedDisplayPatience = std::chrono::seconds(2);
const auto retryPause = std::chrono::milliseconds(100);

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return (value != nullptr) && (value[0] != '\0');
}

bool isUnseen(const std::string& driver) {
    for (const char* unseen : unseenDrivers)
        if (lowerAscii(driver) == unseen)
            return true;
    return false;
}

// Whether a variable names the display `driver` connects to.
bool displayNamedFor(const std::string& driver) {
    for (const auto& d : displayVariables)
        if (lowerAscii(driver) == d.driver)
            return isSet(d.variable);
    return false;
}

bool anyDisplayNamed() {
    return std::any_of(std::begin(displayVariables), std::end(displayVariables),
                       [](const auto& d) { return isSet(d.variable); });
}

struct Attempt {
    std::string driver; // "": as SDL_VIDEODRIVER says
    bool askedAgain;    // its display (for "": any) is named
    std::string error;  // of its last try
};

// The user's own choice as SDL reads it, else every driver SDL has that shows
// a window, in SDL's order.
std::vector<Attempt> plannedAttempts() {
    if (isSet(driverVariable))
        return {{"", anyDisplayNamed(), ""}};
    std::vector<Attempt> attempts;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* name = SDL_GetVideoDriver(i);
        if ((name != nullptr) && !isUnseen(name))
            attempts.push_back({name, displayNamedFor(name), ""});
    }
    return attempts;
}

// Parts joined with `separator` between them.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

bool startDriver(Attempt& a) {
    if (!a.driver.empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, a.driver.c_str(), SDL_HINT_OVERRIDE);
    bool started = (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
    a.error = started ? "" : SDL_GetError();
    if (!a.driver.empty())
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started;
}

// One round over the attempts (only those asked again, for `again`); true
// once a driver started.
bool startOne(std::vector<Attempt>& attempts, bool again) {
    for (Attempt& a : attempts)
        if ((!again || a.askedAgain) && startDriver(a))
            return true;
    return false;
}

bool anyAskedAgain(const std::vector<Attempt>& attempts) {
    return std::any_of(attempts.begin(), attempts.end(),
                       [](const Attempt& a) { return a.askedAgain; });
}

// `NAME is "value"`, or `NAME is not set`.
std::string describeVariable(const char* variable) {
    if (!isSet(variable))
        return std::string(variable) + " is not set";
    return std::string(variable) + " is \"" + std::getenv(variable) + "\"";
}

// The variables that decide where a window could show.
std::string describeDisplays() {
    std::vector<std::string> parts;
    if (isSet(driverVariable))
        parts.push_back(describeVariable(driverVariable));
    for (const auto& d : displayVariables)
        parts.push_back(describeVariable(d.variable));
    return joined(parts, ", ");
}

// Every driver's last error, in the order they were tried.
std::string joinedErrors(const std::vector<Attempt>& attempts) {
    std::vector<std::string> errors;
    for (const Attempt& a : attempts)
        errors.push_back(a.error);
    return errors.empty() ? "no video driver that shows a window" : joined(errors, "; ");
}

} // namespace

int WindowSDL::startVideo() {
    std::vector<Attempt> attempts = plannedAttempts();
    if (startOne(attempts, false))
        return 0;

    if (anyAskedAgain(attempts)) {
        Log::get(LOG_WARNING) << "No display opened yet (" << describeDisplays()
                              << "): trying again for a moment" << '\n';
        auto deadline = std::chrono::steady_clock::now() + namedDisplayPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(retryPause);
            if (startOne(attempts, true))
                return 0;
        }
    }

    Log::get(LOG_ERROR)
        << "No display could be opened (" << describeDisplays()
        << "): start Quillmoor from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to "
           "a display that is running"
        << '\n';
    Log::get(LOG_ERROR) << "SDL_Init Error: " << joinedErrors(attempts) << '\n';
    return -1;
}
