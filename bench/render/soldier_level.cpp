/*
 * Loads a level in the headless game, lets it run 30 frames, and adds bots around the hero on
 * request.
 */
#include "soldier_level.h"

#include "engine/scene/scene_manager.h"
#include "game/hero/spawn_prefabs.h"

#include <cmath>

SoldierLevel::SoldierLevel(int level) {
    m_game.loadLevel(level);
    HeadlessGame::keepHeroAlive();
    world().frames(30);
}

void SoldierLevel::spawnSoldiers(int count) {
    const engine::Vec3 at = game::SpawnPrefabs::currentPlayer.transform().position();
    for (int i = 0; i < count; ++i) {
        // Each bot turns about 137.5 degrees further and stands 0.12 further out: bot 0 at 8, bot
        // 159 at 27.08.
        const float angle = static_cast<float>(i) * 2.39996f;
        const float radius = 8.f + 0.12f * static_cast<float>(i);
        const engine::Vec3 p = at + engine::Vec3(std::cos(angle) * radius, 0.f, std::sin(angle) * radius);
        world().scenes().spawn(engine::TemplateRef{"PatrolBot"}, p, engine::Quat(1.f, 0.f, 0.f, 0.f));
    }
    world().frames(30);
}
