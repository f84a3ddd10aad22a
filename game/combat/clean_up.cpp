/*
 * Leaves delayed removal to the world, edits the box collider in place, and runs the two-second
 * wait as a sequence.
 */
#include "game/combat/clean_up.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace game {

namespace {
constexpr double kDestroyerEffectWait = 2.0;
}

void DestroyGameObject::onStart() {
    world().remove(entity(), destroyTime);
}

void DisableObjects::Disable() {
    if (auto* box = getComponent<engine::BoxCollider>()) {
        // Without a box collider the lookup gives null and Disable does nothing.
        box->setEnabled(false);
        box->isTrigger = false;
    }
}

void DeadDestroyerParticle2::onStart() {
    startSequence(Action());
}

engine::Sequence DeadDestroyerParticle2::Action() {
    co_await engine::wait(kDestroyerEffectWait);
}

} // namespace game
