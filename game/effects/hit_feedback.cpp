/*
 * Polls the character's health once a frame and turns a drop into feedback, so whatever deals
 * damage never has to call in. onStart records the starting health and the model's resting place;
 * onFrameTick compares each new reading with the last and calls react on a drop. react only sets
 * timers, a direction and the one-off effects; the rest of the same tick runs those timers down
 * into the renderer's flash value and the body's offset.
 */
#include "game/effects/hit_feedback.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/enemies/enemy_script.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/character_motion.h"
#include "kits/character/melee_ai_controller.h"
#include "kits/character/third_person_controller.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr float kPushShare = 0.25f; // of the reel spent moving out; the rest eases home
}

void HitFeedback::describe(engine::Describe<HitFeedback>& d) {
    d.field("spark", &HitFeedback::spark)
        .field("hitSound", &HitFeedback::hitSound)
        .field("deathSound", &HitFeedback::deathSound)
        .field("sparkHeight", &HitFeedback::sparkHeight)
        .field("flashTime", &HitFeedback::flashTime)
        .field("knockback", &HitFeedback::knockback)
        .field("staggerTime", &HitFeedback::staggerTime)
        .field("hitState", &HitFeedback::hitState);
}

// -1 means there is nothing to watch, so a soldier's overkill is clamped to 0 to stay apart from
// it.
float HitFeedback::health() const {
    if (const auto* enemy = getComponent<kits::MeleeAIController>()) return enemy->currentHealth;
    if (const auto* hero = getComponent<kits::ThirdPersonController>()) return hero->currentHealth;
    // A soldier's health goes below 0 on the killing hit; that hit still shows.
    if (const auto* soldier = getComponent<EnemyScript>()) return std::max(soldier->health, 0.f);
    return -1.f;
}

void HitFeedback::onStart() {
    m_lastHealth = health();
    engine::SkinnedMeshRenderer* renderer =
        entity().getComponentInChildren<engine::SkinnedMeshRenderer>(true);
    m_renderer = renderer;
    // Only a child model is shifted. When the renderer sits on this entity, m_body stays empty and
    // reel does nothing, since moving it would move the character itself.
    if (renderer && renderer->entity() != entity()) {
        m_body = renderer->entity();
        m_bodyRest = m_body.transform().localPosition();
    }
}

float HitFeedback::flashAmount() const {
    return flashTime > 0.f ? std::clamp(m_flash / flashTime, 0.f, 1.f) : 0.f;
}

void HitFeedback::onFrameTick(float dt) {
    const float now = health();
    // From 100 to 70 reacts as a hit, 10 to 0 as a kill; healing does not react, nor does a
    // reading that already was 0. Several hits between two ticks show as one.
    if (now >= 0.f && now < m_lastHealth && m_lastHealth > 0.f) react(now <= 0.f);
    m_lastHealth = now;
    m_flash = std::max(m_flash - dt, 0.f);
    if (engine::SkinnedMeshRenderer* renderer = m_renderer.get()) renderer->flash = flashAmount();
    reel(dt);
}

void HitFeedback::react(bool killed) {
    ++m_hits;
    // A hit during a reel restarts both timers in full; they do not add up.
    m_flash = flashTime;
    m_reel = staggerTime;
    const engine::Vec3 at = transform().position();
    // Away from the hero, who lands nearly every hit; straight back when the hero is not there.
    const engine::Entity hero = SpawnPrefabs::currentPlayer;
    m_away =
        kits::planar(hero && hero != entity() ? at - hero.transform().position() : -transform().forward());
    m_away = engine::normalizedOrZero(m_away);
    if (spark) world().scenes().spawn(spark, at + engine::Vec3(0.f, sparkHeight, 0.f), engine::kIdentity);
    const engine::ClipRef& sound = killed && deathSound ? deathSound : hitSound;
    if (sound) services().audio->playClipAtPoint(sound, at);
    if (killed) return; // the kit plays the death; a hit state now would cut it
    if (auto* enemy = getComponent<kits::MeleeAIController>()) {
        enemy->stagger(staggerTime);
        kits::playIfPresent(entity(), hitState);
    }
}

void HitFeedback::reel(float dt) {
    if (!m_body) return;
    m_reel = std::max(m_reel - dt, 0.f);
    // Not reeling and already home: setting the same place again would only mark the body moved.
    if (m_reel <= 0.f && m_body.transform().localPosition() == m_bodyRest) return;
    // With staggerTime 0.35 and 0.28 left, progress is 0.2 and out 0.8, a shift of 0.28 m at the
    // default knockback. At progress 1 out is 0, which puts the body back exactly on m_bodyRest.
    const float progress = staggerTime > 0.f ? 1.f - m_reel / staggerTime : 1.f;
    const float out = progress < kPushShare ? progress / kPushShare : (1.f - progress) / (1.f - kPushShare);
    const engine::Vec3 worldShift = m_away * (knockback * std::clamp(out, 0.f, 1.f));
    const engine::Entity parent = m_body.transform().parent();
    const engine::Quat parentRotation = parent ? parent.transform().rotation() : engine::kIdentity;
    // The shift is a world direction but the position is local, hence the parent's inverse
    // rotation. Adding to the rest place, not the current one, keeps errors from piling up.
    m_body.transform().setLocalPosition(m_bodyRest + glm::inverse(parentRotation) * worldShift);
}

} // namespace game
