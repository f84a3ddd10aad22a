#include "game/flow/sound_settings.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/reflect/describe.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

int percentOf(const engine::Slider& slider) {
    const float span = slider.maxValue - slider.minValue;
    const float t = span > 0.f ? (slider.value - slider.minValue) / span : 0.f;
    return static_cast<int>(std::lround(std::clamp(t, 0.f, 1.f) * 100.f));
}

void show(engine::Slider* slider, int percent) {
    if (slider) slider->setNormalizedValue(static_cast<float>(percent) / 100.f);
}

} // namespace

void SoundSettings::describe(engine::Describe<SoundSettings>& d) {
    d.field("musicSlider", &SoundSettings::musicSlider).field("effectsSlider", &SoundSettings::effectsSlider);
}

void SoundSettings::onEnable() {
    const engine::PreferenceStore& prefs = *services().prefs;
    // A value outside 0..100 in the store is someone else's writing; play at the nearest volume.
    m_music = std::clamp(prefs.getInt(kMusicKey, 100), 0, 100);
    m_effects = std::clamp(prefs.getInt(kEffectsKey, 100), 0, 100);
    show(musicSlider.get(), m_music);
    show(effectsSlider.get(), m_effects);
    apply();
}

void SoundSettings::onFrameTick() {
    const engine::Slider* music = musicSlider.get();
    const engine::Slider* effects = effectsSlider.get();
    const int newMusic = music ? percentOf(*music) : m_music;
    const int newEffects = effects ? percentOf(*effects) : m_effects;
    if (newMusic == m_music && newEffects == m_effects) return;
    engine::PreferenceStore& prefs = *services().prefs;
    if (newMusic != m_music) prefs.setInt(kMusicKey, newMusic);
    if (newEffects != m_effects) prefs.setInt(kEffectsKey, newEffects);
    m_music = newMusic;
    m_effects = newEffects;
    apply();
}

void SoundSettings::apply() {
    engine::AudioSystem* audio = services().audio;
    if (!audio) return;
    audio->setGroupVolume(engine::AudioGroup::Music, static_cast<float>(m_music) / 100.f);
    audio->setGroupVolume(engine::AudioGroup::Effects, static_cast<float>(m_effects) / 100.f);
}

} // namespace game
