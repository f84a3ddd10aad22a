#include "kits/character/follow_camera.h"

#include "engine/core/world.h"
#include "kits/character/character_motion.h"

#include <cmath>
#include <optional>

namespace kits {

namespace {
constexpr float kProbeLift = 0.5f;    // the ground ray starts this far above the feet
constexpr float kProbeLength = 200.f; // lower than this there is no ground to look at
} // namespace

bool FollowCamera::findTarget() {
    if (target && target.activeInHierarchy()) return true;
    target = world().findWithTag(targetTag);
    m_placed = false;
    return static_cast<bool>(target);
}

bool FollowCamera::groundBelow(const engine::Vec3& from, float& groundY) {
    // The nearest hit is nearly always the ground: gather every hit only when it is the hero's own.
    const std::optional<engine::RaycastHit> nearest = services().physics->raycast(
        from + engine::kUp * kProbeLift, -engine::kUp, kProbeLength, engine::kAllLayers);
    if (!nearest) return false;
    if (!nearest->entity.transform().isChildOf(target)) {
        groundY = nearest->point.y;
        return true;
    }
    services().physics->raycastAll(from + engine::kUp * kProbeLift, -engine::kUp, kProbeLength,
                                   engine::kAllLayers, m_hits);
    for (const engine::RaycastHit& hit : m_hits) {
        if (hit.entity.transform().isChildOf(target)) continue; // the hero's own shapes
        groundY = hit.point.y;
        return true;
    }
    return false;
}

void FollowCamera::aim(engine::Vec3& place, engine::Vec3& focus) {
    const engine::Vec3 at = target.transform().position();
    float groundY = 0.f;
    m_flying = flightHeight > 0.f && groundBelow(at, groundY) && at.y - groundY > flightHeight;
    if (!m_flying) {
        place = at + offset;
        focus = at + engine::Vec3(0.f, lookHeight, 0.f);
        return;
    }
    const float yaw = target.transform().eulerAngles().y;
    place = at + yawRotation(yaw) * flightOffset;
    focus = at + yawForward(yaw) * flightLookAhead;
    focus.y = groundY;
}

void FollowCamera::snap() {
    if (!findTarget()) return;
    engine::Vec3 place, focus;
    aim(place, focus);
    transform().setPosition(place);
    m_focus = focus;
    transform().lookAt(m_focus);
    m_placed = true;
}

void FollowCamera::onLateTick() {
    if (!findTarget()) return;
    if (!m_placed) {
        snap();
        return;
    }
    const float dt = world().time().deltaTime();
    const float blend = sharpness > 0.f ? 1.f - std::exp(-sharpness * dt) : 1.f;
    engine::Vec3 place, focus;
    aim(place, focus);
    transform().setPosition(engine::lerp(transform().position(), place, blend));
    // The point looked at glides too, so taking off turns the view down smoothly.
    m_focus = engine::lerp(m_focus, focus, blend);
    transform().lookAt(m_focus);
}

} // namespace kits
