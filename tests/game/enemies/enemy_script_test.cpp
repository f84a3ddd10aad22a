#include "support/game_world.h"

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/effects/hit_feedback.h"
#include "game/enemies/enemy_script.h"
#include "game/flow/level_manager.h"
#include "game/hero/close_attacks.h"
#include "game/hero/hero_controller.h"
#include "game/hero/melee_enemy_ai.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/minimap/minimap_marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;
using game::EnemyScript;

namespace {

// The training level with its fighter left out: the hero alone at its spawn, soldiers placed by the test.
class Soldiers : public ::testing::Test {
protected:
    void SetUp() override {
        g.load("gameplay");
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
        hero = game::SpawnPrefabs::currentPlayer;
        hero.getComponent<game::HeroController>()->currentHealth = 1e6f; // stays up through any burst
        manager = g.find("/GameController").getComponent<game::LevelManager>();
    }
    // A soldier `distance` metres ahead of the hero, facing it, named as the scene names them.
    EnemyScript* soldier(float distance, float x = 0.f) {
        const Entity e = g.world().scenes().spawn(TemplateRef{"PatrolBot"}, besideHero(x, distance),
                                                  fromEuler({0.f, 180.f, 0.f}));
        e.setName("PatrolBot");
        auto* s = e.getComponent<EnemyScript>();
        s->maxRange = 900.f; // 30 m
        return s;
    }
    // A point `z` metres ahead of the hero's spawn (along +z) and `x` to its side, on the ground.
    static Vec3 besideHero(float x, float z, float y = 0.f) {
        const Vec3 p = game::SpawnPrefabs::currentPlayer.transform().position();
        return {p.x + x, y, p.z + z};
    }
    static bool stopped(EnemyScript* s) { return s->getComponent<NavMeshAgent>()->isStopped(); }

    test::GameWorld g;
    Entity hero;
    game::LevelManager* manager = nullptr;
};

} // namespace

// One flag for all: a soldier in range but beyond the firing distance clears it for the soldiers after
// it, one within it sets it for them; each reads what the one before left.
TEST_F(Soldiers, TheSharedFireFlagDecidesWhoStopsAndFiresByTickOrder) {
    struct Case {
        const char* name;
        std::vector<float> distances; // in creation (tick) order; 5 m is within firing distance, 15 m not
        std::vector<bool> stopsAndFires;
    };
    const std::vector<Case> cases = {
        {"near then far", {5.f, 15.f}, {false, true}},
        {"far then near", {15.f, 5.f}, {true, false}},
        {"near, near, far", {5.f, 5.f, 15.f}, {false, true, true}},
        {"near, far, near", {5.f, 15.f, 5.f}, {true, true, false}},
        {"two near", {5.f, 5.f}, {true, true}},
    };
    for (const Case& c : cases) {
        test::GameWorld w;
        w.load("gameplay");
        w.click("/Canvas/InstructionPanel/OkButton");
        w.world().frame();
        game::SpawnPrefabs::currentPlayer.getComponent<game::HeroController>()->currentHealth = 1e6f;
        std::vector<EnemyScript*> squad;
        float x = -3.f;
        for (const float d : c.distances) {
            const Entity e = w.world().scenes().spawn(TemplateRef{"PatrolBot"}, besideHero(x, d), kIdentity);
            x += 3.f;
            e.setName("PatrolBot");
            squad.push_back(e.getComponent<EnemyScript>());
            squad.back()->maxRange = 900.f;
        }
        // With the clock under a second the first burst starts at once (its start time is 0): shots come
        // within this time from every soldier that stops to fire.
        w.world().advanceSeconds(2.0);
        for (std::size_t i = 0; i < squad.size(); ++i) {
            EXPECT_EQ(stopped(squad[i]), c.stopsAndFires[i])
                << c.name << ": soldier " << i << " stopped " << squad[i]->playerPos.x << " "
                << squad[i]->playerPos.z << " " << squad[i]->isInRange;
            EXPECT_EQ(squad[i]->lastShootTime > 0.f, c.stopsAndFires[i])
                << c.name << ": soldier " << i << " fired";
        }
    }
}

