/*
 * Implements the methods of the entity, transform and component handles, and the upkeep of the
 * per-step update lists. Entity and Transform keep no data of their own beyond a world and an id:
 * a call looks up the entity's record afresh, and reads fall back to a default when there is none.
 * World placement is computed on demand by walking up the parents, while setters store local
 * values and report the change through notePlaced. Behaviour passes timers and sequences on to the
 * world's scheduler. In the update lists, joins and leaves are recorded at once but settled by
 * prepare, which has to run before a pass.
 */
#include "engine/core/world.h"

#include "engine/reflect/registry.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace engine {

namespace {
// name() and tag() return references, so their fallback has to be an object that outlives the
// call.
const std::string kEmpty;

// The defaults form the identity, so a point put through the placement of an unknown entity comes
// out unchanged.
struct Placement {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
};

// Recurses to the root and composes on the way back, so the cost grows with depth and the parent
// chain must not loop. With an unrotated parent at x = 10 and scale 2, a child at local x = 1
// lands at 10 + 2 * 1 = 12. Scales multiply per axis, so a rotated child under an unevenly scaled
// parent gets no shear.
Placement worldPlacement(const World& world, EntityId id) {
    const World::EntityRecord* r = world.record(id);
    if (!r) return {};
    // A parent id without a record counts as no parent: the local values are then the world
    // values.
    if (!world.record(r->parent)) return {r->localPosition, r->localRotation, r->localScale};
    const Placement p = worldPlacement(world, r->parent);
    return {p.position + p.rotation * (p.scale * r->localPosition), p.rotation * r->localRotation,
            p.scale * r->localScale};
}

// An unset handle has no world: it reads as the identity placement, like a removed entity.
Placement worldPlacement(const Entity& e) {
    return e.world() ? worldPlacement(*e.world(), e.id()) : Placement{};
}
} // namespace

// --- Entity ---------------------------------------------------------------------------------------

bool Entity::valid() const {
    return m_world && m_world->alive(m_id);
}

// The reference points into the entity's record, so copy the string before anything that may
// rename or remove the entity.
const std::string& Entity::name() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r ? r->name : kEmpty;
}

void Entity::setName(std::string name) const {
    if (auto* r = m_world ? m_world->record(m_id) : nullptr) r->name = std::move(name);
}

const std::string& Entity::tag() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r ? r->tag : kEmpty;
}

void Entity::setTag(std::string tag) const {
    if (auto* r = m_world ? m_world->record(m_id) : nullptr) r->tag = std::move(tag);
}

// A handle without a record matches no tag, even though tag() still returns a string for it.
bool Entity::compareTag(std::string_view tag) const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r && r->tag == tag;
}

int Entity::layer() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r ? r->layer : 0;
}

void Entity::setLayer(int layer) const {
    // Out-of-range layers are clamped, not rejected: 40 is stored as 31 and -1 as 0, which also
    // keeps the narrowing cast lossless.
    if (auto* r = m_world ? m_world->record(m_id) : nullptr)
        r->layer = static_cast<std::uint8_t>(std::clamp(layer, 0, 31));
}

bool Entity::activeSelf() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r && r->activeSelf;
}

// Reads a flag stored in the record; the parents are not walked here.
bool Entity::activeInHierarchy() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r && r->activeInHierarchy;
}

void Entity::setActive(bool active) const {
    if (m_world) m_world->setActive(m_id, active);
}

Transform Entity::transform() const {
    return Transform(*this);
}

// Returns a copy of the list, so adding or removing components while walking it does not disturb
// the walk. The pointers do not keep their components alive.
std::vector<Behaviour*> Entity::components() const {
    const auto* r = m_world ? m_world->record(m_id) : nullptr;
    return r ? r->components : std::vector<Behaviour*>{};
}

int Entity::sendMessage(std::string_view operation) const {
    return m_world ? m_world->sendMessage(*this, OperationName::runtime(operation)) : 0;
}

int Entity::sendMessage(std::string_view operation, const Arg& arg) const {
    return m_world ? m_world->sendMessage(*this, OperationName::runtime(operation), arg) : 0;
}

std::string entityPathOf(const Entity& e) {
    return e.world() ? e.world()->pathOf(e) : std::string();
}

// --- Transform ------------------------------------------------------------------------------------

