#include "engine/navigation/navigation_world.h"

#include "engine/navigation/nav_mesh_cache.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <limits>
#include <string>

namespace engine {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPathPolys = 512;
constexpr int kQueryNodes = 4096;
constexpr float kArrival = 0.1f;        // the crowd slows on the last stretch, so "there" needs a margin
constexpr float kWarp = 1e-3f;          // a transform further than this from what we wrote was moved by hand
constexpr int kMaxPlaceBackoff = 64;    // frames between tries to place an agent that is off the mesh
constexpr int kFarPeriod = 4;           // frames between crowd updates of the furthest agents
constexpr int kCalmPeriod = 8;          // and of those standing or held up in a crowd
constexpr int kMaxPeriod = kCalmPeriod; // frame durations kept
constexpr float kIdleSpeed = 0.1f;      // m/s below which an agent with no target stands
constexpr float kSlowFraction = 0.25f;  // of its top speed, below which a walking agent is held up
constexpr int kPressingFrames = 30;     // frames held up before it counts as waiting in a crowd

// Obstacle-avoidance presets, slot by slot: low, medium and high quality (the library's default
// samples more than high, for every agent, and was half the cost of a crowd update). A third level of
// refinement in high was most of the sampling round the hero; two still keep a gathering crowd apart.
enum AvoidanceQuality : unsigned char { kLow = 0, kMedium = 1, kHigh = 2 };
constexpr unsigned char kAvoidanceDivs[] = {5, 5, 7};
constexpr unsigned char kAvoidanceRings[] = {2, 2, 2};
constexpr unsigned char kAvoidanceDepth[] = {1, 2, 2};

Vec3 toVec(const float* v) {
    return {v[0], v[1], v[2]};
}

void addBox(NavGeometry& g, const Mat4& toWorld, const Vec3& center, const Vec3& half) {
    std::array<Vec3, 8> c;
    for (int i = 0; i < 8; ++i) {
        const Vec3 sign((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
        c[static_cast<std::size_t>(i)] = Vec3(toWorld * Vec4(center + sign * half, 1.f));
    }
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : kFaces) {
        g.addTriangle(c[f[0]], c[f[1]], c[f[2]], false);
        g.addTriangle(c[f[0]], c[f[2]], c[f[3]], false);
    }
}

// The way left along the crowd's corridor from `at`: the next corners, then at least the straight
// line to the target when they do not reach it.
float wayLeft(const dtCrowdAgent& ca, Vec3 at) {
    float total = 0.f;
    for (int i = 0; i < ca.ncorners; ++i) {
        const Vec3 corner = toVec(&ca.cornerVerts[i * 3]);
        total += glm::distance(at, corner);
        at = corner;
    }
    const bool toEnd = ca.ncorners > 0 && (ca.cornerFlags[ca.ncorners - 1] & DT_STRAIGHTPATH_END);
    if (!toEnd) total += glm::distance(at, toVec(ca.targetPos));
    return total;
}

// Moves an agent on at its velocity for `time` more, along the mesh as the crowd moves it.
void goOn(dtCrowdAgent& ca, float time, dtNavMeshQuery& query, const dtQueryFilter& filter) {
    if (dtVlenSqr(ca.vel) <= 1e-8f) return;
    float to[3];
    dtVmad(to, ca.npos, ca.vel, time);
    ca.corridor.movePosition(to, &query, &filter);
    dtVcopy(ca.npos, ca.corridor.getPos());
    const bool onPath =
        ca.targetState != DT_CROWDAGENT_TARGET_NONE && ca.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
    if (!onPath) ca.corridor.reset(ca.corridor.getFirstPoly(), ca.npos);
}

Vec3 capsuleHalf(const CapsuleCollider& c) {
    Vec3 half(c.radius);
    half[static_cast<int>(c.direction)] = std::max(c.radius, c.height * 0.5f);
    return half;
}

} // namespace

struct NavigationWorld::Agent {
    bool alive = false;
    std::uint32_t generation = 0;
    NavMeshAgent* component = nullptr;
    int crowd = -1;
    Vec3 destination{0.f};
    bool hasDestination = false;
    bool stopped = false;
    bool arrived = false;
    bool queued = false;
    Vec3 written{0.f};
    float speed = -1.f, acceleration = -1.f, radius = -1.f, height = -1.f;
    int retryIn = 0;     // frames until the next try to place it on the mesh
    int backoff = 0;     // frames between those tries, doubling up to kMaxPlaceBackoff
    bool warned = false; // the failed placement was logged
    // Its crowd update rate: every `period` frames, `waited` of them since the last one. Between two,
    // the entity is drawn from `from` to `to` (where the crowd put it) over `period` frames.
    unsigned char period = 1;
    unsigned char waited = 0;
    unsigned char drawn = 0;
    unsigned char slowFrames = 0; // frames it has pressed on with little speed
    float seenSpeed = 0.f;        // how fast the crowd really moved it at its last update
    float seenProgress = 0.f;     // and how fast that shortened the way left to its target
    float left = -1.f;            // the way left at its last update; below 0: no target then
    bool due = false;
    bool parked = false;   // set aside for a crowd update that is not its own
    bool standing = false; // no target and at rest: left out of crowd updates
    Vec3 from{0.f}, to{0.f};
};

struct NavigationWorld::Detour {
    dtNavMeshQuery query;
    dtQueryFilter filter;
    std::array<dtPolyRef, kMaxPathPolys> polys{};
    std::array<float, kMaxPathPolys * 3> straight{};
    std::array<unsigned char, kMaxPathPolys> flags{};
    std::array<dtPolyRef, kMaxPathPolys> refs{};
};

void NavigationWorld::CrowdDeleter::operator()(dtCrowd* c) const {
    dtFreeCrowd(c);
}

NavigationWorld::NavigationWorld(World& world, NavigationSettings settings)
    : m_world(world), m_settings(settings), m_detour(std::make_unique<Detour>()) {
    m_detour->filter.setIncludeFlags(kWalkFlag);
    world.services().navigation = this;
    world.addSystem(*this, order::kNavigationSystem);
    std::vector<NavMeshAgent*> existing;
    world.findAll(existing);
    for (NavMeshAgent* a : existing)
        if (a->isActiveAndEnabled() && !a->m_handle) a->m_handle = addAgent(*a);
}

NavigationWorld::~NavigationWorld() {
    if (m_world.services().navigation == this) m_world.services().navigation = nullptr;
    m_world.removeSystem(*this);
    for (Agent& a : m_agents)
        if (a.alive) a.component->m_handle = {};
}

void NavigationWorld::sceneLoaded(int) {
    build();
}

const dtQueryFilter& NavigationWorld::filter() const {
    return m_detour->filter;
}

// --- building ---------------------------------------------------------------------------------------

void NavigationWorld::gather(NavGeometry& out) const {
    std::vector<Collider*> colliders;
    m_world.findAll(colliders);
    for (const Collider* c : colliders) {
        if (!c->isActiveAndEnabled() || c->isTrigger) continue;
        const RigidBody* body = c->entity().getComponentInParent<RigidBody>();
        if (body && body->isActiveAndEnabled()) continue; // moves, so it is no part of the map
        const Mat4 toWorld = c->transform().localToWorld();
        const auto at = [&](const Vec3& local) { return Vec3(toWorld * Vec4(local + c->center, 1.f)); };
        if (const auto* plane = dynamic_cast<const PlaneCollider*>(c)) {
            const float x = plane->size.x * 0.5f, z = plane->size.y * 0.5f;
            const Vec3 a = at({-x, 0.f, -z}), b = at({x, 0.f, -z}), cc = at({x, 0.f, z}),
                       d = at({-x, 0.f, z});
            out.addTriangle(a, cc, b, true);
            out.addTriangle(a, d, cc, true);
        } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(c)) {
            const auto vertex = [&](int i) {
                const bool valid = i >= 0 && static_cast<std::size_t>(i) < mesh->vertices.size();
                return at(valid ? mesh->vertices[static_cast<std::size_t>(i)] : Vec3(0.f));
            };
            for (std::size_t t = 0; t + 2 < mesh->triangles.size(); t += 3)
                out.addTriangle(vertex(mesh->triangles[t]), vertex(mesh->triangles[t + 1]),
                                vertex(mesh->triangles[t + 2]), true);
        } else if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
            addBox(out, toWorld, c->center, box->size * 0.5f);
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
            addBox(out, toWorld, c->center, Vec3(sphere->radius));
        } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(c)) {
            addBox(out, toWorld, c->center, capsuleHalf(*capsule));
        }
    }
}

