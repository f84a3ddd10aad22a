#include "engine/physics/detail/contact_tracker.h"

#include "engine/physics/contact.h"

#include <LinearMath/btPoolAllocator.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <utility>

namespace engine::detail {

namespace {
// Bullet keeps manifold points up to its breaking threshold (0.02) apart; nearer counts as touching.
constexpr float kContactSlop = 0.01f;
} // namespace

void ContactTracker::findContacts(btDispatcher& dispatcher) {
    ++m_step;
    m_events.clear();
    if (m_pairs.capacity() == 0) {
        // Room for a pair for each manifold Bullet's pool holds, an entry and an exit for each, and
        // the index of them all, so a new high of contacts in play grows none of them (untouched
        // memory until then).
        const auto room = static_cast<std::size_t>(dispatcher.getInternalManifoldPool()->getMaxCount());
        m_pairs.reserve(room);
        m_events.reserve(2 * room);
        m_index.reserve(room);
    }
    if (m_indexStale) m_index.rebuild(m_pairs);
    m_indexStale = false;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
        noteTouches(*dispatcher.getManifoldByIndexInternal(m));
    endUntouched();
    // A pair whose kind changed exits before it enters again.
    std::sort(m_events.begin(), m_events.end(), [](const Event& x, const Event& y) {
        if (x.pair.before(y.pair) || y.pair.before(x.pair)) return x.pair.before(y.pair);
        return !x.enter && y.enter;
    });
}

void ContactTracker::noteTouches(const btPersistentManifold& manifold) {
    // Only a compound's points can name different shapes; otherwise the first touching one says all.
    const bool onePair = !manifold.getBody0()->getCollisionShape()->isCompound() &&
                         !manifold.getBody1()->getCollisionShape()->isCompound();
    int child0 = -2, child1 = -2; // the child pair of the last touching point
    for (int p = 0; p < manifold.getNumContacts(); ++p) {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        if (point.getDistance() > kContactSlop) continue;
        if (point.m_index0 == child0 && point.m_index1 == child1) continue; // the same two shapes
        child0 = point.m_index0;
        child1 = point.m_index1;
        notePoint(m_bodies.slotOf(*manifold.getBody0(), child0),
                  m_bodies.slotOf(*manifold.getBody1(), child1), point);
        if (onePair) return;
    }
}

void ContactTracker::notePoint(std::uint32_t a, std::uint32_t b, const btManifoldPoint& point) {
    if (a == kNoIndex || b == kNoIndex || a == b) return;
    Vec3 normal = toVec(point.m_normalWorldOnB);
    if (m_bodies.shapeAt(a).seq > m_bodies.shapeAt(b).seq) {
        std::swap(a, b);
        normal = -normal;
    }
    touch(a, b, toVec(point.getPositionWorldOnB()), normal);
}

// The pair's first point in a step is the one it reports; a pair not touching before enters.
void ContactTracker::touch(std::uint32_t a, std::uint32_t b, const Vec3& point, const Vec3& normal) {
    const bool trigger = m_bodies.shapeAt(a).params.trigger || m_bodies.shapeAt(b).params.trigger;
    const std::uint32_t at = m_index.find(m_pairs, m_bodies.handleOf(a), m_bodies.handleOf(b));
    if (at != kNoIndex) {
        ContactPair& known = m_pairs[at];
        if (known.seen == m_step) return;
        known.seen = m_step;
        if (known.trigger != trigger) addEvent(known, false); // as the kind it entered as
        known.point = point;
        known.normal = normal;
        if (known.trigger != trigger) {
            known.trigger = trigger;
            addEvent(known, true);
        }
        return;
    }
    ContactPair& pair = m_pairs.emplace_back();
    pair.seqA = m_bodies.shapeAt(a).seq;
    pair.seqB = m_bodies.shapeAt(b).seq;
    pair.a = m_bodies.handleOf(a);
    pair.b = m_bodies.handleOf(b);
    pair.point = point;
    pair.normal = normal;
    pair.trigger = trigger;
    pair.seen = m_step;
    m_index.addLast(m_pairs);
    addEvent(pair, true);
}

void ContactTracker::endUntouched() {
    const auto untouched = [&](const ContactPair& p) { return p.seen != m_step; };
    bool any = false;
    for (const ContactPair& p : m_pairs)
        if (untouched(p)) {
            addEvent(p, false);
            any = true;
        }
    if (!any) return;
    std::erase_if(m_pairs, untouched);
    m_index.rebuild(m_pairs);
}

void ContactTracker::addEvent(const ContactPair& pair, bool enter) {
    m_events.push_back(
        {pair, enter, m_bodies.velocityBefore(pair.a.index), m_bodies.velocityBefore(pair.b.index)});
}

void ContactTracker::forget(ShapeHandle h) {
    if (std::erase_if(m_pairs, [&](const ContactPair& p) { return p.a == h || p.b == h; }))
        m_indexStale = true;
}

namespace {
template <class Fn>
void sendTo(World& world, Entity entity, Fn&& fn) {
    for (std::size_t i = 0;; ++i) {
        const World::EntityRecord* r = world.record(entity.id());
        if (!r || i >= r->components.size()) return;
        Behaviour* c = r->components[i];
        if (c->isActiveAndEnabled()) fn(*c);
    }
}
} // namespace

void ContactTracker::deliverSide(const Event& e, ShapeHandle self, ShapeHandle other, const Vec3& normal,
                                 const Vec3& relative) {
    const ShapeRecord* me = m_bodies.shape(self);
    const ShapeRecord* them = m_bodies.shape(other);
    if (!me || !them) return;
    Collider* mine = me->collider;
    Collider* theirs = them->collider;
    const Entity own = mine->entity();
    const RigidBody* myBody = m_bodies.bodyComponent(self.index);
    const Entity bodyEntity = myBody ? myBody->entity() : Entity{};
    const auto send = [&](Entity target) {
        if (e.pair.trigger) {
            const TriggerContact contact{theirs, theirs->entity(), mine};
            sendTo(m_world, target, [&](Behaviour& c) {
                e.enter ? c.runHook<&ComponentHooks::onTriggerEnter>(contact)
                        : c.runHook<&ComponentHooks::onTriggerExit>(contact);
            });
        } else {
            const Collision collision{theirs,  theirs->entity(), m_bodies.bodyComponent(other.index),
                                      mine,    e.pair.point,     normal,
                                      relative};
            sendTo(m_world, target, [&](Behaviour& c) {
                e.enter ? c.runHook<&ComponentHooks::onCollisionEnter>(collision)
                        : c.runHook<&ComponentHooks::onCollisionExit>(collision);
            });
        }
    };
    send(own);
    if (bodyEntity && !(bodyEntity == own) && m_bodies.shape(self) && m_bodies.shape(other)) send(bodyEntity);
}

void ContactTracker::deliver() {
    // By index: a receiver may not step physics, but it may add or remove shapes.
    for (std::size_t k = 0; k < m_events.size(); ++k) {
        const Event e = m_events[k];
        deliverSide(e, e.pair.a, e.pair.b, e.pair.normal, e.velocityA - e.velocityB);
        deliverSide(e, e.pair.b, e.pair.a, -e.pair.normal, e.velocityB - e.velocityA);
    }
}

} // namespace engine::detail
