/*
 * Checks how rigid bodies answer to forces, explosions, gravity, teleports, sleep, frozen rotation
 * and changes in the hierarchy. Most tests build a body, change a field or push it, advance the
 * world by one step or some seconds, and compare the result with a value worked out by hand.
 * Changes to flags, parents and components are followed by a step before their effect is read,
 * while impulses and velocity changes are read back at once. Handles are used where a push may
 * arrive after its body has been removed.
 */
#include "physics_fixture.h"

#include <map>
#include <utility>

using namespace engine;
using test::PhysicsTest;

namespace {

class Bodies : public PhysicsTest {
protected:
    // A weightless body of `mass` at `position`, so only the pushes under test move it.
    RigidBody& floating(const std::string& name, const Vec3& position, float mass = 1.f) {
        RigidBody& rb = *ball(name, position).getComponent<RigidBody>();
        rb.useGravity = false;
        rb.mass = mass;
        return rb;
    }
    // Advances by exactly one physics step, so an expected speed can be worked out without
    // leftover frame time.
    void step() { world().frame(kPhysicsStepNs); }
};

} // namespace

TEST_F(Bodies, ForceModesScaleByMassAndStep) {
    struct Case {
        ForceMode mode;
        float expectedSpeed; // after one step, for a push of 10 on a mass of 2
    };
    // Force and Acceleration are multiplied by the 0.02 s step, and Force and Impulse are divided
    // by the mass. The expected speeds are therefore 0.1, 0.2, 5 and 10.
    const Case cases[] = {
        {ForceMode::Force, 10.f / 2.f * 0.02f},
        {ForceMode::Acceleration, 10.f * 0.02f},
        {ForceMode::Impulse, 10.f / 2.f},
        {ForceMode::VelocityChange, 10.f},
    };
    float x = 0.f;
    for (const Case& c : cases) {
        // x grows before it is used, so the bodies start at 10, 20, 30 and 40, too far apart to
        // touch during the test.
        RigidBody& rb = floating("b", {x += 10.f, 5.f, 0.f}, 2.f);
        rb.addForce({10.f, 0.f, 0.f}, c.mode);
        step();
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
        step(); // a continuous force lasts one step only
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    }
}

// Strength falls off linearly to zero at the radius: with 100 and radius 8, a unit mass at
// distance 2 gets speed 75 and one at distance 6 gets 25. No step runs before the check, so the
// impulse must show in the velocity immediately.
TEST_F(Bodies, ExplosionPushesAwayFallsOffWithDistanceAndLifts) {
    const Vec3 centre{0.f, 0.f, 0.f};
    RigidBody& near = floating("near", {2.f, 0.f, 0.f});
    RigidBody& far = floating("far", {-6.f, 0.f, 0.f});
    RigidBody& outside = floating("outside", {0.f, 0.f, 10.f});
    for (RigidBody* rb : {&near, &far, &outside})
        rb->addExplosionForce(100.f, centre, 8.f, 0.f, ForceMode::Impulse);
    EXPECT_NEAR(near.velocity().x, 100.f * (1.f - 2.f / 8.f), 1e-3f);
    EXPECT_NEAR(far.velocity().x, -100.f * (1.f - 6.f / 8.f), 1e-3f);
    EXPECT_NEAR(near.velocity().y, 0.f, 1e-4f);
    EXPECT_EQ(outside.velocity(), Vec3(0.f)) << "at or beyond the radius nothing happens";

    RigidBody& lifted = floating("lifted", {20.f, 0.f, 0.f});
    // The upwards value lowers only the centre used for the direction, from (18, 0, 0) to (18, -2,
    // 0), so the body lies at offset (2, 2). The distance for the falloff stays 2, which gives
    // speed 75, about 53 along each axis.
    lifted.addExplosionForce(100.f, {18.f, 0.f, 0.f}, 8.f, 2.f, ForceMode::Impulse);
    const Vec3 v = lifted.velocity();
    EXPECT_GT(v.y, 0.f);
    EXPECT_NEAR(v.x, v.y, 1e-3f) << "centre lowered by 2 at 2 away: pushed up at 45 degrees";
    EXPECT_NEAR(glm::length(v), 100.f * (1.f - 2.f / 8.f), 1e-3f) << "falloff uses the true centre";
}

