#include "engine/render/particles.h"

#include <bit>
#include <cmath>
#include <utility>

namespace engine {

namespace {
// Buffers of emitters that are gone, for the next ones; bounded so a burst of effects leaves no hoard.
constexpr std::size_t kMaxSpareBuffers = 256;

std::vector<std::vector<Particle>>& spareBuffers() {
    // Never destroyed: an emitter outliving the program's statics still hands its buffer back safely.
    static auto* spares = [] {
        auto* list = new std::vector<std::vector<Particle>>();
        list->reserve(kMaxSpareBuffers);
        return list;
    }();
    return *spares;
}

// Made with the program, not when the first emitter in play goes.
[[maybe_unused]] const auto& g_spares = spareBuffers();

void giveBack(std::vector<Particle>& buffer) {
    if (buffer.capacity() == 0) return;
    auto& spares = spareBuffers();
    if (spares.size() < kMaxSpareBuffers) {
        buffer.clear();
        spares.push_back(std::move(buffer));
    }
    buffer = {};
}
} // namespace

Particles::~Particles() {
    giveBack(m_live);
}

void Particles::setCapacity(std::size_t capacity) {
    m_capacity = capacity;
    if (m_live.capacity() < capacity) {
        // The smallest spare that holds them all, else a new one.
        auto& spares = spareBuffers();
        std::size_t best = spares.size();
        for (std::size_t i = 0; i < spares.size(); ++i)
            if (spares[i].capacity() >= capacity &&
                (best == spares.size() || spares[i].capacity() < spares[best].capacity()))
                best = i;
        std::vector<Particle> buffer;
        if (best < spares.size()) {
            std::swap(spares[best], spares.back());
            buffer = std::move(spares.back());
            spares.pop_back();
        } else {
            // Rounded up, so the buffer suits the next emitter of a size near it, not only this one.
            buffer.reserve(std::bit_ceil(capacity));
        }
        buffer.assign(m_live.begin(), m_live.end());
        giveBack(m_live);
        m_live = std::move(buffer);
    }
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