TEST_F(Soldiers, OutOfRangeASoldierIdlesWhileAnotherFires) {
    EnemyScript* near = soldier(5.f);
    EnemyScript* away = soldier(40.f, 3.f); // 1600 > 900
    g.world().advanceSeconds(3.0);
    EXPECT_GT(near->lastShootTime, 0.f);
    EXPECT_FALSE(away->isInRange);
    EXPECT_TRUE(stopped(away));
    EXPECT_EQ(away->getComponent<Animator>()->currentState(), "idle_2");
    EXPECT_EQ(away->lastShootTime, 0.f);
}

// Bursts run on the game clock: the first shot after entering fire mode comes a little over the rest time
// later, two shots a burst half a second apart, then a rest again - at any time scale.
TEST_F(Soldiers, BurstsAndRestsFollowTheGameClockAtAnyScale) {
    for (const float scale : {1.f, 0.5f}) {
        test::GameWorld w;
        w.load("gameplay");
        w.click("/Canvas/InstructionPanel/OkButton");
        w.world().frame();
        game::SpawnPrefabs::currentPlayer.getComponent<game::HeroController>()->currentHealth = 1e6f;
        w.world().advanceSeconds(1.5); // a clock past one burst's length: fire mode starts with a pause
        w.world().time().setTimeScale(scale);
        const Entity e = w.world().scenes().spawn(TemplateRef{"PatrolBot"}, besideHero(0.f, 5.f), kIdentity);
        e.setName("PatrolBot");
        auto* s = e.getComponent<EnemyScript>();
        s->maxRange = 900.f;
        float firedAt = -1.f;
        std::vector<float> shots;
        while (w.world().time().time() < 14.f) {
            const float before = s->lastShootTime;
            w.world().frame();
            if (firedAt < 0.f && EnemyScript::attack) firedAt = w.world().time().time();
            if (s->lastShootTime != before) shots.push_back(s->lastShootTime);
        }
        ASSERT_GE(shots.size(), 4u) << "scale " << scale;
        const float frame = w.world().time().deltaTime();
        const float firstWait = shots[0] - firedAt;
        EXPECT_GT(firstWait, 2.f) << "scale " << scale;
        EXPECT_LT(firstWait, 2.f + 3.f * frame) << "scale " << scale;
        EXPECT_GT(shots[1] - shots[0], 0.5f);
        EXPECT_LT(shots[1] - shots[0], 0.5f + 2.f * frame);
        EXPECT_GT(shots[2] - shots[0], 3.f) << "no third shot in a burst, then a rest of over 2 s";
        EXPECT_LT(shots[2] - shots[0], 3.f + 4.f * frame);
    }
}

TEST_F(Soldiers, DamageLowersHealthAndScalesBothStripsByAHundred) {
    struct Case {
        const char* name;
        std::vector<int> hits;
        float health;
        bool dead;
    };
    const std::vector<Case> cases = {
        {"four kicks", {20, 20, 20, 20}, 20.f, false},
        {"five kicks", {20, 20, 20, 20, 20}, 0.f, true},
        {"one instant kill", {110}, -10.f, true},
        {"exactly a hundred", {60, 40}, 0.f, true},
    };
    for (const Case& c : cases) {
        EnemyScript* s = soldier(20.f, static_cast<float>(&c - cases.data()) * 3.f);
        g.world().frame();
        for (const int hit : c.hits)
            s->ApplyDamage(hit);
        EXPECT_FLOAT_EQ(s->health, c.health) << c.name;
        EXPECT_EQ(s->isdead, c.dead) << c.name;
        for (const Entity& strip : s->enemyhealtsprite)
            EXPECT_FLOAT_EQ(strip.transform().localScale().x, c.health / 100.f) << c.name;
    }
}

TEST_F(Soldiers, FiveKicksOfTheHerosKickVolumeKillASoldierAndOnlyPatrolBotIsHurt) {
    EnemyScript* s = soldier(20.f);
    g.world().frame();
    auto* kick = hero.transform().find("LeftKick").getComponent<game::KickDamageEnemy>();
    ASSERT_NE(kick, nullptr);
    s->entity().setName("Soldier");
    kick->onTriggerEnter(TriggerContact{nullptr, s->entity(), nullptr});
    EXPECT_FLOAT_EQ(s->health, 100.f) << "a kick reads the name, not the component";
    s->entity().setName("PatrolBot");
    for (int i = 0; i < 5; ++i)
        kick->onTriggerEnter(TriggerContact{nullptr, s->entity(), nullptr});
    EXPECT_TRUE(s->isdead);
}

