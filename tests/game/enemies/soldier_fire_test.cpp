#include "support/game_world.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/damage_shoot.h"
#include "game/enemies/enemy_script.h"
#include "game/flow/game_manager.h"
#include "game/hero/hero_controller.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/weapons/camera_shake.h"
#include "kits/weapons/muzzle_flash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using game::EnemyScript;

namespace {

// A shipped level with the hero at its spawn and the briefing dismissed.
Entity startLevel(test::GameWorld& g, int level) {
    game::GameManager::Instance().CurrentLevel = level;
    g.load("gameplay");
    g.click("/Canvas/InstructionPanel/OkButton");
    g.world().frame();
    return game::SpawnPrefabs::currentPlayer;
}

Vec3 besideHero(float x, float z, float y = 0.f) {
    const Vec3 p = game::SpawnPrefabs::currentPlayer.transform().position();
    return {p.x + x, y, p.z + z};
}

// A soldier `z` metres ahead of the hero (along +z), facing it, named as the scene names them.
EnemyScript* soldierAhead(test::GameWorld& g, float z, const char* round = "bullet_enemy") {
    const Entity e =
        g.world().scenes().spawn(TemplateRef{"PatrolBot"}, besideHero(0.f, z), fromEuler({0.f, 180.f, 0.f}));
    e.setName("PatrolBot");
    auto* s = e.getComponent<EnemyScript>();
    s->maxRange = 900.f;
    s->bullet = TemplateRef{round};
    return s;
}

} // namespace

// A shot is a real damage round: a copy of the enemy bullet template (the name the aircraft's contact
// rules know), tagged "bullet", carrying DamageShoot with the soldier as its owner; and the muzzle flashes
// for a moment and plays the report.
TEST(SoldierFire, EachShotFlashesTheMuzzlePlaysTheReportAndFiresADamageRoundOwnedByTheSoldier) {
    test::GameWorld g;
    startLevel(g, 1).getComponent<game::HeroController>()->currentHealth = 1e6f;
    EnemyScript* script = soldierAhead(g, 5.f);
    const Entity muzzle = script->transform().find("Turret/bulletPos");
    auto* flash = muzzle.getComponent<kits::MuzzleFlash>();
    ASSERT_TRUE(flash && flash->flash);
    g.world().frame();
    EXPECT_FALSE(flash->flash.activeSelf()) << "no flash before the first shot";

    for (int i = 0; i < 600 && script->lastShootTime == 0.f; ++i)
        g.world().frame();
    ASSERT_GT(script->lastShootTime, 0.f) << "the soldier never fired";
    EXPECT_TRUE(flash->flash.activeSelf());
    EXPECT_TRUE(muzzle.getComponent<AudioSource>()->isPlaying()) << "the report";

    const Entity round = g.find("bullet_enemy(Clone)");
    ASSERT_TRUE(round);
    EXPECT_EQ(round.tag(), "bullet");
    auto* shoot = round.getComponent<game::DamageShoot>();
    ASSERT_TRUE(shoot);
    EXPECT_EQ(shoot->owner, script->entity());

    g.world().advanceSeconds(0.1);
    EXPECT_FALSE(flash->flash.activeSelf()) << "the flash is a moment, not a lamp";
}

