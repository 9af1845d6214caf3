// The view frustum: plane geometry, the box test and when the planes are
// recomputed. Updating the camera uploads the overlay buffers, so these
// tests run with a GL context.

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "Camera.h"
#include "support/GLTestContext.h"
#include "RoomData.h"

namespace {

BoundingBox box(glm::vec3 center, float half) {
    return BoundingBox(center - glm::vec3(half), center + glm::vec3(half));
}

// Must run before anything updates the camera in this program.
TEST(FrustumStartTest, BeforeTheFirstUpdateEveryBoxPasses) {
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(Camera::getFrustumPlane(i).normal, glm::vec3(0.0f));
        EXPECT_EQ(Camera::getFrustumPlane(i).d, 0.0f);
    }
    EXPECT_TRUE(Camera::boxInFrustum(box(glm::vec3(0.0f, 0.0f, -1e6f), 1.0f)));
}

TEST(FrustumPlaneTest, PlaneThroughThreePoints) {
    FrustumPlane p;
    EXPECT_EQ(p.distance(glm::vec3(5.0f, 6.0f, 7.0f)), 0.0f);

    // Winding (a, b, c) around b: normal = normalize((c - b) x (a - b)).
    p.set(glm::vec3(1.0f, 0.0f, 2.0f), glm::vec3(0.0f, 0.0f, 2.0f), glm::vec3(0.0f, 1.0f, 2.0f));
    EXPECT_NEAR(glm::length(p.normal), 1.0f, 1e-6f);
    EXPECT_NEAR(p.distance(glm::vec3(7.0f, -3.0f, 2.0f)), 0.0f, 1e-5f);
    float ahead = p.distance(glm::vec3(0.0f, 0.0f, 5.0f));
    float behind = p.distance(glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(std::abs(ahead), 3.0f, 1e-5f);
    EXPECT_NEAR(ahead, -behind, 1e-5f);
    EXPECT_LT(ahead, 0.0f);
}

class FrustumTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        Camera::setUpdateViewFrustum(true);
        Camera::reset();
        Camera::setSize(glm::ivec2(800, 600));
        // At the origin looking along level +z.
        ASSERT_TRUE(Camera::update(0.0f));
    }
    void TearDown() override { Camera::reset(); }
};

TEST_F(FrustumTest, PointAheadIsInsideEveryPlane) {
    glm::vec3 ahead(0.0f, 0.0f, 1000.0f);
    for (int i = 0; i < 6; i++) {
        EXPECT_GT(Camera::getFrustumPlane(i).distance(ahead), 0.0f) << "plane " << i;
        EXPECT_NEAR(glm::length(Camera::getFrustumPlane(i).normal), 1.0f, 1e-4f);
    }
}

TEST_F(FrustumTest, EachPlaneBoundsItsSide) {
    // Level y points down; camera +x (plane 4, the window's left edge) lies
    // towards level -x at the start yaw.
    struct {
        int plane;
        glm::vec3 point;
    } cases[] = {
        {0, {0.0f, 0.0f, -10.0f}},      // behind: near
        {1, {0.0f, 0.0f, 80000.0f}},    // past the far plane
        {2, {0.0f, -5000.0f, 1000.0f}}, // above: top
        {3, {0.0f, 5000.0f, 1000.0f}},  // below: bottom
        {4, {-5000.0f, 0.0f, 1000.0f}}, // window left
        {5, {5000.0f, 0.0f, 1000.0f}},  // window right
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 6; i++) {
            float d = Camera::getFrustumPlane(i).distance(c.point);
            if (i == c.plane) {
                EXPECT_LT(d, 0.0f) << "plane " << i;
            } else if (c.plane != 0) { // the sides meet behind the camera
                EXPECT_GT(d, 0.0f) << "point outside plane " << c.plane << ", plane " << i;
            }
        }
    }
}

