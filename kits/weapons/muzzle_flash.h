// The weapon kit's muzzle: each shot shows a flash entity for a moment and plays the report on the
// muzzle's own audio source. A launcher or a soldier calls Fire() as it lets a round go.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

namespace engine {
class AudioSource;
}

namespace kits {

class MuzzleFlash final : public engine::Behaviour {
public:
    engine::Entity flash;    // shown for `flashTime` after each shot, hidden otherwise
    float flashTime = 0.06f; // seconds of game time
    engine::ClipRef report;  // the shot's sound, one-shot on the muzzle's audio source
    float reportVolume = 1.f;

    void onStart();
    void onFrameTick();
    void Fire();
    bool flashing() const { return m_flashing; }

    static void describe(engine::Describe<MuzzleFlash>& d) {
        d.field("flash", &MuzzleFlash::flash)
            .field("flashTime", &MuzzleFlash::flashTime)
            .field("report", &MuzzleFlash::report)
            .field("reportVolume", &MuzzleFlash::reportVolume);
        d.op("Fire", &MuzzleFlash::Fire);
    }

private:
    engine::Ref<engine::AudioSource> m_audio;
    double m_hideAt = 0.0;
    bool m_flashing = false;
};

} // namespace kits
