// Camera motion from actions, mouse, controller and the frame time. These
// tests keep frustum updating off, so they need no GL context.

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <AL/al.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "Camera.h"
#include "RunTime.h"
#include "system/Sound.h"
#include "utils/time.h"

namespace {

const float pi = glm::pi<float>();
const float halfPi = glm::half_pi<float>();

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::setUpdateViewFrustum(false);
        Camera::setSensitivityX(0.75f);
        Camera::setSensitivityY(0.75f);
        Camera::handleAction(ActionWalk, true);
        Camera::reset();
    }
    void TearDown() override {
        Camera::reset();
        Camera::setUpdateViewFrustum(true);
        Camera::setSensitivityX(0.75f);
        Camera::setSensitivityY(0.75f);
    }

    // Level-space displacement of one step of dt seconds from where it stands.
    static glm::vec3 step(float dt = 1.0f) {
        glm::vec3 before = Camera::getPosition();
        Camera::update(dt);
        return Camera::getPosition() - before;
    }
};

void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// At the start yaw (pi) the camera looks along +z in level space; level y
// points down, and camera +x is drawn on the window's left.
struct ActionCase {
    ActionEvents action;
    glm::vec3 motion; // level units per second
};

const ActionCase actionCases[] = {
    {ActionForward, {0.0f, 0.0f, 3072.0f}}, {ActionBackward, {0.0f, 0.0f, -3072.0f}},
    {ActionLeft, {-3072.0f, 0.0f, 0.0f}},   {ActionRight, {3072.0f, 0.0f, 0.0f}},
    {ActionJump, {0.0f, -3072.0f, 0.0f}},   {ActionCrouch, {0.0f, 3072.0f, 0.0f}},
};

TEST_F(CameraTest, MovementActionsMoveWhileHeldAndStopExactlyOnRelease) {
    for (const ActionCase& c : actionCases) {
        SCOPED_TRACE(c.action);
        Camera::reset();
        Camera::handleAction(c.action, false);
        expectNear(step(), c.motion);
        expectNear(step(0.5f), c.motion * 0.5f);
        Camera::handleAction(c.action, true);
        EXPECT_EQ(step(), glm::vec3(0.0f));
    }
}

TEST_F(CameraTest, SpeedIsLimitedAlongDiagonalsAndRaisedByWalk) {
    struct {
        std::vector<ActionEvents> held;
        float speed;
    } cases[] = {
        {{ActionForward, ActionLeft}, 3072.0f},
        {{ActionForward, ActionLeft, ActionJump}, 3072.0f},
        {{ActionWalk, ActionForward}, 7680.0f},
        {{ActionWalk, ActionForward, ActionRight}, 7680.0f},
        {{ActionForward, ActionBackward}, 0.0f},
        {{ActionLeft, ActionRight, ActionJump, ActionCrouch}, 0.0f},
    };
    for (const auto& c : cases) {
        Camera::reset();
        for (ActionEvents a : c.held)
            Camera::handleAction(a, false);
        EXPECT_NEAR(glm::length(step()), c.speed, 0.05f) << c.held.size() << " actions";
        for (ActionEvents a : c.held)
            Camera::handleAction(a, true);
        EXPECT_EQ(step(), glm::vec3(0.0f));
    }
}

TEST_F(CameraTest, ActionsWithoutMotionChangeNothing) {
    for (ActionEvents a : {ActionMenu, ActionDebug, ActionConsole, ActionUse, ActionHolster}) {
        Camera::handleAction(a, false);
        EXPECT_EQ(step(), glm::vec3(0.0f));
        EXPECT_EQ(Camera::getRotation(), glm::vec2(pi, 0.0f));
        Camera::handleAction(a, true);
    }
}