const NavBuildReport& NavigationWorld::build() {
    NavGeometry geometry;
    gather(geometry);
    return build(geometry);
}

const NavBuildReport& NavigationWorld::build(const NavGeometry& geometry) {
    m_crowd.reset(); // it points into the old mesh
    for (Agent& a : m_agents)
        a.crowd = -1;
    m_mesh.reset();
    if (m_settings.cacheDirectory.empty()) {
        m_mesh = buildNavMesh(geometry, m_settings.build, m_report);
    } else {
        const std::uint64_t key = navMeshKey(geometry, m_settings.build);
        const std::string path = navMeshCachePath(m_settings.cacheDirectory, key);
        std::string why;
        const NavCacheLoad cached = loadNavMesh(path, key, m_mesh, m_report, why);
        if (cached == NavCacheLoad::Damaged)
            m_world.log().write("navigation: " + path + ": cached navigation mesh not used (" + why +
                                "); built again");
        if (cached != NavCacheLoad::Loaded) {
            m_mesh = buildNavMesh(geometry, m_settings.build, m_report);
            if (m_mesh && !saveNavMesh(path, key, *m_mesh, why) && !m_cacheWriteLogged) {
                m_cacheWriteLogged = true; // the game plays on, building each time
                m_world.log().write("navigation: " + path + ": navigation mesh not cached: " + why);
            }
        }
    }
    if (!m_mesh) return m_report;
    m_detour->query.init(m_mesh.get(), kQueryNodes);
    int wanted = std::max(m_settings.maxAgents, 1);
    while (static_cast<std::size_t>(wanted) < m_agents.size() - m_freeAgents.size())
        wanted *= 2;
    if (!makeCrowd(wanted)) return m_report;
    for (Agent& a : m_agents)
        if (a.alive) {
            a.retryIn = a.backoff = 0;
            place(a);
            if (a.hasDestination && !a.arrived && !a.stopped) request(a);
        }
    return m_report;
}

