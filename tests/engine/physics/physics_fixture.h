// A world with the physics components and system, plus builders for the usual test bodies.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigid_body.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

// Writes every contact event it receives as "receiver kind other".
struct ContactLog : engine::Behaviour {
    // Not owned. logContacts points it at the fixture's events, and write dereferences it
    // unchecked, so it must be set before the first contact.
    std::vector<std::string>* out = nullptr;
    void write(const char* kind, const engine::Entity& other) {
        out->push_back(entity().name() + " " + kind + " " + other.name());
    }
    void onCollisionEnter(const engine::Collision& c) { write("enter", c.entity); }
    void onCollisionExit(const engine::Collision& c) { write("exit", c.entity); }
    void onTriggerEnter(const engine::TriggerContact& c) { write("trigger-enter", c.entity); }
    void onTriggerExit(const engine::TriggerContact& c) { write("trigger-exit", c.entity); }
};

class PhysicsTest : public ::testing::Test {
protected:
    // The order matters: component types are registered before the world is made, and the physics
    // world is built on that world. A subclass with its own SetUp must call this one before it
    // creates entities.
    void SetUp() override {
        engine::registerPhysicsComponents(t.registry);
        t.registry.add<ContactLog>("ContactLog");
        t.make();
        physics = std::make_unique<engine::PhysicsWorld>(world());
    }
    // Physics goes first, while the world and the event log still exist. Left to the destructor,
    // events would go before it, as members are destroyed in reverse order.
    void TearDown() override { physics.reset(); }

    engine::World& world() { return *t.world; }

    engine::Entity ground() {
        engine::Entity e = world().createEntity("ground");
        e.addComponent<engine::PlaneCollider>().size = {100.f, 100.f};
        return e;
    }
    // Has no RigidBody, so it is a static shape until a test adds one.
    engine::Entity box(const std::string& name, const engine::Vec3& position,
                       const engine::Vec3& size = engine::Vec3(1.f)) {
        engine::Entity e = world().createEntity(name);
        e.transform().setPosition(position);
        e.addComponent<engine::BoxCollider>().size = size;
        return e;
    }
    // A dynamic body from the start, and gravity acts on it unless the test switches that off.
    engine::Entity ball(const std::string& name, const engine::Vec3& position, float radius = 0.5f) {
        engine::Entity e = world().createEntity(name);
        e.transform().setPosition(position);
        e.addComponent<engine::SphereCollider>().radius = radius;
        e.addComponent<engine::RigidBody>();
        return e;
    }
    // The pointer stays good for the whole test, since events is a member of the fixture.
    void logContacts(engine::Entity e) { e.addComponent<ContactLog>().out = &events; }
    void seconds(double s) { world().advanceSeconds(s); }

    TestWorld t;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::vector<std::string> events;
};

} // namespace test
