/*
 * Checks how a Camera maps between world and screen, and which camera mainCamera picks. The
 * fixture builds a fresh world with a 1600 by 900 screen for each test, and camera() adds placed,
 * tagged cameras to it. The tests go from world to screen and back, compare the result with the
 * matrices, and then switch cameras off one way or another to see which is chosen.
 */
#include "engine/render/camera.h"
#include "engine/render/register.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerRenderComponents(t.registry);
        world = &t.make();
        // The expected values below depend on this size: the centre is 800, 450, and those are
        // also the half sizes used to scale clip coordinates.
        world->services().screen = {1600, 900};
    }
    // Tagged as a main camera unless told otherwise. Tests hold on to the returned references
    // while adding further cameras.
    Camera& camera(const Vec3& position, const Vec3& euler, const char* tag = "MainCamera") {
        Entity e = world->createEntity("camera");
        e.setTag(tag);
        e.transform().setPosition(position);
        e.transform().setEulerAngles(euler);
        return e.addComponent<Camera>();
    }
    test::TestWorld t;
    World* world = nullptr;
};

struct Placement {
    Vec3 position;
    Vec3 euler;
    Vec3 target; // a world point in view
};

class CameraRoundTrip : public CameraTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(CameraRoundTrip, ScreenPointAndRayLeadBackToTheWorldPoint) {
    const Placement& p = GetParam();
    const Camera& cam = camera(p.position, p.euler);
    const Vec3 screen = cam.worldToScreenPoint(p.target);
    // A point behind the camera would have a negative depth, and the rest of the test only makes
    // sense for one in front.
    ASSERT_GT(screen.z, 0.f);

    // The depth in screen.z is what makes this reversible; x and y alone only give a ray.
    const Vec3 back = cam.screenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, p.target), 0.f, 1e-3f);

    const Ray ray = cam.screenPointToRay({screen.x, screen.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
    const Vec3 toTarget = p.target - ray.origin;
    // Taking away the part along the ray leaves the perpendicular distance from the target to it.
    // This needs the unit direction checked above.
    const Vec3 offRay = toTarget - ray.direction * glm::dot(toTarget, ray.direction);
    EXPECT_NEAR(glm::length(offRay), 0.f, 1e-3f);
    // A slanted ray travels further to reach the near plane, by one over the cosine of its angle
    // to forward. In the first placement the cosine is 10 / sqrt(105), about 0.976, so the
    // distance is about 1.025 times nearClipPlane.
    EXPECT_NEAR(glm::distance(ray.origin, p.position),
                cam.nearClipPlane / glm::dot(ray.direction, cam.transform().forward()), 1e-4f)
        << "the ray starts on the near plane";
}

INSTANTIATE_TEST_SUITE_P(Placements, CameraRoundTrip,
                         ::testing::Values(Placement{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {2.f, -1.f, 10.f}},
                                           Placement{{5.f, 3.f, -2.f}, {0.f, 90.f, 0.f}, {20.f, 4.f, 1.f}},
                                           Placement{
                                               {0.f, 50.f, 0.f}, {60.f, 30.f, 0.f}, {10.f, 0.f, 20.f}}));

TEST_F(CameraTest, PointsRightAndAboveLandRightOfAndAboveTheCentre) {
    const Camera& ahead = camera({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    const Vec3 centre = ahead.worldToScreenPoint({0.f, 0.f, 5.f});
    EXPECT_NEAR(centre.x, 800.f, 1e-3f);
    EXPECT_NEAR(centre.y, 450.f, 1e-3f);
    // Screen z is the distance along the view direction in world units, not a 0 to 1 depth.
    EXPECT_FLOAT_EQ(centre.z, 5.f);
    EXPECT_GT(ahead.worldToScreenPoint({1.f, 0.f, 5.f}).x, 800.f);
    EXPECT_GT(ahead.worldToScreenPoint({0.f, 1.f, 5.f}).y, 450.f);
    EXPECT_LT(ahead.worldToScreenPoint({0.f, 0.f, -5.f}).z, 0.f);

    // Yawed a quarter turn right it looks along +x, and its right is -z.
    const Camera& turned = camera({0.f, 0.f, 0.f}, {0.f, 90.f, 0.f}, "Untagged");
    const Vec3 p = turned.worldToScreenPoint({5.f, 0.f, -1.f});
    EXPECT_GT(p.x, 800.f);
    EXPECT_NEAR(p.z, 5.f, 1e-4f);
}

TEST_F(CameraTest, ProjectionMatchesTheScreenMaths) {
    const Camera& cam = camera({1.f, 2.f, 3.f}, {10.f, 20.f, 0.f});
    const Vec3 point{4.f, 1.f, 30.f};
    const Vec4 clip = cam.projectionMatrix() * cam.viewMatrix() * Vec4(point, 1.f);
    const Vec3 screen = cam.worldToScreenPoint(point);
    // Dividing by w gives -1 to 1 across the screen, so 0 lands on 800 and 1 on 1600.
    EXPECT_NEAR((clip.x / clip.w + 1.f) * 800.f, screen.x, 1e-2f);
    EXPECT_NEAR((clip.y / clip.w + 1.f) * 450.f, screen.y, 1e-2f);
    // These points are already in view space, so the view matrix is left out. Positive z lies
    // ahead, and the near and far planes map to -1 and 1.
    const Vec4 nearPoint = cam.projectionMatrix() * Vec4(0.f, 0.f, cam.nearClipPlane, 1.f);
    const Vec4 farPoint = cam.projectionMatrix() * Vec4(0.f, 0.f, cam.farClipPlane, 1.f);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.f, 1e-4f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.f, 1e-4f);
}

TEST_F(CameraTest, MainCameraIsTheFirstActiveEnabledTaggedOne) {
    camera({}, {}, "Untagged");
    Camera& off = camera({}, {});
    off.setEnabled(false);
    Camera& hidden = camera({}, {});
    hidden.entity().setActive(false);
    Camera& wanted = camera({}, {});
    // Qualifies as well but was created later, so it must lose to wanted now and remains as a
    // candidate once wanted loses its tag.
    camera({}, {});
    EXPECT_EQ(mainCamera(*world), &wanted);
    wanted.entity().setTag("Untagged");
    EXPECT_NE(mainCamera(*world), &wanted);
    EXPECT_NE(mainCamera(*world), nullptr);
}

} // namespace