// Pushes given together land as the same pushes one at a time would, to the bit: a body pushed twice
// adds them in order; one out of reach, a kinematic one and a stale handle take nothing.
TEST_F(Bodies, PushesGivenTogetherLandAsOneAtATime) {
    struct Case {
        const char* body;
        Vec3 centre;
        float strength, radius, upwards;
    };
    const Case cases[] = {
        {"twice", {0.f, 0.f, 0.f}, 100.f, 8.f, 0.f},     {"near", {1.f, 1.f, 0.f}, 70.f, 6.f, 3.f},
        {"twice", {2.f, -1.f, 1.f}, 50.f, 9.f, 1.f},     {"outside", {0.f, 0.f, 0.f}, 100.f, 8.f, 0.f},
        {"kinematic", {0.f, 0.f, 0.f}, 100.f, 8.f, 0.f}, {"gone", {0.f, 0.f, 0.f}, 100.f, 8.f, 0.f},
        {"near", {0.f, 0.f, 0.f}, 40.f, 0.f, 0.f}, // no falloff for radius 0
    };
    // The kinematic body and the one to be removed stand well inside the radius of 8, at about 1.7
    // and 3.5 from the centre, so distance cannot be what keeps the push off them. The outside
    // body is at 12.
    const std::pair<const char*, Vec3> placed[] = {
        {"twice", {3.f, 0.5f, 0.f}},    {"near", {-2.f, 2.f, 1.f}}, {"outside", {0.f, 0.f, 12.f}},
        {"kinematic", {1.f, 1.f, 1.f}}, {"gone", {2.f, 2.f, 2.f}},
    };
    // The same bodies twice over, one set pushed one at a time and the other together. Apart by a
    // power of two, so each set's offsets from its centres come out to the same bits.
    const Vec3 apart{64.f, 0.f, 0.f};
    std::map<std::string, RigidBody*> single, together;
    for (const auto& [name, at] : placed) {
        single[name] = &floating(name, at);
        together[name] = &floating(name, at + apart);
    }
    single["kinematic"]->isKinematic = together["kinematic"]->isKinematic = true;
    step();
    std::map<std::string, BodyHandle> singleHandle, togetherHandle;
    for (const auto& [name, at] : placed) {
        // Handles are copied before the removal below, after which the map's pointers for "gone"
        // must not be used.
        singleHandle[name] = single[name]->handle();
        togetherHandle[name] = together[name]->handle();
    }
    world().remove(*single["gone"]);
    world().remove(*together["gone"]);
    step();

    std::vector<ExplosionPush> pushes;
    for (const Case& c : cases) {
        physics->addExplosionForce(singleHandle[c.body], c.strength, c.centre, c.radius, c.upwards,
                                   ForceMode::Impulse);
        // Keeps the order of the single pushes, because float addition in another order could
        // differ in the last bits.
        pushes.push_back({togetherHandle[c.body], c.strength, c.centre + apart, c.radius, c.upwards});
    }
    physics->addExplosionForces(pushes, ForceMode::Impulse);
    // The comparison is exact on purpose. "gone" is left out because its bodies no longer exist.
    for (const char* name : {"twice", "near", "outside", "kinematic"})
        EXPECT_EQ(together[name]->velocity(), single[name]->velocity()) << name;
    // Guards against the two sets matching only because nothing was pushed at all.
    EXPECT_NE(single["twice"]->velocity(), Vec3(0.f));
    EXPECT_NE(single["near"]->velocity(), Vec3(0.f));
    EXPECT_EQ(single["outside"]->velocity(), Vec3(0.f));
}

