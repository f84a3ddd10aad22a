/*
 * Adds both animation classes to the registry, the follower with an order that ticks it after
 * posing.
 */
#include "engine/animation/register.h"

#include "engine/animation/animator.h"
#include "engine/animation/bone_follower.h"
#include "engine/reflect/registry.h"

namespace engine {

void registerAnimationComponents(ClassRegistry& registry) {
    registry.add<Animator>("Animator");
    registry.add<BoneFollower>("BoneFollower", order::kAfterPosing);
}

} // namespace engine
