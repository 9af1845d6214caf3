/*
 * Keeps one free-flying camera as static state. The input handlers turn held actions, mouse motion
 * and controller axes into speeds and angles and mark the state dirty. update integrates these
 * over the frame time into a position and a yaw and pitch, rebuilds the view matrix, can recompute
 * the six frustum planes, and moves the sound listener. boxInFrustum culls against those planes,
 * and displayFrustum draws the overlay built from them. The position is stored with y negated
 * relative to level space, and getPosition and setPosition convert between the two.
 */
#include "Camera.h"

#include <cfloat>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Log.h"
#include "RoomData.h"
#include "RunTime.h"
#include "imgui.h"
#include "system/Shader.h"
#include "system/Sound.h"
#include "system/Window.h"

static const float pi = glm::pi<float>();
static const float twoPi = 2.0f * glm::pi<float>();
static const float halfPi = glm::half_pi<float>();

// Movement speed at full input, per unit of frame time. update caps the combined speed at this
// value, or at runFactor times it in walk mode.
static const float maxSpeed = 3072.0f;
static const float runFactor = 2.5f;
static const float controllerDeadZone = 0.33f;
static const float controllerViewFactor = pi;
static const float rotationAngleClamp = twoPi;
static const float rotationAngleVertMax = halfPi;

static const glm::vec3 rightUnit(1.0f, 0.0f, 0.0f);
static const glm::vec3 upUnit(0.0f, 1.0f, 0.0f);
static const glm::vec3 dirUnit(0.0f, 0.0f, -1.0f);

static bool equal(float a, float b) {
    return glm::epsilonEqual(a, b, FLT_EPSILON);
}

static bool equal(glm::vec2 v, float f) {
    return equal(v.x, f) && equal(v.y, f);
}

static bool equal(glm::vec3 v, float f) {
    return equal(v.x, f) && equal(v.y, f) && equal(v.z, f);
}

