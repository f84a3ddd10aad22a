// The older kind of particle emitter, kept for effects authored that way.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/render/particles.h"
#include "engine/scene/content_limits.h"

#include <algorithm>

namespace engine {

// The older kind of emitter: a random rate between minEmission and maxEmission particles a second and
// a random lifetime between minEnergy and maxEnergy seconds, while `emit` is on.
class ParticleEmitter : public Behaviour {
public:
    bool emit = true;
    float minEmission = 10.f;
    float maxEmission = 10.f;
    float minEnergy = 1.f;
    float maxEnergy = 1.f;
    float minSize = 1.f;
    float maxSize = 1.f;
    Vec3 worldVelocity{0.f};
    Vec3 randomVelocity{1.f};
    Color color = Color::white();
    int maxParticles = 1000;

    std::size_t particleCount() const { return m_particles.count(); }
    const Particles& particles() const { return m_particles; }
    void ClearParticles() { m_particles.clear(); }
    void SetEmit(bool on) { emit = on; }

    void onEnable() {
        const auto capacity = static_cast<std::size_t>(std::max(maxParticles, 0));
        if (!m_particles.setCapacity(capacity)) reportParticleStoreFull(*this, capacity);
    }
    void onDisable() { m_particles.clear(); }
    void onFrameTick();

    static void describe(Describe<ParticleEmitter>& d) {
        d.field("emit", &ParticleEmitter::emit)
            .field("minEmission", &ParticleEmitter::minEmission)
            .field("maxEmission", &ParticleEmitter::maxEmission)
            .field("minEnergy", &ParticleEmitter::minEnergy)
            .field("maxEnergy", &ParticleEmitter::maxEnergy)
            .field("minSize", &ParticleEmitter::minSize)
            .field("maxSize", &ParticleEmitter::maxSize)
            .field("worldVelocity", &ParticleEmitter::worldVelocity)
            .field("randomVelocity", &ParticleEmitter::randomVelocity)
            .field("color", &ParticleEmitter::color)
            .field("maxParticles", &ParticleEmitter::maxParticles)
            .range(0, kMaxParticles);
        d.op("ClearParticles", &ParticleEmitter::ClearParticles).op("SetEmit", &ParticleEmitter::SetEmit);
    }

private:
    Particles m_particles;
    float m_carry = 0.f;
};

} // namespace engine
