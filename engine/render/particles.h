// The live particles of one emitter, simulated headless in world space: a fixed-capacity list that is
// reused frame to frame, and handed to the next emitter when this one goes (a spawned effect's buffer
// then costs no allocation once one of its size has been freed). The renderer draws them as billboards.
#pragma once

#include "engine/math/math.h"

#include <span>
#include <vector>

namespace engine {

struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
    Color color = Color::white();
};

class Particles {
public:
    Particles() = default;
    Particles(const Particles&) = default;
    Particles& operator=(const Particles&) = default;
    ~Particles();

    void setCapacity(std::size_t capacity);
    // False when full: the particle is dropped, as a real emitter's cap does.
    bool add(const Particle& p);
    // Ages and moves every particle, retiring those past their lifetime.
    void step(float dt);
    void clear() { m_live.clear(); }
    std::size_t count() const { return m_live.size(); }
    std::span<const Particle> live() const { return m_live; }

private:
    std::vector<Particle> m_live;
    std::size_t m_capacity = 0;
};

// Whole particles owed for `dt` seconds at `rate` per second; the fraction carries over in `carry`.
int emissionCount(float rate, float dt, float& carry);

} // namespace engine
