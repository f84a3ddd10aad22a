/*
 * Spawns a projectile from a template and switches on one of three attack volumes, chosen by name,
 * for 0.7 seconds. EnableCollider opens the volume and DisableObjects closes it again later.
 */
#include "game/hero/throw_web.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"

namespace game {

namespace {
constexpr double kAttackWindow = 0.7;
}

void ThrowWeb::describe(engine::Describe<ThrowWeb>& d) {
    d.field("instantiatedPrefabsTempRef", &ThrowWeb::instantiatedPrefabsTempRef)
        .field("shurikenPrefab", &ThrowWeb::shurikenPrefab)
        .field("magicInstantiationPosition", &ThrowWeb::magicInstantiationPosition)
        .field("rightHand", &ThrowWeb::rightHand)
        .field("leftHand", &ThrowWeb::leftHand)
        .field("leftKick", &ThrowWeb::leftKick);
    d.op("SpiderWeb", &ThrowWeb::SpiderWeb).op("EnableCollider", &ThrowWeb::EnableCollider);
}

void ThrowWeb::SpiderWeb() {
    instantiatedPrefabsTempRef = world().scenes().spawn(shurikenPrefab, magicInstantiationPosition);
    // An empty parent detaches the projectile, so it stops following the spawn point once thrown.
    instantiatedPrefabsTempRef.transform().setParent({}, true);
}

void ThrowWeb::EnableCollider(const std::string& name) {
    const engine::Entity* volume = name == "rightHand"  ? &rightHand
                                   : name == "leftHand" ? &leftHand
                                   : name == "leftKick" ? &leftKick
                                                        : nullptr;
    // An unknown name leaves the pointer null and an unassigned volume tests false; both end here,
    // before a sequence starts.
    if (!volume || !*volume) return;
    volume->setActive(true);
    startSequence(DisableObjects(*volume));
}

// Takes the entity by value, because the sequence outlives the call that started it.
engine::Sequence ThrowWeb::DisableObjects(engine::Entity obj) {
    co_await engine::wait(kAttackWindow);
    obj.setActive(false);
}

} // namespace game