// Through physics, not a delivered contact: the kick volume opens in front of the hero each time, so a
// soldier standing at kicking distance takes every kick, the fifth its last - also after a kick on a
// fighter (a volume that shuts for good on a fighter would leave the soldiers unkickable).
TEST_F(Soldiers, EveryKickAtASoldierInReachLandsThroughPhysics) {
    manager->Objectives = 50; // the level goes on (a won level stops the clock)
    for (const char* heroTemplate : {"HeroWeb", "HeroFlyer", "HeroSpeedster"}) {
        const Entity kicker =
            g.world().scenes().spawn(TemplateRef{heroTemplate}, besideHero(20.f, 0.f), kIdentity);
        const Entity fighter = g.world().scenes().spawn(TemplateRef{"MeleeFighter"}, besideHero(20.f, 1.3f),
                                                        fromEuler({0.f, 180.f, 0.f}));
        fighter.getComponent<game::MeleeEnemyAI>()->setEnabled(false);
        g.world().frames(2);
        kicker.getComponent<game::HeroController>()->Kick();
        g.world().advanceSeconds(0.85);
        ASSERT_LT(fighter.getComponent<game::MeleeEnemyAI>()->currentHealth, 100.f) << heroTemplate;
        g.world().remove(fighter);
        g.world().frame();
        EnemyScript* s = soldier(1.3f, 20.f);
        s->maxRange = 0.f; // stands still: a soldier in range would fire and turn
        g.world().frames(2);
        auto* controller = kicker.getComponent<game::HeroController>();
        for (int kick = 1; kick <= 5; ++kick) {
            controller->Kick();
            g.world().advanceSeconds(0.85);
            EXPECT_FLOAT_EQ(s->health, 100.f - 20.f * static_cast<float>(kick))
                << heroTemplate << " kick " << kick;
        }
        EXPECT_TRUE(s->isdead) << heroTemplate;
        g.world().remove(kicker);
        g.world().remove(s->entity());
        g.world().frame();
    }
}

// A hit shows on the soldier as on a fighter: a white flash of its model and a spark; its body takes no more.
TEST_F(Soldiers, AHitFlashesAndSparksTheSoldierButNotItsBody) {
    EnemyScript* s = soldier(20.f);
    g.world().frame();
    auto* feedback = s->getComponent<game::HitFeedback>();
    ASSERT_NE(feedback, nullptr);
    s->ApplyDamage(20);
    g.world().frame();
    EXPECT_EQ(feedback->hits(), 1);
    EXPECT_GT(s->entity().getComponentInChildren<SkinnedMeshRenderer>()->flash, 0.f);
    EXPECT_TRUE(g.world().find("Spark(Clone)"));
    s->ApplyDamage(110);
    g.world().frame();
    EXPECT_EQ(feedback->hits(), 2) << "the killing hit shows too";
    s->ApplyDamage(20);
    g.world().frame();
    EXPECT_EQ(feedback->hits(), 2) << "a body does not flinch";
}

TEST_F(Soldiers, ADeathCountsOnceAndLeavesABodyThatNeitherFiresNorTurns) {
    EnemyScript* s = soldier(5.f);
    const Entity body = s->entity();
    g.world().advanceSeconds(3.0);
    ASSERT_GT(s->lastShootTime, 0.f);
    manager->Objectives = 5; // the level goes on (a won level stops the clock)
    const int objectives = manager->Objectives;
    s->ApplyDamage(100);
    EXPECT_EQ(body.getComponent<Animator>()->currentState(), "die_knees");
    s->ApplyDamage(20);
    EXPECT_EQ(manager->Objectives, objectives - 1);
    EXPECT_FLOAT_EQ(s->health, -20.f);
    EXPECT_EQ(body.getComponent<Animator>()->currentState(), "get_damage") << "a hit on a body still plays";
    EXPECT_FALSE(body.transform().find("enemyhealth").activeSelf());
    g.world().frame();
    EXPECT_EQ(body.getComponent<kits::MinimapMarker>(), nullptr);

    const float lastShot = s->lastShootTime;
    const Quat facing = body.transform().rotation();
    hero.transform().setPosition(body.transform().position() +
                                 Vec3(4.f, 0.f, -1.f)); // beside it: a live soldier would turn and fire
    g.world().advanceSeconds(3.9);
    EXPECT_EQ(s->lastShootTime, lastShot);
    EXPECT_NE(body.getComponent<RigidBody>(), nullptr) << "the body keeps its physics for 4 s";
    g.world().advanceSeconds(0.2);
    EXPECT_TRUE(body.valid()) << "the body stays";
    EXPECT_EQ(body.getComponent<RigidBody>(), nullptr);
    EXPECT_EQ(body.getComponent<EnemyScript>(), nullptr);
    std::vector<Collider*> shapes;
    body.getComponentsInChildren(shapes, true);
    ASSERT_FALSE(shapes.empty());
    for (const Collider* shape : shapes)
        EXPECT_FALSE(shape->enabled());
    EXPECT_LT(angle(body.transform().rotation(), facing), 0.01f);
    EXPECT_EQ(manager->Objectives, objectives - 1);
    EXPECT_EQ(std::count(g.log().lines().begin(), g.log().lines().end(), "Here ending"), 1);
}

