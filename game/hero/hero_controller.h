// The hero's third-person controller with the game's hooks: it finds the level manager when it wakes
// and reports the hero's death as a lost level before the kit's own death handling.
#pragma once

#include "engine/core/static_handle.h"
#include "kits/character/third_person_controller.h"

namespace game {

class LevelManager;

class HeroController : public kits::ThirdPersonController {
public:
    static inline engine::StaticHandle<engine::Ref<LevelManager>> levelManager;

    void onWake() override;
    void onHealthDepleted() override;
};

} // namespace game
