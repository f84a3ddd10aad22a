// What the hero's kick volume and web projectiles do to what they touch: a kick hurts a soldier, the web
// wraps a soldier or bursts on a melee fighter, and grab-and-slam takes a fighter out of the fight.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

namespace game {

class KickDamageEnemy : public engine::Behaviour {
public:
    void onTriggerEnter(const engine::TriggerContact& contact);
    static void describe(engine::Describe<KickDamageEnemy>&) {}
};

class ShurikenHandler : public engine::Behaviour {
public:
    engine::TemplateRef Blast;
    engine::Entity blastRef;

    void onTriggerEnter(const engine::TriggerContact& contact);
    static void describe(engine::Describe<ShurikenHandler>& d);
};

class WebGrabAndSlam : public engine::Behaviour {
public:
    float speed = 0.f; // per frame, whatever the frame's length
    bool enemyFound = false;

    void onFrameTick();
    void onTriggerEnter(const engine::TriggerContact& contact);
    static void describe(engine::Describe<WebGrabAndSlam>& d);
};

} // namespace game
