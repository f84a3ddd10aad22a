// Removes its entity a number of seconds of game time after it starts: how a spark, a blast or a trail
// spawned from a template cleans itself up.
#pragma once

#include "engine/core/behaviour.h"

namespace engine {

template <class T>
class Describe;

class RemoveAfter : public Behaviour {
public:
    float delay = 1.f;

    void onStart();
    static void describe(Describe<RemoveAfter>& d);
};

} // namespace engine
