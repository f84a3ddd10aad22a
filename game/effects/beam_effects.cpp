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
    onLateTick(); // the first frame drawn already shows the whole ray
}

void BeamRay::onLateTick() {
    auto* renderer = getComponent<engine::MeshRenderer>();
    const engine::Entity head = transform().parent();
    if (!renderer || !head) return;
    m_age += world().time().deltaTime();
    // The head faces the hit point (RedLine turns it every frame): the ray runs down its forward.
    const float length = glm::distance(head.transform().position(), SpawnPrefabs::hitPoint);
    const float left = lifetime > 0.f ? std::clamp(1.f - m_age / lifetime, 0.f, 1.f) : 1.f;
    const float across = width * (0.35f + 0.65f * left);
    transform().setLocalPosition({0.f, 0.f, length * 0.5f});
    transform().setLocalRotation(engine::kIdentity);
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
