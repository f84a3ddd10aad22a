#include "engine/render/particles.h"

#include <cmath>

namespace engine {

void Particles::setCapacity(std::size_t capacity) {
    m_capacity = capacity;
    m_live.reserve(capacity);
    if (m_live.size() > capacity) m_live.resize(capacity);
}

bool Particles::add(const Particle& p) {
    if (m_live.size() >= m_capacity) return false;
    m_live.push_back(p);
    return true;
}

void Particles::step(float dt) {
    for (std::size_t i = m_live.size(); i-- > 0;) {
        Particle& p = m_live[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = m_live.back();
            m_live.pop_back();
            continue;
        }
        p.position += p.velocity * dt;
    }
}

int emissionCount(float rate, float dt, float& carry) {
    if (rate <= 0.f || dt <= 0.f) return 0;
    carry += rate * dt;
    const float whole = std::floor(carry);
    carry -= whole;
    return static_cast<int>(whole);
}

} // namespace engine
