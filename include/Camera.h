#ifndef QUILLMOOR_CAMERA_H
#define QUILLMOOR_CAMERA_H

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "ViewFrustum.h"
#include "global/global.h"

class BoundingBox;

// The one free camera. Keeps its position in view space (level space with y
// negated); positions handed in and out are in level space.
class Camera {
public:
    // Back to the start pose; also ends walk mode and every motion.
    static void reset();

    // New projection for a window of `size` pixels (both positive).
    static void setSize(glm::ivec2 size);

    // Start (released false) or end (released true) of a bound action.
    static void handleAction(ActionEvents action, bool released);

    // Relative mouse motion: x > 0 to the right, y > 0 downwards.
    static void handleMouseMotion(int x, int y);

    // A controller axis moved; value in [-1, 1].
    static void handleControllerAxis(float value, KeyboardButton axis);

    // Advance by the duration of the previous frame. True when the camera
    // changed and the frustum was recomputed.
    static bool update();

    // Advance by dt seconds; update() passes the last frame time.
    static bool update(float dt);

    static glm::vec3 getPosition();
    static void setPosition(glm::vec3 p);

    // x yaw, y pitch, radians.
    static glm::vec2 getRotation();

    static glm::mat4 getProjectionMatrix();
    static glm::mat4 getViewMatrix();

    // Room hint for the renderer, -1 for none.
    static int getRoom();
    static void setRoom(int room);

    static bool getUpdateViewFrustum();
    static void setUpdateViewFrustum(bool update);

    static bool getShowOverlay();
    static void setShowOverlay(bool show);

    // Radians per unit of mouse motion.
    static float getSensitivityX();
    static float getSensitivityY();
    static void setSensitivityX(float sens);
    static void setSensitivityY(float sens);

    static void displayUI();

    // View frustum, in level space.
    static void calculateFrustumPlanes();
    static bool boxInFrustum(BoundingBox box);
    static void displayFrustum(glm::mat4 MVP);

    // Plane i (0 near, 1 far, 2 top, 3 bottom, 4 x = +1, 5 x = -1), 0 <= i < 6.
    static FrustumPlane getFrustumPlane(int i);

private:
    static glm::vec3 pos;
    static glm::vec2 rot;
    static glm::vec3 posSpeed;  // from held actions
    static glm::vec3 axisSpeed; // from the left stick, kept apart so neither erases the other
    static glm::vec2 rotSpeed;
    static glm::mat4 projection;
    static glm::mat4 view;
    static float rotationDeltaX;
    static float rotationDeltaY;
    static bool updateViewFrustum;
    static bool dirty;
    static int room;
    static bool showOverlay;
    static bool movingFaster;
};

#endif
