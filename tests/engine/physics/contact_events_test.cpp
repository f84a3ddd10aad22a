/*
 * Drops, pushes and removes simple shapes in a physics world and checks which enter and exit
 * callbacks come out, in what order and with what contents. Entities given to logContacts add a
 * line to the shared events list for each callback, as "receiver kind other", so a test compares
 * whole lists and catches missing, repeated and misordered events alike. Tests clear the list
 * after the setup phase when only the later events matter.
 */
#include "physics_fixture.h"

#include <algorithm>

using namespace engine;
using test::PhysicsTest;

namespace {

using Events = std::vector<std::string>;

class ContactEvents : public PhysicsTest {};

// Disables the other shape from inside its enter callback.
struct DisableOther : Behaviour {
    // Changes the contact's other shape while callbacks are still being handed out, so the physics
    // world has to cope with a pair ending halfway through its own dispatch.
    void onCollisionEnter(const Collision& c) { c.collider->setEnabled(false); }
};

} // namespace

TEST_F(ContactEvents, LandingEntersOnceAndLiftingOffExitsOnce) {
    Entity floor = ground();
    Entity b = ball("ball", {0.f, 2.f, 0.f});
    logContacts(floor);
    logContacts(b);
    seconds(3.0); // falls, lands and rests: one enter despite many touching steps
    EXPECT_EQ(events, (Events{"ground enter ball", "ball enter ground"}));
    events.clear();
    // Moved by hand and not by a force. The short time after it is enough to notice the parting
    // but not for the ball to fall back and land again.
    b.transform().setPosition({0.f, 5.f, 0.f});
    seconds(0.1);
    EXPECT_EQ(events, (Events{"ground exit ball", "ball exit ground"}));
}

// A shape the game walks in small steps into something that stands still: a static one (a fighter) into
// a body at rest on the ground or a trigger riding on a kinematic body, a kinematic body (a soldier) into
// a body asleep. None of those moves, so the pair is only found if the walker's own moves are looked
// at; it must touch as it arrives, not once the other moves.
TEST_F(ContactEvents, ShapeWalkedIntoSomethingStandingStillTouchesIt) {
    // Three lanes, 10 m apart in z, so no walker can meet another lane's target.
    ground();
    Entity ballAtRest = ball("ball", {0.f, 0.5f, 0.f});
    Entity zone = world().createEntity("zone");
    zone.transform().setPosition({0.f, 0.5f, 10.f});
    zone.addComponent<RigidBody>().isKinematic = true;
    zone.addComponent<SphereCollider>().isTrigger = true;
    Entity sleeper = ball("sleeper", {0.f, 0.5f, 20.f});
    seconds(0.5); // settled, yet awake
    // Put to sleep by hand, since half a second is not enough for it to fall asleep by itself.
    sleeper.getComponent<RigidBody>()->sleep();
    for (const Entity e : {ballAtRest, zone, sleeper})
        logContacts(e);
    Entity kinematic = box("kinematic-to-sleeper", {-3.f, 0.5f, 20.f});
    kinematic.addComponent<RigidBody>().isKinematic = true;
    struct Lane {
        Entity walker;
        std::string expected;
    };
    const Lane lanes[] = {{box("walker-to-ball", {-3.f, 0.5f, 0.f}), "ball enter walker-to-ball"},
                          {box("walker-to-zone", {-3.f, 0.5f, 10.f}), "zone trigger-enter walker-to-zone"},
                          {kinematic, "sleeper enter kinematic-to-sleeper"}};
    seconds(0.1);
    // 5 cm a step: the faces are 2 m apart, 40 steps.
    for (int step = 1; step <= 45; ++step) {
        for (const Lane& lane : lanes) {
            const Vec3 at = lane.walker.transform().position();
            // Worked out from the step number and not added up, so no error gathers: at step 40 x
            // is -3 + 2 = -1, and the box's face at -0.5 meets the ball's.
            lane.walker.transform().setPosition({-3.f + 0.05f * static_cast<float>(step), at.y, at.z});
        }
        // One frame of exactly one physics step keeps the loop's count equal to the steps
        // simulated.
        world().frame(kPhysicsStepNs);
        for (const Lane& lane : lanes) {
            const bool touched = std::find(events.begin(), events.end(), lane.expected) != events.end();
            // Steps 39 and 40 are not judged, as rounding and contact tolerance decide there. Up
            // to 38 there must be no event, and from 41 there must be one.
            const bool arriving = step > 38 && step < 41; // the faces meet at step 40
            if (arriving) continue;
            // Compares both ways, so a touch that comes too early fails just as a late one does.
            EXPECT_EQ(touched, step >= 41) << lane.expected << " at step " << step;
        }
    }
}

