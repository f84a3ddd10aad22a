// Where the player hears from, usually on the camera; the first active one counts.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    static void describe(Describe<AudioListener>&) {}
};

} // namespace engine
