// On an attack volume or projectile of the hero: kills the first enemy it touches and counts it toward
// the level objective, once, whatever else it touches afterwards.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

namespace engine {
struct TriggerContact;
}

namespace game {

class InstantDeath : public engine::Behaviour {
public:
    engine::Entity currentEnemy;
    bool firstTime = true;
    engine::TemplateRef deathBlast;
    engine::Entity tempRef;

    void onTriggerEnter(const engine::TriggerContact& contact);

    static void describe(engine::Describe<InstantDeath>& d);
};

} // namespace game
