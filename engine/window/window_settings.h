// The player's front-end settings as whole numbers under "settings.*" in the preference store: volumes,
// frame cap, tilt rest pose and sensitivity. Out-of-range values (an old or damaged store) are clamped on
// load.
#pragma once

#include "engine/window/input_mapper.h"

#include <string_view>

namespace engine {

class AudioSystem;
class PreferenceStore;

inline constexpr std::string_view kMusicVolumeKey = "settings.music_volume";
inline constexpr std::string_view kSoundVolumeKey = "settings.sound_volume";
inline constexpr std::string_view kFrameCapKey = "settings.frame_cap";
inline constexpr std::string_view kTiltRestXKey = "settings.tilt_rest_x";
inline constexpr std::string_view kTiltRestYKey = "settings.tilt_rest_y";
inline constexpr std::string_view kTiltSensitivityKey = "settings.tilt_sensitivity";

struct WindowSettings {
    int musicVolume = 100;
    int soundVolume = 100;
    int frameCap = 60;
    int tiltRestX = 0;
    int tiltRestY = 0;
    int tiltSensitivity = 100;

    static WindowSettings load(const PreferenceStore& prefs);
    void save(PreferenceStore& prefs) const;

    TiltSettings tilt() const;
    void applyTo(AudioSystem& audio) const;
};

} // namespace engine