bool NavigationWorld::makeCrowd(int capacity) {
    m_crowd.reset(dtAllocCrowd());
    if (!m_crowd || !m_crowd->init(capacity, m_settings.maxAgentRadius, m_mesh.get())) {
        m_world.log().write("navigation: crowd of " + std::to_string(capacity) +
                            " agents could not be made; agents stand still");
        m_crowd.reset();
        m_capacity = 0;
        return false;
    }
    m_capacity = capacity;
    m_crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    for (unsigned char q = kLow; q <= kHigh; ++q) {
        dtObstacleAvoidanceParams p = *m_crowd->getObstacleAvoidanceParams(q);
        p.adaptiveDivs = kAvoidanceDivs[q];
        p.adaptiveRings = kAvoidanceRings[q];
        p.adaptiveDepth = kAvoidanceDepth[q];
        m_crowd->setObstacleAvoidanceParams(q, &p);
    }
    return true;
}

// A full crowd is made again twice the size, every agent carried over where it stands, as fast as
// it goes and to the same target: Detour's crowd has a fixed capacity.
bool NavigationWorld::growCrowd() {
    std::unique_ptr<dtCrowd, CrowdDeleter> old = std::move(m_crowd);
    const int capacity = m_capacity;
    if (!makeCrowd(capacity * 2)) {
        m_crowd = std::move(old);
        m_capacity = capacity;
        return false;
    }
    for (Agent& a : m_agents) {
        if (!a.alive || a.crowd < 0) continue;
        const dtCrowdAgent& from = *old->getAgent(a.crowd);
        a.crowd = m_crowd->addAgent(from.npos, &from.params);
        if (a.crowd < 0) continue;
        dtCrowdAgent& to = *m_crowd->getEditableAgent(a.crowd);
        dtVcopy(to.vel, from.vel);
        dtVcopy(to.nvel, from.nvel);
        if (from.targetState != DT_CROWDAGENT_TARGET_NONE && from.targetRef && !a.queued)
            m_crowd->requestMoveTarget(a.crowd, from.targetRef, from.targetPos);
    }
    return true;
}

