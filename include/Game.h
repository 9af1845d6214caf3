#ifndef QUILLMOOR_GAME_H
#define QUILLMOOR_GAME_H

#include <string>

#include "global/global.h"

class Entity;

// State of the one loaded level; loadLevel is the only way to load one.
class Game {
public:
    // 0 loaded, -1 no reader recognises the file, -2 the reader failed, -3
    // no memory was left for it (the level is emptied again).
    static int loadLevel(const std::string& level);

    // Forgets the current level: splash screen, camera reset, everything emptied.
    static void destroy();

    static bool isLoaded() { return mLoaded; }

    // The Lara entity; only valid while one is set.
    static Entity* getLara();
    static void setLara(long lara);

    // Camera input, forwarded only while a level is loaded. An action reaches
    // the camera once when it starts and once when it ends, however often the
    // event repeats.
    static void handleAction(ActionEvents action, bool isFinished);
    static void handleMouseMotion(int xrel, int yrel, int xabs, int yabs);
    static void handleControllerAxis(float value, KeyboardButton axis);

private:
    // loadLevel once the level is emptied and named in the log.
    static int readLevel(const std::string& level);

    static bool mLoaded;
    static long mLara;
    static bool activeEvents[ActionEventCount];
};

#endif
