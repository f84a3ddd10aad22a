/*
 * Puts a whole game world together in memory; loadLevel then brings a level to the point of play.
 * Errors in the content or the scene are printed to stderr and do not stop the run. The game's
 * statics outlive any one instance, so the constructor and the destructor both reset them.
 */
#include "headless_game.h"

#include "app/game_app.h"
#include "app/game_systems.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/gui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/preferences.h"
#include "game/hero/spawn_prefabs.h"
#include "game/register.h"
#include "kits/character/third_person_controller.h"

#include <chrono>
#include <cstdio>
#include <vector>

HeadlessGame::HeadlessGame(const std::function<void(engine::ClassRegistry&)>& registerMore,
                           const std::string& navCache) {
    game::resetGameStatics();
    game::registerAllComponents(m_registry);
    // Must come before the world is built on the registry, so that the bench's classes are there
    // from the start.
    if (registerMore) registerMore(m_registry);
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
    if (!navCache.empty()) m_systems->navigation.setCacheDirectory(navCache);
}

HeadlessGame::~HeadlessGame() {
    // The systems refer to the world, so they go first. Left to member destruction, both would go
    // only after the statics had been reset.
    m_systems.reset();
    m_world.reset();
    game::resetGameStatics();
}

double HeadlessGame::loadLevel(int level) {
    game::GameManager::Instance().CurrentLevel = level;
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& e : m_world->scenes().loadNow(*m_content.sceneIndex("gameplay")))
        std::fprintf(stderr, "%s\n", e.text().c_str());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Outside the measured time; a scene without the button is left as loaded.
    if (const engine::Entity ok = m_world->find("/Canvas/InstructionPanel/OkButton"))
        m_systems->gui.click(ok);
    return ms;
}

void HeadlessGame::keepHeroAlive() {
    // Reaches only the hero of this moment: one spawned later needs another call.
    if (auto* controller = game::SpawnPrefabs::currentPlayer.getComponent<kits::ThirdPersonController>())
        controller->currentHealth = controller->maxHealth = 1e9f;
}
