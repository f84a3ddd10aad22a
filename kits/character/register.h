// Registers the character kit's components under their scene names: ThirdPersonController and
// MeleeAIController.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace kits {
void registerCharacterKit(engine::ClassRegistry& registry);
} // namespace kits