TEST_F(Soldiers, TheLastSoldierDownEndsTheLevel) {
    manager->Objectives = 1;
    EnemyScript* s = soldier(20.f);
    g.world().frame();
    s->ApplyDamage(110);
    g.world().advanceSeconds(2.1);
    EXPECT_TRUE(g.find("/Canvas/LevelComplete"));
}

// The soldiers' rounds reach the hero through the character kit's health, 5 a hit, and can kill it.
TEST_F(Soldiers, RoundsTakeFiveAHitFromTheHeroUntilTheLevelIsLost) {
    auto* controller = hero.getComponent<game::HeroController>();
    controller->currentHealth = 10.f;
    const Entity round = g.world().scenes().spawn(TemplateRef{"bullet_enemy"}, besideHero(0.f, 4.f, 1.f),
                                                  fromEuler({0.f, 180.f, 0.f}));
    g.world().advanceSeconds(0.3);
    EXPECT_FLOAT_EQ(controller->currentHealth, 5.f);
    EXPECT_FALSE(round.valid()) << "a round that hits is spent";
    g.world().scenes().spawn(TemplateRef{"bullet_enemy"}, besideHero(0.f, 4.f, 1.f),
                             fromEuler({0.f, 180.f, 0.f}));
    g.world().advanceSeconds(0.3);
    EXPECT_TRUE(controller->isDead);
    g.world().advanceSeconds(2.1);
    EXPECT_TRUE(g.find("/Canvas/LevelFailed"));
}

// A soldier or fighter placed inside a building can neither reach the hero nor be reached: every one of
// every level starts in the open, on ground no solid shape of the city fills.
TEST(LevelPlacement, EverySoldierAndFighterStartsInTheOpen) {
    test::GameWorld g;
    g.load("gameplay");
    std::vector<EnemyScript*> soldiers;
    g.find("/Levels").getComponentsInChildren(soldiers, true);
    std::vector<game::MeleeEnemyAI*> fighters;
    g.find("/Levels").getComponentsInChildren(fighters, true);
    ASSERT_GE(soldiers.size(), 6u);
    ASSERT_GE(fighters.size(), 10u);
    std::vector<Entity> enemies;
    for (const EnemyScript* s : soldiers)
        enemies.push_back(s->entity());
    for (const game::MeleeEnemyAI* f : fighters)
        enemies.push_back(f->entity());
    std::vector<Collider*> inside;
    for (const Entity& e : enemies) {
        g.world().services().physics->overlapSphere(e.transform().position() + Vec3(0.f, 1.f, 0.f), 0.4f,
                                                    kAllLayers, inside, false);
        for (const Collider* c : inside)
            ADD_FAILURE() << g.world().pathOf(e) << " starts inside " << g.world().pathOf(c->entity());
    }
}

// The shared flag sends a near soldier after a far one back to chasing every tick, so it walks right up
// to the hero: it stops short of it, and does not shove the hero along.
TEST_F(Soldiers, ASoldierChasingRightUpToTheHeroStopsShortAndDoesNotShoveIt) {
    EnemyScript* near = soldier(5.f);
    soldier(20.f, 3.f); // beyond firing distance: clears the flag after the near one every tick
    const Vec3 start = hero.transform().position();
    float closest = 1e9f;
    for (int i = 0; i < 60 * 20; ++i) {
        g.world().frame();
        const Vec3 d = near->transform().position() - hero.transform().position();
        closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    const Vec3 moved = hero.transform().position() - start;
    EXPECT_LT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 0.5f) << "the hero was shoved";
    EXPECT_GT(closest, 1.f) << "the soldier walked into the hero"; // their radii add up to 0.8 m
}
