/*
 * Builds a camera's view and projection matrices and converts between pixels and world points.
 * worldToScreenPoint() sends a point through both matrices, while screenPointToRay() works
 * straight from the field of view and screenToWorldPoint() scales the ray it returns. The pixel
 * conversions read the screen size from the services at each call, so results follow a resize.
 */
#include "engine/render/camera.h"

#include "engine/core/world.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace engine {

namespace {
constexpr float kMinDepth = 1e-6f;
}

float Camera::aspect() const {
    const Screen& s = services().screen;
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.f;
}

Mat4 Camera::viewMatrix() const {
    const Transform t = transform();
    // Rigid: the camera's scale must not stretch the view.
    return glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(Mat4(1.f), -t.position());
}

Mat4 Camera::projectionMatrix(float aspectRatio) const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspectRatio, nearClipPlane, farClipPlane);
}

Ray Camera::screenPointToRay(const Vec2& pixel) const {
    const Screen& s = services().screen;
    // Half the view's height at distance 1. With a 60 degree view on an 800x600 screen it is about
    // 0.577, so pixel (800, 300) gives ndc (1, 0) and a view x of about 0.770.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const Vec2 ndc{2.f * pixel.x / static_cast<float>(s.width) - 1.f,
                   2.f * pixel.y / static_cast<float>(s.height) - 1.f};
    const Vec3 view{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.f};
    const Transform t = transform();
    const Quat rotation = t.rotation();
    // view.z is 1, so scaling by nearClipPlane puts the origin exactly on the near plane.
    return {t.position() + rotation * (view * nearClipPlane), glm::normalize(rotation * view)};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Screen& s = services().screen;
    const Vec4 view = viewMatrix() * Vec4(world, 1.f);
    const Vec4 clip = projectionMatrix() * view;
    // Keeps the divide finite for points level with the camera, and keeps the sign of w.
    const float w = std::abs(clip.w) < kMinDepth ? std::copysign(kMinDepth, clip.w) : clip.w;
    const Vec2 ndc{clip.x / w, clip.y / w};
    return {(ndc.x + 1.f) * 0.5f * static_cast<float>(s.width),
            (ndc.y + 1.f) * 0.5f * static_cast<float>(s.height), view.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    const Ray ray = screenPointToRay({screen.x, screen.y});
    const Transform t = transform();
    // The ray's direction has unit length; scale it so its forward part covers z.
    const float along = glm::dot(ray.direction, t.forward());
    // If along is 0.8, a z of 10 travels 12.5 along the ray to end 10 in front.
    return t.position() + ray.direction * (screen.z / along);
}

Camera* mainCamera(World& world) {
    Camera* best = nullptr;
    world.pool<Camera>().forEach(
        [](Behaviour& b, void* context) {
            Camera*& found = *static_cast<Camera**>(context);
            // Comparing creationSeq makes the choice independent of the order the pool is walked
            // in.
            if (b.isActiveAndEnabled() && b.entity().compareTag("MainCamera") &&
                (!found || b.creationSeq() < found->creationSeq()))
                found = static_cast<Camera*>(&b);
        },
        &best);
    return best;
}

} // namespace engine