// A step to infinity or NaN (an absurd sensitivity or frame time, a position
// at the edge of float) is not taken: the level would vanish for good.
template <glm::length_t N> static bool finite(const glm::vec<N, float>& v) {
    for (glm::length_t i = 0; i < N; i++) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

glm::vec3 Camera::pos(0.0f, 0.0f, 0.0f);
glm::vec2 Camera::rot(pi, 0.0f);
glm::vec3 Camera::posSpeed(0.0f, 0.0f, 0.0f);
glm::vec3 Camera::axisSpeed(0.0f, 0.0f, 0.0f);
glm::vec2 Camera::rotSpeed(0.0f, 0.0f);
glm::mat4 Camera::projection(1.0f);
glm::mat4 Camera::view(1.0f);
float Camera::rotationDeltaX = 0.75f;
float Camera::rotationDeltaY = 0.75f;
bool Camera::updateViewFrustum = true;
bool Camera::dirty = true;
int Camera::room = -1;
bool Camera::showOverlay = false;
bool Camera::movingFaster = false;

// Returns every field to its start value and rebuilds the projection from the window's current
// size. The sensitivities, the frustum flag and the overlay flag are kept.
void Camera::reset() {
    pos = glm::vec3(0.0f, 0.0f, 0.0f);
    rot = glm::vec2(pi, 0.0f);
    posSpeed = glm::vec3(0.0f, 0.0f, 0.0f);
    axisSpeed = glm::vec3(0.0f, 0.0f, 0.0f);
    rotSpeed = glm::vec2(0.0f, 0.0f);
    dirty = true;
    projection = glm::mat4(1.0f);
    view = glm::mat4(1.0f);
    room = -1;

    // The game forgets its held actions when a level is emptied and will not
    // send their ends, so walk mode must end here too or it would stick.
    movingFaster = false;

    setSize(Window::getSize());
}

// Aspect is width over height, so 1280x720 gives 1.78. The near and far planes at 0.1 and 75000
// bound what the frustum test can accept.
void Camera::setSize(glm::ivec2 size) {
    float aspect = float(size.x) / float(size.y);
    projection = glm::perspective(45.0f, aspect, 0.1f, 75000.0f);
}

// A press adds its direction's full speed and the release subtracts the same amount, so posSpeed
// is the sum of the held directions: forward and backward held together give zero. The axes are
// camera-local, and update rotates them. Unhandled actions leave dirty as it is.
void Camera::handleAction(ActionEvents action, bool released) {
    float f = released ? -1.0f : 1.0f;
    switch (action) {
    case ActionForward:
        posSpeed += dirUnit * maxSpeed * f;
        break;
    case ActionBackward:
        posSpeed -= dirUnit * maxSpeed * f;
        break;
    case ActionLeft:
        posSpeed += rightUnit * maxSpeed * f;
        break;
    case ActionRight:
        posSpeed -= rightUnit * maxSpeed * f;
        break;
    case ActionJump:
        posSpeed += upUnit * maxSpeed * f;
        break;
    case ActionCrouch:
        posSpeed -= upUnit * maxSpeed * f;
        break;
    case ActionWalk:
        movingFaster = !released;
        break;
    default:
        return;
    }
    dirty = true;
}

// Each pixel of motion turns by the sensitivity, so x = 4 at 0.75 adds 3 to the yaw. A non-finite
// result is dropped and the old angles are kept.
void Camera::handleMouseMotion(int x, int y) {
    if ((x != 0) || (y != 0))
        dirty = true;

    // Yaw is unlimited (wrapped in update); pitch stops at straight up or down,
    // so the view can never turn over.
    glm::vec2 turned(
        rot.x + rotationDeltaX * float(x),
        glm::clamp(rot.y - rotationDeltaY * float(y), -rotationAngleVertMax, rotationAngleVertMax));
    if (finite(turned))
        rot = turned;
}

// Stick values set speeds directly rather than adding to them. x at 0.5 gives axisSpeed.x = -1536,
// while 0.2 falls in the dead zone and stops the motion. These speeds are added to the key speeds
// in update.
void Camera::handleControllerAxis(float value, KeyboardButton axis) {
    if (glm::abs(value - 0.0f) < controllerDeadZone)
        value = 0.0f;

    switch (axis) {
    case KeyControllerLeftX:
        axisSpeed.x = -maxSpeed * value;
        break;
    case KeyControllerLeftY:
        axisSpeed.z = maxSpeed * value;
        break;
    case KeyControllerRightX:
        rotSpeed.x = controllerViewFactor * value;
        break;
    case KeyControllerRightY:
        rotSpeed.y = -controllerViewFactor * value;
        break;
    default:
        return;
    }
    dirty = true;
}

bool Camera::update() {
    return update(RunTime::getLastFrameTime());
}

// Skips all work when nothing has moved or turned since the last update and no speed is left.
// Otherwise it integrates rotation, then position, rebuilds the view and the listener, and returns
// whether the frustum planes were recomputed.
bool Camera::update(float dt) {
    if ((!dirty) && equal(posSpeed + axisSpeed, 0.0f) && equal(rotSpeed, 0.0f))
        return false;

    // Wrap the yaw past a full turn either way; fmod rather than repeated
    // subtraction, which would never end for a huge angle.
    if (std::abs(rot.x) > rotationAngleClamp)
        rot.x = std::fmod(rot.x, rotationAngleClamp);

    // Stick turning is integrated here, with the pitch clamped as it is for mouse turning.
    glm::vec2 turned = rot + rotSpeed * dt;
    turned.y = glm::clamp(turned.y, -rotationAngleVertMax, rotationAngleVertMax);
    if (finite(turned))
        rot = turned;

    glm::quat quatY = glm::angleAxis(rot.x, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::quat quatX = glm::angleAxis(rot.y, glm::vec3(1.0f, 0.0f, 0.0f));
    glm::quat quaternion = quatY * quatX;

    // Speed is capped by length, not per axis. Forward and left held together give a length of
    // 3072·√2 ≈ 4344, which is scaled back to 3072. With walk mode on, both speeds are multiplied
    // by 2.5 and the cap becomes 7680.
    glm::vec3 speed = posSpeed + axisSpeed;
    float limit = maxSpeed;
    if (movingFaster) {
        speed *= runFactor;
        limit *= runFactor;
    }
    if (glm::length(speed) > limit)
        speed = glm::normalize(speed) * limit;

    // The local speed is rotated into world axes by the current orientation before stepping by dt.
    glm::vec3 moved = pos + (quaternion * speed) * dt;
    if (finite(moved))
        pos = moved;

    glm::mat4 translate = glm::translate(glm::mat4(1.0f), pos);
    glm::mat4 rotate = glm::mat4_cast(quaternion);
    view = glm::inverse(translate * rotate);

    if (updateViewFrustum)
        calculateFrustumPlanes();

    // The listener lives in level space like the sound sources: the view's
    // forward and up with y negated.
    const glm::vec3 levelSpace(1.0f, -1.0f, 1.0f);
    glm::vec3 at = levelSpace * (quaternion * glm::vec3(0.0f, 0.0f, -1.0f));
    glm::vec3 up = levelSpace * (quaternion * glm::vec3(0.0f, 1.0f, 0.0f));
    Sound::listenAt(getPosition(), at, up);

    dirty = false;
    return updateViewFrustum;
}

// The stored pos has y opposite to level space. This function and setPosition flip it, so
// setPosition(p) followed by getPosition() returns p.
glm::vec3 Camera::getPosition() {
    return glm::vec3(pos.x, -pos.y, pos.z);
}

void Camera::setPosition(glm::vec3 p) {
    pos = glm::vec3(p.x, -p.y, p.z);
    dirty = true;
}

glm::vec2 Camera::getRotation() {
    return rot;
}

glm::mat4 Camera::getProjectionMatrix() {
    return projection;
}

glm::mat4 Camera::getViewMatrix() {
    return view;
}

int Camera::getRoom() {
    return room;
}

void Camera::setRoom(int r) {
    if (r != room)
        dirty = true;
    room = r;
}

bool Camera::getUpdateViewFrustum() {
    return updateViewFrustum;
}

void Camera::setUpdateViewFrustum(bool u) {
    updateViewFrustum = u;
}

bool Camera::getShowOverlay() {
    return showOverlay;
}

void Camera::setShowOverlay(bool s) {
    showOverlay = s;
}

float Camera::getSensitivityX() {
    return rotationDeltaX;
}

float Camera::getSensitivityY() {
    return rotationDeltaY;
}

void Camera::setSensitivityX(float sens) {
    rotationDeltaX = sens;
}

void Camera::setSensitivityY(float sens) {
    rotationDeltaY = sens;
}

void Camera::displayUI() {
    if (!showOverlay)
        return;

    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin("Camera Look-At Overlay", &showOverlay, flags);
    ImGui::End();
}

// ----------------------------------------------------------------------------
// View frustum

FrustumPlane::FrustumPlane() : normal(0.0f, 0.0f, 0.0f), d(0.0f) {}

// The normal is the unit cross product of (c−b) and (a−b), and d makes the distance zero at b. The
// plane passes through all three points, and its side follows their winding.
void FrustumPlane::set(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    normal = glm::normalize(glm::cross(c - b, a - b));
    d = -glm::dot(normal, b);
}

float FrustumPlane::distance(glm::vec3 p) const {
    return d + glm::dot(normal, p);
}

// calculateFrustumPlanes writes these planes, and boxInFrustum and getFrustumPlane read them.
// Before the first calculation every plane has a zero normal and d, so every box tests as inside.
static FrustumPlane planes[6];
static glm::vec3 frustumVertices[8];
static const glm::vec3 frustumColors[6] = {
    glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f),
    glm::vec3(1.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 1.0f), glm::vec3(1.0f, 0.0f, 1.0f),
};
static ShaderBuffer vertexBuffer;
static ShaderBuffer colorBuffer;
static ShaderBuffer indexBuffer;
static ShaderBuffer vertexPointBuffer;
static ShaderBuffer colorPointBuffer;

// Normalised device coordinates of the corners; near corners at depth 0.
static const glm::vec3 cornerNDC[8] = {
    glm::vec3(1.0f, 1.0f, 0.0f),   glm::vec3(1.0f, -1.0f, 0.0f), glm::vec3(-1.0f, -1.0f, 0.0f),
    glm::vec3(-1.0f, 1.0f, 0.0f),  glm::vec3(1.0f, 1.0f, 1.0f),  glm::vec3(1.0f, -1.0f, 1.0f),
    glm::vec3(-1.0f, -1.0f, 1.0f), glm::vec3(-1.0f, 1.0f, 1.0f),
};

// Corner triples of the planes; the winding gives inward normals once the
// corners are in level space (y negated).
static const int planeCorners[6][3] = {
    {0, 3, 2}, {7, 4, 5}, {3, 0, 4}, {1, 2, 6}, {0, 1, 5}, {2, 3, 6},
};

// Corners of the overlay faces, in plane order.
static const int faceCorners[6][4] = {
    {0, 3, 2, 1}, {7, 4, 5, 6}, {3, 0, 4, 7}, {1, 2, 6, 5}, {0, 1, 5, 4}, {2, 3, 7, 6},
};

// Unprojects the eight NDC corners through the inverse of projection times view, divides by w, and
// negates y into level space. It then builds the six planes from their corner triples and uploads
// the overlay's face quads and the camera point.
void Camera::calculateFrustumPlanes() {
    glm::mat4 inv = glm::inverse(projection * view);

    for (int i = 0; i < 8; i++) {
        glm::vec4 h = inv * glm::vec4(cornerNDC[i], 1.0f);
        frustumVertices[i] = glm::vec3(h.x, h.y, h.z) / h.w;
        frustumVertices[i].y = -frustumVertices[i].y;
    }

    for (int i = 0; i < 6; i++) {
        planes[i].set(frustumVertices[planeCorners[i][0]], frustumVertices[planeCorners[i][1]],
                      frustumVertices[planeCorners[i][2]]);
    }

    // Fixed-size overlay data in plain arrays: uploading them allocates nothing.
    static glm::vec3 verts[24];
    for (int f = 0; f < 6; f++)
        for (int c = 0; c < 4; c++)
            verts[f * 4 + c] = frustumVertices[faceCorners[f][c]];
    vertexBuffer.bufferData(24, sizeof(glm::vec3), verts);

    static glm::vec3 point;
    static glm::vec3 white(1.0f, 1.0f, 1.0f);
    point = getPosition();
    vertexPointBuffer.bufferData(1, sizeof(glm::vec3), &point);
    colorPointBuffer.bufferData(1, sizeof(glm::vec3), &white);

    // The colours and indices never change, so they are built only on the first call, while the
    // buffer is still empty.
    if (colorBuffer.getSize() == 0) {
        glm::vec3 cols[24];
        for (int f = 0; f < 6; f++)
            for (int c = 0; c < 4; c++)
                cols[f * 4 + c] = frustumColors[f];
        colorBuffer.bufferData(24, sizeof(glm::vec3), cols);
    }

    if (indexBuffer.getSize() == 0) {
        // Each face's four corners become two triangles: face 1 gives 4,5,6 and 7,6,4.
        static const unsigned short pattern[6] = {0, 1, 2, 3, 2, 0};
        unsigned short inds[36];
        for (int f = 0; f < 6; f++)
            for (int o = 0; o < 6; o++)
                inds[f * 6 + o] = static_cast<unsigned short>(f * 4 + pattern[o]);
        indexBuffer.bufferData(36, sizeof(unsigned short), inds);
    }
}

// A box is culled only when all eight corners lie behind one plane. The corner loop stops once it
// has seen both sides, so a box near a frustum corner can pass while lying outside.
bool Camera::boxInFrustum(BoundingBox box) {
    for (int i = 0; i < 6; i++) {
        int inside = 0, outside = 0;
        for (int k = 0; (k < 8) && ((inside == 0) || (outside == 0)); k++) {
            if (planes[i].distance(box.getCorner(k)) < 0.0f)
                outside++;
            else
                inside++;
        }
        if (inside == 0)
            return false;
    }
    return true;
}

FrustumPlane Camera::getFrustumPlane(int i) {
    assertGreaterThanEqual(i, 0);
    assertLessThan(i, 6);
    return planes[i];
}

// Draws the frustum faces as triangles coloured per face, and the camera position as a white
// point, from the buffers last filled by calculateFrustumPlanes.
void Camera::displayFrustum(glm::mat4 MVP) {
    Shader::set2DState(true, false);
    Shader::drawGL(vertexBuffer, colorBuffer, indexBuffer, MVP, GL_TRIANGLES, nullptr,
                   Shader::colorShader);
    Shader::drawGL(vertexPointBuffer, colorPointBuffer, MVP, GL_POINTS, nullptr,
                   Shader::colorShader);
    Shader::set2DState(false, false);
}
