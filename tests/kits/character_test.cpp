/*
 * Runs the hero, melee enemy and follow camera controllers in small simulated worlds and checks
 * where they move, what their blows cost and how often their hooks run. A test places characters
 * through the fixture, sets input axes or calls operations directly, steps frames and reads back
 * public state. Movement is tried with and without a rigid body, and for the enemy also with a
 * navigation agent, since each takes another path to the same result. Physics and navigation are
 * built on the current world, so they are torn down before it is replaced.
 */
#include "engine/animation/animator.h"
#include "engine/animation/register.h"
#include "engine/navigation/navigation_world.h"
#include "engine/navigation/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigid_body.h"
#include "kits/character/character_motion.h"
#include "kits/character/follow_camera.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/character/third_person_controller.h"
#include "kits/register.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace engine;
using kits::MeleeAIController;
using kits::MeleeState;
using kits::ThirdPersonController;

namespace {

// The game's way in: subclasses overriding the hooks.
struct TestHero : ThirdPersonController {
    int wakes = 0;
    int depleted = 0;
    // Starts at a count no test reaches, so reading 0 later proves that the hook ran and saw no
    // death line.
    std::size_t deathLinesAtHook = 99;
    // Must be set before health runs out, because the depletion hook dereferences it; the
    // fixture's hero() does so.
    CaptureLog* log = nullptr;

    void onWake() override {
        ++wakes;
        maxHealth = 50.f; // the kit's own wake steps come after and see this
    }
    void onHealthDepleted() override {
        ++depleted;
        // Counts the lines logged up to this moment, which tells whether the hook came before or
        // after the kit's own death message.
        deathLinesAtHook = std::count(log->lines().begin(), log->lines().end(), deathMessage);
    }
};

struct TestMelee : MeleeAIController {
    int retargets = 0;
    int retargetsAtZeroHealth = 0;
    Entity decoy; // when set, the hook chooses it and claims the pass
    // Returning true keeps the kit from choosing a target itself, so the decoy stays; returning
    // false leaves the choice to the kit.
    bool onRetarget() override {
        ++retargets;
        // The hook also runs when the enemy dies, and this count separates that call from the ones
        // made every frame while it lives.
        if (currentHealth <= 0.f) ++retargetsAtZeroHealth;
        if (!decoy) return false;
        target = decoy;
        return true;
    }
};

// One set of states serves both characters: Punch and Kick for the hero, Attack for the enemy,
// Death for either. The tests read these names back to see which action was started.
std::vector<AnimatorState> strikeStates() {
    std::vector<AnimatorState> states;
    for (const char* name : {"Idle", "Punch", "Kick", "Attack", "Death"}) {
        states.emplace_back();
        states.back().name = name;
        states.back().length = 0.5f;
    }
    return states;
}

class Characters : public ::testing::Test {
protected:
    void SetUp() override { build(false); }
    void TearDown() override { teardown(); }

    void teardown() {
        // Both were built on the world that t owns, so they go before t is replaced. On the first
        // build they are empty and the resets do nothing.
        nav.reset();
        physics.reset();
    }
    // A fresh world on a 100 x 100 ground; with navigation, a wall across x -3..3 at z 5 and a built mesh.
    void build(bool withNavigation) {
        teardown();
        t = std::make_unique<test::TestWorld>();
        registerPhysicsComponents(t->registry);
        registerNavigationComponents(t->registry);
        registerAnimationComponents(t->registry);
        kits::registerKits(t->registry);
        // The subclasses are registered under their own names beside the kit's classes, so they
        // can be added to entities and looked up by name.
        t->registry.add<TestHero>("TestHero");
        t->registry.add<TestMelee>("TestMelee");
        t->make();
        physics = std::make_unique<PhysicsWorld>(world());
        world().createEntity("ground").addComponent<PlaneCollider>().size = {100.f, 100.f};
        if (!withNavigation) return;
        Entity wall = world().createEntity("wall");
        // Centred at height 1 with a height of 2, the wall stands on the ground, and its depth of
        // 1 covers z 4.5 to 5.5.
        wall.transform().setPosition({0.f, 1.f, 5.f});
        wall.addComponent<BoxCollider>().size = {6.f, 2.f, 1.f};
        // Built after the ground and the wall exist, so that the mesh takes in both and leads
        // round the wall.
        nav = std::make_unique<NavigationWorld>(world());
        ASSERT_TRUE(nav->build().ok);
    }

