// Keeps an entity on a bone of the nearest ancestor's animated model (a hand's attack volume, the point a
// web leaves from), placed after the animator has posed the frame. Position only by default: what it
// spawns keeps the character's heading instead of the hand's swing.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <string>

namespace engine {

class Animator;

class BoneFollower : public Behaviour {
public:
    std::string bone;
    Vec3 offset{0.f};            // in the bone's space
    bool followRotation = false; // also take the bone's rotation

    void onFrameTick() { follow(); }
    // Moves the entity onto its bone now; false when there is no posed model or no such bone.
    bool follow();

    void checkData(ReadContext& ctx) const;

    static void describe(Describe<BoneFollower>& d) {
        d.field("bone", &BoneFollower::bone)
            .required()
            .field("offset", &BoneFollower::offset)
            .field("followRotation", &BoneFollower::followRotation);
        d.check(&BoneFollower::checkData);
    }

private:
    const Animator* animator() const;
    int m_node = -1;
    const void* m_boundTo = nullptr; // the model m_node indexes
};

} // namespace engine
