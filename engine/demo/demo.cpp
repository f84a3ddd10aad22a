/*
 * Runs two small behaviours on timed waits and describes their fields to the registry. Blinker
 * hands a member function to a repeating timer when it starts, and each firing flips its target.
 * Countdown starts a coroutine that suspends between steps and logs at the end.
 */
#include "engine/core/world.h"
#include "engine/demo/blinker.h"
#include "engine/demo/countdown.h"
#include "engine/demo/register.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content_limits.h"

namespace engine {

void Blinker::onStart() {
    invokeRepeating(&Blinker::Blink, delay, period);
}

void Blinker::Blink() {
    ++blinks;
    // The count above goes up even when there is no target to flip.
    if (target) target.setActive(!target.activeSelf());
}

void Blinker::describe(Describe<Blinker>& d) {
    d.field("target", &Blinker::target).field("delay", &Blinker::delay).field("period", &Blinker::period);
    d.range(kMinTimerPeriod, kMaxTimerPeriod);
    d.field("blinks", &Blinker::blinks);
    d.op("Blink", &Blinker::Blink);
}

void Countdown::onStart() {
    startSequence(run());
}

Sequence Countdown::run() {
    // With remaining at 3 it waits three times; at zero or below it logs without waiting.
    while (remaining > 0) {
        co_await wait(step);
        --remaining;
    }
    services().log->write(message);
}

void Countdown::describe(Describe<Countdown>& d) {
    d.field("remaining", &Countdown::remaining)
        .field("step", &Countdown::step)
        .field("message", &Countdown::message);
}

void registerDemoComponents(ClassRegistry& registry) {
    registry.add<Blinker>("Blinker");
    registry.add<Countdown>("Countdown");
}

} // namespace engine
