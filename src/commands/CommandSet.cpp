#include "commands/CommandSet.h"

#include "Camera.h"
#include "Log.h"
#include "RunTime.h"
#include "commands/arguments.h"
#include "system/Font.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/inputLimits.h"
#include "utils/strings.h"

#include <cmath>
#include <utility>

#include <glm/vec2.hpp>

namespace {

const float degreesToRadians = 0.017453292f;
const float radiansToDegrees = 57.29578f;

// One run-time setting of "set" and "get", a row of the table. `set` reads
// the value from the rest of the line and applies it; 0, or `invalid` after
// logging why. `cost` reads the value as `set` does and tells what applying
// it would cost; null where that is nothing worth telling. `passOver` applies
// what costs nothing of a costly value (CommandSet::passOver) and is true
// where that leaves what the line decides unknown; null for nothing.
// `decides` tells the row whose value, as "get" shows it, a line of this one
// decides (null for none); null for its own.
struct Variable {
    const char* name;
    const char* type; // as the help of "set" shows it
    int invalid;
    int (*set)(std::istream& args, const Variable& variable);
    void (*get)();
    SetCost (*cost)(std::istream& args, const Variable& variable) = nullptr;
    bool (*passOver)(std::istream& args, const Variable& variable) = nullptr;
    const Variable* (*decides)(const Variable& variable) = nullptr;
};

int invalidValue(const Variable& variable) {
    Log::get(LOG_USER) << "set-" << variable.name << "-Error: Invalid value" << '\n';
    return variable.invalid;
}

template <typename T> const char* anyValue(T) {
    return nullptr;
}

// Reads one value: 0, or `invalid` when it is none or `refusal` gives a
// reason (logged) not to take it.
template <typename T, const char* (*refusal)(T)>
int readValue(std::istream& args, const Variable& v, T& value) {
    args >> value;
    if (!args)
        return invalidValue(v);
    const char* why = refusal(value);
    if (why != nullptr) {
        Log::get(LOG_USER) << "set-" << v.name << "-Error: " << why << '\n';
        return v.invalid;
    }
    return 0;
}

template <typename T, void (*apply)(T), const char* (*refusal)(T) = anyValue<T>>
int setValue(std::istream& args, const Variable& v) {
    T value{};
    int error = readValue<T, refusal>(args, v, value);
    if (error == 0)
        apply(value);
    return error;
}

// What a value `set` takes costs: `cost`, or nothing when it is refused.
template <typename T, SetCost cost> SetCost valueCost(std::istream& args, const Variable& v) {
    T value{};
    return (readValue<T, anyValue<T>>(args, v, value) == 0) ? cost : SetCost::None;
}

// OpenAL refuses a negative or non-finite gain; above 1 amplifies.
const char* volumeRefusal(float volume) {
    return (std::isfinite(volume) && (volume >= 0.0f)) ? nullptr : "Volume must be at least 0";
}

// More than a full turn per pixel of mouse motion is no sensitivity, and a
// huge one turns the view into NaN.
const char* sensitivityRefusal(float degrees) {
    return (std::isfinite(degrees) && (std::fabs(degrees) <= 360.0f))
               ? nullptr
               : "Sensitivity must be from -360 to 360 degrees";
}

// Directories and the font: one word or quoted run, unchecked, through
// expandNames(); only a quote that never closes and a name that would grow
// past configNameBytes are refused.
int readName(std::istream& args, const Variable& v, std::string& word) {
    int error = readArgument(args, word, std::string("set-") + v.name, v.invalid);
    if (error != 0)
        return error;
    if (!expandNames(word)) {
        Log::get(LOG_USER) << "set-" << v.name << "-Error: Name longer than "
                           << inputLimits::configNameBytes << " bytes" << '\n';
        return v.invalid;
    }
    return 0;
}

template <void (*apply)(std::string)> int setName(std::istream& args, const Variable& v) {
    std::string word;
    int error = readName(args, v, word);
    if (error == 0)
        apply(word);
    return error;
}

// A folder costs nothing, but the names read after it may name it.
SetCost folderCost(std::istream& args, const Variable& v) {
    std::string word;
    return (readName(args, v, word) == 0) ? SetCost::Folder : SetCost::None;
}

template <typename T, T (*read)()> void getValue() {
    Log::get(LOG_USER) << read() << '\n';
}

int readSize(std::istream& args, const Variable& v, glm::ivec2& size) {
    // Read signed so that a negative size is refused instead of wrapping.
    args >> size.x >> size.y;
    if (!args) {
        Log::get(LOG_USER) << "set-" << v.name << "-Error: Invalid value(s)" << '\n';
        return v.invalid;
    }
    if ((size.x < 1) || (size.y < 1)) {
        Log::get(LOG_USER) << "set-" << v.name << "-Error: Width and height must be at least 1"
                           << '\n';
        return v.invalid;
    }
    return 0;
}

int setSize(std::istream& args, const Variable& v) {
    glm::ivec2 size(0, 0);
    int error = readSize(args, v, size);
    if (error != 0)
        return error;
    // The window refuses (and reports) a side past what GL draws and more
    // pixels than a window may have.
    if (Window::setSize(size) != 0)
        return CommandSet::sizeTooLarge;
    return 0;
}

// A size the window refuses costs only its check.
SetCost sizeCost(std::istream& args, const Variable& v) {
    glm::ivec2 size(0, 0);
    if ((readSize(args, v, size) != 0) || (Window::checkSize(size.x, size.y) != 0))
        return SetCost::None;
    return SetCost::WindowSize;
}

// A size passed over is recorded: the lines after it (full screen, which
// records the windowed size) find it, and the window takes it with them.
bool recordSize(std::istream& args, const Variable& v) {
    glm::ivec2 size(0, 0);
    if (readSize(args, v, size) == 0)
        Window::recordSize(size);
    return false;
}

// The size shown is the window's: a size asked for in full screen is kept
// for leaving it and decides nothing that shows.
const Variable* sizeDecided(const Variable& v) {
    return Window::getFullscreen() ? nullptr : &v;
}

// A mode passed over is recorded with the windowed size it records or gives
// back; the size in full screen is the desktop's, which only switching tells.
bool recordFullscreen(std::istream& args, const Variable& v) {
    bool fullscreen = false;
    if (readValue<bool, anyValue<bool>>(args, v, fullscreen) != 0)
        return false;
    Window::recordFullscreen(fullscreen);
    return fullscreen;
}

void setMouseX(float degrees) {
    Camera::setSensitivityX(degrees * degreesToRadians);
}

void setMouseY(float degrees) {
    Camera::setSensitivityY(degrees * degreesToRadians);
}

float getMouseX() {
    return Camera::getSensitivityX() * radiansToDegrees;
}

float getMouseY() {
    return Camera::getSensitivityY() * radiansToDegrees;
}

// A font that fails to load is reported, not counted as a failure.
void setFont(std::string font) {
    int error = Font::initialize(font);
    if (error != 0)
        Log::get(LOG_USER) << "Error initializing font: " << font << "(" << error << ")" << '\n';
}

// A font passed over is not loaded: the name it would show is no font's.
bool fontPassedOver(std::istream&, const Variable&) {
    return true;
}

// A font that does not open (a name of another kind, a file that is not
// there, not a regular file or a short page) fails at once and leaves the
// fonts as they were.
SetCost fontCost(std::istream& args, const Variable& v) {
    std::string font;
    if ((readName(args, v, font) != 0) || !Font::opens(font))
        return SetCost::None;
    return stringEndsWith(font, ".pc") ? SetCost::BitmapFont : SetCost::TrueTypeFont;
}

void getSize() {
    Log::get(LOG_USER) << Window::getSize() << '\n';
}

// The size's row stands before the table, which holds a copy of it: the
// full-screen row names it.
constexpr Variable sizeVariable = {"size",  "INT INT", -2,         setSize,
                                   getSize, sizeCost,  recordSize, sizeDecided};

// A mode decides the size shown: the window takes the desktop's size, or
// gives back the windowed one.
const Variable* windowSizeDecided(const Variable&) {
    return &sizeVariable;
}

// In the order both helps list them.
const Variable variables[] = {
    {"basedir", "STRING", -10, setName<RunTime::setBaseDir>,
     getValue<std::string, RunTime::getBaseDir>, folderCost},
    {"pakdir", "STRING", -11, setName<RunTime::setPakDir>,
     getValue<std::string, RunTime::getPakDir>, folderCost},
    {"audiodir", "STRING", -12, setName<RunTime::setAudioDir>,
     getValue<std::string, RunTime::getAudioDir>, folderCost},
    {"datadir", "STRING", -13, setName<RunTime::setDataDir>,
     getValue<std::string, RunTime::getDataDir>, folderCost},
    {"font", "STRING", -14, setName<setFont>, getValue<std::string, Font::getFontName>, fontCost,
     fontPassedOver},
    sizeVariable,
    {"fullscreen", "BOOL", -3, setValue<bool, Window::setFullscreen>,
     getValue<bool, Window::getFullscreen>, valueCost<bool, SetCost::ScreenMode>, recordFullscreen,
     windowSizeDecided},
    {"audio", "BOOL", -4, setValue<bool, Sound::setEnabled>, getValue<bool, Sound::getEnabled>},
    {"volume", "FLOAT", -5, setValue<float, Sound::setVolume, volumeRefusal>,
     getValue<float, Sound::getVolume>},
    {"mouse_x", "FLOAT", -6, setValue<float, setMouseX, sensitivityRefusal>,
     getValue<float, getMouseX>},
    {"mouse_y", "FLOAT", -7, setValue<float, setMouseY, sensitivityRefusal>,
     getValue<float, getMouseY>},
    {"fps", "BOOL", -8, setValue<bool, RunTime::setShowFPS>, getValue<bool, RunTime::getShowFPS>},
};

const Variable* findVariable(const std::string& name) {
    for (const Variable& v : variables)
        if (name == v.name)
            return &v;
    return nullptr;
}

// The variable `args` names first, its value then read as "set" reads it;
// null when there is no such variable (its name is left in `name`).
const Variable* readVariable(std::istream& args, std::string& name) {
    args >> name;
    args >> std::boolalpha;
    return findVariable(name);
}

} // namespace

