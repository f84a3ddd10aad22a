/*
 * Checks that moving bodies are drawn between physics steps while their simulated positions change
 * only at the steps. The tests use balls without gravity or drag, so the expected positions follow
 * directly from start, velocity and elapsed steps. They advance the world by frames shorter than a
 * physics step, then compare the translation the physics world gives for drawing with the
 * transform's own position. Some frames must run first, because a blend needs the poses of two
 * steps.
 */
#include "physics_fixture.h"

#include <cmath>

using namespace engine;
using test::PhysicsTest;

namespace {

class Interpolation : public PhysicsTest {
protected:
    // A ball gliding at constant speed: no gravity, no drag, nothing to hit.
    Entity glider(const std::string& name, const Vec3& at, const Vec3& velocity) {
        Entity e = ball(name, at);
        RigidBody& body = *e.getComponent<RigidBody>();
        body.useGravity = false;
        body.drag = 0.f;
        body.angularDrag = 0.f;
        body.setVelocity(velocity);
        return e;
    }
    // What the renderer draws the entity at: its world matrix through the physics world.
    Vec3 drawn(Entity e) const { return Vec3(physics->drawMatrix(e.id(), e.transform().localToWorld())[3]); }
};

} // namespace

TEST_F(Interpolation, ABodyAtConstantSpeedIsDrawnEvenlySpacedAt60HzWhileItsStateMovesInSteps) {
    constexpr float kSpeed = 3.f;
    Entity e = glider("falling", {0.f, 10.f, 0.f}, {0.f, -kSpeed, 0.f});
    world().frames(6); // past the first step, from which there are two poses to draw between
    std::vector<float> drawnHeights, simulatedHeights;
    // Thirteen samples give twelve frame gaps, 0.2 s in all. That is ten steps of 0.02 s, so two
    // of the gaps contain no step.
    for (int i = 0; i <= 12; ++i) {
        drawnHeights.push_back(drawn(e).y);
        simulatedHeights.push_back(e.transform().position().y);
        world().frame();
    }
    int stillFrames = 0;
    for (std::size_t i = 1; i < drawnHeights.size(); ++i) {
        EXPECT_NEAR(drawnHeights[i - 1] - drawnHeights[i], kSpeed / 60.f, 1e-4f) << "frame " << i;
        // Exact equality works here because a frame without a step leaves the stored position
        // untouched.
        if (simulatedHeights[i] == simulatedHeights[i - 1]) ++stillFrames;
    }
    EXPECT_EQ(stillFrames, 2) << "50 Hz steps under 60 Hz frames: one frame in six steps nothing";
    // Counting steps instead of frame time gives the exact simulated height, whatever part of a
    // step is left over.
    const float steps = static_cast<float>(world().time().physicsTickCount());
    EXPECT_NEAR(e.transform().position().y, 10.f - kSpeed * 0.02f * steps, 1e-4f)
        << "the simulation itself is not interpolated";
}

TEST_F(Interpolation, WhatIsDrawnBetweenStepsAndWhatIsDrawnWhereItIs) {
    Entity body = glider("body", {0.f, 10.f, 0.f}, {2.f, 0.f, 0.f});
    Entity rider = world().createEntity("rider", body);
    rider.transform().setLocalPosition({0.f, 1.f, 0.f});
    Entity wall = box("wall", {5.f, 0.f, 5.f});
    Entity teleported = glider("teleported", {-5.f, 10.f, 0.f}, {2.f, 0.f, 0.f});
    Entity resting = glider("resting", {0.f, 10.f, -5.f}, Vec3(0.f));
    world().frames(8);
    ASSERT_GT(world().time().interpolationFraction(), 0.1f);
    teleported.transform().setPosition({-5.f, 20.f, 0.f}); // by the game, after the last step

    // A drawn pose trails by the part of the step still to elapse: at a fraction of 0.5, speed 2
    // gives 2 * 0.02 * 0.5 = 0.02 behind.
    const Vec3 lag = Vec3(2.f, 0.f, 0.f) * 0.02f * (1.f - world().time().interpolationFraction());
    struct Case {
        const char* name;
        Entity entity;
        Vec3 offset; // drawn minus where the entity is
    };
    for (const Case& c : {Case{"the body itself, a step behind", body, -lag},
                          Case{"a child riding on the body, the same", rider, -lag},
                          Case{"a static shape, where it is", wall, Vec3(0.f)},
                          Case{"a body the game has just moved, where it was put", teleported, Vec3(0.f)},
                          Case{"a body at rest, where it is", resting, Vec3(0.f)}}) {
        const Vec3 offset = drawn(c.entity) - c.entity.transform().position();
        EXPECT_NEAR(glm::length(offset - c.offset), 0.f, 1e-4f)
            << c.name << ": off by (" << offset.x << ", " << offset.y << ", " << offset.z << ")";
    }
}
