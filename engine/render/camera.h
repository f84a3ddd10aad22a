// A view of the world for the renderer, and the maths that ties world points to screen pixels. The
// view space is the world's convention - x right, y up, z forward, left-handed - so a point in front of
// the camera has positive view z, and the projection maps to OpenGL clip space (z from -1 to 1). Seen
// through it, a triangle keeps its winding; meshes authored front-face clockwise stay so on screen.
// Screen pixels have origin bottom-left and come from Services::screen.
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