TEST_F(CameraTest, ResetEndsWalkModeAndHeldMotion) {
    Camera::handleAction(ActionWalk, false);
    Camera::handleAction(ActionForward, false);
    Camera::reset();
    EXPECT_EQ(step(), glm::vec3(0.0f));
    EXPECT_EQ(Camera::getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(Camera::getRotation(), glm::vec2(pi, 0.0f));
    EXPECT_EQ(Camera::getRoom(), -1);

    // The game drops its held actions with the level: the next forward press
    // must move at the normal speed, not the walk speed.
    Camera::handleAction(ActionForward, false);
    EXPECT_NEAR(glm::length(step()), 3072.0f, 0.05f);
}

TEST_F(CameraTest, ControllerDeadZoneKeepsVelocityOfHeldAction) {
    Camera::handleAction(ActionForward, false);
    Camera::handleControllerAxis(0.2f, KeyControllerLeftY);
    Camera::handleControllerAxis(-0.32f, KeyControllerLeftX);
    expectNear(step(), glm::vec3(0.0f, 0.0f, 3072.0f));

    // Releasing the key leaves the camera at rest, not flying backwards.
    Camera::handleAction(ActionForward, true);
    EXPECT_EQ(step(), glm::vec3(0.0f));
}

TEST_F(CameraTest, LeftStickMovesRightStickTurns) {
    struct {
        KeyboardButton axis;
        float value;
        glm::vec3 motion;
        glm::vec2 turn; // radians per second
    } cases[] = {
        {KeyControllerLeftY, 1.0f, {0.0f, 0.0f, -3072.0f}, {0.0f, 0.0f}}, // down: backwards
        {KeyControllerLeftY, -0.5f, {0.0f, 0.0f, 1536.0f}, {0.0f, 0.0f}},
        {KeyControllerLeftX, 1.0f, {3072.0f, 0.0f, 0.0f}, {0.0f, 0.0f}}, // right on screen
        {KeyControllerRightX, 0.5f, {0.0f, 0.0f, 0.0f}, {pi / 2.0f, 0.0f}},
        {KeyControllerRightY, 0.5f, {0.0f, 0.0f, 0.0f}, {0.0f, -pi / 2.0f}}, // down: look down
        {KeyControllerLeftTrigger, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}},
        {KeyControllerRightTrigger, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        Camera::reset();
        Camera::handleControllerAxis(c.value, c.axis);
        glm::vec3 moved = step(0.5f);
        expectNear(moved, c.motion * 0.5f);
        glm::vec2 r = Camera::getRotation();
        EXPECT_NEAR(r.x, pi + c.turn.x * 0.5f, 1e-4f);
        EXPECT_NEAR(r.y, c.turn.y * 0.5f, 1e-4f);
        Camera::handleControllerAxis(0.0f, c.axis);
        EXPECT_EQ(step(), glm::vec3(0.0f));
    }
}

TEST_F(CameraTest, StickAndKeyTogetherStayWithinSpeedLimit) {
    Camera::handleAction(ActionForward, false);
    Camera::handleControllerAxis(-1.0f, KeyControllerLeftY);
    EXPECT_NEAR(glm::length(step()), 3072.0f, 0.05f);
}

TEST_F(CameraTest, MouseTurnsByTheSensitivity) {
    Camera::handleMouseMotion(2, 0);
    EXPECT_NEAR(Camera::getRotation().x, pi + 1.5f, 1e-5f);
    Camera::handleMouseMotion(-1, 0);
    EXPECT_NEAR(Camera::getRotation().x, pi + 0.75f, 1e-5f);
    Camera::handleMouseMotion(0, 1);
    EXPECT_NEAR(Camera::getRotation().y, -0.75f, 1e-5f);
    Camera::handleMouseMotion(0, -2);
    EXPECT_NEAR(Camera::getRotation().y, 0.75f, 1e-5f);

    Camera::setSensitivityX(0.0f);
    Camera::handleMouseMotion(5, 0);
    EXPECT_NEAR(Camera::getRotation().x, pi + 0.75f, 1e-5f);
}

TEST_F(CameraTest, PitchIsClampedSoTheViewNeverTurnsOver) {
    Camera::handleMouseMotion(0, 3);
    EXPECT_FLOAT_EQ(Camera::getRotation().y, -halfPi);
    Camera::handleMouseMotion(0, 1);
    EXPECT_FLOAT_EQ(Camera::getRotation().y, -halfPi);
    Camera::handleMouseMotion(0, -1);
    EXPECT_NEAR(Camera::getRotation().y, -halfPi + 0.75f, 1e-5f);

    Camera::handleMouseMotion(0, -10);
    EXPECT_FLOAT_EQ(Camera::getRotation().y, halfPi);

    // Looking straight up, forward motion goes straight up (level -y).
    Camera::handleAction(ActionForward, false);
    glm::vec3 moved = step();
    EXPECT_NEAR(moved.y, -3072.0f, 0.05f);
    Camera::handleAction(ActionForward, true);
}

TEST_F(CameraTest, StickTurningStopsAtThePitchLimitButKeepsTurningYaw) {
    Camera::handleControllerAxis(1.0f, KeyControllerRightY); // look down
    Camera::handleControllerAxis(1.0f, KeyControllerRightX);
    Camera::update(1.0f); // pi of pitch asked, half of it allowed
    glm::vec2 r = Camera::getRotation();
    EXPECT_FLOAT_EQ(r.y, -halfPi);
    EXPECT_NEAR(r.x, 2.0f * pi, 1e-4f);

    // Pushing up again turns back at once.
    Camera::handleControllerAxis(-1.0f, KeyControllerRightY);
    Camera::update(0.25f);
    EXPECT_NEAR(Camera::getRotation().y, -halfPi + pi / 4.0f, 1e-4f);
}

TEST_F(CameraTest, YawIsWrappedOnlyPastFullTurn) {
    struct {
        float yaw, expected;
    } cases[] = {{6.0f, 6.0f}, {6.5f, 6.5f - 2.0f * pi}, {-7.0f, -7.0f + 2.0f * pi}};
    for (const auto& c : cases) {
        Camera::reset();
        Camera::setSensitivityX(c.yaw - pi);
        Camera::handleMouseMotion(1, 0);
        Camera::update(0.0f);
        EXPECT_NEAR(Camera::getRotation().x, c.expected, 1e-4f) << c.yaw;
    }
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; c++)
        if (!finite(glm::vec3(m[c])) || !std::isfinite(m[c][3]))
            return false;
    return true;
}

