/*
 * Moves settings between the preference store and plain integers, and scales them to the units the
 * engine takes. One table pairs each key with a member and its range, and loading and saving both
 * walk it, so a new entry there is enough for both.
 */
#include "engine/window/window_settings.h"

#include "engine/audio/audio_system.h"
#include "engine/prefs/preference_store.h"

#include <algorithm>

namespace engine {

namespace {

struct Field {
    std::string_view key;
    int WindowSettings::*value;
    int min;
    int max;
};

constexpr Field kFields[] = {
    {kMusicVolumeKey, &WindowSettings::musicVolume, 0, 100},
    {kSoundVolumeKey, &WindowSettings::soundVolume, 0, 100},
    {kFrameCapKey, &WindowSettings::frameCap, 0, 240},
    {kTiltRestXKey, &WindowSettings::tiltRestX, -1000, 1000},
    {kTiltRestYKey, &WindowSettings::tiltRestY, -1000, 1000},
    {kTiltSensitivityKey, &WindowSettings::tiltSensitivity, 10, 400},
};

constexpr int kMinFrameCap = 15; // below this a cap is a mistake, not a choice

} // namespace

WindowSettings WindowSettings::load(const PreferenceStore& prefs) {
    WindowSettings s;
    for (const Field& f : kFields)
        s.*f.value = std::clamp(prefs.getInt(f.key, s.*f.value), f.min, f.max);
    // A cap of 0 stays 0, while 1 to 14 are raised to 15.
    if (s.frameCap > 0) s.frameCap = std::max(s.frameCap, kMinFrameCap);
    return s;
}

void WindowSettings::save(PreferenceStore& prefs) const {
    // Written without clamping; the ranges are applied on load.
    for (const Field& f : kFields)
        prefs.setInt(f.key, this->*f.value);
}

TiltSettings WindowSettings::tilt() const {
    // Rest angles are stored in thousandths and sensitivity in percent: 250 becomes 0.25 and 150
    // becomes 1.5.
    return {{static_cast<float>(tiltRestX) / 1000.f, static_cast<float>(tiltRestY) / 1000.f},
            static_cast<float>(tiltSensitivity) / 100.f};
}

void WindowSettings::applyTo(AudioSystem& audio) const {
    audio.setGroupVolume(AudioGroup::Music, static_cast<float>(musicVolume) / 100.f);
    audio.setGroupVolume(AudioGroup::Effects, static_cast<float>(soundVolume) / 100.f);
}

} // namespace engine
