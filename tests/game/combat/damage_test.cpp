/*
 * Plays the combat rules in the test_combat scene by calling the handlers directly: rounds are
 * given hand-made contacts or told to explode, units take damage, and the results are read back as
 * hit points, velocities, spawned effects and recorded SetDamage messages. Damage and messages can
 * be checked as soon as a call returns, while pushes, fuses and removals need time to run first.
 * Tests with a table of cases reload the scene for each row.
 */
#include "support/game_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/damage_manager.h"
#include "game/combat/damage_shoot.h"
#include "game/combat/instant_death.h"
#include "game/flow/level_manager.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/character/third_person_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using game::DamageManager;
using game::DamageShoot;

namespace {

class Combat : public ::testing::Test {
protected:
    // Also called by hand to start a case from a newly loaded scene, so it must forget the
    // messages recorded before. An entity is listed when it is sent SetDamage, whether or not
    // anything on it handles the message.
    void SetUp() override {
        setDamageTo.clear();
        g.load("test_combat");
        g.world().frame();
        g.world().observeCalls([this](Entity e, const Behaviour*, std::string_view op, const Arg&) {
            if (op == "SetDamage") setDamageTo.push_back(e.name());
        });
    }
    // A round at `position`, made as a launcher would: its components set before its first frame.
    DamageShoot& round(const Vec3& position, bool explosive, const char* tag = "missile") {
        const Entity e = g.world().createEntity("Round");
        e.setTag(tag);
        e.transform().setPosition(position);
        auto& shoot = e.addComponent<DamageShoot>();
        shoot.Explosive = explosive;
        // 30 off 100 hit points leaves the 70 that the blast checks expect.
        shoot.damageAmount = 30;
        shoot.ExplosionRadius = 8.f;
        shoot.impactEffect = {"Explosion"};
        shoot.waterImpactEffect = {"WaterSplash"};
        return shoot;
    }
    // Calls the contact handler directly, so the round's own position does not decide what it
    // hits. The ASSERT leaves this helper, not the calling test.
    void touch(DamageShoot& shoot, const std::string& path) {
        Collision c;
        c.entity = g.find(path);
        ASSERT_TRUE(c.entity) << path;
        shoot.onCollisionEnter(c);
    }
    float heroHealth() {
        return g.find("/Player").getComponent<kits::ThirdPersonController>()->currentHealth;
    }
    int hp(const char* path) { return g.find(path).getComponent<DamageManager>()->HP; }
    bool exists(const char* name) { return static_cast<bool>(g.find(name)); }
    Vec3 velocity(const char* path) { return g.find(path).getComponent<RigidBody>()->velocity(); }

    test::GameWorld g;
    std::vector<std::string> setDamageTo;
};

struct ContactCase {
    const char* rule;
    const char* other;
    bool explosive;
    float heroHealth;
    int helicopterHp; // the round sits beside the helicopter: its HP shows whether a blast went off
    bool spent;
    const char* effect; // the effect left behind, or null
};

} // namespace

// What is touched decides before the round's own settings do. The hero loses a fixed 5, from 100
// to 95, and no blast follows even for an explosive round. Water and a wall do set off an
// explosive round, and the helicopter beside it drops from 100 to 70. A round that flies through
// stays unspent and leaves no effect.
TEST_F(Combat, ContactOrderDecidesWhetherARoundPassesHurtsOrExplodes) {
    const ContactCase cases[] = {
        {"explosive round on the hero: exactly 5 and no area damage", "/Player", true, 95.f, 100, true,
         "Explosion(Clone)"},
        {"plain round on the hero: 5 whatever damageAmount is", "/Player", false, 95.f, 100, true,
         "Explosion(Clone)"},
        {"a Particle volume is flown through", "/Mist", true, 100.f, 100, false, nullptr},
        {"a volume of the round's own tag is flown through", "/Tagged_missile", true, 100.f, 100, false,
         nullptr},
        {"explosive round on water: splash, area damage, no direct damage", "/Water", true, 100.f, 70, true,
         "WaterSplash(Clone)"},
        {"plain round on water: splash only", "/Water", false, 100.f, 100, true, "WaterSplash(Clone)"},
        {"explosive round on a bare wall: area damage only", "/Wall", true, 100.f, 70, true,
         "Explosion(Clone)"},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.rule);
        SetUp(); // a fresh scene per case
        // 3 units away is well within the blast radius of 8, so hit points still at 100 mean there
        // was no blast.
        const Vec3 besideHelicopter =
            g.find("/HelicopterEnemy").transform().position() + Vec3{0.f, 0.f, -3.f};
        DamageShoot& shoot = round(besideHelicopter, c.explosive);
        touch(shoot, c.other);
        EXPECT_FLOAT_EQ(heroHealth(), c.heroHealth);
        EXPECT_EQ(hp("/HelicopterEnemy"), c.helicopterHp);
        EXPECT_EQ(shoot.spent(), c.spent);
        if (c.effect) {
            EXPECT_TRUE(exists(c.effect));
        } else {
            EXPECT_FALSE(exists("Explosion(Clone)") || exists("WaterSplash(Clone)"));
        }
        if (c.effect && std::string(c.effect) == "WaterSplash(Clone)") {
            EXPECT_FALSE(exists("Explosion(Clone)"));
        }
    }
}