// --- queries ----------------------------------------------------------------------------------------

bool NavigationWorld::nearestPoint(const Vec3& point, Vec3& out) {
    if (!m_mesh) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    m_detour->query.findNearestPoly(&point.x, &m_settings.searchExtents.x, &m_detour->filter, &ref, nearest);
    if (!ref) return false;
    out = toVec(nearest);
    return true;
}

bool NavigationWorld::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& out) {
    out.clear();
    if (!m_mesh) return false;
    Detour& d = *m_detour;
    const float* extents = &m_settings.searchExtents.x;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    d.query.findNearestPoly(&from.x, extents, &d.filter, &startRef, start);
    d.query.findNearestPoly(&to.x, extents, &d.filter, &endRef, end);
    if (!startRef || !endRef) return false;
    int polys = 0;
    d.query.findPath(startRef, endRef, start, end, &d.filter, d.polys.data(), &polys, kMaxPathPolys);
    if (polys == 0) return false;
    if (d.polys[static_cast<std::size_t>(polys - 1)] != endRef)
        d.query.closestPointOnPoly(d.polys[static_cast<std::size_t>(polys - 1)], end, end, nullptr);
    int corners = 0;
    d.query.findStraightPath(start, end, d.polys.data(), polys, d.straight.data(), d.flags.data(),
                             d.refs.data(), &corners, kMaxPathPolys);
    for (int i = 0; i < corners; ++i)
        out.push_back(toVec(&d.straight[static_cast<std::size_t>(i) * 3]));
    return corners > 0;
}

// --- agents -----------------------------------------------------------------------------------------

NavigationWorld::Agent* NavigationWorld::agent(AgentHandle h) {
    if (h.index >= m_agents.size()) return nullptr;
    Agent& a = m_agents[h.index];
    return a.alive && a.generation == h.generation ? &a : nullptr;
}

const NavigationWorld::Agent* NavigationWorld::agent(AgentHandle h) const {
    return const_cast<NavigationWorld*>(this)->agent(h);
}

void NavigationWorld::syncParams(Agent& a) {
    const NavMeshAgent& c = *a.component;
    if (a.crowd >= 0 && a.speed == c.speed && a.acceleration == c.acceleration && a.radius == c.radius &&
        a.height == c.height)
        return;
    a.speed = c.speed;
    a.acceleration = c.acceleration;
    a.radius = c.radius;
    a.height = c.height;
    if (a.crowd < 0) return;
    dtCrowdAgentParams p = m_crowd->getAgent(a.crowd)->params;
    p.radius = std::min(c.radius, m_settings.maxAgentRadius);
    p.height = c.height;
    p.maxAcceleration = c.acceleration;
    p.maxSpeed = c.speed;
    p.collisionQueryRange = p.radius * 12.f;
    p.pathOptimizationRange = p.radius * 30.f;
    m_crowd->updateAgentParameters(a.crowd, &p);
}

