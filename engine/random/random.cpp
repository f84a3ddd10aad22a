/*
 * Expands a 64-bit seed into four state words and draws every number from next(). The range and
 * shape helpers all advance that one state, so adding, removing or reordering a call changes the
 * results after it.
 */
#include "engine/random/random.h"

namespace engine {

namespace {
std::uint32_t rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Random::reseed(std::uint64_t seed) {
    // Each call advances seed, so a and b differ and the state cannot be all zero, which next()
    // would never leave.
    const std::uint64_t a = splitmix(seed);
    const std::uint64_t b = splitmix(seed);
    m_state = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
               static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)};
}

std::uint32_t Random::next() {
    const std::uint32_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint32_t t = m_state[1] << 9;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 11);
    return result;
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened to 64 bits so the full int range fits. For range(0, 10), a draw of 0x80000000 gives
    // (2^31 * 10) >> 32 = 5.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>((next() * span) >> 32));
}

float Random::range(float min, float max) {
    // A float holds 24 bits exactly; dividing by 2^24 - 1 lets unit reach 1.
    const float unit = static_cast<float>(next() >> 8) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * unit;
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        // Redrawing points outside the sphere keeps the spread even, but the number of draws
        // varies.
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p(range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p = insideUnitSphere();
        const float l = glm::length(p);
        // Too short a vector has no reliable direction, so it is redrawn.
        if (l > 1e-3f) return p / l;
    }
}

} // namespace engine