TEST_F(Combat, HitedActiveOffIgnoresEveryContactAndAFuseNeverExplodes) {
    DamageShoot& ignoring = round({0.f, 1.f, 0.f}, true);
    ignoring.HitedActive = false;
    touch(ignoring, "/Player");
    EXPECT_FALSE(ignoring.spent());
    EXPECT_FLOAT_EQ(heroHealth(), 100.f);

    // Placed on the helicopter itself, where a blast could not miss it. The fuse is 0.5 s: the
    // round is live after 0.45 s and has ended 0.1 s later.
    DamageShoot& fused = round(g.find("/HelicopterEnemy").transform().position(), true);
    fused.TimeActive = 0.5f;
    const engine::Ref<DamageShoot> fusedRound(&fused); // the fuse may remove it: never read it after that
    g.world().advanceSeconds(0.45);
    ASSERT_TRUE(fusedRound);
    EXPECT_FALSE(fusedRound->spent());
    g.world().advanceSeconds(0.1);
    // The reference is tested first, so that spent() is not read from a removed component.
    EXPECT_TRUE(!fusedRound || fusedRound->spent());
    EXPECT_EQ(hp("/HelicopterEnemy"), 100) << "a fuse ends the round quietly even when explosive";
}

// The random fuse is written back to TimeActive by the end of the first frame, between half the
// given value and the whole of it. Twenty rounds are tried because a single draw could land in the
// range by chance.
TEST_F(Combat, ARandomFuseOfFourLiesBetweenTwoAndFourAndARoundLivesAtMostFiveSeconds) {
    for (int i = 0; i < 20; ++i) {
        DamageShoot& shoot = round({float(i), 1.f, -30.f}, false);
        shoot.TimeActive = 4.f;
        shoot.RandomTimeActive = true;
        g.world().frame();
        EXPECT_GE(shoot.TimeActive, 2.f);
        EXPECT_LE(shoot.TimeActive, 4.f);
    }
    // Keeps the entity and not the component, since the last check comes after the round is
    // removed: present at 4.9 s, gone by 5.1 s.
    const Entity lasting = round({0.f, 1.f, -40.f}, false).entity();
    g.world().advanceSeconds(4.9);
    EXPECT_TRUE(lasting.valid());
    g.world().advanceSeconds(0.2);
    EXPECT_FALSE(lasting.valid());
}

// The crate is sent SetDamage but has nothing to receive it, so the log complains once. Comparing
// the whole list also shows that no other entity was addressed.
TEST_F(Combat, APlainRoundOnADamageControlPassesItsDamageOnceThenDetonatesWithoutABlast) {
    DamageShoot& shoot = round({6.f, 0.5f, -1.f}, false);
    touch(shoot, "/Crate");
    EXPECT_EQ(setDamageTo, (std::vector<std::string>{"Crate"}));
    EXPECT_TRUE(shoot.spent());
    EXPECT_EQ(hp("/HelicopterEnemy"), 100);
    const auto& lines = g.log().lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SendMessage SetDamage has no receiver!"), 1);
}

TEST_F(Combat, AreaDamageGoesToTheShipNotItsShapePushesUnitsAndNeverPushesAJet) {
    // Beside the ship's "Destroyer" shape, the crate and the jet at once.
    g.find("/Crate").transform().setPosition({17.f, 0.5f, 10.f});
    g.find("/f16a").transform().setPosition({14.f, 4.f, 12.f});
    DamageShoot& shoot = round({16.f, 1.f, 10.f}, true);
    // Ship and crate are sent a message, while the jet's DamageManager loses 30 directly. The ship
    // is hit through its child shape, so the message must name the parent, and once.
    shoot.ExplosionDamage();
    EXPECT_EQ(std::count(setDamageTo.begin(), setDamageTo.end(), "Ship"), 1);
    EXPECT_EQ(std::count(setDamageTo.begin(), setDamageTo.end(), "Destroyer"), 0);
    EXPECT_EQ(std::count(setDamageTo.begin(), setDamageTo.end(), "Crate"), 1);
    EXPECT_EQ(hp("/f16a"), 70);
    // Pushes show as velocity after physics has run, so time must pass before the checks below.
    g.world().advanceSeconds(0.05);
    EXPECT_GT(glm::length(velocity("/Ship")), 0.1f) << "the parent takes the push";
    EXPECT_GT(glm::length(velocity("/Crate")), 0.1f);
    EXPECT_LT(glm::length(velocity("/f16a")), 1e-4f) << "jets are damaged, never pushed";
}

