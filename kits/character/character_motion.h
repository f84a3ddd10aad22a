// Small pieces of ground motion the character controllers share: yaw turning, planar vectors and
// playing an animator state only when the entity has one that knows it.
#pragma once

#include "engine/core/entity.h"
#include "engine/math/math.h"

#include <initializer_list>
#include <string_view>

namespace engine {
class Animator;
}

namespace kits {

inline engine::Vec3 planar(engine::Vec3 v) {
    v.y = 0.f;
    return v;
}

inline engine::Quat yawRotation(float yawDegrees) {
    return engine::angleAxis(yawDegrees, engine::kUp);
}

inline engine::Vec3 yawForward(float yawDegrees) {
    return yawRotation(yawDegrees) * engine::kForward;
}

// `yaw` turned toward a planar direction by at most `maxDegrees`; unchanged for a zero direction.
float turnYawToward(float yaw, const engine::Vec3& direction, float maxDegrees);

// An unknown state would log each time, and scene data may leave a state out on purpose.
void playIfPresent(engine::Entity entity, std::string_view state);

// Switches to a looping movement state (idle, walk, run) unless an action (a strike, a throw, a hit) is
// still playing; the state carries on when it is already the current one. `force` cuts an action short.
void playMovement(engine::Entity entity, std::string_view state,
                  std::initializer_list<std::string_view> movementStates, bool force = false);
// The same on an animator already found (none: nothing to play).
void playMovement(engine::Animator* animator, std::string_view state,
                  std::initializer_list<std::string_view> movementStates, bool force = false);

} // namespace kits