// Whatever comes in, the camera never leaves float's range: a step that
// would is not taken, so the level cannot vanish for good.
TEST_F(CameraTest, StepsBeyondFloatAreNotTaken) {
    // What "set mouse_x 3.4e38" once stored, in radians.
    Camera::setSensitivityX(3.4e38f * 0.017453292f);
    Camera::setSensitivityY(3.4e38f * 0.017453292f);
    Camera::handleAction(ActionForward, false);
    for (int i = 0; i < 3; i++) {
        Camera::handleMouseMotion(1000, -1000);
        Camera::update(0.1f);
        ASSERT_TRUE(std::isfinite(Camera::getRotation().x)) << "motion " << i;
        ASSERT_TRUE(std::isfinite(Camera::getRotation().y)) << "motion " << i;
        ASSERT_TRUE(finite(Camera::getPosition())) << "motion " << i;
        ASSERT_TRUE(finite(Camera::getViewMatrix())) << "motion " << i;
    }
    Camera::handleAction(ActionForward, true);

    // A position at the edge of float, moving on.
    Camera::reset();
    const glm::vec3 edge(0.0f, 0.0f, 3.4e38f);
    Camera::setPosition(edge);
    Camera::handleAction(ActionForward, false); // level +z at the start yaw
    Camera::update(1e35f);
    EXPECT_EQ(Camera::getPosition(), edge);
    Camera::handleAction(ActionForward, true);

    // An endless frame while the stick turns.
    Camera::reset();
    Camera::handleControllerAxis(1.0f, KeyControllerRightX);
    glm::vec2 facing = Camera::getRotation();
    Camera::update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Camera::getRotation(), facing);
    EXPECT_TRUE(finite(Camera::getPosition()));
}

TEST_F(CameraTest, PositionIsKeptInViewSpaceAndGivenInLevelSpace) {
    Camera::setPosition(glm::vec3(100.0f, 200.0f, -300.0f));
    EXPECT_EQ(Camera::getPosition(), glm::vec3(100.0f, 200.0f, -300.0f));
    Camera::update(0.0f);
    // The view matrix takes the view-space position (y negated) to the origin.
    glm::vec4 eye = Camera::getViewMatrix() * glm::vec4(100.0f, -200.0f, -300.0f, 1.0f);
    expectNear(glm::vec3(eye), glm::vec3(0.0f), 1e-3f);
    // A point ahead (level +z at yaw pi) lies on the camera's -z axis.
    glm::vec4 ahead = Camera::getViewMatrix() * glm::vec4(100.0f, -200.0f, 700.0f, 1.0f);
    expectNear(glm::vec3(ahead), glm::vec3(0.0f, 0.0f, -1000.0f), 1e-2f);
}

