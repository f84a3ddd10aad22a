// A camera that follows the hero from behind and above and looks at it. The hero is spawned at run
// time, so without a target set it takes the first active entity with its target tag.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/reflect/describe.h"

#include <string>

namespace kits {

class FollowCamera : public engine::Behaviour {
public:
    engine::Entity target;
    std::string targetTag = "Player";
    engine::Vec3 offset{0.f, 7.f, -9.f}; // from the target, in world axes
    float lookHeight = 1.2f;             // looks at this point above the target's feet
    float sharpness = 6.f;               // how fast it catches up, per second (0: rigid)

    void onLateTick();
    // Jumps to the target's place at once (a new level, a respawn).
    void snap();

    static void describe(engine::Describe<FollowCamera>& d) {
        d.field("target", &FollowCamera::target)
            .field("targetTag", &FollowCamera::targetTag)
            .field("offset", &FollowCamera::offset)
            .field("lookHeight", &FollowCamera::lookHeight)
            .field("sharpness", &FollowCamera::sharpness);
        d.op("Snap", &FollowCamera::snap);
    }

private:
    bool findTarget();
    bool m_placed = false;
};

} // namespace kits
