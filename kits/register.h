// Registers every kit's components (character, minimap, touch, weapons). The ad service is a system, not a
// component: the game constructs it beside the world.
#pragma once

#include "kits/character/register.h"
#include "kits/minimap/register.h"
#include "kits/touch/register.h"
#include "kits/weapons/register.h"

namespace kits {

inline void registerKits(engine::ClassRegistry& registry) {
    registerCharacterKit(registry);
    registerMinimapKit(registry);
    registerTouchKit(registry);
    registerWeaponKit(registry);
}

} // namespace kits
