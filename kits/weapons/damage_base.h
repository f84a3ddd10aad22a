// The weapon kit's damage base: what a round carries to whatever it hits (an amount, the tags it is meant
// for, the blast it makes) and who fired it. The game's projectile behaviour derives from it and decides
// what a contact does; the kit only spawns the effects it names.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"
#include "kits/weapons/target_tags.h"

#include <string>

namespace kits {

class DamageBase : public engine::Behaviour {
public:
    using Family = DamageBase; // a launcher hands `owner` to whatever round it fired

    engine::TemplateRef impactEffect;      // spawned where the round detonates
    engine::TemplateRef waterImpactEffect; // spawned where it meets water
    float effectLifetime = 3.f;            // seconds of game time a spawned effect copy lives
    engine::Entity owner;                  // the unit that fired it; the round never hits it
    int damageAmount = 1;
    TargetTags targetTags{"Enemy"};

    // A copy of `effect` at the given placement, removed `effectLifetime` seconds later; unset when the
    // template is unset, so an optional effect needs no test at the call.
    engine::Entity spawnEffect(const engine::TemplateRef& effect, const engine::Vec3& position,
                               const engine::Quat& rotation) const;

    template <class Self>
    static void describe(engine::Describe<Self>& d) {
        d.field("impactEffect", &Self::impactEffect)
            .field("waterImpactEffect", &Self::waterImpactEffect)
            .field("effectLifetime", &Self::effectLifetime)
            .field("owner", &Self::owner)
            .field("damageAmount", &Self::damageAmount)
            .field("targetTags", &Self::targetTags);
    }
};

} // namespace kits