void NavigationWorld::place(Agent& a) {
    if (!m_crowd) return;
    const NavMeshAgent& c = *a.component;
    const Vec3 position = c.transform().position();
    dtCrowdAgentParams p{};
    p.radius = std::min(c.radius, m_settings.maxAgentRadius);
    p.height = c.height;
    p.maxAcceleration = c.acceleration;
    p.maxSpeed = c.speed;
    p.collisionQueryRange = p.radius * 12.f;
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 2.f;
    p.obstacleAvoidanceType = kHigh;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    Vec3 onMesh;
    if (!nearestPoint(position, onMesh)) {
        // Tried again later, less often each time, not every frame: it may be spawned ahead of a
        // rebuild, or carried onto the mesh.
        a.backoff = std::min(std::max(a.backoff * 2, 1), kMaxPlaceBackoff);
        a.retryIn = a.backoff;
        if (!a.warned) {
            a.warned = true;
            const Vec3 e = m_settings.searchExtents;
            m_world.log().write("navigation: " + m_world.pathOf(c.entity()) +
                                ": NavMeshAgent: no navigation mesh within (" + std::to_string(e.x) + ", " +
                                std::to_string(e.y) + ", " + std::to_string(e.z) +
                                ") m; it stands still until it is on the mesh");
        }
        return;
    }
    a.crowd = m_crowd->addAgent(&onMesh.x, &p);
    if (a.crowd < 0 && growCrowd()) a.crowd = m_crowd->addAgent(&onMesh.x, &p);
    if (a.crowd < 0) {
        if (!a.warned) {
            a.warned = true;
            m_world.log().write("navigation: " + m_world.pathOf(c.entity()) +
                                ": NavMeshAgent: the crowd is full; it stands still");
        }
        a.backoff = kMaxPlaceBackoff;
        a.retryIn = a.backoff;
        return;
    }
    a.retryIn = a.backoff = 0;
    a.warned = false;
    a.written = a.from = a.to = position;
    a.period = 1;
    a.waited = a.drawn = a.slowFrames = 0;
    a.standing = false;
    a.seenSpeed = a.seenProgress = 0.f;
    a.left = -1.f;
    a.speed = c.speed;
    a.acceleration = c.acceleration;
    a.radius = c.radius;
    a.height = c.height;
}

void NavigationWorld::request(Agent& a) {
    if (a.queued) return;
    a.queued = true;
    m_requests.push_back({static_cast<std::uint32_t>(&a - m_agents.data()), a.generation});
}

AgentHandle NavigationWorld::addAgent(NavMeshAgent& component) {
    std::uint32_t i;
    if (!m_freeAgents.empty()) {
        i = m_freeAgents.back();
        m_freeAgents.pop_back();
    } else {
        i = static_cast<std::uint32_t>(m_agents.size());
        m_agents.emplace_back();
        m_requests.reserve(m_agents.capacity()); // an agent is queued once at most
    }
    Agent& a = m_agents[i];
    a.alive = true;
    a.component = &component;
    place(a);
    return {i, a.generation};
}

void NavigationWorld::removeAgent(AgentHandle h) {
    Agent* a = agent(h);
    if (!a) return;
    if (a->crowd >= 0 && m_crowd) m_crowd->removeAgent(a->crowd);
    const std::uint32_t generation = a->generation + 1;
    *a = Agent{};
    a->generation = generation;
    m_freeAgents.push_back(h.index);
}

void NavigationWorld::setDestination(AgentHandle h, const Vec3& destination) {
    Agent* a = agent(h);
    if (!a) return;
    a->destination = destination;
    a->hasDestination = true;
    // Already within stopping distance: walking on would only shove whatever stands at the destination,
    // as a chaser re-aimed at its target every tick would shove the target along.
    if (glm::distance(a->component->transform().position(), destination) <=
        std::max(a->component->stoppingDistance, kArrival)) {
        if (a->crowd >= 0) m_crowd->resetMoveTarget(a->crowd);
        a->arrived = true;
        return;
    }
    a->arrived = false;
    request(*a);
}

void NavigationWorld::setStopped(AgentHandle h, bool stopped) {
    Agent* a = agent(h);
    if (!a || a->stopped == stopped) return;
    a->stopped = stopped;
    if (stopped) {
        if (a->crowd >= 0) m_crowd->resetMoveTarget(a->crowd);
    } else if (a->hasDestination && !a->arrived) {
        request(*a);
    }
}

