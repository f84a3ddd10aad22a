// A view for the renderer and the maths between world points and screen pixels (origin bottom-left).
// View space is the world's left-handed x right, y up, z forward, so visible points have positive view z;
// the projection maps to OpenGL clip space (z -1..1) and keeps triangle winding.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

namespace engine {

class Camera : public Behaviour {
public:
    float fieldOfView = 60.f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Color clearColor{0.19f, 0.3f, 0.47f, 1.f};
    float depth = 0.f; // cameras draw in increasing depth order

    float aspect() const; // of the screen
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const { return projectionMatrix(aspect()); }
    Mat4 projectionMatrix(float aspectRatio) const;

    // A ray from the near plane through a pixel; the direction is unit length.
    Ray screenPointToRay(const Vec2& pixel) const;
    // x, y in pixels; z the distance in front of the camera along its forward (negative behind it,
    // where x, y mean nothing).
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // The inverse: a pixel x, y and a distance z along the forward back to a world point.
    Vec3 screenToWorldPoint(const Vec3& screen) const;

    static void describe(Describe<Camera>& d) {
        d.field("fieldOfView", &Camera::fieldOfView)
            .field("nearClipPlane", &Camera::nearClipPlane)
            .field("farClipPlane", &Camera::farClipPlane)
            .field("clearColor", &Camera::clearColor)
            .field("depth", &Camera::depth);
    }
};

// The first (by creation) active, enabled Camera on an entity tagged "MainCamera"; null when none.
Camera* mainCamera(World& world);

} // namespace engine
