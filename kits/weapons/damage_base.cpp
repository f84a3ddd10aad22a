/*
 * Books the removal of each spawned effect copy at once, so a caller may ignore the returned
 * entity; a failed spawn schedules nothing and returns unset.
 */
#include "kits/weapons/damage_base.h"

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace kits {

engine::Entity DamageBase::spawnEffect(const engine::TemplateRef& effect, const engine::Vec3& position,
                                       const engine::Quat& rotation) const {
    if (!effect) return {};
    const engine::Entity copy = world().scenes().spawn(effect, position, rotation);
    if (copy) world().remove(copy, effectLifetime);
    return copy;
}

} // namespace kits
