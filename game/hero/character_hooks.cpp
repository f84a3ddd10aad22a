#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/hero/hero_controller.h"
#include "game/hero/melee_enemy_ai.h"

namespace game {

namespace {
constexpr float kDeadEnemyRemovalDelay = 3.f;
}

void HeroController::onWake() {
    const engine::Entity controller = world().find("GameController");
    levelManager = engine::Ref<LevelManager>(controller.getComponent<LevelManager>());
}

void HeroController::onHealthDepleted() {
    GameManager::Instance().GameStatus = GameManager::kLoose;
    if (LevelManager* manager = levelManager.get()) manager->OnLevelCheck();
}

bool MeleeEnemyAI::onRetarget() {
    if (currentHealth > 0.f) return false;
    if (LevelManager* manager = world().findFirst<LevelManager>()) {
        --manager->Objectives;
        manager->OnLevelCheck();
    }
    world().remove(entity(), kDeadEnemyRemovalDelay);
    if (auto* agent = getComponent<engine::NavMeshAgent>()) agent->setDestination(transform().position());
    target = {};
    return true;
}

} // namespace game
