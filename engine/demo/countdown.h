// Counts down whole steps of game time in a timed sequence, then logs its message.
#pragma once

#include "engine/core/behaviour.h"

#include <string>

namespace engine {

template <class T>
class Describe;

class Countdown : public Behaviour {
public:
    int remaining = 3;
    float step = 1.f;
    std::string message = "Countdown done";

    void onStart();
    static void describe(Describe<Countdown>& d);

private:
    Sequence run();
};

} // namespace engine
