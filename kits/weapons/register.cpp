#include "kits/weapons/register.h"

#include "engine/reflect/registry.h"
#include "kits/weapons/camera_shake.h"
#include "kits/weapons/muzzle_flash.h"

namespace kits {

void registerWeaponKit(engine::ClassRegistry& registry) {
    registry.add<MuzzleFlash>("MuzzleFlash");
    // After the follow camera has placed the camera for the frame.
    registry.add<CameraShake>("CameraShake", engine::order::kCameraEffects);
    registry.add<CameraShakeSource>("CameraShakeSource");
}

} // namespace kits
