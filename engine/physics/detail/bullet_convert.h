// Conversions between the engine's maths and Bullet's, the entity pose physics compares against, and
// the engine's per-second drag as Bullet's damping.
#pragma once

#include "engine/core/entity.h"
#include "engine/math/math.h"
#include "engine/time/time.h"

#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

inline Pose poseOf(Entity e) {
    const Transform t = e.transform();
    return {t.position(), t.rotation()};
}

inline btTransform toBt(const Pose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}

inline btTransform shapeWorld(const Pose& entity, const Vec3& center) {
    return btTransform(toBt(entity.rotation), toBt(entity.position + entity.rotation * center));
}

inline bool isIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1.f) < 1e-6f;
}

// Per-second drag (v *= 1 - drag * dt per step) as Bullet's damping (v *= (1 - d)^dt).
inline float damping(float drag) {
    const float keep = std::max(0.f, 1.f - drag * kPhysicsStepSeconds);
    return std::clamp(1.f - std::pow(keep, 1.f / kPhysicsStepSeconds), 0.f, 1.f);
}

} // namespace engine::detail
