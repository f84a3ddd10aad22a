/*
 * A round ends in one of two ways: the removal that onStart schedules, or the trigger callback
 * when it meets the hero first.
 */
#include "game/enemies/enemy_bullet.h"

#include "engine/core/world.h"
#include "engine/physics/contact.h"
#include "engine/reflect/describe.h"
#include "kits/character/third_person_controller.h"

namespace game {

void EnemyBullet::describe(engine::Describe<EnemyBullet>& d) {
    d.field("speed", &EnemyBullet::speed)
        .field("lifeTime", &EnemyBullet::lifeTime)
        .field("damage", &EnemyBullet::damage);
}

void EnemyBullet::onStart() {
    world().remove(entity(), lifeTime);
}

void EnemyBullet::onFrameTick(float dt) {
    engine::Transform self = transform();
    // Scaled by dt, so the speed does not depend on the frame rate: 40 m/s over 0.02 s is 0.8 m.
    self.setPosition(self.position() + self.forward() * (speed * dt));
}

void EnemyBullet::onTriggerEnter(const engine::TriggerContact& contact) {
    if (!contact.entity.compareTag("Player")) return; // soldiers, their bodies and other rounds let it by
    if (auto* hero = contact.entity.getComponent<kits::ThirdPersonController>())
        hero->currentHealth -= static_cast<float>(damage);
    // A Player-tagged entity stops the round even without a controller to hurt.
    world().remove(entity());
}

} // namespace game