// A blast's pushes land once it has dealt all its damage. One set off during it (by the damage it deals
// the crate, as a death that explodes would) pushes every unit as well: neither blast loses or repeats
// the other's pushes.
TEST_F(Combat, ABlastSetOffDuringAnotherPushesEachUnitOnceMore) {
    // Returns the horizontal speeds of crate and ship after one physics step, with or without the
    // second blast. Reloading makes both runs start alike, so the ratio of their speeds tells how
    // many pushes landed.
    const auto speedsAfter = [this](bool chained) {
        SetUp();
        g.find("/Crate").transform().setPosition({17.f, 0.5f, 10.f});
        g.systems().physics.syncTransforms();
        DamageShoot& outer = round({16.f, 1.f, 10.f}, true);
        DamageShoot& inner = round({16.f, 1.f, 10.f}, true);
        // Turned true by std::exchange before the inner blast starts. That blast sends the crate
        // SetDamage again and re-enters this observer, which would otherwise set it off without
        // end. In the unchained run the exchange is not reached and the flag stays false.
        bool fired = false;
        g.world().observeCalls([&](Entity e, const Behaviour*, std::string_view op, const Arg&) {
            // The ship's push is dealt and waiting by then.
            if (op == "SetDamage" && e.name() == "Crate" && chained && !std::exchange(fired, true))
                inner.ExplosionDamage();
        });
        outer.ExplosionDamage();
        EXPECT_EQ(fired, chained);
        g.world().frame(kPhysicsStepNs);
        // Height is left out: gravity adds the same downward speed after one blast or two and
        // would pull the ratio away from 2.
        const auto across = [this](const char* path) {
            const Vec3 v = velocity(path);
            return glm::length(Vec3(v.x, 0.f, v.z));
        };
        return std::pair{across("/Crate"), across("/Ship")};
    };
    const auto [crate, ship] = speedsAfter(false);
    const auto [crateTwice, shipTwice] = speedsAfter(true);
    // Both speeds are divisors below, so they must be clearly above zero before the ratios mean
    // anything.
    ASSERT_GT(crate, 0.01f);
    ASSERT_GT(ship, 0.001f);
    EXPECT_NEAR(crateTwice / crate, 2.f, 0.05f);
    EXPECT_NEAR(shipTwice / ship, 2.f, 0.05f);
}

