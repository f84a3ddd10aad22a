/*
 * Checks how homing missiles pick, keep and lose a target, when they detonate, how the physics
 * tick drives them, and how two small clean-up components behave. The fixture loads a combat scene
 * and runs one frame; a test then builds its entities in code, overrides a few mover fields, steps
 * the world and reads the results back. The scene supplies the hero that the enemy missile aims
 * at. Overrides go in before the next frame, because that frame already applies the movers' rules.
 */
#include "support/game_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/combat/clean_up.h"
#include "game/combat/damage_shoot.h"
#include "game/combat/missile_mover.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class Missiles : public ::testing::Test {
protected:
    void SetUp() override {
        g.load("test_combat");
        g.world().frame();
    }
    // A still missile at `position` looking along +z, so only the rule under test moves anything.
    template <class Mover>
    Mover& missile(const Vec3& position) {
        const Entity e = g.world().createEntity("Missile");
        e.setTag("missile");
        e.transform().setPosition(position);
        e.addComponent<RigidBody>().useGravity = false;
        auto& mover = e.addComponent<Mover>();
        mover.Speed = 0.f;
        mover.SpeedMax = 0.f;
        mover.Noise = Vec3{0.f};
        mover.Damping = 0.f;
        return mover;
    }
    // A candidate is a bare transform with a tag, no collider or body, so a test varies nothing
    // but its position.
    Entity enemyAt(const Vec3& position) {
        const Entity e = g.world().createEntity("Candidate");
        e.setTag("Enemy");
        e.transform().setPosition(position);
        return e;
    }
    test::GameWorld g;
};

} // namespace

TEST_F(Missiles, ATargetExactlyOnTheConesEdgeIsKeptAndOneJustOutsideIsDropped) {
    // Cosine 0.5 exactly: 1.7320508 squared rounds to 3, so the direction's length is exactly 2.
    const struct {
        float sideways;
        bool kept;
    } cases[] = {{1.7320508f, true}, {1.75f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sideways);
        auto& m = missile<game::MoverMYMissile>({0.f, 5.f, 0.f});
        // The direction is (sideways, 0, 1). At 1.75 its length is the root of 4.0625, about
        // 2.016, so the cosine is about 0.496 and falls just under the limit of 0.5.
        m.target = enemyAt({c.sideways, 5.f, 1.f});
        g.world().frame();
        EXPECT_EQ(static_cast<bool>(m.target), c.kept);
    }
}

TEST_F(Missiles, TheEnemyMissileAimsTwoUnitsAboveItsTargetAndStopsSpinningWhenItLosesIt) {
    auto& m = missile<game::MoverGuideMissile>({0.f, 1.f, -4.f}); // the hero stands behind it
    g.world().frame();
    EXPECT_FALSE(m.target) << "\"Player\" was taken at start-up and lost behind the nose";
    EXPECT_EQ(glm::length(m.entity().getComponent<RigidBody>()->angularVelocity()), 0.f);

    auto& ahead = missile<game::MoverGuideMissile>({0.f, 0.f, -30.f}); // hero 22 ahead, aim 2 above
    ahead.Damping = 3.f;
    g.world().frames(30);
    const Vec3 forward = ahead.transform().forward();
    EXPECT_TRUE(ahead.target);
    // The aim point is 22 ahead and 2 up, so a missile fully on aim has forward.y of about 0.09.
    // Flying level gives 0, and 0.05 tells the two apart.
    EXPECT_GT(forward.y, 0.05f) << "turned up toward the point 2 units above the hero";
}

