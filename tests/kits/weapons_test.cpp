#include "kits/character/follow_camera.h"
#include "kits/weapons/camera_shake.h"
#include "support/test_world.h"

#include "engine/core/world.h"

#include <gtest/gtest.h>

using namespace engine;
using kits::CameraShake;

namespace {

// A follow camera with its shake, and the hero it follows at the origin.
struct ShakeWorld {
    ShakeWorld() {
        t.registry.add<kits::FollowCamera>("FollowCamera");
        t.registry.add<CameraShake>("CameraShake", order::kCameraEffects);
        t.registry.add<kits::CameraShakeSource>("CameraShakeSource");
        World& w = t.make();
        const Entity camera = w.createEntity("Main Camera");
        camera.addComponent<kits::FollowCamera>().flightHeight = 0.f;
        shake = &camera.addComponent<CameraShake>();
        hero = w.createEntity("Hero");
        hero.setTag("Player");
        w.frame();
    }
    World& world() { return *t.world; }
    Vec3 camera() { return shake->transform().position(); }

    test::TestWorld t;
    CameraShake* shake = nullptr;
    Entity hero;
};

} // namespace

// A blast shakes the camera only within its reach of the hero, the longer the closer; at exactly its reach
// or beyond, not at all; a hit's own shake is never shortened by a weaker one.
TEST(CameraShakeKit, ABlastShakesOnlyWithinReachOfTheHeroAndLongerTheCloser) {
    struct Case {
        float distance;
        float seconds;
    };
    for (const Case c : {Case{0.f, 0.6f}, Case{15.f, 0.3f}, Case{30.f, 0.f}, Case{45.f, 0.f}}) {
        SCOPED_TRACE(c.distance);
        ShakeWorld s;
        const Entity blast = s.world().createEntity("Blast");
        blast.transform().setPosition({0.f, 0.f, c.distance});
        auto& source = blast.addComponent<kits::CameraShakeSource>();
        source.radius = 30.f;
        source.duration = 0.6f;
        s.world().frame(); // the source starts and asks; the shake's own frame has not yet run it down
        EXPECT_NEAR(s.shake->shakeDuration + (c.seconds > 0.f ? s.world().time().deltaTime() : 0.f),
                    c.seconds, 1e-4f);
    }
    ShakeWorld s;
    s.shake->Shake(0.6f);
    s.shake->ShakeFrom({0.f, 0.f, 20.f}, 30.f, 0.6f);
    EXPECT_FLOAT_EQ(s.shake->shakeDuration, 0.6f);
}

// The jitter rides on top of the follow: while it lasts the camera is off the followed place by at most
// the shake's amount, once it ends the camera is exactly where the follow alone puts it, and a paused game
// holds the picture still.
TEST(CameraShakeKit, TheJitterRidesOnTheFollowLeavesNoDriftAndHoldsStillWhenPaused) {
    ShakeWorld shaken, still;
    shaken.shake->Shake(0.5f);
    float largest = 0.f;
    for (int frame = 0; frame < 90; ++frame) {
        const Vec3 heroAt{frame * 0.1f, 0.f, 0.f}; // the hero walks on: the follow moves every frame
        shaken.hero.transform().setPosition(heroAt);
        still.hero.transform().setPosition(heroAt);
        shaken.world().frame();
        still.world().frame();
        const float off = glm::distance(shaken.camera(), still.camera());
        if (frame < 20) largest = std::max(largest, off);
        EXPECT_LE(off, shaken.shake->shakeAmount + 1e-4f) << "frame " << frame;
    }
    EXPECT_GT(largest, 0.05f) << "it shook";
    EXPECT_NEAR(glm::distance(shaken.camera(), still.camera()), 0.f, 1e-4f) << "no drift after the shake";

    shaken.shake->Shake(0.5f);
    shaken.world().frame();
    shaken.world().time().setTimeScale(0.f);
    const Vec3 held = shaken.camera();
    shaken.world().frames(5);
    EXPECT_NEAR(glm::distance(shaken.camera(), held), 0.f, 1e-5f);
}
