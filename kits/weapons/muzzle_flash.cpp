#include "kits/weapons/muzzle_flash.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace kits {

void MuzzleFlash::onStart() {
    m_audio = getComponent<engine::AudioSource>();
    if (!m_flashing && flash) flash.setActive(false); // a flash left on in the data would burn forever
}

void MuzzleFlash::Fire() {
    if (flash) {
        flash.setActive(true);
        m_flashing = true;
        m_hideAt = world().time().timeAsDouble() + flashTime;
    }
    if (engine::AudioSource* audio = m_audio.get(); audio && report) audio->playOneShot(report, reportVolume);
}

void MuzzleFlash::onFrameTick() {
    // Game time: a paused game keeps the flash of the shot it froze on.
    if (!m_flashing || world().time().timeAsDouble() < m_hideAt) return;
    m_flashing = false;
    if (flash) flash.setActive(false);
}

} // namespace kits
