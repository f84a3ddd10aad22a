// The melee enemies' AI controller with the game's hook: when it re-targets at no health it counts the
// death toward the level objective and has the enemy removed three seconds later.
#pragma once

#include "kits/character/melee_ai_controller.h"

namespace game {

class MeleeEnemyAI : public kits::MeleeAIController {
public:
    bool onRetarget() override;
};

} // namespace game
