// On a projectile (bullet, rocket, missile): decides on contact whether the round passes, hurts,
// detonates or explodes, and deals the direct and the area damage. Lives at most 5 seconds.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "engine/reflect/asset_ref.h"
#include "kits/weapons/damage_base.h"

namespace engine {
struct Collision;
class ReadContext;
} // namespace engine

namespace game {

class DamageManager;

class DamageShoot : public kits::DamageBase {
public:
    bool Explosive = false;
    float ExplosionRadius = 20.f;
    float ExplosionForce = 1000.f;
    bool HitedActive = true;
    float TimeActive = 0.f; // fuse, seconds; 0 is none
    bool RandomTimeActive = false;
    float timetemp = 0.f;
    engine::Ref<engine::AudioSource> myaudio;
    engine::ClipRef hit;

    void onStart();
    void onFrameTick();
    void onCollisionEnter(const engine::Collision& contact);

    void Active();
    void ActiveE();
    void WaterActive();
    void ExplosionDamage();
    void NormalDamage(const engine::Collision& contact);
    void NormalDamage(engine::Entity other);

    // Detonated or struck water: the entity is going and no further contact or fuse acts.
    bool spent() const { return m_spent; }

    static void describe(engine::Describe<DamageShoot>& d);
    void checkData(engine::ReadContext& ctx) const;

private:
    void detonate(const engine::TemplateRef& effect, bool areaDamage);
    void blastShape(engine::Entity hitEntity, const engine::Vec3& centre);
    // Deals the damage and the push; the unit's DamageManager, if it has one, as found after them.
    DamageManager* blastUnit(engine::Entity unit, const engine::Vec3& centre);
    bool m_spent = false;
};

} // namespace game
