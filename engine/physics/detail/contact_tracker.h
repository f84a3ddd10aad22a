// Contact events: after each step the touching shape pairs are compared with the previous step's, so
// a new pair enters, a vanished one exits and a pair whose kind changed (a shape became or stopped
// being a trigger) exits as the old kind and enters as the new. Delivered after the step, in order.
#pragma once

#include "engine/core/world.h"
#include "engine/physics/detail/body_sync.h"
#include "engine/physics/detail/pair_index.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class btDispatcher;
class btManifoldPoint;
class btPersistentManifold;

namespace engine::detail {

class ContactTracker {
public:
    ContactTracker(World& world, const BodySync& bodies) : m_world(world), m_bodies(bodies) {}

    // Works out the step's events from Bullet's manifolds.
    void findContacts(btDispatcher& dispatcher);
    // Sends the step's events to the components of both sides.
    void deliver();
    // Ends a removed shape's pairs without a word: no event names it again.
    void forget(ShapeHandle h);
    // Pairs in contact after the last step.
    std::size_t count() const { return m_pairs.size(); }

private:
    struct Event {
        ContactPair pair;
        bool enter = true;
        Vec3 velocityA{0.f}, velocityB{0.f};
    };

    void noteTouches(const btPersistentManifold& manifold);
    void notePoint(std::uint32_t a, std::uint32_t b, const btManifoldPoint& point);
    void touch(std::uint32_t a, std::uint32_t b, const Vec3& point, const Vec3& normal);
    void endUntouched();
    void addEvent(const ContactPair& pair, bool enter);
    void deliverSide(const Event& e, ShapeHandle self, ShapeHandle other, const Vec3& normal,
                     const Vec3& relative);

    World& m_world;
    const BodySync& m_bodies;
    std::vector<ContactPair> m_pairs; // touching after the last step
    PairIndex m_index;
    bool m_indexStale = false; // pairs were taken out between steps
    std::uint32_t m_step = 0;
    std::vector<Event> m_events;
};

} // namespace engine::detail