bool expandNames(std::string& name) {
    const size_t limit = inputLimits::configNameBytes;
    std::string s = unquoted(name);
    const std::pair<const char*, std::string> folders[] = {
        {"$(pakdir)", RunTime::getPakDir()},
        {"$(audiodir)", RunTime::getAudioDir()},
        {"$(datadir)", RunTime::getDataDir()},
        {"$(basedir)", RunTime::getBaseDir()},
    };
    for (const auto& folder : folders) {
        if (!findAndReplaceWithin(s, folder.first, folder.second, limit))
            return false;
    }
    s = expandHomeDirectory(s);
    if (s.size() > limit)
        return false;
    name.swap(s);
    return true;
}

CommandSet::~CommandSet() {}

std::string CommandSet::name() {
    return "set";
}

std::string CommandSet::brief() {
    return "set a parameter";
}

void CommandSet::printHelp() {
    Log::get(LOG_USER) << "set-Command Usage:" << '\n';
    Log::get(LOG_USER) << "  set VAR VAL" << '\n';
    Log::get(LOG_USER) << "Available Variables:" << '\n';
    for (const Variable& v : variables) {
        std::string name = v.name;
        name.resize(11, ' ');
        Log::get(LOG_USER) << "  " << name << v.type << '\n';
    }
    Log::get(LOG_USER) << "Enclose STRINGs with \"\"!" << '\n';
}

