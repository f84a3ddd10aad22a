/*
 * Checks hero attacks and effects inside the loaded gameplay scene. Trigger handlers are called
 * directly with a hand-made contact, so no collision has to be staged, while delayed results such
 * as removals and material switches are reached by running the world's clock. Several tests repeat
 * at half time scale or with time stopped, which separates what follows game time from what moves
 * by a fixed step per frame. Time scale, hit point and current player are shared state, so each
 * test sets what it depends on before it acts.
 */
#include "support/game_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/enemies/enemy_script.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/hero/close_attacks.h"
#include "game/hero/melee_enemy_ai.h"
#include "game/hero/power_effects.h"
#include "game/hero/spawn_prefabs.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Starts each test in level 2 with the briefing closed. The level has to be chosen before the
// load, and the pointer and entities are looked up after it because they belong to the loaded
// scene.
class HeroAttacks : public ::testing::Test {
protected:
    void SetUp() override {
        game::GameManager::Instance().CurrentLevel = 2; // two fighters and a soldier
        g.load("gameplay");
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
        manager = g.find("/GameController").getComponent<game::LevelManager>();
        fighter = g.find("/Levels/Level2/MeleeEnemy1");
        soldier = g.find("/Levels/Level2/Squad1/PatrolBot");
    }
    // The fixed place, one unit up and one ahead of the origin without rotation, lets tests reason
    // about movement along z.
    Entity spawn(const char* templ) {
        return g.world().scenes().spawn(TemplateRef{templ}, {0.f, 1.f, 1.f}, kIdentity);
    }
    // Fills in just the touched entity and leaves the other two members null, so it suits handlers
    // that look at nothing but who was touched.
    static TriggerContact touching(Entity e) { return TriggerContact{nullptr, e, nullptr}; }

    test::GameWorld g;
    game::LevelManager* manager = nullptr;
    Entity fighter;
    Entity soldier;
};

} // namespace

