// The soldiers' round for now: flies straight ahead for a short life and takes 5 from the hero's health
// when it reaches it. The damage model's projectile component replaces it.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class EnemyBullet : public engine::Behaviour {
public:
    float speed = 40.f;   // m/s of game time
    float lifeTime = 2.f; // seconds of game time
    int damage = 5;

    void onStart();
    void onFrameTick(float dt);
    void onTriggerEnter(const engine::TriggerContact& contact);

    static void describe(engine::Describe<EnemyBullet>& d);
};

} // namespace game
