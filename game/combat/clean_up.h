// Removing what the damage model and the enemies leave behind, and switching off a volume at a given
// moment of an animation. Two more sit on effect templates and only keep their fields.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

namespace engine {
struct TriggerContact;
}

namespace game {

// Removes its entity `destroyTime` seconds of game time after it starts.
class DestroyGameObject : public engine::Behaviour {
public:
    float destroyTime = 0.f;
    void onStart();
    static void describe(engine::Describe<DestroyGameObject>& d) {
        d.field("destroyTime", &DestroyGameObject::destroyTime);
    }
};

// Disable() switches off the box volume of its entity and clears its trigger mode.
class DisableObjects : public engine::Behaviour {
public:
    void Disable();
    static void describe(engine::Describe<DisableObjects>& d) { d.op("Disable", &DisableObjects::Disable); }
};

// On the destroyer's death effect: waits two seconds in a sequence named "Action" and does nothing
// more; `obj` is kept for whatever the effect should come to drive.
class DeadDestroyerParticle2 : public engine::Behaviour {
public:
    engine::Entity obj;
    void onStart();
    engine::Sequence Action();
    static void describe(engine::Describe<DeadDestroyerParticle2>& d) {
        d.field("obj", &DeadDestroyerParticle2::obj);
    }
};

// A ground volume that notes whether anything is inside it, in one value shared by every instance.
class groundtrigger : public engine::Behaviour {
public:
    static inline float triggered = 0.f;
    void onTriggerEnter(const engine::TriggerContact&) { triggered = 1.f; }
    void onTriggerExit(const engine::TriggerContact&) { triggered = 0.f; }
    static void describe(engine::Describe<groundtrigger>& d) {
        d.staticField("triggered", &groundtrigger::triggered);
    }
    static void resetForNewProcess() { triggered = 0.f; }
};

} // namespace game