// The soldiers' rounds reach the hero by the damage route: a fixed 5 whatever the round's damageAmount,
// and the rocket, explosive as it is, goes off on the hero without area damage: the drum beside the
// hero is not thrown. The same rocket on the ground does throw it.
TEST(SoldierFire, ARifleRoundOrARocketOnTheHeroTakesExactlyFiveAndOnlyARocketOffTheHeroBlasts) {
    struct Case {
        const char* rule;
        const char* round;
        float aimX; // 0: at the hero; off to the side: at the ground by the drum
        float health;
        const char* effect;
        bool drumThrown;
    };
    const Case cases[] = {
        {"rifle round on the hero", "bullet_enemy", 0.f, 95.f, "Spark(Clone)", false},
        {"rocket on the hero: 5 and no blast", "bullet_minirocket", 0.f, 95.f, "Explosion(Clone)", false},
        {"rocket on the ground: a blast that throws the drum", "bullet_minirocket", 2.5f, 100.f,
         "Explosion(Clone)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        test::GameWorld g;
        const Entity hero = startLevel(g, 1);
        hero.getComponent<RigidBody>()->isKinematic = true; // held still: only the drum may move
        // A loose drum a metre and a half from the hero, as the harbour's stand beside the rocket soldier.
        const Entity drum = g.world().createEntity("Drum");
        drum.transform().setPosition(besideHero(2.5f, 0.5f, 0.5f));
        drum.addComponent<BoxCollider>().size = {0.7f, 1.f, 0.7f};
        drum.addComponent<RigidBody>().mass = 2.f; // as the harbour's empty drums
        g.world().advanceSeconds(0.5);             // the drum settles
        const float settled = drum.transform().position().y;
        const Vec3 from = besideHero(0.f, 5.f, 1.f);
        const Vec3 to = c.aimX == 0.f ? besideHero(0.f, 0.f, 1.f) : besideHero(c.aimX, 0.f, -1.f);
        g.world().scenes().spawn(TemplateRef{c.round}, from, lookRotation(to - from, kUp));
        auto* health = &hero.getComponent<game::HeroController>()->currentHealth;
        for (int i = 0; i < 120 && !g.find(c.effect); ++i)
            g.world().frame();
        EXPECT_TRUE(g.find(c.effect)) << "the round went off";
        EXPECT_FLOAT_EQ(*health, c.health);
        g.world().advanceSeconds(0.3);
        EXPECT_EQ(drum.transform().position().y > settled + 0.3f, c.drumThrown);
    }
}

// In the harbour, with its melee fighters out of the way, the hero standing among the riflemen and the
// rocket soldier loses health only in the damage route's steps of 5 and dies to their fire: the level is
// lost. The rocket soldier's blasts go off in play and shake the camera.
TEST(SoldierFire, InTheHarbourTheHeroDiesToSoldiersFireInStepsOfFiveAndTheLevelIsLost) {
    test::GameWorld g;
    const Entity hero = startLevel(g, 4);
    for (int n = 1; n <= 6; ++n)
        g.find("/Levels/Level4/MeleeEnemy" + std::to_string(n)).setActive(false);
    hero.transform().setPosition(besideHero(16.f, 0.f));
    auto* controller = hero.getComponent<game::HeroController>();
    controller->currentHealth = 30.f;
    float last = controller->currentHealth;
    std::vector<float> drops;
    bool blastSeen = false, shaken = false;
    const auto* shake = g.find("/Main Camera").getComponent<kits::CameraShake>();
    ASSERT_TRUE(shake);
    const float endBy = g.world().time().time() + 240.f;
    while (!controller->isDead && g.world().time().time() < endBy) {
        g.world().frame();
        if (controller->currentHealth != last) drops.push_back(last - controller->currentHealth);
        last = controller->currentHealth;
        blastSeen = blastSeen || g.find("Explosion(Clone)");
        shaken = shaken || shake->shakeDuration > 0.f;
    }
    ASSERT_TRUE(controller->isDead) << "the soldiers never brought the hero down";
    EXPECT_EQ(drops.size(), 6u);
    for (const float drop : drops)
        EXPECT_FLOAT_EQ(drop, 5.f);
    EXPECT_TRUE(blastSeen) << "the rocket soldier's hazard never went off";
    EXPECT_TRUE(shaken) << "a blast by the hero shakes the camera";
    g.world().advanceSeconds(2.1);
    EXPECT_TRUE(g.find("/Canvas/LevelFailed"));
    EXPECT_TRUE(game::GameManager::Instance().isLost());
}
