#include "game/hero/demage_enemy.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "game/flow/level_manager.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/minimap/minimap_marker.h"

namespace game {

namespace {
constexpr float kFlightPunchDamage = 100.f;
}

void DemageEnemy::describe(engine::Describe<DemageEnemy>& d) {
    d.field("demageDone", &DemageEnemy::demageDone)
        .field("enemyDead", &DemageEnemy::enemyDead)
        .field("currentEnemy", &DemageEnemy::currentEnemy)
        .field("currentEnemyHealth", &DemageEnemy::currentEnemyHealth);
    d.staticField("isPunch", &DemageEnemy::isPunch)
        .staticField("enemyDEtectedOnHit", &DemageEnemy::enemyDEtectedOnHit);
}

void DemageEnemy::onTriggerEnter(const engine::TriggerContact& contact) {
    if (!contact.entity.compareTag("Enemy")) return;
    enemyDEtectedOnHit = true;
    currentEnemy = contact.entity;
    startSequence(CheckEnemyHealth());
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(false);
}

engine::Sequence DemageEnemy::CheckEnemyHealth() {
    co_await engine::wait(0.01);
    auto* controller = currentEnemy.getComponent<kits::MeleeAIController>();
    currentEnemyController = engine::Ref<kits::MeleeAIController>(controller);
    if (!controller) co_return;
    if (!isPunch) controller->currentHealth -= kFlightPunchDamage;
    if (controller->currentHealth > 0.f) co_return;
    if (auto* marker = currentEnemy.getComponent<kits::MinimapMarker>()) marker->remove(true);
    if (auto* capsule = currentEnemy.getComponent<engine::CapsuleCollider>()) capsule->setEnabled(false);
    if (LevelManager* manager = world().findFirst<LevelManager>()) {
        --manager->Objectives;
        manager->OnLevelCheck();
    }
    services().log->write("Here ending");
    stopAllSequences();
}

} // namespace game
