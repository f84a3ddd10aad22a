// What a contact event tells each side: the other shape, its entity and, for solid contacts, where
// and how fast they met. Both are only valid during the call that receives them.
#pragma once

#include "engine/core/entity.h"
#include "engine/math/math.h"

namespace engine {

class Collider;
class RigidBody;

struct Collision {
    Collider* collider = nullptr;     // the other shape
    Entity entity;                    // the other shape's entity
    RigidBody* rigidbody = nullptr;   // the other shape's body, null for a static shape
    Collider* thisCollider = nullptr; // the receiving side's shape
    Vec3 point{0.f};                  // a contact point in world space (the last one seen, on exit)
    Vec3 normal{0.f};                 // unit, pointing from the other shape towards this one
    Vec3 relativeVelocity{0.f};       // this side's velocity minus the other's
};

struct TriggerContact {
    Collider* collider = nullptr;     // the other shape
    Entity entity;                    // the other shape's entity
    Collider* thisCollider = nullptr; // the receiving side's shape
};

} // namespace engine