// Unhindered, the ball would travel 10 in the half second. The wall's near face is at 3 - 0.25 =
// 2.75, so a ball of radius 0.5 should stop with its centre near 2.25.
TEST_F(Bodies, KinematicBodyIsNotPushedButPushes) {
    Entity wall = box("wall", {0.f, 1.f, 3.f}, {4.f, 2.f, 0.5f});
    RigidBody& kinematic = wall.addComponent<RigidBody>();
    kinematic.isKinematic = true;
    RigidBody& ballBody = floating("ball", {0.f, 1.f, 0.f}, 5.f);
    ballBody.setVelocity({0.f, 0.f, 20.f});
    seconds(0.5);
    EXPECT_EQ(wall.transform().position(), Vec3(0.f, 1.f, 3.f));
    EXPECT_LT(world().find("ball").transform().position().z, 2.6f) << "stopped by the wall";

    // Moving the kinematic body's transform sweeps the ball along.
    for (int i = 0; i < 50; ++i) {
        // Fifty moves of 0.05 bring the wall from z = 3 to 0.5. Touching it, the ball's centre is
        // 0.25 + 0.5 = 0.75 in front, so the limit of 0.7 below leaves 0.05 of slack.
        wall.transform().translate({0.f, 0.f, -0.05f}, Space::World);
        step();
    }
    EXPECT_LT(world().find("ball").transform().position().z, wall.transform().position().z - 0.7f);
    EXPECT_LT(world().find("ball").transform().position().z, 0.f);
}

// A push reaches the body its handle names, and only while that body is dynamic: through a spell as
// kinematic and after its slot has gone to another body.
TEST_F(Bodies, APushFollowsItsHandleThroughAKinematicSpellAndAReusedSlot) {
    const Vec3 push{0.f, 0.f, 10.f};
    RigidBody& rb = floating("a", {0.f, 5.f, 0.f});
    step();
    struct Case {
        bool kinematic;
        float expectedSpeed;
    };
    // The same body is first kinematic and then dynamic, so the second case also shows that it
    // accepts pushes again afterwards.
    for (const Case c : {Case{true, 0.f}, Case{false, 10.f}}) {
        rb.isKinematic = c.kinematic;
        rb.setVelocity(Vec3(0.f));
        // Lets the changed flag reach the simulation before the push is given.
        step();
        rb.addForce(push, ForceMode::VelocityChange);
        EXPECT_NEAR(rb.velocity().z, c.expectedSpeed, 1e-4f) << "kinematic " << c.kinematic;
    }

    // Copied out because rb must not be used once the component is removed.
    const BodyHandle gone = rb.handle();
    world().remove(rb);
    step();
    RigidBody& next = floating("b", {10.f, 5.f, 0.f});
    step();
    // Without the reused slot the checks below would prove nothing: both handles must share an
    // index and still be told apart.
    ASSERT_EQ(next.handle().index, gone.index) << "the new body takes the freed slot";
    physics->addForce(gone, push, ForceMode::VelocityChange);
    EXPECT_EQ(next.velocity(), Vec3(0.f)) << "the old handle reaches nothing";
    next.addForce(push, ForceMode::VelocityChange);
    EXPECT_NEAR(next.velocity().z, 10.f, 1e-4f);
}

TEST_F(Bodies, GravitySwitch) {
    RigidBody& rb = floating("b", {0.f, 10.f, 0.f});
    seconds(1.0);
    EXPECT_EQ(rb.transform().position().y, 10.f);
    rb.useGravity = true;
    seconds(1.0);
    // The tolerance of 0.2 covers one step's gain in speed, 9.81 * 0.02 = 0.196.
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.2f);
    // Moving in steps lands slightly off the exact 4.905 of free fall, so the tolerance is wider
    // than rounding alone would need.
    EXPECT_NEAR(rb.transform().position().y, 10.f - 0.5f * 9.81f, 0.3f);
    rb.useGravity = false;
    const float falling = rb.velocity().y;
    seconds(0.5);
    EXPECT_NEAR(rb.velocity().y, falling, 1e-3f) << "keeps its speed, gains no more";
}

TEST_F(Bodies, SettingTheTransformTeleportsADynamicBody) {
    ground();
    Entity e = ball("b", {0.f, 3.f, 0.f});
    seconds(0.2);
    e.transform().setPosition({20.f, 3.f, 0.f});
    step();
    EXPECT_NEAR(e.transform().position().x, 20.f, 1e-4f);
    // Falling from 3 to rest at the radius of 0.5 takes about 0.7 s, so two seconds leave time to
    // settle.
    seconds(2.0);
    EXPECT_NEAR(e.transform().position().y, 0.5f, 0.05f) << "and it goes on falling from there";
}

