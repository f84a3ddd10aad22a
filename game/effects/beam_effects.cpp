/*
 * Shows a beam and applies its damage. The ray keeps its starting point from onStart, and each
 * late tick places, turns and stretches its box toward the shared SpawnPrefabs::hitPoint, so its
 * far end follows that point. Damage and particles are each dealt out once, at start.
 */
#include "game/effects/beam_effects.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/character_motion.h"
#include "kits/character/melee_ai_controller.h"

#include <algorithm>

namespace game {

void BeamRay::describe(engine::Describe<BeamRay>& d) {
    d.field("width", &BeamRay::width).field("lifetime", &BeamRay::lifetime);
}

void BeamRay::onStart() {
    m_age = 0.f;
    // Read once, because later ticks move this transform to the ray's midpoint; without a parent
    // the ray starts at its own position.
    const engine::Entity head = transform().parent();
    m_from = head ? head.transform().position() : transform().position();
    onLateTick(); // the first frame drawn already shows the whole ray
}

void BeamRay::onLateTick() {
    auto* renderer = getComponent<engine::MeshRenderer>();
    if (!renderer) return;
    m_age += world().time().deltaTime();
    // From the hand it was fired from to the point aimed at, while the beam's head races along it.
    const engine::Vec3 to = SpawnPrefabs::hitPoint;
    const float length = glm::distance(m_from, to);
    const float left = lifetime > 0.f ? std::clamp(1.f - m_age / lifetime, 0.f, 1.f) : 1.f;
    // Shrinks to 30% of the width: with width 0.25 and lifetime 0.5, age 0.25 gives left 0.5 and
    // 0.1625 across.
    const float across = width * (0.3f + 0.7f * left);
    transform().setPosition((m_from + to) * 0.5f);
    // A ray of almost no length has no direction to divide out, so it keeps its previous rotation.
    if (length > 1e-4f) transform().setRotation(engine::lookRotation((to - m_from) / length));
    renderer->size = {across, across, length};
}

void BeamImpact::describe(engine::Describe<BeamImpact>& d) {
    d.field("damage", &BeamImpact::damage)
        .field("radius", &BeamImpact::radius)
        .field("height", &BeamImpact::height);
}

void BeamImpact::onStart() {
    m_hit = 0;
    const engine::Vec3 at = transform().position();
    world().findAllWithTag("Enemy", m_found);
    for (const engine::Entity& e : m_found) {
        auto* enemy = e.getComponent<kits::MeleeAIController>();
        if (!enemy || enemy->isDead || enemy->currentHealth <= 0.f) continue;
        const engine::Vec3 feet = e.transform().position();
        if (glm::length(kits::planar(at - feet)) > radius) continue;
        // With radius 1.2 and height 2.2, feet at y 0 accept impacts from -1.2 to 3.4.
        if (at.y < feet.y - radius || at.y > feet.y + height + radius) continue;
        enemy->takeDamage(damage);
        ++m_hit;
    }
}

void ParticleBurst::describe(engine::Describe<ParticleBurst>& d) {
    d.field("count", &ParticleBurst::count);
}

void ParticleBurst::onStart() {
    if (auto* particles = getComponent<engine::ParticleSystem>()) particles->emit(count);
}

} // namespace game