    World& world() { return *t->world; }
    Input& input() { return world().services().input; }
    const CaptureLog& log() { return t->log; }

    static void addBody(Entity e) {
        auto& capsule = e.addComponent<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        // With a height of 1.8 and the centre at 0.9, the capsule spans 0 to 1.8, so the entity's
        // position is at its feet and standing on the ground means y 0.
        capsule.center = {0.f, 0.9f, 0.f};
        e.addComponent<RigidBody>();
    }
    static void addAnimator(Entity e) { e.addComponent<Animator>().states = strikeStates(); }

    TestHero& hero(const Vec3& at = Vec3(0.f), bool body = false) {
        Entity e = world().createEntity("hero");
        e.setTag("Player");
        e.transform().setPosition(at);
        if (body) addBody(e);
        // Body and animator are added before the controller, which wakes as soon as it is added
        // and so finds them in place.
        addAnimator(e);
        auto& c = e.addComponent<TestHero>();
        c.log = &t->log;
        // Set after waking, because the wake hook lowers maxHealth to 50 and the kit caps health
        // to it; the tests count damage from 100.
        c.maxHealth = c.currentHealth = 100.f;
        return c;
    }
    TestMelee& melee(const Vec3& at, bool body = false, bool agent = false) {
        Entity e = world().createEntity("melee");
        e.setTag("Enemy");
        e.transform().setPosition(at);
        if (body) addBody(e);
        if (agent) e.addComponent<NavMeshAgent>();
        addAnimator(e);
        return e.addComponent<TestMelee>();
    }
    static std::string_view animState(const Behaviour& c) {
        return c.getComponent<Animator>()->currentState();
    }
    std::size_t deathLines() const {
        // Matches the kit's default message, so tests using this leave deathMessage unchanged.
        return std::count(t->log.lines().begin(), t->log.lines().end(), "You are Dead!");
    }

    std::unique_ptr<test::TestWorld> t;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<NavigationWorld> nav;
};

// Ignores height, so points 4 apart in x and 3 in z are 5 apart whatever their y.
float planarDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

} // namespace

