// On a unit that takes bullet and area damage (a ship through its "Destroyer"/"PatrolBoat" shapes, a
// soldier): passes every hit on as the message "SetDamage" and, on a living infantry unit, turns it
// toward `Tank`.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/describe.h"

namespace engine {
struct Collision;
struct TriggerContact;
} // namespace engine

namespace game {

class EnemyScript;

class DamageControl : public engine::Behaviour {
public:
    static constexpr float kTurnRate = 20.f; // slerp factor per second

    engine::Entity Tank;
    engine::Ref<EnemyScript> sd; // the EnemyScript of its own entity, none when it has none

    void onStart();
    void onFrameTick(float dt);
    void onCollisionEnter(const engine::Collision& contact);
    void onTriggerEnter(const engine::TriggerContact& contact);
    void ApplyDamage(int damage);
    // What ApplyDamage does, for a caller that already holds the unit: a blast reaching many units
    // skips reading each one's DamageControl again.
    static void passDamage(engine::Entity unit, int damage);

    static void describe(engine::Describe<DamageControl>& d);

private:
    void contactWith(engine::Entity other);
};

} // namespace game
