// The navigation service: builds a navigation mesh from the scene's static shapes, answers path
// queries and moves NavMeshAgents with a Detour crowd once per frame (scaled time, so nothing moves
// at time scale 0). Path requests are queued and released a few per frame.
#pragma once

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

struct NavigationSettings {
    NavBuildSettings build;
    int maxAgents = 128;        // the crowd's first capacity; it doubles whenever more agents are enabled
    float maxAgentRadius = 2.f; // larger agents are treated as this size
    int pathRequestsPerFrame = 4;
    Vec3 searchExtents{2.f, 4.f, 2.f}; // how far from the mesh a point may be and still be placed on it
    // Obstacle avoidance samples more velocities for agents near the focus (the hero), where a
    // player sees them weave, and fewer further off: within `nearAvoidance` high, within
    // `midAvoidance` medium, beyond it low.
    float nearAvoidance = 12.f;
    float midAvoidance = 30.f;
    // The crowd moves agents within `fullRateRange` of the focus every frame, the others every second
    // frame, beyond `midAvoidance` every fourth, staggered so each frame carries a share; in between an
    // agent is drawn along the stretch it was last given, so every agent moves every frame.
    float fullRateRange = 6.f;
    // Where built meshes are kept, keyed by their geometry's hash, to be loaded rather than built the
    // next time; empty: none kept.
    std::string cacheDirectory;
};

// What game code asks of navigation through Services; its null object has no mesh and finds no path.
class NavigationQueries {
public:
    static NavigationQueries& none();

    virtual ~NavigationQueries() = default;
    virtual bool built() const = 0;
    virtual bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& out) = 0;
    virtual bool nearestPoint(const Vec3& point, Vec3& out) = 0;
};

class NullNavigation final : public NavigationQueries {
public:
    bool built() const override { return false; }
    bool findPath(const Vec3&, const Vec3&, std::vector<Vec3>& out) override {
        out.clear();
        return false;
    }
    bool nearestPoint(const Vec3&, Vec3&) override { return false; }
};

inline NavigationQueries& NavigationQueries::none() {
    static NullNavigation null;
    return null;
}

class NavigationWorld final : public System, public NavigationQueries {
public:
    // Attaches itself to the world it is made with, and must not outlive it.
    explicit NavigationWorld(World& world, NavigationSettings settings = {});
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // Static, enabled, solid shapes: planes and meshes are ground, boxes, spheres and capsules obstacles.
    void gather(NavGeometry& out) const;
    const NavBuildReport& build();
    const NavBuildReport& build(const NavGeometry& geometry);
    bool built() const override { return m_mesh != nullptr; }
    const NavBuildReport& lastBuild() const { return m_report; }
    void setCacheDirectory(std::string directory) { m_settings.cacheDirectory = std::move(directory); }

    // The corners of the shortest path, start and end included; false when either end is off the
    // mesh. An unreachable end gives the path to the nearest reachable point.
    bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& out) override;
    bool nearestPoint(const Vec3& point, Vec3& out) override;

    // Where the player looks: agents near it steer with the best avoidance. Unset: all of them do.
    void setFocus(Entity focus) { m_focus = focus; }
    int crowdCapacity() const { return m_capacity; }

    void afterFrameTicks() override;
    void sceneLoaded(int index) override; // builds the navigation mesh of the new scene

    // --- for NavMeshAgent -----------------------------------------------------------------
    AgentHandle addAgent(NavMeshAgent& agent);
    void removeAgent(AgentHandle agent);
    void setDestination(AgentHandle agent, const Vec3& destination);
    void setStopped(AgentHandle agent, bool stopped);
    bool isStopped(AgentHandle agent) const;
    Vec3 destination(AgentHandle agent) const;
    float remainingDistance(AgentHandle agent) const;
    bool hasPath(AgentHandle agent) const;
    Vec3 velocity(AgentHandle agent) const;

    // --- for tools and benchmarks that reach Detour directly --------------------------------
    dtNavMesh* navMesh() { return m_mesh.get(); }
    const dtQueryFilter& filter() const;
    dtCrowd* crowd() { return m_crowd.get(); }

private:
    struct Agent;
    struct Detour;
    Agent* agent(AgentHandle h);
    const Agent* agent(AgentHandle h) const;
    void place(Agent& a);
    void request(Agent& a);
    void syncParams(Agent& a);
    bool makeCrowd(int capacity);
    bool growCrowd();
    void updateQuality();
    void stepCrowd();
    float recentTime(int frames) const; // the duration of the last `frames` frames

    World& m_world;
    NavigationSettings m_settings;
    NavBuildReport m_report;
    NavMeshPtr m_mesh;
    std::unique_ptr<Detour> m_detour;
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };
    std::unique_ptr<dtCrowd, CrowdDeleter> m_crowd;
    std::vector<Agent> m_agents;
    std::vector<std::uint32_t> m_freeAgents;
    std::vector<AgentHandle> m_requests; // pending path requests, oldest first
    std::size_t m_requestHead = 0;
    int m_capacity = 0;
    Entity m_focus;
    bool m_cacheWriteLogged = false;
    std::uint32_t m_tick = 0;
    std::array<float, 8> m_recentDt{}; // the last frames' durations, newest at m_tick % 8
};

} // namespace engine
