#include "commands/CommandSet.h"

#include "Camera.h"
#include "Log.h"
#include "RunTime.h"
#include "system/Font.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/strings.h"

#include <glm/vec2.hpp>

namespace {
const float degreesToRadians = 0.017453292f;
const float radiansToDegrees = 57.29578f;
} // namespace

std::string expandNames(std::string s) {
    if ((s.length() > 2) && (((s.front() == '"') && (s.back() == '"')) ||
                             ((s.front() == '\'') && (s.back() == '\'')))) {
        s = s.substr(1, s.length() - 2);
    }

    s = findAndReplace(s, "$(pakdir)", RunTime::getPakDir());
    s = findAndReplace(s, "$(audiodir)", RunTime::getAudioDir());
    s = findAndReplace(s, "$(datadir)", RunTime::getDataDir());
    s = findAndReplace(s, "$(basedir)", RunTime::getBaseDir());

    return expandHomeDirectory(s);
}

CommandSet::~CommandSet() {}

std::string CommandSet::name() {
    return "set";
}

std::string CommandSet::brief() {
    return "set a parameter";
}

void CommandSet::printHelp() {
    static const char* const lines[] = {"set-Command Usage:",   "  set VAR VAL",
                                        "Available Variables:", "  basedir    STRING",
                                        "  pakdir     STRING",  "  audiodir   STRING",
                                        "  datadir    STRING",  "  font       STRING",
                                        "  size       INT INT", "  fullscreen BOOL",
                                        "  audio      BOOL",    "  volume     FLOAT",
                                        "  mouse_x    FLOAT",   "  mouse_y    FLOAT",
                                        "  fps        BOOL",    "Enclose STRINGs with \"\"!"};
    for (auto line : lines)
        Log::get(LOG_USER) << line << '\n';
}

int CommandSet::execute(std::istream& args) {
    std::string var;
    args >> var;
    args >> std::boolalpha;

    if (var == "size") {
        // Read signed so that a negative size is refused instead of wrapping.
        int w = 0, h = 0;
        args >> w >> h;
        if (!args) {
            Log::get(LOG_USER) << "set-size-Error: Invalid value(s)" << '\n';
            return -2;
        }
        if ((w < 1) || (h < 1)) {
            Log::get(LOG_USER) << "set-size-Error: Width and height must be at least 1" << '\n';
            return -2;
        }
        Window::setSize(glm::ivec2(w, h));
    } else if (var == "fullscreen") {
        bool fullscreen = false;
        args >> fullscreen;
        if (!args) {
            Log::get(LOG_USER) << "set-fullscreen-Error: Invalid value" << '\n';
            return -3;
        }
        Window::setFullscreen(fullscreen);
    } else if (var == "audio") {
        bool audio = false;
        args >> audio;
        if (!args) {
            Log::get(LOG_USER) << "set-audio-Error: Invalid value" << '\n';
            return -4;
        }
        Sound::setEnabled(audio);
    } else if (var == "volume") {
        float vol = 1.0f;
        args >> vol;
        if (!args) {
            Log::get(LOG_USER) << "set-volume-Error: Invalid value" << '\n';
            return -5;
        }
        Sound::setVolume(vol);
    } else if (var == "mouse_x") {
        float sense = 0.0f;
        args >> sense;
        if (!args) {
            Log::get(LOG_USER) << "set-mouse_x-Error: Invalid value" << '\n';
            return -6;
        }
        Camera::setSensitivityX(sense * degreesToRadians);
    } else if (var == "mouse_y") {
        float sense = 0.0f;
        args >> sense;
        if (!args) {
            Log::get(LOG_USER) << "set-mouse_y-Error: Invalid value" << '\n';
            return -7;
        }
        Camera::setSensitivityY(sense * degreesToRadians);
    } else if (var == "fps") {
        bool fps = false;
        args >> fps;
        if (!args) {
            Log::get(LOG_USER) << "set-fps-Error: Invalid value" << '\n';
            return -8;
        }
        RunTime::setShowFPS(fps);
    } else if (var == "basedir") {
        std::string temp;
        args >> temp;
        RunTime::setBaseDir(expandNames(temp));
    } else if (var == "pakdir") {
        std::string temp;
        args >> temp;
        RunTime::setPakDir(expandNames(temp));
    } else if (var == "audiodir") {
        std::string temp;
        args >> temp;
        RunTime::setAudioDir(expandNames(temp));
    } else if (var == "datadir") {
        std::string temp;
        args >> temp;
        RunTime::setDataDir(expandNames(temp));
    } else if (var == "font") {
        std::string temp;
        args >> temp;
        std::string font = expandNames(temp);
        int error = Font::initialize(font);
        if (error != 0)
            Log::get(LOG_USER) << "Error initializing font: " << font << "(" << error << ")"
                               << '\n';
    } else {
        Log::get(LOG_USER) << "set-Error: Unknown variable (" << var << ")" << '\n';
        return -1;
    }

    return 0;
}

CommandGet::~CommandGet() {}

std::string CommandGet::name() {
    return "get";
}

std::string CommandGet::brief() {
    return "get a parameter";
}

void CommandGet::printHelp() {
    static const char* const lines[] = {"get-Command Usage:", "  get VAR", "Available Variables:",
                                        "  basedir",          "  pakdir",  "  audiodir",
                                        "  datadir",          "  font",    "  size",
                                        "  fullscreen",       "  audio",   "  volume",
                                        "  mouse_x",          "  mouse_y", "  fps"};
    for (auto line : lines)
        Log::get(LOG_USER) << line << '\n';
}

int CommandGet::execute(std::istream& args) {
    std::string var;
    args >> var;

    if (var == "size") {
        Log::get(LOG_USER) << Window::getSize() << '\n';
    } else if (var == "fullscreen") {
        Log::get(LOG_USER) << Window::getFullscreen() << '\n';
    } else if (var == "audio") {
        Log::get(LOG_USER) << Sound::getEnabled() << '\n';
    } else if (var == "volume") {
        Log::get(LOG_USER) << Sound::getVolume() << '\n';
    } else if (var == "mouse_x") {
        Log::get(LOG_USER) << (Camera::getSensitivityX() * radiansToDegrees) << '\n';
    } else if (var == "mouse_y") {
        Log::get(LOG_USER) << (Camera::getSensitivityY() * radiansToDegrees) << '\n';
    } else if (var == "fps") {
        Log::get(LOG_USER) << RunTime::getShowFPS() << '\n';
    } else if (var == "basedir") {
        Log::get(LOG_USER) << RunTime::getBaseDir() << '\n';
    } else if (var == "pakdir") {
        Log::get(LOG_USER) << RunTime::getPakDir() << '\n';
    } else if (var == "audiodir") {
        Log::get(LOG_USER) << RunTime::getAudioDir() << '\n';
    } else if (var == "datadir") {
        Log::get(LOG_USER) << RunTime::getDataDir() << '\n';
    } else if (var == "font") {
        Log::get(LOG_USER) << Font::getFontName() << '\n';
    } else {
        Log::get(LOG_USER) << "get-Error: Unknown variable (" << var << ")" << '\n';
        return -1;
    }

    return 0;
}
