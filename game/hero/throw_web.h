// On the hero: spawns the web projectile and opens a hand or kick attack volume for a moment, from the
// punch, kick and throw animations' events.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

#include <string>

namespace game {

class ThrowWeb : public engine::Behaviour {
public:
    engine::Entity instantiatedPrefabsTempRef;
    engine::TemplateRef shurikenPrefab;
    engine::Entity magicInstantiationPosition;
    engine::Entity rightHand;
    engine::Entity leftHand;
    engine::Entity leftKick;

    void SpiderWeb();
    void EnableCollider(const std::string& name);
    engine::Sequence DisableObjects(engine::Entity obj);

    static void describe(engine::Describe<ThrowWeb>& d);
};

} // namespace game
