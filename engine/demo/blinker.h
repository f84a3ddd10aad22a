// Shows and hides a target entity on a repeating timer of game time.
#pragma once

#include "engine/core/behaviour.h"

namespace engine {

template <class T>
class Describe;

class Blinker : public Behaviour {
public:
    Entity target;
    float delay = 1.f;
    float period = 1.f;
    int blinks = 0; // how many times the timer has fired

    void onStart();
    void Blink();
    static void describe(Describe<Blinker>& d);
};

} // namespace engine
