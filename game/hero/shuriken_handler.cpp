#include "game/hero/shuriken_handler.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"

namespace game {

namespace {
constexpr float kAfterHitLifetime = 1.f;
}

void ShurikenHandler::describe(engine::Describe<ShurikenHandler>& d) {
    d.field("Blast", &ShurikenHandler::Blast).field("blastRef", &ShurikenHandler::blastRef);
}

void ShurikenHandler::onTriggerEnter(const engine::TriggerContact& contact) {
    const engine::Entity other = contact.entity;
    if (other.name() == "PatrolBot") {
        const engine::Entity webbed = other.transform().child(0).transform().child(0).transform().child(0);
        if (webbed) webbed.setActive(true);
        return;
    }
    if (other.compareTag("Player") || other.name() == "AI_Sensor") return;
    if (!other.compareTag("Enemy")) return;
    blastRef = world().scenes().spawn(Blast, entity());
    const engine::Entity chest = other.transform().child(1);
    if (blastRef && chest) {
        blastRef.transform().setPosition(chest.transform().position());
        blastRef.transform().setParent(chest, true); // it clings to the enemy, not to the web
    }
    if (auto* sound = getComponent<engine::AudioSource>()) sound->play();
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(false);
    world().remove(entity(), kAfterHitLifetime);
}

} // namespace game
