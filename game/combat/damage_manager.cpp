/*
 * Takes a flying unit from its first hit to its wreck. ApplyDamage spawns the spark, lowers HP,
 * starts the smoke, feeds the health bar and plays a sound, then returns while HP is above 0. On
 * death the killer's tag chooses the ending: water and terrain spawn their own slot's effect and
 * clear Effect, so Dead leaves no wreck, while other killers keep it. Dead removes the entity in
 * either case.
 */
#include "game/combat/damage_manager.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/combat_names.h"
#include "game/enemies/enemy_health_bar.h"

#include <fmt/format.h>

namespace game {

void DamageManager::describe(engine::Describe<DamageManager>& d) {
    d.field("HitSound", &DamageManager::HitSound)
        .field("Effect", &DamageManager::Effect)
        .field("HP", &DamageManager::HP)
        .field("paticle", &DamageManager::paticle);
    // ApplyDamage is overloaded, and the cast picks the one-argument form. Damage sent by name
    // therefore carries no killer.
    d.op("ApplyDamage", static_cast<void (DamageManager::*)(int)>(&DamageManager::ApplyDamage))
        .op("Dead", &DamageManager::Dead);
    d.check(&DamageManager::checkData);
}

void DamageManager::checkData(engine::ReadContext& ctx) const {
    // Explosions find a flying enemy by its name only: any other name and no blast ever reaches it.
    if (!combat::isFlyingEnemy(entity().name())) {
        ctx.pushField("name");
        ctx.error(fmt::format("a DamageManager unit must be named one of f16a, f16a_off, f16a_carrier, "
                              "HelicopterEnemy, Drone, got \"{}\"",
                              entity().name()));
        ctx.popField();
    }
    const EffectSlot* smoke = slot(kSmoke);
    if (smoke && smoke->spawn) {
        ctx.pushField(fmt::format("paticle[{}].spawn", kSmoke));
        ctx.error("the smoke slot is the unit's own emitter entity, not a template");
        ctx.popField();
    }
}

// A list too short for the index gives null, so callers treat the effect as absent: with three
// entries kSmoke (2) exists and kHitEffect (4) does not. The index must not be negative.
const EffectSlot* DamageManager::slot(int index) const {
    return index < static_cast<int>(paticle.size()) ? &paticle[static_cast<std::size_t>(index)] : nullptr;
}

void DamageManager::spawnHere(const engine::TemplateRef& templ, float life) const {
    if (!templ) return;
    const engine::Entity copy = world().scenes().spawn(templ, transform().position(), engine::kIdentity);
    // A life of 0 sets no removal here, as for the water and ground death effects.
    if (copy && life > 0.f) world().remove(copy, life);
}

void DamageManager::onStart() {
    m_healthBar = getComponent<enemyHealthBar>();
    if (enemyHealthBar* bar = m_healthBar.get()) bar->InitHealth(static_cast<float>(HP));
}

void DamageManager::ApplyDamage(int damage, engine::Entity killer) {
    if (const EffectSlot* spark = slot(kHitEffect)) spawnHere(spark->spawn, kHitEffectLife);
    HP -= damage;
    // Tested after the subtraction: from 70, a hit of 10 leaves 60 and no smoke, and another
    // leaves 50 and starts it. Nothing here turns it off again.
    if (const EffectSlot* smoke = slot(kSmoke);
        smoke && smoke->emitter && HP <= combat::amount::kSmokeAtOrBelow)
        if (auto* emitter = smoke->emitter.getComponent<engine::ParticleEmitter>()) emitter->emit = true;
    if (enemyHealthBar* bar = m_healthBar.get()) bar->RecvHealthVal(static_cast<float>(HP));
    if (!HitSound.empty()) {
        const int pick = services().random.range(0, static_cast<int>(HitSound.size()));
        services().audio->playClipAtPoint(HitSound[static_cast<std::size_t>(pick)], transform().position());
    }
    if (HP > 0) return;
    if (killer.compareTag(combat::tag::kWater)) {
        if (const EffectSlot* s = slot(kWaterDeath)) spawnHere(s->spawn, 0.f);
        Effect = {};
    } else if (killer.compareTag(combat::tag::kTerrain)) {
        if (const EffectSlot* s = slot(kGroundDeath)) spawnHere(s->spawn, 0.f);
        Effect = {};
    }
    Dead();
}

void DamageManager::Dead() {
    if (Effect) {
        engine::Vec3 at = transform().position();
        // Only this wreck is lifted: a unit at height 30 leaves it at 32.
        if (Effect.name == combat::name::kF16aDeadOff) at.y += kRaisedWreck;
        const engine::Entity wreck = world().scenes().spawn(Effect, at, transform().rotation());
        auto* body = getComponent<engine::RigidBody>();
        auto* wreckBody = wreck ? wreck.getComponent<engine::RigidBody>() : nullptr;
        // Both bodies are needed to hand the motion over. It is read before the unit is removed,
        // so the wreck flies on instead of starting at rest.
        if (body && wreckBody) wreckBody->setVelocity(body->velocity());
    }
    world().remove(entity());
}

} // namespace game
