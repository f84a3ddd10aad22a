#include "game/combat/missile_mover.h"

#include "engine/core/world.h"
#include "game/combat/combat_names.h"
#include "game/combat/damage_shoot.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

namespace game {

namespace {
constexpr float kNoCandidate = 2147483648.f; // 2^31: farther than any lock distance

// The entities bearing a tag, listed once a frame for every missile that searches in it: the engine's
// listing walks every entity of the level, and a salvo of seekers would walk them once each. Lists are
// reused (no allocation once grown) and forgotten with their world.
struct TagList {
    std::string tag;
    std::int64_t frame = -1;
    std::vector<engine::Entity> entities;
};
struct TagLists {
    const engine::World* world = nullptr;
    std::vector<TagList> lists;
};
TagLists g_tagLists;

const std::vector<engine::Entity>& entitiesTagged(engine::World& world, const std::string& tag) {
    if (g_tagLists.world != &world) {
        g_tagLists.world = &world;
        for (TagList& l : g_tagLists.lists)
            l.frame = -1;
        world.keepUntilGone(&g_tagLists, [](void* lists) {
            auto* l = static_cast<TagLists*>(lists);
            l->world = nullptr;
            for (TagList& list : l->lists)
                list.frame = -1;
        });
    }
    TagList* list = nullptr;
    for (TagList& l : g_tagLists.lists)
        if (l.tag == tag) list = &l;
    if (!list) list = &g_tagLists.lists.emplace_back(TagList{tag, -1, {}});
    const std::int64_t frame = world.time().frameCount();
    if (list->frame != frame) {
        world.findAllWithTag(tag, list->entities);
        list->frame = frame;
    }
    return list->entities;
}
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
void MissileMover<Kind>::onFrameTick(float dt) {
    if (DamageShoot* damage = m_damage.get();
        damage && world().time().time() >= timeCount + LifeTime - kDetonateBeforeEnd) {
        damage->Active();
        if (damage->spent()) return;
    }
    if constexpr (!Kind.steers) return;
    engine::Transform t = transform();
    const engine::Vec3 position = t.position();
    engine::Quat rotation = t.rotation();
    if (target) {
        const engine::Transform aimed = target.transform();
        const engine::Vec3 targetPosition = aimed.position();
        const engine::Vec3 up = Kind.aimAlongTargetUp ? aimed.up() : engine::kUp;
        const engine::Vec3 aim = targetPosition + up * kAimHeight;
        if (aim != position) {
            const engine::Quat look = engine::lookRotation(aim - position, engine::kUp);
            rotation = glm::normalize(engine::slerp(rotation, look, dt * Damping));
            t.setRotation(rotation);
        }
        const engine::Vec3 toward = (Kind.lockOnAimPoint ? aim : targetPosition) - position;
        const float distance = glm::length(toward);
        const float cosine = distance > 0.f ? glm::dot(toward / distance, rotation * engine::kForward) : 1.f;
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
    if (!locked && !target) search(position, rotation * engine::kForward);
    if (!target) locked = false; // a target lost this frame is searched for again next frame
}

template <const MissileKind& Kind>
void MissileMover<Kind>::search(const engine::Vec3& position, const engine::Vec3& forward) {
    float best = kNoCandidate;
    const float range = static_cast<float>(DistanceLock);
    for (const std::string& tag : targetTags) {
        for (const engine::Entity candidate : entitiesTagged(world(), tag)) {
            const engine::Vec3 toward = candidate.transform().position() - position;
            const float squared = glm::dot(toward, toward);
            if (squared >= range * range) continue; // most of a level is out of range: no root taken
            // Listed at the frame's first search: one switched off or re-tagged since is passed over.
            if (!candidate.activeInHierarchy() || !candidate.compareTag(tag)) continue;
            const float distance = std::sqrt(squared);
            if (distance >= range) continue;
            const float cosine = distance > 0.f ? glm::dot(toward / distance, forward) : 1.f;
            if (cosine < TargetLockDirection) continue;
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