TEST_F(FrustumTest, BoxesInsideOutsideAndCrossing) {
    struct {
        const char* name;
        BoundingBox b;
        bool visible;
    } cases[] = {
        {"inside", box({0.0f, 0.0f, 1000.0f}, 100.0f), true},
        {"behind", box({0.0f, 0.0f, -1000.0f}, 100.0f), false},
        {"around camera, behind near face", box({0.0f, 0.0f, 0.0f}, 0.05f), false},
        {"beyond far plane", box({0.0f, 0.0f, 80000.0f}, 100.0f), false},
        {"above", box({0.0f, -5000.0f, 1000.0f}, 100.0f), false},
        {"below", box({0.0f, 5000.0f, 1000.0f}, 100.0f), false},
        {"left", box({-5000.0f, 0.0f, 1000.0f}, 100.0f), false},
        {"right", box({5000.0f, 0.0f, 1000.0f}, 100.0f), false},
        {"crossing near face", box({0.0f, 0.0f, 0.0f}, 500.0f), true},
        {"crossing far plane", box({0.0f, 0.0f, 75000.0f}, 1000.0f), true},
        {"crossing side", box({1000.0f, 0.0f, 1000.0f}, 300.0f), true},
        {"containing whole frustum", box({0.0f, 0.0f, 0.0f}, 1e6f), true},
        {"max corner given first",
         BoundingBox({100.0f, 100.0f, 1100.0f}, {-100.0f, -100.0f, 900.0f}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Camera::boxInFrustum(c.b), c.visible) << c.name;
}

TEST_F(FrustumTest, TurningTheCameraMovesThePlanes) {
    BoundingBox ahead = box({0.0f, 0.0f, 1000.0f}, 100.0f);
    BoundingBox right = box({1000.0f, 0.0f, 0.0f}, 100.0f);
    ASSERT_TRUE(Camera::boxInFrustum(ahead));
    ASSERT_FALSE(Camera::boxInFrustum(right));

    // Half a turn of yaw to the right (screen right is level +x here).
    Camera::setSensitivityX(glm::half_pi<float>());
    Camera::handleMouseMotion(1, 0);
    Camera::setSensitivityX(0.75f);
    EXPECT_TRUE(Camera::update(0.0f));
    EXPECT_FALSE(Camera::boxInFrustum(ahead));
    EXPECT_TRUE(Camera::boxInFrustum(right));
}

TEST_F(FrustumTest, UpdateWorksOnlyWhenSomethingChanged) {
    EXPECT_FALSE(Camera::update(0.1f)); // idle

    Camera::setRoom(-1); // unchanged hint
    EXPECT_FALSE(Camera::update(0.1f));
    Camera::setRoom(3);
    EXPECT_TRUE(Camera::update(0.1f));
    EXPECT_EQ(Camera::getRoom(), 3);

    Camera::handleAction(ActionUse, false);
    EXPECT_FALSE(Camera::update(0.1f));
    Camera::handleMouseMotion(0, 0);
    EXPECT_FALSE(Camera::update(0.1f));
    Camera::setSensitivityX(0.0f);
    Camera::handleMouseMotion(1, 0); // no turn, but still a change
    Camera::setSensitivityX(0.75f);
    EXPECT_TRUE(Camera::update(0.1f));

    Camera::handleControllerAxis(0.1f, KeyControllerRightX); // dead zone, still an event
    EXPECT_TRUE(Camera::update(0.1f));
    Camera::handleControllerAxis(1.0f, KeyControllerLeftTrigger);
    EXPECT_FALSE(Camera::update(0.1f));

    // Moving keeps it working every frame.
    Camera::handleAction(ActionForward, false);
    EXPECT_TRUE(Camera::update(0.1f));
    EXPECT_TRUE(Camera::update(0.1f));
    Camera::handleAction(ActionForward, true);
    EXPECT_TRUE(Camera::update(0.1f));
    EXPECT_FALSE(Camera::update(0.1f));
}

TEST_F(FrustumTest, FrozenFrustumKeepsPlanesWhileTheCameraMoves) {
    FrustumPlane nearBefore = Camera::getFrustumPlane(0);
    Camera::setUpdateViewFrustum(false);
    Camera::setPosition(glm::vec3(0.0f, 0.0f, 5000.0f));
    EXPECT_FALSE(Camera::update(0.0f));
    EXPECT_EQ(Camera::getPosition(), glm::vec3(0.0f, 0.0f, 5000.0f));
    EXPECT_EQ(Camera::getFrustumPlane(0).normal, nearBefore.normal);
    EXPECT_EQ(Camera::getFrustumPlane(0).d, nearBefore.d);
    // The box test still uses the frustum left behind at the origin.
    EXPECT_TRUE(Camera::boxInFrustum(box({0.0f, 0.0f, 1000.0f}, 100.0f)));

    Camera::setUpdateViewFrustum(true);
    Camera::handleMouseMotion(1, 0);
    EXPECT_TRUE(Camera::update(0.0f));
    EXPECT_NE(Camera::getFrustumPlane(0).d, nearBefore.d);
}

TEST_F(FrustumTest, ResizeTakesEffectOnTheNextChange) {
    BoundingBox wide = box({1200.0f, 0.0f, 1000.0f}, 10.0f);
    ASSERT_FALSE(Camera::boxInFrustum(wide)); // outside at 4:3
    Camera::setSize(glm::ivec2(3000, 600));
    EXPECT_FALSE(Camera::update(0.0f));
    EXPECT_FALSE(Camera::boxInFrustum(wide));
    Camera::setRoom(5);
    EXPECT_TRUE(Camera::update(0.0f));
    EXPECT_TRUE(Camera::boxInFrustum(wide));
}

} // namespace