bool NavigationWorld::isStopped(AgentHandle h) const {
    const Agent* a = agent(h);
    return a && a->stopped;
}

Vec3 NavigationWorld::destination(AgentHandle h) const {
    const Agent* a = agent(h);
    return a ? a->destination : Vec3(0.f);
}

float NavigationWorld::remainingDistance(AgentHandle h) const {
    constexpr float kUnknown = std::numeric_limits<float>::infinity();
    const Agent* a = agent(h);
    if (!a || !a->hasDestination) return 0.f;
    const Vec3 position = a->component->transform().position();
    if (a->arrived) return glm::distance(position, a->destination);
    if (a->crowd < 0 || a->queued) return kUnknown;
    const dtCrowdAgent& ca = *const_cast<dtCrowd&>(*m_crowd).getAgent(a->crowd);
    if (ca.targetState != DT_CROWDAGENT_TARGET_VALID)
        return a->stopped ? glm::distance(position, a->destination) : kUnknown;
    return wayLeft(ca, toVec(ca.npos)); // only the next few corners are known: a lower bound
}

bool NavigationWorld::hasPath(AgentHandle h) const {
    const Agent* a = agent(h);
    if (!a || !a->hasDestination || a->arrived || a->crowd < 0) return false;
    const dtCrowdAgent& ca = *const_cast<dtCrowd&>(*m_crowd).getAgent(a->crowd);
    return ca.targetState == DT_CROWDAGENT_TARGET_VALID && ca.corridor.getPathCount() > 0;
}

Vec3 NavigationWorld::velocity(AgentHandle h) const {
    const Agent* a = agent(h);
    if (!a || a->crowd < 0) return Vec3(0.f);
    return toVec(const_cast<dtCrowd&>(*m_crowd).getAgent(a->crowd)->vel);
}

void NavigationWorld::updateQuality() {
    const bool focused = m_focus && m_focus.activeInHierarchy(); // unfocused: every agent steers best
    const Vec3 focus = focused ? m_focus.transform().position() : Vec3(0.f);
    const float full2 = m_settings.fullRateRange * m_settings.fullRateRange;
    const float near2 = m_settings.nearAvoidance * m_settings.nearAvoidance;
    const float mid2 = m_settings.midAvoidance * m_settings.midAvoidance;
    for (Agent& a : m_agents) {
        if (!a.alive || a.crowd < 0) continue;
        dtCrowdAgent& ca = *m_crowd->getEditableAgent(a.crowd);
        const float dx = ca.npos[0] - focus.x, dz = ca.npos[2] - focus.z;
        const float d2 = dx * dx + dz * dz;
        // Pressing into a crowd it cannot get through, it barely moves: a few updates a second with
        // the cheapest avoidance draw that. A way opening brings it back. Held up is judged by how
        // far it really got at its last update.
        const float slow = kSlowFraction * ca.params.maxSpeed;
        const bool idle =
            !a.queued && ca.targetState == DT_CROWDAGENT_TARGET_NONE && a.seenSpeed < kIdleSpeed;
        // Sliding round the edge of a crowd is held up too: fast, yet no nearer its target.
        const bool pressing =
            ca.targetState == DT_CROWDAGENT_TARGET_VALID && std::min(a.seenSpeed, a.seenProgress) < slow;
        a.slowFrames = pressing ? static_cast<unsigned char>(std::min(a.slowFrames + 1, 255)) : 0;
        const bool calm = idle || a.slowFrames >= kPressingFrames;
        if (ca.targetState == DT_CROWDAGENT_TARGET_NONE)
            ca.params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        else
            ca.params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // Written in place: updateAgentParameters would copy the whole parameter block.
        ca.params.obstacleAvoidanceType = calm                      ? kLow
                                          : !focused || d2 <= near2 ? kHigh
                                          : d2 <= mid2              ? kMedium
                                                                    : kLow;
        const int period = calm ? kCalmPeriod : !focused || d2 <= full2 ? 1 : d2 <= mid2 ? 2 : kFarPeriod;
        // Far agents are staggered by slot, so they share their frames out within this frame's update;
        // those held up all go on one frame in eight, as a crowd update of their own is the cost.
        const std::size_t phase = calm ? m_tick : static_cast<std::size_t>(&a - m_agents.data());
        if (period > a.period)
            a.waited = static_cast<unsigned char>(phase % static_cast<std::size_t>(period));
        a.period = static_cast<unsigned char>(period); // a faster one is due at once, for the time it waited
        ++a.waited;
        a.due = a.waited >= a.period;
        // Standing, it is not moved at all: the others steer round it and push themselves off it,
        // as Detour does with an agent set aside. A new path brings it back at once, for the frame
        // that passed (what it waited standing is not owed), so one stopped and sent on every other
        // frame still walks.
        if (idle) {
            if (!a.standing) { // at rest for the others' steering, as it would be after its last braking
                dtVset(ca.vel, 0.f, 0.f, 0.f);
                dtVset(ca.nvel, 0.f, 0.f, 0.f);
                dtVset(ca.dvel, 0.f, 0.f, 0.f);
            }
            a.standing = true;
            a.waited = 0;
            a.due = false;
        } else if (a.standing) {
            a.standing = false;
            a.waited = 1;
            a.due = true;
        }
    }
}

