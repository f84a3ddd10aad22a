/*
 * Supplies the stateless scalar, vector and rotation helpers built on GLM. Angles are degrees at
 * the interface and become radians only around trigonometric calls. Blends pass their factor
 * through clamp01(), and angle wrapping rests on repeat().
 */
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kEpsilon = 1e-6f;
} // namespace

float clamp01(float t) {
    return std::clamp(t, 0.f, 1.f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
    // Prevents overshoot: from 0 to 10 with a step of 3, calls give 3, 6, 9, then exactly 10.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + std::copysign(maxDelta, target - current);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 delta = target - current;
    const float distance = glm::length(delta);
    // The second test keeps the division below away from a near-zero length.
    if (distance <= maxDelta || distance < kEpsilon) return target;
    return current + delta / distance * maxDelta;
}

float repeat(float t, float length) {
    // floor() wraps negatives upwards: -90 with length 360 gives -90 + 360 = 270. The clamp
    // catches rounding just outside the range.
    return std::clamp(t - std::floor(t / length) * length, 0.f, length);
}

float normalizeAngle(float degrees) {
    const float wrapped = repeat(degrees, 360.f);
    // A tiny negative angle can round to exactly 360, which must read as 0.
    return wrapped >= 360.f ? 0.f : wrapped;
}

float deltaAngle(float from, float to) {
    float delta = repeat(to - from, 360.f);
    // Takes the short way round: from 10 to 350 is 340, which becomes -20. Exactly 180 stays
    // positive.
    if (delta > 180.f) delta -= 360.f;
    return delta;
}

Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), normalizedOrZero(axis));
}

Quat fromEuler(const Vec3& degrees) {
    // Quaternion products apply from right to left, so roll comes first.
    return angleAxis(degrees.y, kUp) * angleAxis(degrees.x, kRight) * angleAxis(degrees.z, kForward);
}

Vec3 toEuler(const Quat& q) {
    const Vec3 forward = q * kForward;
    const Vec3 right = q * kRight;
    const Vec3 up = q * kUp;
    // Positive pitch tips forward down, hence the minus. The clamp keeps rounding from pushing
    // asin() out of its domain.
    const float pitch = std::asin(std::clamp(-forward.y, -1.f, 1.f));
    float yaw = 0.f;
    float roll = 0.f;
    if (std::abs(forward.y) < 0.99999f) {
        yaw = std::atan2(forward.x, forward.z);
        // Both heights carry the same factor, the cosine of pitch, which cancels in atan2(). Near
        // vertical it approaches zero, so that case is split off.
        roll = std::atan2(right.y, up.y);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis, so put it all in yaw.
        yaw = std::atan2(-right.z, right.x);
    }
    return {normalizeAngle(glm::degrees(pitch)), normalizeAngle(glm::degrees(yaw)),
            normalizeAngle(glm::degrees(roll))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 z = normalizedOrZero(forward);
    if (z == Vec3(0.f)) return kIdentity;
    Vec3 x = glm::cross(up, z);
    // An up parallel to forward gives no sideways axis, so another is crossed in. For a nearly
    // vertical forward, kUp would fail the same way and kForward serves.
    if (glm::dot(x, x) < kEpsilon) x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, clamp01(t)));
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    const float s = clamp01(t);
    // q and -q are the same rotation; flipping the sign blends along the shorter arc.
    const Quat target = glm::dot(a, b) < 0.f ? -b : b;
    return glm::normalize(Quat(a.w + (target.w - a.w) * s, a.x + (target.x - a.x) * s,
                               a.y + (target.y - a.y) * s, a.z + (target.z - a.z) * s));
}

float angle(const Quat& a, const Quat& b) {
    // abs() treats q and -q as equal, and min() keeps rounding from giving acos() more than 1.
    const float d = std::min(std::abs(glm::dot(a, b)), 1.f);
    return glm::degrees(2.f * std::acos(d));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float total = angle(from, to);
    // Avoids dividing by a zero angle below. Otherwise a total of 90 with a limit of 30 blends by
    // one third.
    if (total < kEpsilon) return to;
    return slerp(from, to, std::min(1.f, maxDegrees / total));
}

float angle(const Vec3& a, const Vec3& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < kEpsilon) return 0.f;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / denominator, -1.f, 1.f)));
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float unsignedAngle = angle(from, to);
    // The cross product's side of the axis sets the sign: from kForward to kRight about kUp is
    // +90.
    return glm::dot(axis, glm::cross(from, to)) < 0.f ? -unsignedAngle : unsignedAngle;
}

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    const float length = glm::length(v);
    return length > maxLength ? v / length * maxLength : v;
}

} // namespace engine
