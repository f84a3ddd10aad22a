// The player's music and effects volumes: kept in the preference store (whole percents under
// "musicVolume" and "effectsVolume", 100 when never set), applied to the sound groups whenever a scene
// starts, and changed by the settings panel's two sliders (0..1) when the scene has them.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/slider.h"

namespace game {

class SoundSettings : public engine::Behaviour {
public:
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> effectsSlider;

    static constexpr const char* kMusicKey = "musicVolume";
    static constexpr const char* kEffectsKey = "effectsVolume";

    void onEnable();
    void onFrameTick();
    static void describe(engine::Describe<SoundSettings>& d);

private:
    void apply();
    int m_music = 100;
    int m_effects = 100;
};

} // namespace game
