/*
 * Handles a trigger contact as a single-use kill. An enemy is recognised by name first, then by
 * tag; each path strips its minimap marker and hurts it through a different component. Both then
 * share the objective count, the log line and the optional blast before firstTime closes the
 * handler to later contacts.
 */
#include "game/combat/instant_death.h"

#include "engine/core/world.h"
#include "engine/physics/contact.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/combat_names.h"
#include "game/enemies/enemy_script.h"
#include "game/flow/level_manager.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/minimap/minimap_marker.h"

#include <fmt/format.h>

namespace game {

void InstantDeath::describe(engine::Describe<InstantDeath>& d) {
    d.field("currentEnemy", &InstantDeath::currentEnemy)
        .field("firstTime", &InstantDeath::firstTime)
        .field("deathBlast", &InstantDeath::deathBlast)
        .field("tempRef", &InstantDeath::tempRef);
}

void InstantDeath::onTriggerEnter(const engine::TriggerContact& contact) {
    if (!firstTime) return;
    const engine::Entity other = contact.entity;
    // Exact name match, tested before the tag: an entity under any other name, even a suffixed
    // copy, must carry the enemy tag to count.
    if (other.name() == combat::name::kPatrolBot) {
        currentEnemy = other;
        if (auto* marker = other.getComponent<kits::MinimapMarker>()) marker->remove(true);
        if (auto* soldier = other.getComponent<EnemyScript>())
            soldier->ApplyDamage(combat::amount::kInstantKillInfantry);
        else
            services().log->write(fmt::format("{}: InstantDeath: {} has no EnemyScript to kill",
                                              world().pathOf(entity()), world().pathOf(other)));
    } else if (other.compareTag(combat::tag::kEnemy)) {
        currentEnemy = other;
        if (auto* marker = other.getComponent<kits::MinimapMarker>()) marker->remove(true);
        if (auto* melee = other.getComponent<kits::MeleeAIController>())
            melee->currentHealth -= combat::amount::kInstantKillMelee;
    } else {
        // Returns with firstTime still true, so touching scenery first does not use up the kill.
        return;
    }
    // Counted whether or not the enemy died: the enemy's own death handling counts it again.
    if (LevelManager* manager = world().findFirst<LevelManager>()) {
        // Lowered before OnLevelCheck runs, so that the check sees the new count.
        --manager->Objectives;
        manager->OnLevelCheck();
    }
    services().log->write(fmt::format("InstantDeath: {} killed", currentEnemy.name()));
    if (!entity().compareTag(combat::tag::kShuriken) && deathBlast) {
        tempRef = world().scenes().spawn(deathBlast, entity());
        if (tempRef) tempRef.transform().setParent({}, true); // stays where it appeared
    }
    // Cleared even when the enemy lacked the component to hurt: the contact has been counted.
    firstTime = false;
}

} // namespace game
