/*
 * Forwards orders and queries about one agent to the NavigationWorld found through the behaviour's
 * services, naming the agent by the handle it received on registration. onEnable obtains that
 * handle; onDisable and the destructor give it back and clear it. Without a navigation service,
 * orders do nothing and queries answer false or zero, so callers need no check of their own.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include "engine/core/world.h"
#include "engine/navigation/navigation_world.h"
#include "engine/reflect/describe.h"

namespace engine {

namespace {
NavigationWorld* navigationOf(const Behaviour& b) {
    return b.services().navigation;
}
} // namespace

void NavMeshAgent::setDestination(const Vec3& destination) {
    if (NavigationWorld* n = navigationOf(*this)) n->setDestination(m_handle, destination);
}

void NavMeshAgent::stop() {
    if (NavigationWorld* n = navigationOf(*this)) n->setStopped(m_handle, true);
}

void NavMeshAgent::resume() {
    if (NavigationWorld* n = navigationOf(*this)) n->setStopped(m_handle, false);
}

bool NavMeshAgent::isStopped() const {
    const NavigationWorld* n = navigationOf(*this);
    return n && n->isStopped(m_handle);
}

Vec3 NavMeshAgent::destination() const {
    const NavigationWorld* n = navigationOf(*this);
    return n ? n->destination(m_handle) : Vec3(0.f);
}

float NavMeshAgent::remainingDistance() const {
    const NavigationWorld* n = navigationOf(*this);
    return n ? n->remainingDistance(m_handle) : 0.f;
}

bool NavMeshAgent::hasPath() const {
    const NavigationWorld* n = navigationOf(*this);
    return n && n->hasPath(m_handle);
}

Vec3 NavMeshAgent::velocity() const {
    const NavigationWorld* n = navigationOf(*this);
    return n ? n->velocity(m_handle) : Vec3(0.f);
}

// The handle check keeps a second call from registering the agent twice and losing the first
// handle.
void NavMeshAgent::onEnable() {
    if (NavigationWorld* n = navigationOf(*this); n && !m_handle) m_handle = n->addAgent(*this);
}

// Clearing the handle makes a repeated call do nothing and lets a later onEnable register afresh.
void NavMeshAgent::onDisable() {
    if (NavigationWorld* n = navigationOf(*this); n && m_handle) n->removeAgent(m_handle);
    m_handle = {};
}

// Covers an agent destroyed while still registered; after an earlier onDisable the handle is empty
// and nothing is removed.
NavMeshAgent::~NavMeshAgent() {
    NavMeshAgent::onDisable();
}

void NavMeshAgent::describe(Describe<NavMeshAgent>& d) {
    d.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    d.op("Stop", &NavMeshAgent::stop).op("Resume", &NavMeshAgent::resume);
}

} // namespace engine
