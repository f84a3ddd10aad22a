// A camera that follows the hero from behind and above and looks at it. In flight it goes behind the
// hero's heading and looks at the ground ahead, so what the hero fires at stays on screen. The hero is
// spawned at run time, so without a target set it takes the first active entity with its target tag.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/describe.h"

#include <string>
#include <vector>

namespace kits {

class FollowCamera final : public engine::Behaviour {
public:
    engine::Entity target;
    std::string targetTag = "Player";
    engine::Vec3 offset{0.f, 7.f, -9.f};        // from the target, in world axes
    float lookHeight = 1.2f;                    // looks at this point above the target's feet
    float sharpness = 6.f;                      // how fast it catches up, per second (0: rigid)
    float flightHeight = 3.f;                   // the target this far above the ground is flying (0: never)
    engine::Vec3 flightOffset{0.f, 5.f, -10.f}; // in flight, from the target along its heading
    float flightLookAhead = 6.f;                // in flight, looks at the ground this far ahead of it

    void onCreate() { m_hits.reserve(8); }
    void onLateTick();
    // Jumps to the target's place at once (a new level, a respawn).
    void snap();
    bool flying() const { return m_flying; }

    static void describe(engine::Describe<FollowCamera>& d) {
        d.field("target", &FollowCamera::target)
            .field("targetTag", &FollowCamera::targetTag)
            .field("offset", &FollowCamera::offset)
            .field("lookHeight", &FollowCamera::lookHeight)
            .field("sharpness", &FollowCamera::sharpness)
            .field("flightHeight", &FollowCamera::flightHeight)
            .field("flightOffset", &FollowCamera::flightOffset)
            .field("flightLookAhead", &FollowCamera::flightLookAhead);
        d.op("Snap", &FollowCamera::snap);
    }

private:
    bool findTarget();
    // Where the camera wants to be and the point it wants to look at, this frame.
    void aim(engine::Vec3& place, engine::Vec3& focus);
    bool groundBelow(const engine::Vec3& from, float& groundY);

    bool m_placed = false;
    bool m_flying = false;
    engine::Vec3 m_focus{0.f};
    std::vector<engine::RaycastHit> m_hits;
};

} // namespace kits
