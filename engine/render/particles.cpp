#include "engine/render/particles.h"

#include "engine/core/block_arena.h"
#include "engine/core/world.h"
#include "engine/scene/content_limits.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace engine {

namespace {
// Address space for every buffer alive at once: the shipped levels' effects cut a tenth of a MiB of
// it, and what is never cut costs nothing.
constexpr std::size_t kStoreBytes = 16u << 20;

struct Store {
    std::mutex mutex; // scenes may be staged off the main thread
    BlockArena arena{kStoreBytes, static_cast<std::size_t>(kMaxParticles) * sizeof(Particle)};
};

Store& store() {
    // Never destroyed: an emitter outliving the program's statics still hands its buffer back safely.
    static Store* s = new Store();
    return *s;
}

// Made with the program, not when the first emitter in play is enabled.
[[maybe_unused]] const Store& g_store = store();

// A buffer of at least `count`; `room` is what it holds. Null from the store means the heap's.
Particle* takeBuffer(std::size_t count, std::size_t& room, bool& fromStore) {
    const std::size_t bytes = count * sizeof(Particle);
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        if (void* block = s.arena.allocate(bytes)) {
            room = s.arena.blockSize(block) / sizeof(Particle);
            fromStore = true;
            return static_cast<Particle*>(block);
        }
    }
    room = count;
    fromStore = false;
    return static_cast<Particle*>(::operator new(bytes));
}

void giveBack(Particle* buffer) {
    if (!buffer) return;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.arena.release(buffer)) ::operator delete(buffer);
}
} // namespace

Particles::Particles(const Particles& other) : m_capacity(other.m_capacity) {
    if (other.m_room == 0) return;
    bool fromStore = false;
    m_data = takeBuffer(other.m_room, m_room, fromStore);
    m_count = other.m_count;
    std::uninitialized_copy_n(other.m_data, m_count, m_data);
}

Particles& Particles::operator=(const Particles& other) {
    if (this == &other) return *this;
    if (m_room < other.m_count) {
        Particles copy(other);
        std::swap(m_data, copy.m_data);
        std::swap(m_room, copy.m_room);
    }
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    std::copy_n(other.m_data, m_count, m_data);
    return *this;
}

Particles::~Particles() {
    giveBack(m_data);
}

bool Particles::setCapacity(std::size_t capacity) {
    m_capacity = capacity;
    m_count = std::min(m_count, capacity);
    if (m_room >= capacity) return true;
    bool fromStore = false;
    std::size_t room = 0;
    Particle* buffer = takeBuffer(capacity, room, fromStore);
    std::uninitialized_copy_n(m_data, m_count, buffer);
    giveBack(m_data);
    m_data = buffer;
    m_room = room;
    return fromStore;
}

bool Particles::add(const Particle& p) {
    if (m_count >= m_capacity) return false;
    std::construct_at(m_data + m_count++, p);
    return true;
}

void Particles::step(float dt) {
    for (std::size_t i = m_count; i-- > 0;) {
        Particle& p = m_data[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = m_data[--m_count];
            continue;
        }
        p.position += p.velocity * dt;
    }
}

ParticleStoreUse particleStoreUse() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return {s.arena.regionBytes(), s.arena.usedBytes()};
}

void reportParticleStoreFull(const Behaviour& emitter, std::size_t capacity) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    const ParticleStoreUse use = particleStoreUse();
    emitter.world().log().write(
        fmt::format("{}: {}: the particle store's {} MiB are all in use; this buffer of {} and any more come "
                    "from the heap",
                    emitter.world().pathOf(emitter.entity()), emitter.world().classOf(emitter).name,
                    use.regionBytes >> 20, capacity));
}

int emissionCount(float rate, float dt, float& carry) {
    if (rate <= 0.f || dt <= 0.f) return 0;
    carry += rate * dt;
    const float whole = std::floor(carry);
    carry -= whole;
    return static_cast<int>(whole);
}

} // namespace engine