// The agents due share crowd updates; the others are set aside for each (Detour skips an agent that
// is not walking, yet still steers the others around it). Every update walks all agents several
// times, so one for each length of time waited was most of the crowd's cost at a thousand. Those
// that waited up to a far agent's period share this frame's update: one that waited several frames
// may change its velocity as much as that time allows, and after the update goes on at that velocity
// for the rest of it, while the others still see its true velocity. Those held up in a crowd keep an
// update of their own length: going on past the crowd's push apart pressed them into each other and
// kept the whole crowd steering at full rate.
void NavigationWorld::stepCrowd() {
    const auto pass = [](const Agent& a) {
        return a.waited <= kFarPeriod ? 1 : std::min<int>(a.waited, kMaxPeriod);
    };
    std::array<int, kMaxPeriod + 1> dueIn{};
    int inCrowd = 0;
    for (const Agent& a : m_agents) {
        if (!a.alive || a.crowd < 0) continue;
        ++inCrowd;
        if (a.due) ++dueIn[static_cast<std::size_t>(pass(a))];
    }
    for (int key = 1; key <= kMaxPeriod; ++key) {
        const int due = dueIn[static_cast<std::size_t>(key)];
        if (due == 0) continue;
        const float dt = recentTime(key);
        const bool others = due < inCrowd;
        for (Agent& a : m_agents) {
            if (!a.alive || a.crowd < 0) continue;
            dtCrowdAgent& ca = *m_crowd->getEditableAgent(a.crowd);
            if (!a.due || pass(a) != key) {
                a.parked = others && ca.state == DT_CROWDAGENT_STATE_WALKING;
                if (a.parked) ca.state = DT_CROWDAGENT_STATE_INVALID;
            } else if (a.waited > key) {
                ca.params.maxAcceleration *= recentTime(a.waited) / dt;
            }
        }
        m_crowd->update(dt, nullptr);
        for (Agent& a : m_agents) {
            if (!a.alive || a.crowd < 0) continue;
            dtCrowdAgent& ca = *m_crowd->getEditableAgent(a.crowd);
            if (a.parked) {
                ca.state = DT_CROWDAGENT_STATE_WALKING;
                a.parked = false;
            } else if (a.due && pass(a) == key && a.waited > key) {
                ca.params.maxAcceleration = a.acceleration;
                if (ca.state == DT_CROWDAGENT_STATE_WALKING)
                    goOn(ca, recentTime(a.waited) - dt, m_detour->query,
                         *m_crowd->getFilter(ca.params.queryFilterType));
            }
        }
    }
}