TEST_F(Missiles, ACandidateExactlyDistanceLockAwayIsNotAcquiredAndOneJustInsideIs) {
    const struct {
        float distance;
        bool acquired;
    } cases[] = {{70.f, false}, {69.9f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // Repeats the fixture's setup so that both distances start from a newly loaded scene.
        SetUp();
        auto& m = missile<game::MoverMYMissile>({-60.f, 30.f, -80.f});
        m.Seeker = true;
        // Without this the first search comes in the 42nd frame, far beyond the three run here.
        m.DurationLock = 0;
        // Straight ahead on the missile's axis, so the cone cannot reject it and distance alone
        // decides.
        const Entity candidate = enemyAt({-60.f, 30.f, -80.f + c.distance});
        g.world().frames(3);
        EXPECT_EQ(m.target == candidate, c.acquired);
        EXPECT_EQ(m.locked, c.acquired);
    }
}

TEST_F(Missiles, TheFirstSearchHappensInTheFortySecondFrame) {
    auto& m = missile<game::MoverMYMissile>({-60.f, 30.f, -80.f});
    m.Seeker = true;
    const Entity candidate = enemyAt({-60.f, 30.f, -60.f});
    g.world().frames(41);
    EXPECT_FALSE(m.target) << "no search in the first 41 frames";
    EXPECT_EQ(m.timetorock, 41);
    g.world().frame();
    EXPECT_EQ(m.target, candidate);
}

TEST_F(Missiles, TheNearestCandidateWinsAndARemovedTargetIsSearchedForAgainNextFrame) {
    auto& m = missile<game::MoverMYMissile>({-60.f, 30.f, -80.f});
    m.Seeker = true;
    m.DurationLock = 0;
    enemyAt({-60.f, 30.f, -50.f});
    // About 20.02 away against 30 for the other. It is created second, so taking the first
    // candidate found in creation order would fail the test.
    const Entity nearer = enemyAt({-59.f, 30.f, -60.f});
    g.world().frames(2);
    ASSERT_EQ(m.target, nearer);
    g.world().remove(nearer);
    g.world().frame(); // removed at the end of this frame
    g.world().frame(); // target gone: `locked` clears
    EXPECT_FALSE(m.target);
    g.world().frame();
    EXPECT_TRUE(m.target) << "the farther one is taken on the following frame";
}

TEST_F(Missiles, EveryKindDetonatesHalfASecondBeforeItsLifeEndsOnlyWithADamageShoot) {
    auto& guided = missile<game::MoverGuideMissile>({40.f, 20.f, 0.f});
    auto& plain = missile<game::MoverMissile>({44.f, 20.f, 0.f});
    auto& bare = missile<game::MoverMissile>({48.f, 20.f, 0.f}); // no DamageShoot: vanishes at LifeTime
    // The two kinds are different types, so the list needs their common base. The bare missile is
    // left out on purpose.
    for (auto* m :
         {static_cast<kits::ProjectileBase*>(&guided), static_cast<kits::ProjectileBase*>(&plain)}) {
        auto& shoot = m->entity().addComponent<game::DamageShoot>();
        shoot.impactEffect = {"Spark"};
    }
    for (auto* m : {&guided.LifeTime, &plain.LifeTime, &bare.LifeTime})
        *m = 2.f;
    // Handles are copied now because the component references dangle once the missiles are
    // destroyed, while a handle can still be asked whether it is valid.
    const Entity guidedEntity = guided.entity(), plainEntity = plain.entity(), bareEntity = bare.entity();
    g.world().frame();
    const float start = guided.timeCount;
    float detonatedAt = -1.f;
    // The time limit ends the loop even if the missile never goes.
    while (guidedEntity.valid() && g.world().time().time() < start + 3.f) {
        g.world().frame();
        const auto* shoot = guidedEntity.getComponent<game::DamageShoot>();
        // A missing component counts as detonated too, and the negative start value keeps the
        // first moment. If nothing detonates it stays -1 and the lower bound fails.
        if (detonatedAt < 0.f && (!shoot || shoot->spent())) detonatedAt = g.world().time().time();
    }
    EXPECT_GE(detonatedAt, start + 1.5f);
    // One frame at 60 per second, plus a little for rounding.
    EXPECT_LT(detonatedAt, start + 1.5f + 1.f / 60.f + 1e-4f);
    EXPECT_FALSE(plainEntity.valid());
    EXPECT_TRUE(bareEntity.valid()) << "still flying at 1.5 s";
    // Carries the clock to about 2.05 s, just past the LifeTime of 2.
    g.world().advanceSeconds(0.55);
    EXPECT_FALSE(bareEntity.valid());
}

TEST_F(Missiles, ThePhysicsTickDrivesForwardAtSpeedTimesTheStepAndThePlainKindKeepsItsSpeed) {
    auto& m = missile<game::MoverMissile>({30.f, 20.f, 0.f});
    m.Speed = 80.f;
    m.Noise = Vec3{0.f};
    // Spans several physics steps, so a velocity that added up from step to step would exceed 1.6.
    g.world().advanceSeconds(0.1);
    const Vec3 v = m.entity().getComponent<RigidBody>()->velocity();
    EXPECT_NEAR(v.z, 1.6f, 1e-4f) << "80 x 0.02";
    EXPECT_NEAR(m.Speed, 80.f, 0.f) << "the plain kind never changes Speed";
}

TEST_F(Missiles, DestroyGameObjectWithZeroGoesAtTheEndOfItsFirstFrameAndDisableLeavesTheBoxOff) {
    const Entity e = g.world().createEntity("Debris");
    e.addComponent<game::DestroyGameObject>();
    g.world().frame();
    EXPECT_FALSE(e.valid());

    const Entity v = g.world().createEntity("Volume");
    auto& box = v.addComponent<BoxCollider>();
    box.isTrigger = true;
    auto& off = v.addComponent<game::DisableObjects>();
    // The second pass shows that Disable is no toggle: calling it again leaves the box off.
    for (int i = 0; i < 2; ++i) {
        off.Disable();
        EXPECT_FALSE(box.enabled());
        EXPECT_FALSE(box.isTrigger);
    }
}