// Smoke begins below 60: 41 off 100 leaves 59 and smokes, 40 leaves 60 and does not.
TEST_F(Combat, SmokeStartsAtFiftyNineHitPointsAndNotAtSixty) {
    const struct {
        int damage;
        int hp;
        bool smoking;
    } cases[] = {{41, 59, true}, {40, 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        SetUp();
        DamageManager* heli = g.find("/HelicopterEnemy").getComponent<DamageManager>();
        heli->ApplyDamage(c.damage, {});
        EXPECT_EQ(heli->HP, c.hp);
        EXPECT_EQ(g.find("/HelicopterEnemy/Smoke").getComponent<ParticleEmitter>()->emit, c.smoking);
        EXPECT_TRUE(exists("Spark(Clone)")) << "every hit shows the hit effect";
    }
}

TEST_F(Combat, ExactlyZeroHitPointsDiesAndTheWreckFliesOnWithTheUnitsVelocity) {
    const Entity heli = g.find("/HelicopterEnemy");
    heli.getComponent<RigidBody>()->setVelocity({0.f, 0.f, 12.f});
    heli.getComponent<DamageManager>()->ApplyDamage(99, {});
    g.world().frame();
    EXPECT_TRUE(heli.valid()) << "one hit point left";
    heli.getComponent<DamageManager>()->ApplyDamage(1, {});
    // The wreck is created during the killing call, so it can be found before the next frame,
    // while the dead unit is still there.
    const Entity wreck = g.find("WreckDebris(Clone)");
    ASSERT_TRUE(wreck);
    EXPECT_NEAR(glm::length(wreck.getComponent<RigidBody>()->velocity() - Vec3{0.f, 0.f, 12.f}), 0.f, 1e-4f);
    g.world().frame();
    EXPECT_FALSE(heli.valid()) << "removed at the end of the frame of the killing hit";
}

// The killer's tag picks the death effect. The full 100 is dealt in one hit, so the death belongs
// to this killer alone.
TEST_F(Combat, AKillerTaggedWaterOrTerrainLeavesItsDeathEffectInsteadOfTheWreck) {
    const struct {
        const char* killerTag;
        const char* effect;
    } cases[] = {{"water", "WaterSplash(Clone)"}, {"Terrain", "GroundBlast(Clone)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killerTag);
        SetUp();
        const Entity killer = g.world().createEntity("Killer");
        killer.setTag(c.killerTag);
        g.find("/HelicopterEnemy").getComponent<DamageManager>()->ApplyDamage(100, killer);
        EXPECT_TRUE(exists(c.effect));
        EXPECT_FALSE(exists("WreckDebris(Clone)"));
    }
}

TEST_F(Combat, AnInstantKillCountsOnceEvenWhenTwoEnemiesTouchInOneStep) {
    auto& manager = g.world().createEntity("GameController").addComponent<game::LevelManager>();
    manager.Objectives = 3;
    const Entity second = g.world().createEntity("MeleeEnemy2");
    second.setTag("Enemy");
    auto& secondAi = second.addComponent<kits::MeleeAIController>();
    secondAi.setEnabled(false);
    auto& kill = g.find("/Player").addComponent<game::InstantDeath>();
    kill.deathBlast = {"Spark"};
    // Both contacts are handed over with no frame between them, as in one physics step. The first
    // kills its enemy, takes Objectives from 3 to 2 and leaves firstTime false; the second must
    // not change the count, currentEnemy or its own enemy's health.
    for (const char* path : {"/MeleeEnemy1", "/MeleeEnemy2"}) {
        TriggerContact contact;
        contact.entity = g.find(path);
        kill.onTriggerEnter(contact);
    }
    EXPECT_EQ(manager.Objectives, 2);
    EXPECT_FALSE(kill.firstTime);
    EXPECT_EQ(kill.currentEnemy, g.find("/MeleeEnemy1"));
    EXPECT_FLOAT_EQ(g.find("/MeleeEnemy1").getComponent<kits::MeleeAIController>()->currentHealth, 0.f);
    EXPECT_FLOAT_EQ(secondAi.currentHealth, secondAi.maxHealth) << "the second contact changes nothing";
    ASSERT_TRUE(kill.tempRef);
    EXPECT_FALSE(kill.tempRef.transform().parent()) << "the blast is left where it appeared";
}

TEST_F(Combat, TheContentCheckNamesAnUntaggedRoundAndAFlyingEnemyWithAnUnknownName) {
    std::vector<DataError> errors;
    ReadContext ctx;
    ctx.errors = &errors;
    ctx.file = "templates/x.json";
    const Entity untagged = g.world().createEntity("Round");
    untagged.addComponent<DamageShoot>().checkData(ctx);
    const Entity misnamed = g.world().createEntity("Helicopter");
    misnamed.addComponent<DamageManager>().checkData(ctx);
    const Entity good = g.world().createEntity("Round2");
    good.setTag("bullet");
    good.addComponent<DamageShoot>().checkData(ctx);
    // The tagged round adds no error, so two remain, in the order of the checkData calls. An
    // ASSERT, because the next lines index the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text().find("got \"Untagged\""), std::string::npos) << errors[0].text();
    EXPECT_NE(errors[1].text().find("got \"Helicopter\""), std::string::npos) << errors[1].text();
}

// Blasts know aircraft by their exact names, as the shared table gives them; "(Clone)" names are rows of
// their own. A spawned copy left under "f16a(Clone)" is therefore an ordinary unit to a blast: pushed, its
// hit points untouched, and the content fault is told once, naming the unit.
TEST_F(Combat, ABlastKnowsAircraftByExactNameAnUnrenamedCopyIsPushedNotDamagedAndToldOnce) {
    // The handle is taken before the renaming, after which the path /f16a no longer leads to this
    // unit.
    const Entity copy = g.find("/f16a");
    copy.setName("f16a(Clone)");
    copy.transform().setPosition({14.f, 4.f, 12.f});
    // Two blasts, so that the count of 1 at the end shows the fault is not repeated.
    for (int blast = 0; blast < 2; ++blast)
        round({16.f, 1.f, 10.f}, true).ExplosionDamage();
    EXPECT_EQ(copy.getComponent<DamageManager>()->HP, 100);
    g.world().advanceSeconds(0.05);
    EXPECT_GT(glm::length(copy.getComponent<RigidBody>()->velocity()), 0.1f);
    const auto& lines = g.log().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("/f16a(Clone): DamageShoot: a DamageManager unit named "
                                              "\"f16a(Clone)\" is not one of the aircraft names") !=
                                       std::string::npos;
                            }),
              1);
}