float NavigationWorld::recentTime(int frames) const {
    float t = 0.f;
    for (int i = 0; i < frames; ++i)
        t += m_recentDt[static_cast<std::size_t>((m_tick - static_cast<std::uint32_t>(i)) % kMaxPeriod)];
    return t;
}

void NavigationWorld::afterFrameTicks() {
    const float dt = m_world.time().deltaTime();
    if (!m_crowd || dt <= 0.f) return;
    m_recentDt[++m_tick % kMaxPeriod] = dt;
    for (Agent& a : m_agents) {
        if (!a.alive) continue;
        if (a.crowd >= 0 && glm::distance(a.component->transform().position(), a.written) > kWarp) {
            m_crowd->removeAgent(a.crowd); // moved by hand: start again from there
            a.crowd = -1;
            if (a.hasDestination && !a.arrived && !a.stopped) request(a);
        }
        if (a.crowd < 0) {
            if (a.retryIn > 0)
                --a.retryIn;
            else
                place(a);
        }
        syncParams(a);
    }
    for (int budget = m_settings.pathRequestsPerFrame; budget > 0 && m_requestHead < m_requests.size();) {
        Agent* a = agent(m_requests[m_requestHead++]);
        if (!a || !a->queued) continue;
        a->queued = false;
        if (a->crowd < 0 || a->stopped || !a->hasDestination) continue;
        dtPolyRef ref = 0;
        float target[3];
        m_detour->query.findNearestPoly(&a->destination.x, &m_settings.searchExtents.x, &m_detour->filter,
                                        &ref, target);
        if (ref) m_crowd->requestMoveTarget(a->crowd, ref, target);
        a->left = -1.f; // a new way: its progress is measured afresh
        --budget;
    }
    // Served ones go every frame, not only once the queue drains: with more asked than the budget
    // serves it would otherwise grow for as long as the fight lasts.
    m_requests.erase(m_requests.begin(), m_requests.begin() + static_cast<std::ptrdiff_t>(m_requestHead));
    m_requestHead = 0;
    updateQuality();
    stepCrowd();
    for (Agent& a : m_agents) {
        if (!a.alive || a.crowd < 0) continue;
        const dtCrowdAgent& ca = *m_crowd->getAgent(a.crowd);
        if (a.due) {
            const Vec3 now = toVec(ca.npos);
            const float took = recentTime(a.waited);
            a.seenSpeed = glm::distance(now, a.to) / took;
            const bool valid = ca.targetState == DT_CROWDAGENT_TARGET_VALID;
            const float left = valid ? wayLeft(ca, now) : -1.f;
            a.seenProgress = valid && a.left >= 0.f ? (a.left - left) / took : a.seenSpeed;
            a.left = left;
            a.waited = 0;
            a.from = a.written;
            a.to = now;
            a.drawn = 0;
        }
        a.drawn = static_cast<unsigned char>(std::min<int>(a.drawn + 1, a.period));
        const Vec3 at =
            a.drawn >= a.period
                ? a.to
                : glm::mix(a.from, a.to, static_cast<float>(a.drawn) / static_cast<float>(a.period));
        Transform t = a.component->transform();
        const Vec3 flat(ca.vel[0], 0.f, ca.vel[2]);
        if (glm::length(flat) > 0.05f) {
            t.setPositionAndRotation(at, rotateTowards(t.rotation(), lookRotation(glm::normalize(flat)),
                                                       a.component->angularSpeed * dt));
            a.written = at;
        } else if (at != a.written) { // one standing still is not written, so nothing downstream re-syncs it
            t.setPosition(at);
            a.written = at;
        }
        const bool walking = a.hasDestination && !a.arrived && !a.stopped && !a.queued;
        if (a.due && walking && ca.targetState == DT_CROWDAGENT_TARGET_VALID) {
            const AgentHandle h{static_cast<std::uint32_t>(&a - m_agents.data()), a.generation};
            if (remainingDistance(h) <= std::max(a.component->stoppingDistance, kArrival)) {
                m_crowd->resetMoveTarget(a.crowd);
                a.arrived = true;
            }
        }
    }
}

} // namespace engine
