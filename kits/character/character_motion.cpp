/*
 * Turns headings by limited steps and filters animator requests for the character controllers. The
 * animation calls do nothing when the animator is null, inactive or lacks the named state.
 * playIfPresent restarts its state on every call, which suits one-off actions, while playMovement
 * leaves a state that is already current alone and so can be called each frame.
 */
#include "kits/character/character_motion.h"

#include "engine/animation/animator.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

namespace kits {

float turnYawToward(float yaw, const engine::Vec3& direction, float maxDegrees) {
    if (direction.x * direction.x + direction.z * direction.z < 1e-8f) return yaw;
    const float wanted = glm::degrees(std::atan2(direction.x, direction.z));
    // maxDegrees must not be negative, or the clamp bounds would be reversed. From yaw 0 toward +x
    // with a limit of 6, wanted is 90 and the step is 6.
    const float step = std::clamp(engine::deltaAngle(yaw, wanted), -maxDegrees, maxDegrees);
    return engine::normalizeAngle(yaw + step);
}

void playIfPresent(engine::Entity entity, std::string_view state) {
    engine::Animator* animator = entity.getComponent<engine::Animator>();
    if (!animator || !animator->isActiveAndEnabled()) return;
    const auto known = [&](const engine::AnimatorState& s) { return s.name == state; };
    if (std::any_of(animator->states.begin(), animator->states.end(), known)) animator->playFromStart(state);
}

void playMovement(engine::Entity entity, std::string_view state,
                  std::initializer_list<std::string_view> movementStates, bool force) {
    playMovement(entity.getComponent<engine::Animator>(), state, movementStates, force);
}

void playMovement(engine::Animator* animator, std::string_view state,
                  std::initializer_list<std::string_view> movementStates, bool force) {
    if (!animator || !animator->isActiveAndEnabled()) return;
    const std::string_view current = animator->currentState();
    if (current == state) return;
    const bool moving =
        std::find(movementStates.begin(), movementStates.end(), current) != movementStates.end();
    // A movement state can be left at once; any other must have finished, unless forced.
    if (!force && !moving && !animator->stateFinished()) return;
    const auto known = [&](const engine::AnimatorState& s) { return s.name == state; };
    if (std::any_of(animator->states.begin(), animator->states.end(), known)) animator->play(state);
}

} // namespace kits
