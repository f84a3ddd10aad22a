/*
 * Places an entity on a bone by multiplying the animator's world matrix with that bone's node
 * matrix and applying the offset. The bone name is resolved once per bound model and the index
 * kept, while a separate data check tests the same name against the model and reports a missing
 * one as an error.
 */
#include "engine/animation/bone_follower.h"

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/model/model.h"
#include "engine/reflect/read_context.h"

#include <fmt/format.h>

namespace engine {

// The search starts at the parent, so an Animator on the follower's own entity is not used.
const Animator* BoneFollower::animator() const {
    const Entity parent = transform().parent();
    return parent ? parent.getComponentInParent<Animator>() : nullptr;
}

bool BoneFollower::follow() {
    const Animator* a = animator();
    const Model* m = a ? a->boundModel() : nullptr;
    // m_node was found in the model but indexes the pose, so both must have the same node count.
    if (!m || a->nodeMatrices().size() != m->nodes.size()) return false;
    if (m_boundTo != m) {
        m_boundTo = m;
        m_node = m->findNode(bone);
        // The -1 is kept as well, so a missing bone is logged once per bound model, not every
        // frame.
        if (m_node < 0)
            world().log().write(fmt::format("BoneFollower on {}: model \"{}\" has no bone \"{}\"",
                                            world().pathOf(entity()), m->name, bone));
    }
    if (m_node < 0) return false;
    const Mat4 boneWorld =
        a->transform().localToWorld() * a->nodeMatrices()[static_cast<std::size_t>(m_node)];
    transform().setPosition(Vec3(boneWorld * Vec4(offset, 1.f)));
    // Normalizing the three axes strips scale, because quat_cast expects a pure rotation matrix.
    if (followRotation)
        transform().setRotation(
            glm::quat_cast(glm::mat3(glm::normalize(Vec3(boneWorld[0])), glm::normalize(Vec3(boneWorld[1])),
                                     glm::normalize(Vec3(boneWorld[2])))));
    return true;
}

void BoneFollower::checkData(ReadContext& ctx) const {
    const Animator* a = animator();
    if (!a || !a->model) {
        ctx.pushField("BoneFollower.bone");
        ctx.error("no animator with a model on a parent to follow");
        ctx.popField();
        return;
    }
    const Model* m = ctx.findModel ? ctx.findModel(a->model.name) : nullptr;
    if (!m || m->findNode(bone) >= 0) return; // a model that does not load is reported on its own
    ctx.pushField("BoneFollower.bone");
    ctx.error(fmt::format("model \"{}\" has no bone \"{}\"", a->model.name, bone));
    ctx.popField();
}

} // namespace engine
