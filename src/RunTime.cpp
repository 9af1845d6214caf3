/*
 * Holds process-wide runtime state in static members: data directories under the configured base
 * path, the key bound to each action, and frame-rate counters. initialize sets the defaults.
 * updateFPS is meant to run once per frame, refreshing the rate and its once-a-second history.
 * display draws the settings and performance panels in ImGui and writes changes straight back
 * through the setters.
 */
#include "RunTime.h"

#include <cstring>

#include <imgui.h>

#include "config.h"
#include "settingSwitches.h"
#include "system/Sound.h"
#include "system/Window.h"
#include "utils/strings.h"
#include "utils/time.h"

std::string RunTime::baseDir;
std::string RunTime::pakDir;
std::string RunTime::audioDir;
std::string RunTime::dataDir;
KeyboardButton RunTime::keyBindings[ActionEventCount];
bool RunTime::gameIsRunning = false;
bool RunTime::showFPS = false;
unsigned long RunTime::lastTime = 0;
unsigned long RunTime::lastFrameTime = 0;
unsigned long RunTime::frameCount = 0;
unsigned long RunTime::frameTimeSum = 0;
unsigned long RunTime::frameCount2 = 0;
unsigned long RunTime::frameTimeSum2 = 0;
unsigned long RunTime::fps = 0;
std::vector<float> RunTime::history;

void RunTime::initialize() {
    baseDir = expandHomeDirectory(DEFAULT_CONFIG_PATH);
    pakDir = baseDir + "/paks";
    audioDir = baseDir + "/music";
    dataDir = baseDir + "/data";

    showFPS = true;

    // Every action starts unbound; only the seven below get a default key.
    for (int i = 0; i < ActionEventCount; i++)
        keyBindings[i] = KeyUnknown;

    keyBindings[ActionMenu] = KeyEscape;
    keyBindings[ActionDebug] = KeyQ;
    keyBindings[ActionConsole] = KeyBackquote;
    keyBindings[ActionForward] = KeyW;
    keyBindings[ActionBackward] = KeyS;
    keyBindings[ActionLeft] = KeyA;
    keyBindings[ActionRight] = KeyD;
}

KeyboardButton RunTime::getKeyBinding(ActionEvents event) {
    // event must be below ActionEventCount, the size of keyBindings.
    assertLessThan(event, ActionEventCount);
    return keyBindings[event];
}

void RunTime::setKeyBinding(ActionEvents event, KeyboardButton button) {
    assertLessThan(event, ActionEventCount);
    keyBindings[event] = button;
}

void RunTime::updateFPS() {
    frameCount++;
    frameCount2++;

    // lastTime starts at 0, so the first frame's time is the whole timer value at that call.
    unsigned long now = systemTimerGet();
    lastFrameTime = now - lastTime;
    frameTimeSum += lastFrameTime;
    frameTimeSum2 += lastFrameTime;

    lastTime = systemTimerGet();

    // The rate is refreshed after at least 200 ms: 13 frames over 216 ms give 13 * 1000 / 216 =
    // 60.
    if (frameTimeSum >= 200) {
        fps = frameCount * 1000 / frameTimeSum;
        frameCount = 0;
        frameTimeSum = 0;
    }

    // Each second or more of frame time appends the frames counted in it to history, which only
    // grows.
    if (frameTimeSum2 >= 1000) {
        history.push_back(static_cast<float>(frameCount2));
        frameCount2 = 0;
        frameTimeSum2 = 0;
    }
}

namespace {

// One directory field: refilled from the current value every frame, applied on
// Enter, followed by "Done!" for about a second.
void directoryField(const char* label, std::string value, void (*setter)(std::string),
                    unsigned long& confirm) {
    // A value longer than 1023 characters is cut to fit the buffer.
    char buffer[1024];
    std::strncpy(buffer, value.c_str(), sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';

    if (ImGui::InputText(label, buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue)) {
        setter(buffer);
        // Counts down by one per frame from the current rate, so the note shows for about a
        // second; with a rate of 0 it does not show at all.
        confirm = RunTime::getFPS();
    }

    if (confirm > 0) {
        ImGui::SameLine();
        ImGui::Text("Done!");
        confirm--;
    }
}

// The window's width (axis 0) or height (1): steps apply at once, typed
// values on Enter; the window refuses a size below 1, a side past what GL
// draws and more pixels than a window may have.
// The text is read as 64 bits, so a refusal names the value as typed, not
// what is left of it in an int.
void sizeField(const char* label, int axis) {
    glm::ivec2 size = Window::getSize();
    long long value = size[axis];
    const long long step = 10, fastStep = 100;
    if (!ImGui::InputScalar(label, ImGuiDataType_S64, &value, &step, &fastStep, "%lld",
                            ImGuiInputTextFlags_EnterReturnsTrue))
        return;
    // Only the edited side takes the typed value, and the cast to int happens only after checkSize
    // returned 0 for the pair.
    long long width = (axis == 0) ? value : size.x, height = (axis == 1) ? value : size.y;
    if (Window::checkSize(width, height) == 0) {
        size[axis] = static_cast<int>(value);
        Window::setSize(size);
    }
}

} // namespace

void RunTime::display() {
    if (ImGui::CollapsingHeader("RunTime Settings")) {
        settingCheckboxRow({
            {"Show FPS##runtime", getShowFPS, setShowFPS},
            {"Running (!)##runtime", isRunning, setRunning},
            {"Sound##runtime", Sound::getEnabled, Sound::setEnabled},
            {"Fullscreen##runtime", Window::getFullscreen, Window::setFullscreen},
        });

        // Typed (Ctrl+click) values are held to the range too: the audio layer
        // refuses a negative or endless gain.
        float volume = Sound::getVolume();
        if (ImGui::SliderFloat("Volume##runtime", &volume, 0.0f, 1.0f, "%.3f",
                               ImGuiSliderFlags_AlwaysClamp))
            Sound::setVolume(volume);

        sizeField("Width##runtime", 0);
        sizeField("Height##runtime", 1);

        // Static, so each field's countdown survives from frame to frame.
        static unsigned long doneBase = 0, donePak = 0, doneAudio = 0, doneData = 0;
        directoryField("BaseDir##runtime", baseDir, &RunTime::setBaseDir, doneBase);
        directoryField("PakDir##runtime", pakDir, &RunTime::setPakDir, donePak);
        directoryField("AudioDir##runtime", audioDir, &RunTime::setAudioDir, doneAudio);
        directoryField("DataDir##runtime", dataDir, &RunTime::setDataDir, doneData);
    }

    if (ImGui::CollapsingHeader("Performance")) {
        ImGui::Text("Uptime: %lums", systemTimerGet());
        ImGui::Text("Frames per Second: %luFPS", fps);

        // history[0] is left out of the plot, so at least two entries are needed.
        long n = static_cast<long>(history.size()) - 1;
        if (n >= 1) {
            static bool scroll = false;
            // With scrolling on and more than 11 entries, only the last 11 are plotted. Example:
            // 15 entries plot entries 4 to 14 when scrolling, otherwise 1 to 14.
            if (scroll && (n > 10))
                ImGui::PlotLines("FPS", &history.at(history.size() - 11), 11);
            else
                ImGui::PlotLines("FPS", &history.at(1), static_cast<int>(n));
            ImGui::SameLine();
            ImGui::Checkbox("Scroll##fpsscroll", &scroll);
        }
    }
}
