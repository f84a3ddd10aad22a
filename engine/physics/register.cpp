/*
 * Ties each physics component class to the name scenes know it by.
 */
#include "engine/physics/register.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/registry.h"

namespace engine {

void registerPhysicsComponents(ClassRegistry& registry) {
    // The registered name has a small b, unlike the class, and scenes depend on that spelling.
    registry.add<RigidBody>("Rigidbody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<PlaneCollider>("PlaneCollider");
    registry.add<MeshCollider>("MeshCollider");
}

} // namespace engine
