// Registers the physics components under their scene names: Rigidbody, BoxCollider, SphereCollider,
// CapsuleCollider, PlaneCollider and MeshCollider.
#pragma once

namespace engine {
class ClassRegistry;
void registerPhysicsComponents(ClassRegistry& registry);
} // namespace engine
