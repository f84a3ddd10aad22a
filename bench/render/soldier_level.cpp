#include "soldier_level.h"

#include "app/game_app.h"
#include "app/game_systems.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/preferences.h"
#include "game/hero/spawn_prefabs.h"
#include "game/register.h"
#include "kits/character/third_person_controller.h"

#include <cmath>
#include <cstdio>

SoldierLevel::SoldierLevel(int level) {
    game::resetGameStatics();
    game::registerAllComponents(m_registry);
    std::vector<engine::DataError> errors;
    m_content = engine::Content::load(std::string(GAME_SOURCE_DIR) + "/content", errors);
    for (const auto& e : errors)
        std::fprintf(stderr, "%s\n", e.text().c_str());
    m_world = std::make_unique<engine::World>(m_registry);
    m_world->services().log = &m_log;
    m_world->services().prefs = &m_prefs;
    game::Preferences::bindStore(m_prefs);
    m_world->scenes().setContent(&m_content);
    m_systems = std::make_unique<game::GameSystems>(*m_world);
    game::GameManager::Instance().CurrentLevel = level;
    for (const auto& e : m_world->scenes().loadNow(*m_content.sceneIndex("gameplay")))
        std::fprintf(stderr, "%s\n", e.text().c_str());
    if (const engine::Entity ok = m_world->find("/Canvas/InstructionPanel/OkButton"))
        m_systems->gui.click(ok);
    const engine::Entity hero = game::SpawnPrefabs::currentPlayer;
    if (auto* controller = hero.getComponent<kits::ThirdPersonController>())
        controller->currentHealth = controller->maxHealth = 1e9f;
    m_world->frames(30);
}

void SoldierLevel::spawnSoldiers(int count) {
    const engine::Vec3 at = game::SpawnPrefabs::currentPlayer.transform().position();
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;
        const float radius = 8.f + 0.12f * static_cast<float>(i);
        const engine::Vec3 p = at + engine::Vec3(std::cos(angle) * radius, 0.f, std::sin(angle) * radius);
        m_world->scenes().spawn(engine::TemplateRef{"PatrolBot"}, p, engine::Quat(1.f, 0.f, 0.f, 0.f));
    }
    m_world->frames(30);
}

SoldierLevel::~SoldierLevel() {
    m_systems.reset();
    m_world.reset();
    game::resetGameStatics();
}