TEST_F(ContactEvents, CollisionCarriesOtherShapeBodyPointAndNormal) {
    ground();
    Entity b = ball("ball", {0.f, 1.f, 0.f});
    struct Probe : Behaviour {
        std::vector<Collision> seen;
        void onCollisionEnter(const Collision& c) { seen.push_back(c); }
    };
    t.registry.add<Probe>("Probe");
    // This entity has no shape and no body, so it shows that callbacks go only to those taking
    // part.
    Probe& probe = world().createEntity("probe-holder").addComponent<Probe>(); // receives nothing
    Probe& onBall = b.addComponent<Probe>();
    seconds(1.0);
    EXPECT_TRUE(probe.seen.empty());
    ASSERT_EQ(onBall.seen.size(), 1u);
    const Collision& c = onBall.seen[0];
    // Seen from the ball: entity and rigidbody describe the other side, thisCollider the ball's
    // own shape.
    EXPECT_EQ(c.entity.name(), "ground");
    EXPECT_EQ(c.rigidbody, nullptr) << "the ground is static";
    EXPECT_EQ(c.thisCollider, b.getComponent<SphereCollider>());
    EXPECT_NEAR(c.point.y, 0.f, 0.05f);
    EXPECT_GT(c.normal.y, 0.99f) << "points from the ground up into the ball";
    EXPECT_LT(c.relativeVelocity.y, -1.f) << "the ball was falling onto it";
}

TEST_F(ContactEvents, TriggerReportsToBothSidesAndDoesNotStopTheBody) {
    ground();
    // The zone reaches from y = 3 to 7 and the ball starts above it at 9, so it enters, leaves and
    // only then lands, which fixes the order of the events.
    Entity zone = box("zone", {0.f, 5.f, 0.f}, Vec3(4.f));
    zone.getComponent<BoxCollider>()->isTrigger = true;
    Entity b = ball("ball", {0.f, 9.f, 0.f});
    logContacts(zone);
    logContacts(b);
    seconds(3.0);
    EXPECT_LT(b.transform().position().y, 1.f) << "fell through the trigger onto the ground";
    EXPECT_EQ(events, (Events{"zone trigger-enter ball", "ball trigger-enter zone", "zone trigger-exit ball",
                              "ball trigger-exit zone", "ball enter ground"}));
}

TEST_F(ContactEvents, IgnoredPairPassesThroughWithoutEvents) {
    Entity floor = ground();
    Entity slab = box("slab", {0.f, 2.f, 0.f}, {4.f, 0.5f, 4.f});
    Entity b = ball("ball", {0.f, 4.f, 0.f});
    logContacts(b);
    // Set before the first step, so the pair never gets to touch. Otherwise the ball would come to
    // rest on the slab, well above the height checked below.
    physics->ignoreCollision(*b.getComponent<SphereCollider>(), *slab.getComponent<BoxCollider>());
    seconds(3.0);
    EXPECT_LT(b.transform().position().y, 1.f);
    EXPECT_EQ(events, (Events{"ball enter ground"}));
    (void)floor;
}

TEST_F(ContactEvents, ShapeOnChildBelongsToTheParentBodyAndBothHear) {
    ground();
    Entity body = world().createEntity("body");
    body.transform().setPosition({0.f, 2.f, 0.f});
    body.addComponent<RigidBody>();
    Entity foot = world().createEntity("foot", body);
    foot.transform().setLocalPosition({0.f, -0.5f, 0.f});
    foot.addComponent<BoxCollider>().size = Vec3(0.5f);
    logContacts(body);
    logContacts(foot);
    seconds(2.0);
    // The foot hangs 0.5 below the body and is 0.25 from centre to sole, so the body rests at
    // 0.75.
    EXPECT_NEAR(body.transform().position().y, 0.75f, 0.05f) << "the child box holds the body up";
    // One contact is told twice: first to the entity with the shape, then to the one with the
    // body.
    EXPECT_EQ(events, (Events{"foot enter ground", "body enter ground"}));
}

TEST_F(ContactEvents, EachShapeOfACompoundBodyEntersOnItsOwn) {
    ground();
    Entity body = world().createEntity("body");
    body.transform().setPosition({0.f, 1.f, 0.f});
    body.addComponent<RigidBody>();
    for (const auto& [name, x] : {std::pair{"left", -1.f}, std::pair{"right", 1.f}}) {
        Entity foot = world().createEntity(name, body);
        foot.transform().setLocalPosition({x, -0.5f, 0.f});
        foot.addComponent<BoxCollider>().size = Vec3(0.5f);
        logContacts(foot);
    }
    seconds(2.0);
    EXPECT_EQ(events, (Events{"left enter ground", "right enter ground"}));
    // Contacts are counted by pairs of shapes, not of bodies: one body on two feet makes two.
    EXPECT_EQ(physics->contactCount(), 2u);
}

TEST_F(ContactEvents, SimultaneousContactsGoOutInCreationOrder) {
    ground();
    // Created in one order, placed so they land in the same step whatever the pointer values.
    for (const char* name : {"c", "a", "b"})
        logContacts(ball(name, {static_cast<float>(name[0] - 'a') * 2.f, 1.f, 0.f}));
    seconds(1.0);
    // The balls stand at x = 4, 0 and 2, so going by name or by place would give a, b, c instead.
    EXPECT_EQ(events, (Events{"c enter ground", "a enter ground", "b enter ground"}));
}

