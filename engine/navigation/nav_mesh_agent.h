// A character that walks the navigation mesh to a destination, steering around other agents.
// Positions come from the crowd once per frame; its transform is written back then.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

#include <cstdint>

namespace engine {

template <class T>
class Describe;

struct AgentHandle {
    std::uint32_t index = kNoIndex;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != kNoIndex; }
    friend bool operator==(const AgentHandle&, const AgentHandle&) = default;
};

class NavMeshAgent final : public Behaviour {
public:
    float speed = 3.5f;
    float acceleration = 8.f;
    float angularSpeed = 120.f; // degrees per second of turning towards the way it moves
    float radius = 0.5f;
    float height = 2.f;
    float stoppingDistance = 0.f;

    // Queued: the path is asked for within a few frames.
    void setDestination(const Vec3& destination);
    void stop();   // keeps the destination, slows to a halt
    void resume(); // walks on to the destination
    bool isStopped() const;
    Vec3 destination() const;
    // Along the path still to walk; 0 without a destination, infinite while the path is pending.
    float remainingDistance() const;
    bool hasPath() const;
    Vec3 velocity() const;

    AgentHandle handle() const { return m_handle; }
    void onEnable();
    void onDisable();
    ~NavMeshAgent();
    static void describe(Describe<NavMeshAgent>& d);

private:
    friend class NavigationWorld;
    AgentHandle m_handle;
};

} // namespace engine
