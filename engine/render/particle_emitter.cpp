/*
 * Each frame ages the live particles, then adds those owed at a freshly drawn rate, starting at
 * the entity's position.
 */
#include "engine/render/particle_emitter.h"

#include "engine/core/world.h"

namespace engine {

void ParticleEmitter::onFrameTick() {
    const float dt = world().time().deltaTime();
    // Runs even with emit off, so particles already live still run out.
    m_particles.step(dt);
    if (!emit || dt <= 0.f) return;
    Random& random = services().random;
    const int count = emissionCount(random.range(minEmission, maxEmission), dt, m_carry);
    const Vec3 origin = transform().position();
    for (int i = 0; i < count; ++i) {
        const Vec3 velocity = worldVelocity + random.insideUnitSphere() * randomVelocity;
        const Particle p{
            origin, velocity, 0.f, random.range(minEnergy, maxEnergy), random.range(minSize, maxSize), color};
        // Full: the rest of this frame's particles are dropped.
        if (!m_particles.add(p)) return;
    }
}

} // namespace engine
