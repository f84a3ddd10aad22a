// The flight power's beam and the straight movers: RedLine turns toward the last beam hit point and
// moves a fixed step a frame, gone half a second after it is fired; MoveForward carries an effect or
// a projectile straight ahead and removes it after four seconds.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class RedLine : public engine::Behaviour {
public:
    int speed = 0; // distance per frame

    void onEnable();
    void onFrameTick();

    static void describe(engine::Describe<RedLine>& d);
};

class MoveForward : public engine::Behaviour {
public:
    float speed = 0.f; // distance per frame

    void onStart();
    void onFrameTick();

    static void describe(engine::Describe<MoveForward>& d);
};

} // namespace game
