/*
 * Ties hero and enemy health to the outcome of the level. Tests write health straight to zero
 * instead of fighting, then run frames so that the characters notice it themselves and report to
 * the level manager. The delayed parts, the result panel and the removal of the body, are reached
 * by advancing time.
 */
#include "support/game_world.h"

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/hero/hero_controller.h"
#include "game/hero/melee_enemy_ai.h"
#include "game/hero/spawn_prefabs.h"

#include <gtest/gtest.h>

using namespace engine;
using game::GameManager;
using game::LevelManager;

namespace {

class CharacterHooks : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::Instance().CurrentLevel = 2; // three fighters and a soldier
        g.load("gameplay");
        manager = g.find("/GameController").getComponent<LevelManager>();
        hero = game::SpawnPrefabs::currentPlayer.getComponent<game::HeroController>();
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
    }
    test::GameWorld g;
    LevelManager* manager = nullptr;
    game::HeroController* hero = nullptr;
};

} // namespace

TEST_F(CharacterHooks, TheHeroFindsTheLevelManagerWhenItWakes) {
    ASSERT_NE(hero, nullptr);
    // The static reference must be the very component of this scene, not one left from an earlier
    // load.
    EXPECT_EQ(game::HeroController::levelManager.get(), manager);
}

TEST_F(CharacterHooks, TheHerosDeathLosesTheLevelEvenAfterTheLastObjective) {
    for (const bool objectivesDone : {false, true}) {
        // Each case needs a new world, since a lost level cannot be lost again; the fixture's
        // manager and hero belong to another world and are not used.
        test::GameWorld fresh;
        fresh.load("gameplay");
        auto* m = fresh.find("/GameController").getComponent<LevelManager>();
        auto* h = game::SpawnPrefabs::currentPlayer.getComponent<game::HeroController>();
        fresh.click("/Canvas/InstructionPanel/OkButton");
        // Comes before the death, so with no objectives left the loss still has to win over
        // completion.
        if (objectivesDone) m->Objectives = 0;
        h->currentHealth = 0.f;
        fresh.world().frame();
        EXPECT_TRUE(GameManager::Instance().isLost());
        EXPECT_TRUE(h->isDead);
        EXPECT_TRUE(fresh.log().contains("You are Dead!"));
        // The panel follows the death with a delay, so it is looked for after two seconds.
        fresh.world().advanceSeconds(2.1);
        EXPECT_TRUE(fresh.find("/Canvas/LevelFailed")) << "objectives done: " << objectivesDone;
        EXPECT_FALSE(fresh.find("/Canvas/LevelComplete"));
    }
}

TEST_F(CharacterHooks, AMeleeEnemyAtNoHealthCountsOnceAndIsRemovedThreeSecondsLater) {
    const Entity enemy = g.find("/Levels/Level2/MeleeEnemy1");
    auto* ai = enemy.getComponent<game::MeleeEnemyAI>();
    ASSERT_NE(ai, nullptr);
    const int before = manager->Objectives;
    ai->currentHealth = 0.f;
    // Health stays at zero for all ten frames, so an enemy that reported on each of them would
    // lower the count by ten instead of one.
    g.world().frames(10);
    EXPECT_EQ(manager->Objectives, before - 1);
    EXPECT_FALSE(ai->target);
    // The ten frames above already count towards the three seconds, so this stops just short of
    // the removal and the next 0.3 s goes past it.
    g.world().advanceSeconds(2.8);
    EXPECT_TRUE(enemy.valid());
    g.world().advanceSeconds(0.3);
    EXPECT_FALSE(enemy.valid());
    EXPECT_EQ(manager->Objectives, before - 1);
}
