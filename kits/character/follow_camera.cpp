#include "kits/character/follow_camera.h"

#include "engine/core/world.h"

#include <cmath>

namespace kits {

bool FollowCamera::findTarget() {
    if (target && target.activeInHierarchy()) return true;
    target = world().findWithTag(targetTag);
    m_placed = false;
    return static_cast<bool>(target);
}

void FollowCamera::snap() {
    if (!findTarget()) return;
    const engine::Vec3 focus = target.transform().position() + engine::Vec3(0.f, lookHeight, 0.f);
    transform().setPosition(target.transform().position() + offset);
    transform().lookAt(focus);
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
    const engine::Vec3 wanted = target.transform().position() + offset;
    transform().setPosition(engine::lerp(transform().position(), wanted, blend));
    transform().lookAt(target.transform().position() + engine::Vec3(0.f, lookHeight, 0.f));
}

} // namespace kits
