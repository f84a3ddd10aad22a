// Registers the animation component classes under the names scene data uses.
#pragma once

namespace engine {

class ClassRegistry;

// Animator, BoneFollower.
void registerAnimationComponents(ClassRegistry& registry);

} // namespace engine
