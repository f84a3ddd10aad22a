// The engine's maths conventions on top of GLM: y up, z forward, x right; positive yaw turns right
// (clockwise seen from above); angles are degrees; Euler angles apply roll (z), then pitch (x), then yaw (y).
#pragma once

#ifndef GLM_FORCE_CTOR_INIT
#define GLM_FORCE_CTOR_INIT // GLM 0.9.9 leaves vectors and quaternions uninitialised otherwise
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kRight{1.f, 0.f, 0.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline const Quat kIdentity{1.f, 0.f, 0.f, 0.f};

enum class Space { Self, World };

float clamp01(float t);
float lerp(float a, float b, float t);            // t clamped to 0..1
Vec3 lerp(const Vec3& a, const Vec3& b, float t); // t clamped to 0..1
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float repeat(float t, float length);    // t wrapped into [0, length)
float normalizeAngle(float degrees);    // into [0, 360)
float deltaAngle(float from, float to); // shortest signed difference in degrees, in (-180, 180]

Quat angleAxis(float degrees, const Vec3& axis);
Quat fromEuler(const Vec3& degrees); // roll about z, then pitch about x, then yaw about y
Vec3 toEuler(const Quat& q);         // each component in [0, 360)
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat slerp(const Quat& a, const Quat& b, float t); // t clamped to 0..1
Quat nlerp(const Quat& a, const Quat& b, float t); // t clamped to 0..1
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angle(const Quat& a, const Quat& b); // degrees between two rotations
float angle(const Vec3& a, const Vec3& b); // unsigned angle in degrees, 0 for a zero vector
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
// Inline: every push, steer and look turns a vector into a direction.
inline Vec3 normalizedOrZero(const Vec3& v) {
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : Vec3(0.f);
}
Vec3 clampMagnitude(const Vec3& v, float maxLength);

struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color red() { return {1.f, 0.f, 0.f, 1.f}; }
    static constexpr Color black() { return {0.f, 0.f, 0.f, 1.f}; }
};

struct Ray {
    Vec3 origin;
    Vec3 direction{0.f, 0.f, 1.f};
    Vec3 at(float distance) const { return origin + direction * distance; }
};

} // namespace engine
