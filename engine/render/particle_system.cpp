/*
 * Runs an effect's particles: enabling sizes the buffer, and each frame steps the live ones before
 * emitting new ones, which therefore start at age 0.
 */
#include "engine/render/particle_system.h"

#include "engine/core/world.h"

#include <algorithm>

namespace engine {

void ParticleSystem::onEnable() {
    const auto capacity = static_cast<std::size_t>(std::max(maxParticles, 0));
    if (!m_particles.setCapacity(capacity)) reportParticleStoreFull(*this, capacity);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    m_playing = false;
    m_particles.clear();
    // A later enable starts without a leftover fraction.
    m_carry = 0.f;
}

void ParticleSystem::emit(int count) {
    const Transform t = transform();
    const Vec3 origin = t.position();
    const Vec3 forward = t.forward();
    Random& random = services().random;
    for (int i = 0; i < count; ++i) {
        // Normalized after the spread is added, so spread changes direction but not speed.
        const Vec3 direction = normalizedOrZero(forward + random.insideUnitSphere() * spread);
        if (!m_particles.add({origin, direction * startSpeed, 0.f, lifetime, startSize, startColor})) return;
    }
}

void ParticleSystem::onFrameTick() {
    const float dt = world().time().deltaTime();
    m_particles.step(dt);
    // At rate 10 and dt 0.016 the carry grows by 0.16, giving a first particle on frame 7.
    if (m_playing && emissionEnabled) emit(emissionCount(rate, dt, m_carry));
}

} // namespace engine