int CommandSet::execute(std::istream& args) {
    std::string var;
    const Variable* variable = readVariable(args, var);
    if (variable == nullptr) {
        Log::get(LOG_USER) << "set-Error: Unknown variable (" << var << ")" << '\n';
        return -1;
    }
    return variable->set(args, *variable);
}

SetCost CommandSet::cost(std::istream& args) {
    std::string var;
    const Variable* variable = readVariable(args, var);
    if ((variable == nullptr) || (variable->cost == nullptr))
        return SetCost::None;
    return variable->cost(args, *variable);
}

bool CommandSet::passOver(std::istream& args) {
    std::string var;
    const Variable* variable = readVariable(args, var);
    if ((variable == nullptr) || (variable->passOver == nullptr))
        return false;
    return variable->passOver(args, *variable);
}

const char* CommandSet::decides(std::istream& args) {
    std::string var;
    const Variable* variable = readVariable(args, var);
    if ((variable != nullptr) && (variable->decides != nullptr))
        variable = variable->decides(*variable);
    return (variable != nullptr) ? variable->name : nullptr;
}

CommandGet::~CommandGet() {}

std::string CommandGet::name() {
    return "get";
}

std::string CommandGet::brief() {
    return "get a parameter";
}

void CommandGet::printHelp() {
    Log::get(LOG_USER) << "get-Command Usage:" << '\n';
    Log::get(LOG_USER) << "  get VAR" << '\n';
    Log::get(LOG_USER) << "Available Variables:" << '\n';
    for (const Variable& v : variables)
        Log::get(LOG_USER) << "  " << v.name << '\n';
}

int CommandGet::execute(std::istream& args) {
    std::string var;
    args >> var;

    const Variable* variable = findVariable(var);
    if (variable == nullptr) {
        Log::get(LOG_USER) << "get-Error: Unknown variable (" << var << ")" << '\n';
        return -1;
    }
    variable->get();
    return 0;
}
