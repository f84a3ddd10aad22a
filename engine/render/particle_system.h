// A particle effect (jet exhaust, smoke, sparks): emits `rate` particles a second while playing and its
// emission is on, each living `lifetime` seconds of game time. Stopping ends emission and lets the live
// ones run out. Directions come from the world's seeded random generator, so runs repeat exactly.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/render/particles.h"
#include "engine/scene/content_limits.h"

namespace engine {

class ParticleSystem : public Behaviour {
public:
    bool playOnAwake = true;
    bool emissionEnabled = true;
    float rate = 10.f; // particles per second
    float lifetime = 1.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    Color startColor = Color::white();
    float spread = 0.3f; // sideways share of the start direction around the entity's forward
    int maxParticles = 1000;

    void play() { m_playing = true; }
    void stop() { m_playing = false; }
    void clear() { m_particles.clear(); }
    void emit(int count);
    bool isPlaying() const { return m_playing; }
    // Playing, or still showing particles after a stop.
    bool isAlive() const { return m_playing || m_particles.count() > 0; }
    std::size_t particleCount() const { return m_particles.count(); }
    const Particles& particles() const { return m_particles; }

    void Play() { play(); }
    void Stop() { stop(); }
    void Clear() { clear(); }
    void Emit(int count) { emit(count); }
    void EnableEmission(bool on) { emissionEnabled = on; }

    void onEnable();
    void onDisable();
    void onFrameTick();

    static void describe(Describe<ParticleSystem>& d) {
        d.field("playOnAwake", &ParticleSystem::playOnAwake)
            .field("emissionEnabled", &ParticleSystem::emissionEnabled)
            .field("rate", &ParticleSystem::rate)
            .field("lifetime", &ParticleSystem::lifetime)
            .field("startSpeed", &ParticleSystem::startSpeed)
            .field("startSize", &ParticleSystem::startSize)
            .field("startColor", &ParticleSystem::startColor)
            .field("spread", &ParticleSystem::spread)
            .field("maxParticles", &ParticleSystem::maxParticles)
            .range(0, kMaxParticles);
        d.op("Play", &ParticleSystem::Play)
            .op("Stop", &ParticleSystem::Stop)
            .op("Clear", &ParticleSystem::Clear)
            .op("Emit", &ParticleSystem::Emit)
            .op("EnableEmission", &ParticleSystem::EnableEmission);
    }

private:
    Particles m_particles;
    float m_carry = 0.f;
    bool m_playing = false;
};

} // namespace engine