TEST_F(HeroAttacks, TheWebWrapsASoldierAndFliesOnButBurstsOnAFighterWithoutHurtingIt) {
    const Entity web = spawn("Web");
    auto* handler = web.getComponent<game::ShurikenHandler>();
    ASSERT_NE(handler, nullptr);
    // The net is there from the start but inactive, so being wrapped means that it is switched on,
    // not that something is spawned.
    const Entity net = soldier.transform().find("Web/Wrap/Net");
    ASSERT_FALSE(net.activeSelf());
    handler->onTriggerEnter(touching(soldier));
    EXPECT_TRUE(net.activeSelf());
    EXPECT_FLOAT_EQ(soldier.getComponent<game::EnemyScript>()->health, 100.f);
    EXPECT_TRUE(web.getComponent<BoxCollider>()->enabled()) << "flies on";

    for (const char* ignored : {"Player", "AI_Sensor"}) {
        const Entity other = g.world().createEntity(ignored);
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses. AI_Sensor gets the "Enemy" tag and must still be ignored, so the tag alone
        // does not make a target.
        other.setTag(ignored == std::string("Player") ? "Player" : "Enemy");
        handler->onTriggerEnter(touching(other));
        EXPECT_FALSE(handler->blastRef) << ignored;
    }

    auto* ai = fighter.getComponent<game::MeleeEnemyAI>();
    const float health = ai->currentHealth;
    // Same handler as for the soldier: had the earlier contacts used the web up, this one could
    // not produce a blast.
    handler->onTriggerEnter(touching(fighter));
    ASSERT_TRUE(handler->blastRef);
    EXPECT_EQ(handler->blastRef.transform().parent(), fighter.transform().child(1)) << "follows the fighter";
    EXPECT_FALSE(web.getComponent<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(ai->currentHealth, health);
    // Brackets the removal: still there 0.9 s after the burst, gone at 1.1 s.
    g.world().advanceSeconds(0.9);
    EXPECT_TRUE(web.valid());
    g.world().advanceSeconds(0.2);
    EXPECT_FALSE(web.valid());
}

TEST_F(HeroAttacks, GrabAndSlamRemovesTheFirstFighterWithoutCountingItAndStops) {
    const Entity grab = g.world().createEntity("Grab");
    auto& slam = grab.addComponent<game::WebGrabAndSlam>();
    slam.speed = 0.5f;
    // Two frames at a speed of 0.5 each take it from z = 0 to 1, with no frame time in the sum.
    g.world().frames(2);
    EXPECT_NEAR(grab.transform().position().z, 1.f, 1e-4f) << "a fixed step a frame";
    const int objectives = manager->Objectives;
    slam.onTriggerEnter(touching(soldier)); // not tagged "Enemy"
    EXPECT_FALSE(slam.enemyFound);
    slam.onTriggerEnter(touching(fighter));
    EXPECT_TRUE(slam.enemyFound);
    // Enough for the removal to take effect, and for a grab still moving to reach z = 2; the last
    // check therefore proves the stop.
    g.world().frames(2);
    EXPECT_FALSE(fighter.valid());
    // Unlike a fighter that runs out of health, one taken by the slam leaves the objectives as
    // they were.
    EXPECT_EQ(manager->Objectives, objectives);
    EXPECT_TRUE(g.log().contains("Enemy = MeleeEnemy1"));
    EXPECT_NEAR(grab.transform().position().z, 1.f, 1e-4f) << "stopped for good";
}

// Invisibility switches 10 s of game time after it starts, holds 5 s, then again every 15 s; the clock is
// the game's. The shipped heroes carry it on their body from the level's start.
TEST_F(HeroAttacks, InvisibilityKeepsItsScheduleInGameTime) {
    for (const float scale : {1.f, 0.5f}) {
        // A world of its own for each scale, so the schedule starts from zero both times. The
        // static currentPlayer then refers to the hero of this latest load, not to the fixture's.
        test::GameWorld w;
        w.load("gameplay");
        w.click("/Canvas/InstructionPanel/OkButton");
        w.world().frame();
        const Entity mesh = w.world().createEntity("Mesh");
        auto& skin = mesh.addComponent<SkinnedMeshRenderer>();
        skin.materials = {MaterialRef{"plain"}};
        auto& effect = w.world().createEntity("Invisibility").addComponent<game::TaransperencyEffect>();
        effect.materialsGameobjects = {mesh};
        effect.transparentMaterial = MaterialRef{"hero_invisible"};
        auto* hero =
            game::SpawnPrefabs::currentPlayer.transform().find("Body").getComponent<SkinnedMeshRenderer>();
        ASSERT_NE(hero, nullptr);
        w.world().time().setTimeScale(scale);
        const double start = w.world().time().timeAsDouble();
        // Runs whole frames until the game clock gets there, so it can overshoot by up to one
        // frame; the moments below therefore keep 0.1 s away from each switch.
        auto at = [&](double gameSeconds) {
            while (w.world().time().timeAsDouble() - start < gameSeconds)
                w.world().frame();
        };
        // An empty material list means that nothing overrides the hero's look, reported as "own".
        auto heroLooks = [&] {
            return hero->materials.empty() ? std::string("own") : hero->materials[0].name;
        };
        struct Moment {
            double at;
            const char* mesh;
            const char* hero;
        };
        // The switches fall at 10 (on), 15 (off), 25 (on) and 30 (off) seconds. Each is sampled on
        // both sides, apart from the last, which is sampled just after. The moments must stay in
        // rising order, since the clock cannot go back.
        for (const Moment& m :
             {Moment{9.9, "plain", "own"}, Moment{10.1, "hero_invisible", "hero_invisible"},
              Moment{14.9, "hero_invisible", "hero_invisible"}, Moment{15.1, "plain", "own"},
              Moment{24.9, "plain", "own"}, Moment{25.1, "hero_invisible", "hero_invisible"},
              Moment{30.1, "plain", "own"}}) {
            at(m.at);
            EXPECT_EQ(skin.materials[0].name, m.mesh) << "scale " << scale << " at " << m.at;
            EXPECT_EQ(heroLooks(), m.hero) << "scale " << scale << " at " << m.at;
        }
        EXPECT_TRUE(w.log().contains("Here again"));
    }
}

TEST_F(HeroAttacks, APausedBeamMovesEachFrameButIsRemovedOnlyOnceTimeRuns) {
    // Straight ahead of the spawn place at the same height and 49 units away, so the beam's way is
    // almost wholly along z and its z alone tells how far it went.
    game::SpawnPrefabs::hitPoint = Vec3(0.f, 1.f, 50.f);
    const Entity beam = spawn("Beam");
    ASSERT_TRUE(beam.getComponent<game::RedLine>());
    g.world().time().setTimeScale(0.f);
    const float z = beam.transform().position().z;
    g.world().frames(60);
    // More than 30 units in 60 frames is over half a unit a frame, although no game time has
    // passed.
    EXPECT_GT(beam.transform().position().z, z + 30.f) << "a fixed step a frame, paused or not";
    EXPECT_TRUE(beam.valid());
    g.world().time().setTimeScale(1.f);
    // Counts from the moment time runs again; the paused frames used up none of the beam's life.
    g.world().advanceSeconds(0.55);
    EXPECT_FALSE(beam.valid());
}

TEST_F(HeroAttacks, MoveForwardRemovesItsEntityAfterFourSecondsOfGameTime) {
    for (const float scale : {1.f, 0.5f}) {
        const Entity web = spawn("Web");
        g.world().time().setTimeScale(scale);
        // Taken afresh for each web, because the world and its clock carry on from the first scale
        // to the second.
        const double start = g.world().time().timeAsDouble();
        // Looks just before and just after the four-second mark, on the game clock, so half scale
        // takes twice the frames.
        while (g.world().time().timeAsDouble() - start < 3.95)
            g.world().frame();
        EXPECT_TRUE(web.valid()) << "scale " << scale;
        while (g.world().time().timeAsDouble() - start < 4.05)
            g.world().frame();
        EXPECT_FALSE(web.valid()) << "scale " << scale;
    }
}

TEST_F(HeroAttacks, TimeScaleNormalSpawnsItsEffectEvenAtNormalTime) {
    auto& normal = g.world().createEntity("Normal").addComponent<game::TimeNormal>();
    normal.flashStop = TemplateRef{"Spark"};
    // Time already runs at scale 1 here, so the effect cannot depend on there being a slowdown to
    // end.
    normal.TimeScaleNormal();
    EXPECT_TRUE(normal.tempRef);
    // The effect stands at the top level of the scene, so it does not move or vanish with the
    // entity that spawned it.
    EXPECT_FALSE(normal.tempRef.transform().parent());
    g.world().time().setTimeScale(0.5f);
    normal.TimeScaleNormal();
    EXPECT_FLOAT_EQ(g.world().time().timeScale(), 1.f);
}
