/*
 * Ties three component types, the follow camera among them, to string literals, so renaming a C++
 * class leaves its registered name unchanged.
 */
#include "kits/character/register.h"

#include "engine/reflect/registry.h"
#include "kits/character/follow_camera.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/character/third_person_controller.h"

namespace kits {

void registerCharacterKit(engine::ClassRegistry& registry) {
    registry.add<ThirdPersonController>("ThirdPersonController");
    registry.add<MeleeAIController>("MeleeAIController");
    registry.add<FollowCamera>("FollowCamera");
}

} // namespace kits