TEST_F(CameraTest, ProjectionFollowsWindowSize) {
    Camera::setSize(glm::ivec2(1000, 500));
    glm::mat4 p = Camera::getProjectionMatrix();
    EXPECT_NEAR(p[1][1], 1.7925910f, 1e-5f);
    EXPECT_NEAR(p[0][0], 1.7925910f / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p[2][3], -1.0f);
}

TEST_F(CameraTest, StepUsesTheLastFrameTime) {
    systemTimerReset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RunTime::updateFPS();
    float dt = RunTime::getLastFrameTime();
    ASSERT_GT(dt, 0.0f);

    Camera::handleAction(ActionForward, false);
    glm::vec3 before = Camera::getPosition();
    Camera::update();
    EXPECT_NEAR(Camera::getPosition().z - before.z, 3072.0f * dt, 0.01f);
    Camera::handleAction(ActionForward, true);
}

// Where a level point lands on the screen, as the 3D programs place it:
// level y negated before the view, clip x negated after the projection.
glm::vec3 screenPoint(glm::vec3 level) {
    const glm::vec4 clip = Camera::getProjectionMatrix() * Camera::getViewMatrix() *
                           glm::vec4(level.x, -level.y, level.z, 1.0f);
    return glm::vec3(-clip.x / clip.w, clip.y / clip.w, clip.w);
}

// OpenAL hears in level space, like the sound sources: whatever lies straight
// ahead of the camera on the screen lies straight ahead of the listener, its
// up is the screen's up, and its right (at x up) the screen's right.
TEST_F(CameraTest, ListenerFacesWhereTheViewLooks) {
    ASSERT_EQ(Sound::initialize(), 0);
    const glm::vec2 poses[] = {{pi, 0.0f},   {pi, 0.5f},     {pi, -0.5f},   {0.0f, 1.2f},
                               {1.0f, 0.3f}, {-2.0f, -1.0f}, {2.5f, halfPi}};
    for (glm::vec2 pose : poses) {
        SCOPED_TRACE(::testing::Message() << "yaw " << pose.x << ", pitch " << pose.y);
        Camera::reset();
        Camera::setSize(glm::ivec2(640, 480));
        Camera::setPosition(glm::vec3(100.0f, -200.0f, 300.0f));
        Camera::setSensitivityX(pose.x - pi); // the yaw starts at pi
        Camera::setSensitivityY(-pose.y);
        Camera::handleMouseMotion(1, 1);
        Camera::update(0.0f);
        ASSERT_NEAR(Camera::getRotation().y, pose.y, 1e-5f);

        ALfloat p[3] = {}, o[6] = {};
        alGetListenerfv(AL_POSITION, p);
        alGetListenerfv(AL_ORIENTATION, o);
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
        const glm::vec3 position(p[0], p[1], p[2]), at(o[0], o[1], o[2]), up(o[3], o[4], o[5]);
        expectNear(position, Camera::getPosition(), 1e-3f);
        EXPECT_NEAR(glm::dot(at, up), 0.0f, 1e-4f);

        const glm::vec3 ahead = position + 1000.0f * at;
        const glm::vec3 centre = screenPoint(ahead);
        EXPECT_GT(centre.z, 0.0f);
        EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
        const glm::vec3 above = screenPoint(ahead + 100.0f * up);
        EXPECT_NEAR(above.x, 0.0f, 1e-3f);
        EXPECT_GT(above.y, 0.1f);
        const glm::vec3 right = screenPoint(ahead + 100.0f * glm::cross(at, up));
        EXPECT_GT(right.x, 0.1f);
        EXPECT_NEAR(right.y, 0.0f, 1e-3f);
    }
    Sound::shutdown();
}

} // namespace
