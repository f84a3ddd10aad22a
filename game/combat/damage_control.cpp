/*
 * Turns contacts into damage messages and keeps a living soldier facing its target. Collisions and
 * triggers both end in contactWith, which logs the contact and lets only the lower-case "bullet"
 * tag through to ApplyDamage. Facing relies on onStart having found an EnemyScript, so a ship
 * without one never turns.
 */
#include "game/combat/damage_control.h"

#include "engine/core/world.h"
#include "engine/physics/contact.h"
#include "game/combat/combat_names.h"
#include "game/enemies/enemy_script.h"

#include <fmt/format.h>

namespace game {

namespace {
// Hashed at compile time: every unit a blast reaches is sent it.
constexpr engine::OperationName kSetDamage{"SetDamage"};
// Ties the hashed name to the shared constant: changing one alone stops the build.
static_assert(kSetDamage.text == combat::message::kSetDamage);
} // namespace

void DamageControl::describe(engine::Describe<DamageControl>& d) {
    d.field("Tank", &DamageControl::Tank);
    d.op("ApplyDamage", &DamageControl::ApplyDamage);
}

void DamageControl::onStart() {
    sd = getComponent<EnemyScript>();
}

void DamageControl::onFrameTick(float dt) {
    const EnemyScript* soldier = sd.get();
    if (!Tank || !soldier || soldier->isdead) return;
    engine::Transform t = transform();
    engine::Vec3 toward = Tank.transform().position() - t.position();
    // Height is dropped so that a target above or below does not tip the soldier over.
    toward.y = 0.f;
    if (glm::length(toward) < 1e-6f) return; // standing on it: no direction to face
    const engine::Quat facing = engine::lookRotation(toward, t.up());
    // The share of the remaining turn made this frame: at dt 0.02 it is 20 * 0.02 = 0.4, so the
    // turn slows as it closes in.
    t.setRotation(engine::slerp(t.rotation(), facing, kTurnRate * dt));
}

void DamageControl::ApplyDamage(int damage) {
    passDamage(entity(), damage);
}

void DamageControl::passDamage(engine::Entity unit, int damage) {
    // Nothing here handles "SetDamage": the engine's missing-receiver line shows a unit that lacks one.
    if (engine::World* world = unit.world()) world->sendMessage(unit, kSetDamage, engine::Arg(damage));
}

void DamageControl::onCollisionEnter(const engine::Collision& contact) {
    contactWith(contact.entity);
}
void DamageControl::onTriggerEnter(const engine::TriggerContact& contact) {
    contactWith(contact.entity);
}

void DamageControl::contactWith(engine::Entity other) {
    services().log->write(fmt::format("{}: DamageControl: contact with {}", entity().name(), other.name()));
    if (!other.compareTag(combat::tag::kBullet)) return;
    services().log->write(fmt::format("{}: DamageControl: bullet hit by {}", entity().name(), other.name()));
    ApplyDamage(combat::amount::kBulletTagHit);
}

} // namespace game