TEST_F(Characters, MovesAlongTheAxesRelativeToTheMainCamera) {
    struct Case {
        const char* name;
        bool body;
        // Empty means that no camera is created, and the stick then follows the world axes.
        std::optional<float> cameraYaw;
        Vec2 stick;
        bool run;
        Vec3 direction;
    };
    // A camera turned 90 degrees looks along +x, so pushing the stick up moves the hero to +x and
    // pushing it right moves it to -z. The diagonal stick has a length of about 1.41; unclamped,
    // it would overshoot the speed by 41 percent, well outside the tolerance of 15.
    const Case cases[] = {
        {"world axes", false, {}, {1.f, 0.f}, false, {1.f, 0.f, 0.f}},
        {"world axes, body", true, {}, {0.f, 1.f}, false, {0.f, 0.f, 1.f}},
        {"camera turned right", false, 90.f, {0.f, 1.f}, false, {1.f, 0.f, 0.f}},
        {"camera turned right, body", true, 90.f, {1.f, 0.f}, false, {0.f, 0.f, -1.f}},
        {"running, diagonal stick clamped",
         false,
         {},
         {-1.f, -1.f},
         true,
         glm::normalize(Vec3(-1.f, 0.f, -1.f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(false);
        if (c.cameraYaw) {
            Entity camera = world().createEntity("camera");
            camera.setTag("MainCamera");
            camera.transform().setPosition({0.f, 3.f, -6.f});
            // The camera also looks 20 degrees down, which must not tilt the movement off the
            // ground.
            camera.transform().setEulerAngles({20.f, *c.cameraYaw, 0.f});
        }
        TestHero& h = hero({0.f, 0.f, 0.f}, c.body);
        // Lets the hero settle on the ground before its starting position is taken.
        world().advanceSeconds(0.3);
        const Vec3 start = h.transform().position();
        input().setAxis("Horizontal", c.stick.x);
        input().setAxis("Vertical", c.stick.y);
        input().setKey(Key::Shift, c.run);
        world().advanceSeconds(1.0);
        const Vec3 moved = h.transform().position() - start;
        const float speed = c.run ? h.runSpeed : h.walkSpeed;
        // A dot product above 0.99 allows about 8 degrees between the way moved and the way
        // wanted.
        EXPECT_GT(glm::dot(glm::normalize(Vec3(moved.x, 0.f, moved.z)), c.direction), 0.99f);
        // The hero moved for one second, so the distance covered can be compared directly with its
        // speed.
        EXPECT_NEAR(glm::length(Vec2(moved.x, moved.z)), speed, speed * 0.15f);
        EXPECT_NEAR(h.transform().position().y, 0.f, 0.05f) << "stays on the ground";
        EXPECT_GT(glm::dot(h.transform().forward(), c.direction), 0.99f) << "faces the way it moves";
        EXPECT_GT(h.transform().up().y, 0.999f) << "upright";
    }
}

TEST_F(Characters, JumpRisesOnceAndLands) {
    for (const bool body : {false, true}) {
        SCOPED_TRACE(body ? "body" : "transform");
        build(false);
        TestHero& h = hero({0.f, 0.f, 0.f}, body);
        world().advanceSeconds(0.5);
        ASSERT_TRUE(h.grounded());
        // A hero with a body falls under the physics world's gravity, one without under its own
        // gravity field.
        const float g = body ? -physics->gravity().y : h.gravity;
        // The height at which a launch speed v is used up is v * v / (2 * g); a speed of 5 under a
        // gravity of 10 would give 1.25.
        const float expectedPeak = h.jumpSpeed * h.jumpSpeed / (2.f * g);
        h.Jump();
        float peak = 0.f;
        float previous = 0.f;
        for (int i = 0; i < 150; ++i) {
            world().frame();
            const float y = h.transform().position().y;
            peak = std::max(peak, y);
            // Pressed only when clearly off the ground and still rising. An accepted second jump
            // would lift the peak past its tolerance, and no press comes near the ground, so the
            // hero can land and stay down.
            if (y > 0.2f && y > previous) h.Jump(); // pressed again on the way up: no double jump
            previous = y;
        }
        EXPECT_NEAR(peak, expectedPeak, expectedPeak * 0.15f);
        EXPECT_TRUE(h.grounded());
        EXPECT_NEAR(h.transform().position().y, 0.f, 0.05f);
    }
}

TEST_F(Characters, StrikesHitMeleeEnemiesInReachInFrontOncePerStrike) {
    struct Target {
        Vec3 at;
        bool hit;
    };
    const Target targets[] = {
        {{0.f, 0.f, 1.f}, true},    // straight ahead
        {{0.5f, 0.f, 1.3f}, true},  // ahead, a little to the side
        {{0.f, 0.f, -1.f}, false},  // behind
        {{0.f, 0.f, 2.5f}, false},  // beyond reach
        {{1.5f, 0.f, 0.5f}, false}, // beside
    };
    TestHero& h = hero();
    // The pointers are kept while more enemies are created, so the test relies on components
    // staying where they are.
    std::vector<TestMelee*> enemies;
    for (const Target& target : targets) {
        enemies.push_back(&melee(target.at));
        enemies.back()->sightRange = 0.f; // standing still, so only the strikes are under test
    }
    world().frame();

    h.Punch();
    // If this one counted, a target in front would lose punchDamage twice and miss the expected
    // health below.
    h.Punch(); // during the strike: no second one
    EXPECT_EQ(animState(h), "Punch");
    world().advanceSeconds(0.1);
    for (const TestMelee* e : enemies)
        EXPECT_EQ(e->currentHealth, 100.f) << "the blow lands after strikeDelay";
    // Passes the strike delay and the end of the punch, so that the kick is accepted.
    world().advanceSeconds(0.5);
    h.Kick();
    EXPECT_EQ(animState(h), "Kick");
    world().advanceSeconds(1.0);
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        // Targets in front within reach lose exactly one punch and one kick, while the others keep
        // their full 100.
        const float expected = targets[i].hit ? 100.f - h.punchDamage - h.kickDamage : 100.f;
        EXPECT_EQ(enemies[i]->currentHealth, expected) << "target " << i;
    }
}

TEST_F(Characters, AStrikeTurnsToTheNearestFighterWithinAimAssistRange) {
    for (const float assist : {3.f, 0.f}) {
        TestHero& h = hero();
        h.aimAssistRange = assist;
        // Some 80 degrees off the hero's facing but only about 1.2 away, so the punch reaches it
        // only if the hero turns first.
        TestMelee& beside = melee({1.2f, 0.f, 0.2f});
        beside.sightRange = 0.f;
        world().frame();
        h.Punch();
        world().advanceSeconds(0.5);
        EXPECT_EQ(beside.currentHealth, assist > 0.f ? 100.f - h.punchDamage : 100.f) << "assist " << assist;
        // Both rounds share one world, so this pair is removed and a frame run before the next, or
        // the second hero could meet the first enemy.
        world().remove(h.entity());
        world().remove(beside.entity());
        world().frame();
    }
}

TEST_F(Characters, MeleeChasesTheHeroAndStrikesAtItsInterval) {
    struct Case {
        const char* name;
        bool navigation;
        bool body;
    };
    const Case cases[] = {
        {"agent on the navigation mesh, round the wall", true, false},
        {"straight over the ground", false, false},
        {"straight, pushing its body", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.navigation);
        TestHero& h = hero();
        TestMelee& m = melee({0.f, 0.f, 10.f}, c.body, c.navigation);
        bool throughWall = false;
        int frames = 0;
        // Ends at the first blow that lands, or after 900 frames if the enemy never arrives.
        for (; frames < 900 && h.currentHealth == 100.f; ++frames) {
            world().frame();
            const Vec3 p = m.transform().position();
            // Remembers whether the enemy was ever inside the wall's footprint, x -3 to 3 and z
            // 4.5 to 5.5. The wall exists only in the navigation case, so only that case reads the
            // result.
            throughWall |= std::abs(p.x) < 3.f && std::abs(p.z - 5.f) < 0.5f;
        }
        ASSERT_LT(frames, 900) << "never reached the hero";
        EXPECT_EQ(m.target, h.entity());
        EXPECT_EQ(m.state(), MeleeState::Attack);
        EXPECT_EQ(animState(m), "Attack");
        EXPECT_LE(planarDistance(m.transform().position(), h.transform().position()), m.attackRange + 0.1f);
        EXPECT_EQ(h.currentHealth, 100.f - m.attackDamage);
        if (c.navigation) {
            EXPECT_FALSE(throughWall) << "walked the mesh, not straight through the wall";
            EXPECT_LT(planarDistance(m.getComponent<NavMeshAgent>()->destination(), h.transform().position()),
                      0.6f);
        }
        // The first blow has already landed, and two more intervals bring two more, which makes
        // three in all. The extra 0.1 s keeps the third from falling just outside.
        world().advanceSeconds(2.0 * m.attackInterval + 0.1);
        EXPECT_EQ(h.currentHealth, 100.f - 3.f * m.attackDamage);
    }
}

// Striking, it keeps turning to a hero stepping round it, however slowly time runs (a frame's turn then
// is smaller than the hairline it leaves alone), while a hero nudged by a hair turns it not at all.
TEST_F(Characters, StrikingMeleeTurnsToAHeroSteppingRoundItButNotToAHairlineNudge) {
    for (const float scale : {1.f, 0.05f}) {
        SCOPED_TRACE(scale);
        build(false);
        world().time().setTimeScale(scale);
        TestHero& h = hero();
        // Unturned, a character faces +z, and from here the hero lies straight along it.
        TestMelee& m = melee({0.f, 0.f, -1.5f}); // facing the hero already
        const auto facingError = [&] {
            const Vec3 wanted =
                glm::normalize(kits::planar(h.transform().position() - m.transform().position()));
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // gives NaN and the comparison would fail, so it is clamped first.
            return glm::degrees(std::acos(std::clamp(glm::dot(m.transform().forward(), wanted), -1.f, 1.f)));
        };
        world().frames(10);
        ASSERT_EQ(m.state(), MeleeState::Attack);
        EXPECT_LT(facingError(), 0.5f);
        h.transform().setPosition({0.8f, 0.f, 0.f}); // some 28 degrees round, still in reach
        world().frames(150);                         // 1.6 s at the slow scale's turn of 18 degrees a second
        EXPECT_EQ(m.state(), MeleeState::Attack);
        EXPECT_LT(facingError(), 0.5f);
        // Slowed, its last small turns stop up to the hairline short; at full speed the last one lands.
        if (scale != 1.f) continue;
        const Quat faced = m.transform().rotation();
        h.transform().setPosition({0.805f, 0.f, 0.f}); // a fifth of a degree
        world().frames(10);
        // Compared exactly: even a tiny turn would change the rotation.
        EXPECT_EQ(m.transform().rotation(), faced);
    }
}

TEST_F(Characters, MeleeTargetsOnlyALivingHeroInSight) {
    // The hero starts 40 away, out of sight, and is later moved to 20, which is within sight.
    TestHero& h = hero({0.f, 0.f, 40.f});
    TestMelee& m = melee({0.f, 0.f, 0.f});
    world().frames(10);
    EXPECT_FALSE(m.target) << "beyond sightRange";
    EXPECT_EQ(m.state(), MeleeState::Idle);
    EXPECT_EQ(m.transform().position(), Vec3(0.f));

    h.transform().setPosition({0.f, 0.f, 20.f});
    world().frame();
    EXPECT_EQ(m.target, h.entity());

    // The flag alone is set and health stays at 100, so losing the target shows that the enemy
    // goes by isDead.
    h.isDead = true;
    world().frame();
    EXPECT_FALSE(m.target) << "a dead hero is no target";
}

TEST_F(Characters, RetargetHookCanClaimThePass) {
    for (const bool claim : {false, true}) {
        SCOPED_TRACE(claim ? "claimed" : "not claimed");
        build(false);
        // Near enough to be seen, so the kit would choose the hero whenever the hook does not
        // claim the pass.
        TestHero& h = hero({0.f, 0.f, 5.f});
        TestMelee& m = melee({0.f, 0.f, 0.f});
        Entity decoy = world().createEntity("decoy");
        decoy.transform().setPosition({-5.f, 0.f, 0.f});
        if (claim) m.decoy = decoy;
        world().frames(3);
        EXPECT_EQ(m.retargets, 3) << "once per frame";
        EXPECT_EQ(m.target, claim ? decoy : h.entity());
    }
}

TEST_F(Characters, HeroDeathRunsTheHookOnceThenLogsOnce) {
    TestHero& h = hero();
    EXPECT_EQ(h.wakes, 1);
    world().frame();
    h.ApplyDamage(60.f);
    // The two blows add up to 120 against 100 health, so the second would go 20 below zero without
    // the floor.
    h.ApplyDamage(60.f);
    EXPECT_EQ(h.currentHealth, 0.f) << "not below";
    world().frame();
    EXPECT_EQ(h.depleted, 1);
    EXPECT_EQ(h.deathLinesAtHook, 0u) << "the hook runs before the kit's own death handling";
    EXPECT_TRUE(h.isDead);
    EXPECT_EQ(deathLines(), 1u);
    EXPECT_EQ(animState(h), "Death");

    const Vec3 at = h.transform().position();
    // Input, damage and a strike are all tried on the dead hero; none may move it, change its
    // animation or repeat the hook or the message.
    input().setAxis("Vertical", 1.f);
    h.ApplyDamage(10.f);
    h.Punch();
    world().advanceSeconds(1.0);
    EXPECT_EQ(h.depleted, 1);
    EXPECT_EQ(deathLines(), 1u);
    EXPECT_EQ(animState(h), "Death");
    EXPECT_LT(glm::distance(h.transform().position(), at), 1e-4f) << "stopped moving";
}

TEST_F(Characters, WakeHookRunsBeforeTheKitsWakeSteps) {
    // Built by hand, because the fixture's hero() sets health back to 100 after waking and would
    // hide the cap.
    Entity e = world().createEntity("hero");
    auto& h = e.addComponent<TestHero>(); // created at once: its entity is active
    EXPECT_EQ(h.wakes, 1);
    EXPECT_EQ(h.currentHealth, 50.f) << "the kit capped health to the maxHealth its hook set";
}

TEST_F(Characters, MeleeDeathRunsTheRetargetHookOnceThenDisables) {
    hero({0.f, 0.f, 5.f});
    TestMelee& m = melee({0.f, 0.f, 0.f});
    world().frame();
    m.takeDamage(60.f);
    // Leaves the enemy with 40 health, so this frame must not count as a death.
    world().frame();
    EXPECT_FALSE(m.isDead);
    m.takeDamage(60.f);
    // Several frames are run after the fatal blow, so that a hook repeated at zero health would
    // show in the count.
    world().frames(5);
    EXPECT_EQ(m.retargetsAtZeroHealth, 1);
    EXPECT_TRUE(m.isDead);
    EXPECT_FALSE(m.enabled());
    EXPECT_EQ(m.state(), MeleeState::Dead);
    EXPECT_EQ(animState(m), "Death");

    m.currentHealth = 0.f; // written directly by game code: still counted once
    m.setEnabled(true);
    world().frames(3);
    EXPECT_EQ(m.retargetsAtZeroHealth, 1);
}

TEST_F(Characters, DisabledControllersDoNothing) {
    TestHero& h = hero();
    TestMelee& m = melee({0.f, 0.f, 1.f});
    world().frame();
    // The frame above has already run the hook, so the later check compares with this count and
    // not with zero.
    const int retargets = m.retargets;
    // Both are disabled before their health is set to zero, so no frame sees them enabled with no
    // health left.
    h.setEnabled(false);
    m.setEnabled(false);
    input().setAxis("Horizontal", 1.f);
    h.currentHealth = 0.f;
    m.currentHealth = 0.f;
    world().advanceSeconds(2.0);
    EXPECT_LT(glm::length(h.transform().position()), 1e-4f);
    EXPECT_EQ(m.transform().position(), Vec3(0.f, 0.f, 1.f));
    EXPECT_FALSE(h.isDead);
    EXPECT_FALSE(m.isDead);
    EXPECT_EQ(h.depleted, 0);
    EXPECT_EQ(m.retargets, retargets);
    EXPECT_EQ(deathLines(), 0u);

    // Health is looked at in the frame, so the zero written while disabled leads to the hero's
    // death as soon as it is enabled again.
    h.setEnabled(true);
    world().frame();
    EXPECT_TRUE(h.isDead);
    EXPECT_EQ(deathLines(), 1u);
}

TEST_F(Characters, SubclassesRegisterWithTheKitsFieldsAndOperations) {
    const ClassInfo* info = t->registry.find("TestHero");
    // Stops the test here if the class is unknown, since the next line dereferences the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->findField("deathMessage"), nullptr);
    TestHero& h = hero();
    world().frame();
    // Calls the inherited operation by name through the registry; 25 off 100 leaves 75.
    EXPECT_TRUE(world().call(h, "ApplyDamage", Arg(25.f)));
    EXPECT_EQ(h.currentHealth, 75.f);
}

TEST(FollowCameraKit, FindsTheTaggedHeroSnapsBehindItAndCatchesUpSmoothly) {
    // Uses a world of its own with just the camera class registered, as following needs neither
    // physics nor navigation.
    ClassRegistry registry;
    registry.add<kits::FollowCamera>("FollowCamera");
    World world(registry);
    auto& camera = world.createEntity("camera").addComponent<kits::FollowCamera>();
    camera.offset = {0.f, 5.f, -8.f};
    world.frame();
    EXPECT_FALSE(camera.target) << "nothing to follow yet";
    Entity hero = world.createEntity("hero");
    hero.setTag("Player");
    hero.transform().setPosition({10.f, 0.f, 0.f});
    world.frame();
    EXPECT_EQ(camera.target, hero);
    EXPECT_NEAR(glm::distance(camera.transform().position(), Vec3(10.f, 5.f, -8.f)), 0.f, 1e-4f)
        << "snaps at first";
    // The camera sits 5 up and 8 behind. A direction of 3.8 down over 8 forward meets the hero at
    // height 1.2, so the camera aims above its feet.
    EXPECT_GT(glm::dot(camera.transform().forward(), glm::normalize(Vec3(0.f, -3.8f, 8.f))), 0.999f)
        << "looks at it";
    // A sudden move of 10 units. One frame later the camera must lie strictly between the old and
    // the new place, and 120 frames later within 0.01 of the new one.
    hero.transform().setPosition({20.f, 0.f, 0.f});
    world.frame();
    const float x = camera.transform().position().x;
    EXPECT_GT(x, 10.f);
    EXPECT_LT(x, 20.f) << "eases towards the new place instead of jumping";
    world.frames(120);
    EXPECT_NEAR(camera.transform().position().x, 20.f, 0.01f);
}
