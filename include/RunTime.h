/*
 * Holds process-wide state in static members only, so no instance is made and every caller shares
 * one copy of the directories, key bindings, running flag, FPS overlay switch and frame-timing
 * counters. The FPS getters read back what updateFPS leaves in those counters.
 */
#ifndef QUILLMOOR_RUNTIME_H
#define QUILLMOOR_RUNTIME_H

#include <string>
#include <vector>

#include "global/global.h"

// Process-wide settings (directories, key bindings, running flag, FPS overlay)
// and the frame timing.
class RunTime {
public:
    static void initialize();

    static KeyboardButton getKeyBinding(ActionEvents event);
    static void setKeyBinding(ActionEvents event, KeyboardButton button);

    static bool isRunning() { return gameIsRunning; }
    static void setRunning(bool run) { gameIsRunning = run; }

    static bool getShowFPS() { return showFPS; }
    static void setShowFPS(bool fps) { showFPS = fps; }

    // Each directory getter returns a copy, so a string already fetched keeps its value after a
    // later setter call.
    static std::string getBaseDir() { return baseDir; }
    static void setBaseDir(std::string dir) { baseDir = dir; }
    static std::string getPakDir() { return pakDir; }
    static void setPakDir(std::string dir) { pakDir = dir; }
    static std::string getAudioDir() { return audioDir; }
    static void setAudioDir(std::string dir) { audioDir = dir; }
    static std::string getDataDir() { return dataDir; }
    static void setDataDir(std::string dir) { dataDir = dir; }

    // Once at the end of every frame.
    static void updateFPS();
    static unsigned long getFPS() { return fps; }
    // The division is done in double and only the quotient is narrowed to float, so a large count
    // loses no precision before scaling.
    static float getLastFrameTime() { return static_cast<float>(lastFrameTime / 1000.0); }
    // The reference points into the static vector itself, not a snapshot.
    static const std::vector<float>& getHistoryFPS() { return history; }

    // The "RunTime Settings" and "Performance" sections of the debug window.
    static void display();

private:
    static std::string baseDir;
    static std::string pakDir;
    static std::string audioDir;
    static std::string dataDir;

    // One binding per action event, ActionEventCount in all.
    static KeyboardButton keyBindings[ActionEventCount];
    static bool gameIsRunning;
    static bool showFPS;

    static unsigned long lastTime, lastFrameTime;
    static unsigned long frameCount, frameTimeSum;
    static unsigned long frameCount2, frameTimeSum2;
    static unsigned long fps;
    static std::vector<float> history;
};

#endif
