#ifndef QUILLMOOR_RENDER_H
#define QUILLMOOR_RENDER_H

#include <functional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "TextureManager.h"

class Room;

enum RenderMode {
    Splash = 0,
    Solid = 1,
    Wireframe = 2,
    Texture = 3,
};

// The 3D part of every frame: splash screen or the portal-culled rooms with
// their entities.
class Render {
public:
    static void display();
    static void displayUI();

    static void clearRoomList();

    // Index of the first room whose box holds the level-space position, -1 for none.
    static int findRoom(glm::vec3 position);

    // Appends rooms to roomList. room >= 0: portal walk from that room; -1: every
    // room in the frustum; below -1: start from the room containing the camera.
    static void buildRoomList(int room, int budget);

    static void setMode(RenderMode m);

    // Textured rectangle in window pixels (origin top left), tinted by color.
    static void drawTexture(float x, float y, float w, float h, glm::vec4 color,
                            unsigned int texture, TextureStorage s);

    // Takes the window's picture and hands it to the writer thread, which
    // encodes it and writes it to filenameBase + "-" + n + screenshotEnding,
    // n the first number whose file does not exist; the file appears only
    // when whole. 0 when handed over; `written` is told 0 or -2 on the main
    // thread once the file is written or has failed (a failure is logged).
    // Negative when no picture was handed over (-4: out of memory, -5: too
    // much waits for the disk already), logged too, and `written` is not
    // told.
    static int screenShot(const char* filenameBase, std::function<void(int)> written = {});
    static constexpr const char* screenshotEnding = ".png";

    static RenderMode mode;
    static std::vector<Room*> roomList; // non-owning, into the world's rooms
    static bool displayViewFrustum;
};

#endif
