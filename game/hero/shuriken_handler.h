// On the web projectile: webbing an infantry enemy shows its webbed look; touching a melee enemy sticks
// an impact effect to it, plays the projectile's sound and ends the projectile a second later.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

namespace game {

class ShurikenHandler : public engine::Behaviour {
public:
    engine::TemplateRef Blast;
    engine::Entity blastRef;

    void onTriggerEnter(const engine::TriggerContact& contact);

    static void describe(engine::Describe<ShurikenHandler>& d);
};

} // namespace game