TEST_F(Bodies, SleepWakeAndRemovingTheBodyLeavesAStaticShape) {
    ground();
    Entity e = ball("b", {0.f, 5.f, 0.f});
    RigidBody& rb = *e.getComponent<RigidBody>();
    seconds(0.2);
    rb.sleep();
    EXPECT_TRUE(rb.isSleeping());
    const float y = e.transform().position().y;
    seconds(0.5);
    // An exact match, since a sleeping body must not move at all, even in mid-air with gravity on.
    EXPECT_EQ(e.transform().position().y, y);
    rb.wakeUp();
    EXPECT_FALSE(rb.isSleeping());
    seconds(0.2);
    EXPECT_LT(e.transform().position().y, y);

    // Removes only the component: the entity and its SphereCollider remain, and rb must not be
    // used from here on.
    world().remove(rb);
    seconds(0.2);
    ASSERT_TRUE(e.valid());
    EXPECT_EQ(e.getComponent<RigidBody>(), nullptr);
    const Vec3 p = e.transform().position();
    seconds(1.0);
    EXPECT_EQ(e.transform().position(), p);
    const auto hit = physics->raycast(p + Vec3(0.f, 5.f, 0.f), {0.f, -1.f, 0.f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity, e) << "the sphere stayed, now static";
}

TEST_F(Bodies, SettledBodiesFallAsleep) {
    ground();
    // Starts just touching the ground, with its centre one radius up, so the time goes to settling
    // and not to a fall.
    RigidBody& rb = *ball("b", {0.f, 0.5f, 0.f}).getComponent<RigidBody>();
    seconds(4.0);
    EXPECT_TRUE(rb.isSleeping());
}

TEST_F(Bodies, FrozenRotationKeepsACharacterUpright) {
    ground();
    // A box landing on its edge topples; with rotation frozen it lands and stays as it was.
    for (const bool frozen : {false, true}) {
        // The two boxes stand 10 apart, so the free one cannot knock the frozen one as it topples.
        Entity e = box(frozen ? "frozen" : "free", {frozen ? 5.f : -5.f, 2.f, 0.f}, Vec3(1.f));
        e.transform().setEulerAngles({0.f, 0.f, 30.f});
        auto& body = e.addComponent<RigidBody>();
        body.freezeRotation = frozen;
        // Taken after the 30 degree tilt, so only rotation caused by the simulation is measured.
        const Quat before = e.transform().rotation();
        seconds(2.0);
        const float turned = angle(before, e.transform().rotation());
        if (frozen)
            EXPECT_LT(turned, 0.01f);
        else
            EXPECT_GT(turned, 10.f);
    }
}

TEST_F(Bodies, AShapeBelongsToTheNearestBodyAsTheHierarchyChanges) {
    Entity a = world().createEntity("a");
    RigidBody& bodyA = a.addComponent<RigidBody>();
    Entity b = world().createEntity("b");
    b.transform().setPosition({10.f, 0.f, 0.f});
    RigidBody& bodyB = b.addComponent<RigidBody>();
    Entity part = world().createEntity("part", a);
    // The same collider is kept throughout, and only its place in the hierarchy changes. Each
    // change is followed by a step before its owner is read.
    const Collider& shape = part.addComponent<BoxCollider>();
    for (RigidBody* body : {&bodyA, &bodyB})
        body->useGravity = false;
    step();
    EXPECT_EQ(shape.attachedRigidbody(), &bodyA);
    part.transform().setParent(b);
    step();
    EXPECT_EQ(shape.attachedRigidbody(), &bodyB) << "moved under another body";
    // An empty Entity as parent makes the part a root.
    part.transform().setParent(Entity{});
    step();
    EXPECT_EQ(shape.attachedRigidbody(), nullptr) << "a root without a body is static";
    RigidBody& own = part.addComponent<RigidBody>();
    own.useGravity = false;
    part.transform().setParent(a);
    step();
    EXPECT_EQ(shape.attachedRigidbody(), &own) << "its own entity's body is nearer than its parent's";
}
