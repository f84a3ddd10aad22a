#include "engine/animation/register.h"

#include "engine/animation/animator.h"
#include "engine/animation/bone_follower.h"
#include "engine/reflect/registry.h"

namespace engine {

void registerAnimationComponents(ClassRegistry& registry) {
    registry.add<Animator>("Animator");
    // After every animator has posed its frame.
    registry.add<BoneFollower>("BoneFollower", 100);
}

} // namespace engine
