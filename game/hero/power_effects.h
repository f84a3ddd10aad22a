// The rest of the hero's powers: the invisibility schedule on its skinned meshes, the return to normal
// time after super speed, the beam flying to the last hit point, a plain forward mover, and the relay by
// which a HUD button reaches the spawned hero.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

#include <string>
#include <vector>

namespace game {

class TaransperencyEffect : public engine::Behaviour {
public:
    std::vector<engine::Entity> materialsGameobjects; // each carries a skinned mesh
    engine::MaterialRef transparentMaterial;
    std::vector<engine::MaterialRef> orignalMaterialsGameobjects;
    int loopCount = 0;
    int i = 0;

    void onStart();
    engine::Sequence GoInvisible(int i);
    static void describe(engine::Describe<TaransperencyEffect>& d);

private:
    // Each mesh's first material before it turned see-through (empty: the model's own), put back when
    // the 5 s are up so the hero shows again until the next switch.
    std::vector<engine::MaterialRef> m_shown;
    void reserveRoom();
    void showAgain();
};

class TimeNormal : public engine::Behaviour {
public:
    engine::TemplateRef flashStop;
    engine::Entity tempRef;

    void TimeScaleNormal();
    static void describe(engine::Describe<TimeNormal>& d);
};

// Both movers step a fixed distance each frame: their pace follows the frame rate, not the time scale.
class RedLine : public engine::Behaviour {
public:
    int speed = 0;

    void onEnable();
    void onFrameTick();
    static void describe(engine::Describe<RedLine>& d);
};

class MoveForward : public engine::Behaviour {
public:
    float speed = 0.f;

    void onStart();
    void onFrameTick();
    static void describe(engine::Describe<MoveForward>& d);
};

// Scene buttons are bound when the scene is read, before the hero exists: this passes an operation on to
// the spawned hero as a message by name (the speedster's "Normal" button reaches its TimeNormal).
class HeroMessage : public engine::Behaviour {
public:
    void Send(const std::string& operation);
    static void describe(engine::Describe<HeroMessage>& d);
};

} // namespace game
