#include "game/combat/missile_mover.h"

#include "engine/core/world.h"
#include "game/combat/combat_names.h"
#include "game/combat/damage_shoot.h"

#include <fmt/format.h>

#include <vector>

namespace game {

namespace {
constexpr float kNoCandidate = 2147483648.f; // 2^31: farther than any lock distance
std::vector<engine::Entity> g_candidates;    // reused by every search: no allocation once grown
} // namespace

template <const MissileKind& Kind>
void MissileMover<Kind>::checkData(engine::ReadContext& ctx) const {
    for (std::size_t i = 0; i < targetTags.size(); ++i) {
        if (combat::isKnownTag(targetTags[i]) && targetTags[i] != combat::tag::kUntagged) continue;
        ctx.pushField("targetTags");
        ctx.pushIndex(i);
        ctx.error(fmt::format("\"{}\" is not a tag the game gives anything", targetTags[i]));
        ctx.popField();
        ctx.popField();
    }
}

template <const MissileKind& Kind>
void MissileMover<Kind>::onStart() {
    timeCount = world().time().time();
    world().remove(entity(), LifeTime); // backstop for a missile without a DamageShoot
    m_body = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
    m_damage = engine::Ref<DamageShoot>(getComponent<DamageShoot>());
    if constexpr (Kind.targetsPlayer) target = world().find(combat::name::kPlayer);
}

template <const MissileKind& Kind>
void MissileMover<Kind>::onPhysicsTick(float dt) {
    engine::RigidBody* body = m_body.get();
    if (!body) return;
    engine::Random& random = services().random;
    const engine::Vec3 jitter{random.range(-Noise.x, Noise.x), random.range(-Noise.y, Noise.y),
                              random.range(-Noise.z, Noise.z)};
    // Speed is scaled by the step on purpose: the templates' speeds are tuned to it.
    body->setVelocity(transform().forward() * Speed * dt + jitter);
    if constexpr (Kind.stopSpinEveryTick) body->setAngularVelocity(engine::Vec3{0.f});
    if constexpr (Kind.steers)
        if (Speed < SpeedMax) Speed += SpeedMult * dt;
}

template <const MissileKind& Kind>
engine::Vec3 MissileMover<Kind>::aimPoint() const {
    const engine::Transform t = target.transform();
    const engine::Vec3 up = Kind.aimAlongTargetUp ? t.up() : engine::kUp;
    return t.position() + up * kAimHeight;
}

template <const MissileKind& Kind>
void MissileMover<Kind>::onFrameTick(float dt) {
    if (DamageShoot* damage = m_damage.get();
        damage && world().time().time() >= timeCount + LifeTime - kDetonateBeforeEnd) {
        damage->Active();
        if (damage->spent()) return;
    }
    if constexpr (!Kind.steers) return;
    engine::Transform t = transform();
    if (target) {
        const engine::Vec3 aim = aimPoint();
        const engine::Vec3 position = t.position();
        if (aim != position) {
            const engine::Quat look = engine::lookRotation(aim - position, engine::kUp);
            t.setRotation(engine::slerp(t.rotation(), look, dt * Damping));
        }
        const engine::Vec3 lockPoint = Kind.lockOnAimPoint ? aim : target.transform().position();
        const engine::Vec3 toward = lockPoint - position;
        const float distance = glm::length(toward);
        const float cosine = distance > 0.f ? glm::dot(toward / distance, t.forward()) : 1.f;
        if (cosine < TargetLockDirection) {
            target = {};
            if constexpr (Kind.stopSpinWhenLost)
                if (engine::RigidBody* body = m_body.get()) body->setAngularVelocity(engine::Vec3{0.f});
        }
    }
    if (!Seeker) return;
    if (timetorock <= DurationLock) {
        ++timetorock;
        return;
    }
    if (!locked && !target) search();
    if (!target) locked = false; // a target lost this frame is searched for again next frame
}

template <const MissileKind& Kind>
void MissileMover<Kind>::search() {
    const engine::Vec3 position = transform().position();
    const engine::Vec3 forward = transform().forward();
    float best = kNoCandidate;
    for (const std::string& tag : targetTags) {
        world().findAllWithTag(tag, g_candidates);
        for (const engine::Entity candidate : g_candidates) {
            const engine::Vec3 toward = candidate.transform().position() - position;
            const float distance = glm::length(toward);
            const float cosine = distance > 0.f ? glm::dot(toward / distance, forward) : 1.f;
            if (cosine < TargetLockDirection || distance >= static_cast<float>(DistanceLock)) continue;
            locked = true;
            if (distance < best) { // only a strictly nearer one replaces the choice
                target = candidate;
                best = distance;
            }
        }
    }
}

template class MissileMover<kEnemyGuided>;
template class MissileMover<kPlayerGuided>;
template class MissileMover<kUnguided>;

} // namespace game
