// The movers of missiles: one design, three kinds. The body is driven every physics tick (forward at
// `Speed` times the step, plus a fresh jitter); guided kinds turn toward their target every frame, drop a
// target that leaves the cone ahead of the nose and may search for a new one by tag. Every kind
// detonates its DamageShoot half a second before its lifetime ends.
#pragma once

#include "engine/core/ref.h"
#include "engine/physics/rigid_body.h"
#include "kits/weapons/projectile_base.h"

namespace game {

class DamageShoot;

// What tells the kinds apart.
struct MissileKind {
    bool steers;            // turns, tests the lock and searches (the guided kinds)
    bool targetsPlayer;     // the entity named "Player" is the target from start-up
    bool aimAlongTargetUp;  // the aim point is 2 units along the target's own up, else world up
    bool lockOnAimPoint;    // the lock test looks at the aim point, else at the target itself
    bool stopSpinWhenLost;  // losing the target also zeroes the body's angular velocity
    bool stopSpinEveryTick; // the plain kind never turns: its spin is cleared each physics tick
};

inline constexpr MissileKind kEnemyGuided{true, true, false, true, true, false};
inline constexpr MissileKind kPlayerGuided{true, false, true, false, false, false};
inline constexpr MissileKind kUnguided{false, false, false, false, false, true};

template <const MissileKind& Kind>
class MissileMover : public kits::ProjectileBase {
public:
    static constexpr float kAimHeight = 2.f;
    static constexpr float kDetonateBeforeEnd = 0.5f;

    float Damping = 3.f;
    float Speed = 80.f;
    float SpeedMax = 80.f;
    float SpeedMult = 1.f;
    engine::Vec3 Noise{20.f, 20.f, 20.f};
    float TargetLockDirection = 0.5f; // cosine: 0.5 is 60 degrees either side of the nose
    int DistanceLock = 70;
    int DurationLock = 40; // frames before the first search
    bool Seeker = false;
    float LifeTime = 5.f;
    bool locked = false;
    int timetorock = 0;
    float timeCount = 0.f;

    void onStart();
    void onPhysicsTick(float dt);
    void onFrameTick(float dt);

    template <class Self>
    static void describe(engine::Describe<Self>& d) {
        kits::ProjectileBase::describe(d);
        d.field("Damping", &Self::Damping)
            .field("Speed", &Self::Speed)
            .field("SpeedMax", &Self::SpeedMax)
            .field("SpeedMult", &Self::SpeedMult)
            .field("Noise", &Self::Noise)
            .field("TargetLockDirection", &Self::TargetLockDirection)
            .field("DistanceLock", &Self::DistanceLock)
            .field("DurationLock", &Self::DurationLock)
            .field("Seeker", &Self::Seeker)
            .field("LifeTime", &Self::LifeTime)
            .field("locked", &Self::locked)
            .field("timetorock", &Self::timetorock)
            .field("timeCount", &Self::timeCount);
        d.check(&MissileMover::checkData);
    }
    void checkData(engine::ReadContext& ctx) const;

private:
    void search(const engine::Vec3& position, const engine::Vec3& forward);

    engine::Ref<engine::RigidBody> m_body;
    engine::Ref<DamageShoot> m_damage;
};

// On the enemies' homing missiles: aims at the entity named "Player" from start-up.
class MoverGuideMissile final : public MissileMover<kEnemyGuided> {};
// On the player aircraft's guided missiles: the launcher hands over its locked target.
class MoverMYMissile final : public MissileMover<kPlayerGuided> {};
// Unguided: straight along the initial heading with jitter.
class MoverMissile final : public MissileMover<kUnguided> {};

extern template class MissileMover<kEnemyGuided>;
extern template class MissileMover<kPlayerGuided>;
extern template class MissileMover<kUnguided>;

} // namespace game
