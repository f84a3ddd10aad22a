#include "kits/weapons/camera_shake.h"

#include "engine/core/world.h"

#include <algorithm>

namespace kits {

void CameraShake::Shake(float seconds) {
    shakeDuration = std::max(shakeDuration, seconds);
}

void CameraShake::ShakeFrom(const engine::Vec3& centre, float radius, float seconds) {
    if (radius <= 0.f) return;
    const engine::Entity target = world().findWithTag(targetTag);
    const engine::Vec3 from = target ? target.transform().position() : transform().position();
    const float closeness = 1.f - glm::length(centre - from) / radius;
    if (closeness > 0.f) Shake(seconds * closeness);
}

void CameraShake::onFrameTick() {
    // Take last frame's jitter off before the follower moves the camera on from where it was, so the
    // shake never drifts into the follow. A camera placed elsewhere since (a snap) is left alone.
    engine::Transform self = transform();
    if (m_offset != engine::Vec3(0.f) && self.position() == m_leftAt) self.setPosition(m_leftAt - m_offset);
}

void CameraShake::onLateTick() {
    if (shakeDuration <= 0.f) {
        m_offset = engine::Vec3(0.f);
        return;
    }
    // Paused, the last jitter stays: a still picture, not a camera settling back.
    if (const float dt = world().time().deltaTime(); dt > 0.f) {
        const float fade = fadeTime > 0.f ? std::min(1.f, shakeDuration / fadeTime) : 1.f;
        shakeDuration = std::max(0.f, shakeDuration - dt);
        m_offset = m_random.insideUnitSphere() * (shakeAmount * fade);
    }
    engine::Transform self = transform();
    m_leftAt = self.position() + m_offset;
    self.setPosition(m_leftAt);
}

void CameraShakeSource::onStart() {
    if (CameraShake* shake = world().findFirst<CameraShake>())
        shake->ShakeFrom(transform().position(), radius, duration);
}

} // namespace kits
