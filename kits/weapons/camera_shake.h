// The weapon kit's camera shake: jitters its camera while a remaining shake time runs out, on top of
// wherever the camera's follower put it this frame. A hit sets the time directly (Shake); a blast asks
// through ShakeFrom and shakes it only near the followed target, the harder the closer.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/random/random.h"
#include "engine/reflect/describe.h"

#include <string>

namespace kits {

class CameraShake final : public engine::Behaviour {
public:
    float shakeDuration = 0.f; // remaining shake time, seconds of game time
    float shakeAmount = 0.35f; // jitter radius in world units; it fades over the last `fadeTime`
    float fadeTime = 0.4f;
    std::string targetTag = "Player"; // blasts are measured from this entity (the camera itself without one)

    void onFrameTick();
    void onLateTick();

    // At least `seconds` more of shaking.
    void Shake(float seconds);
    // A blast of reach `radius` at `centre`: within it, up to `seconds` of shaking, falling off linearly
    // with the distance from the followed target; beyond it nothing.
    void ShakeFrom(const engine::Vec3& centre, float radius, float seconds);
    engine::Vec3 offset() const { return m_offset; }

    static void describe(engine::Describe<CameraShake>& d) {
        d.field("shakeDuration", &CameraShake::shakeDuration)
            .field("shakeAmount", &CameraShake::shakeAmount)
            .field("fadeTime", &CameraShake::fadeTime)
            .field("targetTag", &CameraShake::targetTag);
        d.op("Shake", &CameraShake::Shake);
    }

private:
    engine::Vec3 m_offset{0.f};
    engine::Vec3 m_leftAt{0.f}; // where the camera was left, shaken, at the end of the last frame
    // Its own stream: a shake is a look and must not move the game's random draws.
    engine::Random m_random{0x5ca1ab1e};
};

// On a blast's effect template: shakes the scene's camera when the blast goes off near the hero.
class CameraShakeSource final : public engine::Behaviour {
public:
    float radius = 30.f;   // world units from the followed target
    float duration = 0.6f; // seconds of shaking at the centre of the blast

    void onStart();

    static void describe(engine::Describe<CameraShakeSource>& d) {
        d.field("radius", &CameraShakeSource::radius).field("duration", &CameraShakeSource::duration);
    }
};

} // namespace kits
