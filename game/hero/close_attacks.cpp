#include "game/hero/close_attacks.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"
#include "game/enemies/enemy_script.h"

namespace game {

namespace {
constexpr int kKickDamage = 20;
constexpr float kSpentWebLife = 1.f;
} // namespace

void KickDamageEnemy::onTriggerEnter(const engine::TriggerContact& contact) {
    if (contact.entity.name() != "PatrolBot") return;
    if (auto* soldier = contact.entity.getComponent<EnemyScript>()) soldier->ApplyDamage(kKickDamage);
}

void ShurikenHandler::describe(engine::Describe<ShurikenHandler>& d) {
    d.field("Blast", &ShurikenHandler::Blast).field("blastRef", &ShurikenHandler::blastRef);
}

void ShurikenHandler::onTriggerEnter(const engine::TriggerContact& contact) {
    const engine::Entity other = contact.entity;
    if (other.name() == "PatrolBot") {
        // The soldier's web wrap sits three first children down; the web flies on.
        other.transform().child(0).transform().child(0).transform().child(0).setActive(true);
        return;
    }
    if (other.compareTag("Player") || other.name() == "AI_Sensor") return;
    if (!other.compareTag("Enemy")) return;
    const engine::Entity anchor = other.transform().child(1);
    if (!anchor) return; // a fighter without its second child is a scene error: no effect
    blastRef = world().scenes().spawn(Blast, entity());
    blastRef.transform().setPosition(anchor.transform().position());
    blastRef.transform().setParent(anchor, true);
    if (auto* audio = getComponent<engine::AudioSource>()) audio->play();
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(false);
    world().remove(entity(), kSpentWebLife);
}

void WebGrabAndSlam::describe(engine::Describe<WebGrabAndSlam>& d) {
    d.field("speed", &WebGrabAndSlam::speed).field("enemyFound", &WebGrabAndSlam::enemyFound);
}

void WebGrabAndSlam::onFrameTick() {
    if (enemyFound) return;
    engine::Transform self = transform();
    self.setLocalPosition(self.localPosition() + self.forward() * speed);
}

void WebGrabAndSlam::onTriggerEnter(const engine::TriggerContact& contact) {
    if (!contact.entity.compareTag("Enemy")) return;
    enemyFound = true;
    world().remove(contact.entity);
    services().log->write("Enemy = " + contact.entity.name());
}

} // namespace game