Vec3 Transform::position() const {
    return worldPlacement(m_entity).position;
}

Quat Transform::rotation() const {
    return worldPlacement(m_entity).rotation;
}

Vec3 Transform::lossyScale() const {
    return worldPlacement(m_entity).scale;
}

void Transform::setPosition(const Vec3& position) {
    World* w = m_entity.world();
    auto* r = w ? w->record(m_entity.id()) : nullptr;
    if (!r) return;
    w->notePlaced(*r);
    if (!w->record(r->parent)) {
        r->localPosition = position;
        return;
    }
    const Placement p = worldPlacement(*w, r->parent);
    // Solves the child formula in worldPlacement for the local position: with an unrotated parent
    // at x = 10 and scale 2, world x = 14 gives (14 - 10) / 2 = 2. The floor of 1e-6 keeps an axis
    // scaled to zero from dividing by zero.
    r->localPosition = (glm::inverse(p.rotation) * (position - p.position)) / glm::max(p.scale, Vec3(1e-6f));
}

void Transform::setRotation(const Quat& rotation) {
    World* w = m_entity.world();
    auto* r = w ? w->record(m_entity.id()) : nullptr;
    if (!r) return;
    w->notePlaced(*r);
    if (!w->record(r->parent)) {
        r->localRotation = glm::normalize(rotation);
        return;
    }
    // World rotation is parent * local, so the parent's inverse must be applied on the left.
    // Normalizing stops rounding errors from building up over repeated turns.
    r->localRotation = glm::normalize(glm::inverse(worldPlacement(*w, r->parent).rotation) * rotation);
}

// Both conversions depend on the parent's placement alone, so neither call affects the other's
// result.
void Transform::setPositionAndRotation(const Vec3& position, const Quat& rotation) {
    setPosition(position);
    setRotation(rotation);
}

Vec3 Transform::localPosition() const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    return r ? r->localPosition : Vec3(0.f);
}

void Transform::setLocalPosition(const Vec3& position) {
    if (auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr) {
        r->localPosition = position;
        m_entity.world()->notePlaced(*r);
    }
}

Vec3 Transform::localScale() const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    return r ? r->localScale : Vec3(1.f);
}

void Transform::setLocalScale(const Vec3& scale) {
    if (auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr) {
        r->localScale = scale;
        m_entity.world()->notePlaced(*r);
    }
}

Quat Transform::localRotation() const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    return r ? r->localRotation : kIdentity;
}

void Transform::setLocalRotation(const Quat& rotation) {
    if (auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr) {
        r->localRotation = glm::normalize(rotation);
        m_entity.world()->notePlaced(*r);
    }
}

void Transform::translate(const Vec3& offset, Space space) {
    // In Self space the offset is turned by the world rotation but not scaled: an offset of length
    // 2 moves the entity 2 world units whatever its scale.
    setPosition(position() + (space == Space::Self ? rotation() * offset : offset));
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
    const Quat delta = fromEuler(eulerDegrees);
    // Multiplying on the right turns about the entity's own axes, on the left about the world's.
    setRotation(space == Space::Self ? rotation() * delta : delta * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    const Quat delta = angleAxis(degrees, axis);
    setRotation(space == Space::Self ? rotation() * delta : delta * rotation());
}

void Transform::lookAt(const Vec3& point, const Vec3& up) {
    const Vec3 direction = point - position();
    // The limit is on the squared length, so a point within 1e-6 units gives no usable direction
    // and the rotation stays as it is.
    if (glm::dot(direction, direction) > 1e-12f) setRotation(lookRotation(direction, up));
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    const Placement p = worldPlacement(m_entity);
    return p.position + p.rotation * (p.scale * local);
}

// Undoes transformPoint's steps in reverse order: translation, then rotation, then scale.
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    const Placement p = worldPlacement(m_entity);
    return (glm::inverse(p.rotation) * (world - p.position)) / glm::max(p.scale, Vec3(1e-6f));
}

Mat4 Transform::localToWorld() const {
    const Placement p = worldPlacement(m_entity);
    Mat4 m = glm::mat4_cast(p.rotation);
    // Scaling the rotation's columns is the same as multiplying by a scale matrix on the right, so
    // points are scaled first, then rotated, then moved by the fourth column.
    m[0] *= p.scale.x;
    m[1] *= p.scale.y;
    m[2] *= p.scale.z;
    m[3] = Vec4(p.position, 1.f);
    return m;
}

