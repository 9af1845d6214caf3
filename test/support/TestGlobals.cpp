// The program's globals for test executables, which do not link src/main.cpp.

#include "World.h"

World& getWorld() {
    static World gWorld;
    return gWorld;
}