TEST_F(ContactEvents, RemovalAndDisableEndContactsSilently) {
    Entity floor = ground();
    logContacts(floor);
    Entity removed = ball("removed", {0.f, 0.5f, 0.f});
    Entity disabled = ball("disabled", {3.f, 0.5f, 0.f});
    // Both balls start at their resting height and have touched the ground by now, so the two ways
    // of ending a contact can be tested side by side.
    seconds(0.5);
    ASSERT_EQ(physics->contactCount(), 2u);
    events.clear();
    world().remove(removed);
    disabled.getComponent<SphereCollider>()->setEnabled(false);
    seconds(0.5);
    // Neither the ground nor anyone else is told of an exit when a shape is removed or disabled.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(physics->contactCount(), 0u);
    EXPECT_FALSE(removed.valid());
    // A shape disabled from inside a callback is not reported to anyone afterwards.
    t.registry.add<DisableOther>("DisableOther");
    world().createEntity("holder"); // keeps slots moving so a reused slot would show
    // Added after the ground's logger; the ball that comes next is the one it disables.
    floor.addComponent<DisableOther>();
    logContacts(ball("late", {0.f, 0.6f, 0.f}));
    seconds(0.5);
    EXPECT_EQ(events, (Events{"ground enter late"}))
        << "the ground disabled the ball before its side was told";
    // The disabled shape must not stay behind in the list of touching pairs.
    EXPECT_EQ(physics->contactCount(), 0u);
}

TEST_F(ContactEvents, TimeScaleZeroFreezesMotionAndContacts) {
    Entity floor = ground();
    logContacts(floor);
    Entity b = ball("ball", {0.f, 0.7f, 0.f});
    // One frame of falling, so the ball is in the air and moving when time stops.
    world().frame();
    const Vec3 before = b.transform().position();
    world().time().setTimeScale(0.f);
    for (int i = 0; i < 120; ++i)
        world().frame();
    EXPECT_EQ(b.transform().position(), before);
    EXPECT_TRUE(events.empty());
    world().time().setTimeScale(1.f);
    seconds(1.0);
    // The fall goes on from where it was frozen, and the landing is reported once.
    EXPECT_EQ(events, (Events{"ground enter ball"}));
}

// The physics world notices a changed trigger flag by itself: no switching the shape off and on.
TEST_F(ContactEvents, ATriggerFlagChangedWhileTouchingEndsThePairAsOneKindAndStartsItAsTheOther) {
    struct Case {
        const char* name;
        bool startsAsTrigger;
        Events expected;
    };
    // Both cases run in the same world, one after the other, so each has to clear away its shapes
    // at the end.
    for (const Case& c :
         {Case{"solid becomes trigger",
               false,
               {"pad exit ball", "ball exit pad", "pad trigger-enter ball", "ball trigger-enter pad"}},
          Case{"trigger becomes solid",
               true,
               {"pad trigger-exit ball", "ball trigger-exit pad", "pad enter ball", "ball enter pad"}}}) {
        SCOPED_TRACE(c.name);
        Entity pad = box("pad", {0.f, 0.f, 0.f}, Vec3(4.f));
        pad.getComponent<BoxCollider>()->isTrigger = c.startsAsTrigger;
        // The pad reaches 2 above its centre and the ball's radius is 0.5, so 2.5 is the height at
        // which it rests on a solid pad.
        Entity b = ball("ball", {0.f, c.startsAsTrigger ? 0.f : 2.5f, 0.f}); // inside, or resting on top
        // Without gravity the ball stays inside the trigger instead of falling out before the flag
        // changes.
        b.getComponent<RigidBody>()->useGravity = !c.startsAsTrigger;
        logContacts(pad);
        logContacts(b);
        seconds(1.0);
        events.clear();
        pad.getComponent<BoxCollider>()->isTrigger = !c.startsAsTrigger;
        world().frames(2); // one step: still touching
        // The old kind must end before the new one begins, with both sides told each time.
        EXPECT_EQ(events, c.expected);
        // Still a single pair: the old contact was replaced and not kept beside the new one.
        EXPECT_EQ(physics->contactCount(), 1u);
        events.clear();
        world().remove(pad);
        world().remove(b);
        // Lets the removals take effect before the next case makes shapes in the same place.
        world().frame();
    }
}

TEST_F(ContactEvents, AShapeGrownByItsFieldsTouchesAtTheNextStep) {
    ground();
    Entity b = ball("ball", {0.f, 2.f, 0.f});
    // With no gravity the ball hangs 1.5 above the ground, so only the change of size can bring
    // the two together.
    b.getComponent<RigidBody>()->useGravity = false;
    logContacts(b);
    seconds(0.5);
    ASSERT_TRUE(events.empty());
    // The ball's centre is at y = 2, so a radius of 2.5 reaches 0.5 below the ground without the
    // body having moved.
    b.getComponent<SphereCollider>()->radius = 2.5f;
    world().frames(2);
    EXPECT_EQ(events, (Events{"ball enter ground"}));
}
