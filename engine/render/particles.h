// The live particles of one emitter, simulated headless in world space: a fixed-capacity list that is
// reused frame to frame. Buffers come from one store reserved with the program, whose size classes
// keep the buffers of emitters that are gone for the next ones, so spawning more effects at once than
// ever before allocates nothing. The renderer draws them as billboards.
#pragma once

#include "engine/math/math.h"

#include <cstddef>
#include <span>

namespace engine {

struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
    Color color = Color::white();
};

class Behaviour;

class Particles {
public:
    Particles() = default;
    Particles(const Particles& other);
    Particles& operator=(const Particles& other);
    ~Particles();

    // False when the store had no room left, so the buffer came from the heap.
    bool setCapacity(std::size_t capacity);
    // False when full: the particle is dropped, as a real emitter's cap does.
    bool add(const Particle& p);
    // Ages and moves every particle, retiring those past their lifetime.
    void step(float dt);
    void clear() { m_count = 0; }
    std::size_t count() const { return m_count; }
    std::span<const Particle> live() const { return {m_data, m_count}; }

private:
    Particle* m_data = nullptr;
    std::size_t m_count = 0;
    std::size_t m_room = 0;     // what the buffer holds
    std::size_t m_capacity = 0; // what the emitter allows
};

// The particle store's room and use, in bytes.
struct ParticleStoreUse {
    std::size_t regionBytes = 0, usedBytes = 0;
};
ParticleStoreUse particleStoreUse();

// For an emitter whose buffer came from the heap (setCapacity() gave false): said once per program,
// naming the emitter.
void reportParticleStoreFull(const Behaviour& emitter, std::size_t capacity);

// Whole particles owed for `dt` seconds at `rate` per second; the fraction carries over in `carry`.
int emissionCount(float rate, float dt, float& carry);

} // namespace engine
