// Entity and Transform: value handles onto an entity of a world. Holding one keeps nothing alive;
// once the entity is removed the handle reads as unset (false) and its queries return defaults.
#pragma once

#include "engine/core/handle.h"
#include "engine/math/math.h"

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

class World;
class Behaviour;
class Arg;
class Transform;

class Entity {
public:
    Entity() = default;
    Entity(World* world, EntityId id) : m_world(world), m_id(id) {}

    bool valid() const;
    explicit operator bool() const { return valid(); }
    friend bool operator==(const Entity& a, const Entity& b) {
        return a.m_id == b.m_id && a.m_world == b.m_world;
    }

    EntityId id() const { return m_id; }
    World* world() const { return m_world; }

    const std::string& name() const;
    void setName(std::string name) const;
    const std::string& tag() const;
    void setTag(std::string tag) const;
    bool compareTag(std::string_view tag) const;
    int layer() const;
    void setLayer(int layer) const;

    bool activeSelf() const;
    bool activeInHierarchy() const;
    void setActive(bool active) const;

    Transform transform() const;

    template <class T>
    T* getComponent() const;
    // Several lookups in one pass over the components: the first of each class (as getComponent finds
    // it), or null.
    template <class... T>
    std::tuple<T*...> getComponentsOf() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T& addComponent() const;
    std::vector<Behaviour*> components() const;

    // Delivers to every component of this entity that registered an operation of that name.
    // Returns the number of receivers; none logs "SendMessage NAME has no receiver!".
    int sendMessage(std::string_view operation) const;
    int sendMessage(std::string_view operation, const Arg& arg) const;

private:
    World* m_world = nullptr;
    EntityId m_id;
};

// The placement of an entity: local values relative to the parent, world values composed up the hierarchy.
class Transform {
public:
    Transform() = default;
    explicit Transform(Entity entity) : m_entity(entity) {}

    Entity entity() const { return m_entity; }
    explicit operator bool() const { return m_entity.valid(); }

    Vec3 position() const;
    void setPosition(const Vec3& position);
    Quat rotation() const;
    void setRotation(const Quat& rotation);
    Vec3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(fromEuler(degrees)); }
    Vec3 lossyScale() const;

    Vec3 localPosition() const;
    void setLocalPosition(const Vec3& position);
    Quat localRotation() const;
    void setLocalRotation(const Quat& rotation);
    Vec3 localEulerAngles() const { return toEuler(localRotation()); }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(fromEuler(degrees)); }
    Vec3 localScale() const;
    void setLocalScale(const Vec3& scale);
    void setPositionAndRotation(const Vec3& position, const Quat& rotation);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    void translate(const Vec3& offset, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void lookAt(const Vec3& point, const Vec3& up = kUp);

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    Mat4 localToWorld() const;

    Entity parent() const;
    // Keeps the world placement unless told otherwise; an unset parent makes the entity a root.
    void setParent(Entity parent, bool keepWorldPlacement = true);
    void detachChildren();
    int childCount() const;
    Entity child(int index) const;
    // A direct child by name, or a path of names separated by '/'.
    Entity find(std::string_view path) const;
    bool isChildOf(Entity ancestor) const;
    int siblingIndex() const;

private:
    Entity m_entity;
};

} // namespace engine
