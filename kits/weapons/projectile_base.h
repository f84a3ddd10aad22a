// The weapon kit's projectile base: the entity a round homes on and the tags it may pick a new one from.
// A launcher with lock-on hands its locked target over through `target`; the game's movers steer.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "kits/weapons/target_tags.h"

#include <string>

namespace kits {

class ProjectileBase : public engine::Behaviour {
public:
    using Family = ProjectileBase; // a launcher sets the target of whichever mover its round carries

    engine::Entity target;
    TargetTags targetTags{"Enemy"};

    template <class Self>
    static void describe(engine::Describe<Self>& d) {
        d.field("target", &Self::target).field("targetTags", &Self::targetTags);
    }
};

} // namespace kits