Entity Transform::parent() const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    if (!r || !m_entity.world()->record(r->parent)) return {};
    return {m_entity.world(), r->parent};
}

void Transform::setParent(Entity parent, bool keepWorldPlacement) {
    if (m_entity.world()) m_entity.world()->setParent(m_entity.id(), parent.id(), keepWorldPlacement);
}

void Transform::detachChildren() {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    if (!r) return;
    // Reparenting can change r->children, so the loop walks a copy.
    const std::vector<EntityId> children = r->children;
    for (const EntityId c : children)
        m_entity.world()->setParent(c, {}, true);
}

int Transform::childCount() const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    return r ? static_cast<int>(r->children.size()) : 0;
}

Entity Transform::child(int index) const {
    const auto* r = m_entity.world() ? m_entity.world()->record(m_entity.id()) : nullptr;
    if (!r || index < 0 || index >= static_cast<int>(r->children.size())) return {};
    return {m_entity.world(), r->children[static_cast<std::size_t>(index)]};
}

// Descends one name per slash: "arm/hand" looks for a child "arm", then for "hand" under it. The
// first child with a matching name is taken without backtracking, so if two are called "arm" and
// only the second has a "hand", nothing is found.
Entity Transform::find(std::string_view path) const {
    Entity current = m_entity;
    while (!path.empty() && current) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        Entity next;
        const auto* r = current.world()->record(current.id());
        for (const EntityId c : r->children)
            if (const auto* cr = current.world()->record(c); cr && cr->name == segment) {
                next = {current.world(), c};
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves the starting entity, and that yields an unset handle, not the
    // entity itself.
    return current == m_entity ? Entity{} : current;
}

// The walk starts at the entity itself, so it counts as its own child; ancestors at any depth
// match.
bool Transform::isChildOf(Entity ancestor) const {
    for (Entity e = m_entity; e; e = e.transform().parent())
        if (e == ancestor) return true;
    return false;
}

// A root reports 0, the same as a first child, so the result alone does not tell them apart.
int Transform::siblingIndex() const {
    const Entity p = parent();
    if (!p) return 0;
    const auto* r = p.world()->record(p.id());
    const auto it = std::find(r->children.begin(), r->children.end(), m_entity.id());
    return static_cast<int>(it - r->children.begin());
}

// --- Behaviour ------------------------------------------------------------------------------------

Services& Behaviour::services() const {
    return world().services();
}

void Behaviour::setEnabled(bool enabled) {
    world().setComponentEnabled(*this, enabled);
}

void Behaviour::startTimer(const Callback& callback, float delay, float period) {
    world().scheduler().startTimer(*this, callback, delay, period);
}

// The name is resolved once, here: an unknown one is logged and no timer starts. The operation is
// called with an empty Arg each time.
void Behaviour::invokeRepeating(std::string_view operation, float delay, float period) {
    const OperationInfo* op = world().classOf(*this).findOperation(operation);
    if (!op) {
        world().log().write(fmt::format("{} has no operation {}", world().classOf(*this).name, operation));
        return;
    }
    // A thunk is a plain function pointer and can capture nothing, so the bytes of the pointer
    // `op` travel in the callback's storage and are copied back out with memcpy. Only the pointer
    // is stored, so the OperationInfo must outlive the timer.
    const Callback::Thunk thunk = [](Behaviour& self, const std::byte* storage) {
        const OperationInfo* o = nullptr;
        std::memcpy(&o, storage, sizeof(o));
        self.world().noteCall(self.entity(), &self, o->name, Arg{});
        o->invoke(self, Arg{});
    };
    startTimer(Callback::fromThunk(thunk, &op, sizeof(op)), delay, period);
}

// Timers from invokeRepeating and startTimer are started the same way, and no operation name is
// passed here, so the request is not limited to one operation.
void Behaviour::cancelInvoke() {
    world().scheduler().cancelTimers(*this);
}

bool Behaviour::isInvoking() const {
    return record().timerCount != 0;
}

SequenceId Behaviour::startSequence(Sequence sequence) {
    // Only the entity's activity is tested, not whether this component is enabled.
    if (!entity().activeInHierarchy()) {
        world().log().write(fmt::format("Sequence not started: {} is inactive", entity().name()));
        return {};
    }
    return world().scheduler().startSequence(*this, std::move(sequence));
}

void Behaviour::stopSequence(SequenceId sequence) {
    world().scheduler().stopSequence(*this, sequence);
}

void Behaviour::stopAllSequences() {
    world().scheduler().stopSequences(*this);
}

// --- update lists ---------------------------------------------------------------------------------

void UpdateList::leave(Behaviour* c) {
    // A component that joined since the last prepare is still in the side list, which no pass
    // walks, so it can be erased outright.
    const auto joining =
        std::find_if(m_joining.begin(), m_joining.end(), [c](const Entry& e) { return e.component == c; });
    if (joining != m_joining.end()) {
        m_joining.erase(joining);
        return;
    }
    // Holes keep their creation number, so m_seqs stays sorted and can be searched by halves even
    // after several leaves.
    const auto it = std::lower_bound(m_seqs.begin(), m_seqs.end(), c->creationSeq());
    const auto at = static_cast<std::size_t>(it - m_seqs.begin());
    // The number only gives the place where the component would be. If another pointer or a hole
    // is there, it was not listed and nothing happens.
    if (at < m_components.size() && m_components[at] == c) {
        m_components[at] = nullptr;
        ++m_holes;
    }
}

void UpdateList::prepare(std::size_t slots) {
    // No list outgrows its pool's slots (holes close before joiners are appended), so with room for
    // every slot a list only grows when its pool gains a block.
    if (m_components.capacity() < slots) reserve(slots);
    // Holes close before joiners merge, because a component that left and came back has its old
    // number in the hole and again among the joiners. Numbers 1, 4, 7 with 4 gone become 1, 7.
    // Later entries shift down, so the reshape count must rise for the pool to rebuild its runs.
    if (m_holes) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            if (!m_components[i]) continue;
            m_components[kept] = m_components[i];
            m_seqs[kept] = m_seqs[i];
            ++kept;
        }
        m_components.resize(kept);
        m_seqs.resize(kept);
        m_holes = 0;
        ++m_reshapes;
    }
    if (m_joining.empty()) return;
    std::sort(m_joining.begin(), m_joining.end(),
              [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    // If every joiner is newer than the last entry, they are simply appended and the pool's runs
    // can be extended. With 1, 7 listed and 4, 9 joining, 7 > 4 forces a merge into 1, 4, 7, 9.
    if (!m_seqs.empty() && m_seqs.back() > m_joining.front().seq) {
        // A component re-enabled after later ones joined: merge the two sorted runs, in a buffer kept
        // for next time.
        m_merge.clear();
        std::size_t i = 0, j = 0;
        while (i < m_components.size() || j < m_joining.size()) {
            // The end of each list is tested before its element is read, so the remainder of the
            // longer one drains without reading past the other.
            const bool ownFirst =
                j == m_joining.size() || (i < m_components.size() && m_seqs[i] < m_joining[j].seq);
            if (ownFirst) {
                m_merge.push_back({m_seqs[i], m_components[i]});
                ++i;
            } else {
                m_merge.push_back(m_joining[j++]);
            }
        }
        m_components.clear();
        m_seqs.clear();
        // The merged order now stands in for the joiners and the main vectors are empty, so the
        // append loop below serves both cases. The swap also keeps both buffers' capacity.
        m_joining.swap(m_merge);
        ++m_reshapes;
    }
    for (const Entry& e : m_joining) {
        m_components.push_back(e.component);
        m_seqs.push_back(e.seq);
    }
    m_joining.clear();
}

std::uint64_t PoolBase::operationBits() const {
    return m_info.operationBits;
}

// Takes effect at each list's next prepare. join does not look for duplicates, so a component must
// leave before it joins again or its tick would run twice per pass.
void PoolBase::joinTicks(Behaviour* c) {
    for (std::size_t s = 0; s < kStepCount; ++s)
        if (ticksIn(static_cast<Step>(s))) m_lists[s].join(c);
}

// Must run before the component is destroyed: the lists hold bare pointers, and a pass skips an
// entry only once it is null.
void PoolBase::leaveTicks(Behaviour* c) {
    for (std::size_t s = 0; s < kStepCount; ++s)
        if (ticksIn(static_cast<Step>(s))) m_lists[s].leave(c);
}

} // namespace engine
