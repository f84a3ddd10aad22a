// Sits on one of the hero's attack volumes: notes a melee enemy it touches and, a moment later, deals
// the flight-boosted 100 damage and counts the enemy's death toward the level objective.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace kits {
class MeleeAIController;
}

namespace game {

class DemageEnemy : public engine::Behaviour {
public:
    bool demageDone = false;
    bool enemyDead = false;
    static inline bool isPunch = true;
    static inline bool enemyDEtectedOnHit = false;
    engine::Entity currentEnemy;
    float currentEnemyHealth = 0.f;
    engine::Ref<kits::MeleeAIController> currentEnemyController;

    void onTriggerEnter(const engine::TriggerContact& contact);
    engine::Sequence CheckEnemyHealth();

    static void describe(engine::Describe<DemageEnemy>& d);
    static void resetForNewProcess() {
        isPunch = true;
        enemyDEtectedOnHit = false;
    }
};

} // namespace game
