// Registers the weapon kit's components under their scene names: MuzzleFlash, CameraShake and
// CameraShakeSource (the damage and projectile bases are bases only, never placed on their own).
#pragma once

namespace engine {
class ClassRegistry;
}

namespace kits {
void registerWeaponKit(engine::ClassRegistry& registry);
} // namespace kits
