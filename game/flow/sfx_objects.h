// The gameplay scene's sounds: background music, the result sounds and the countdown warning.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/reflect/describe.h"

namespace game {

struct SFX_Objects {
    engine::Entity Background_SFX;
    engine::Ref<engine::AudioSource> FXAudioSource;
    engine::ClipRef LevelCompleteSFX;
    engine::ClipRef LevelFailedSFX;
    engine::Entity CoundDownSFX;

    static void describe(engine::Describe<SFX_Objects>& d) {
        d.field("Background_SFX", &SFX_Objects::Background_SFX).required();
        d.field("FXAudioSource", &SFX_Objects::FXAudioSource).required();
        d.field("LevelCompleteSFX", &SFX_Objects::LevelCompleteSFX).required();
        d.field("LevelFailedSFX", &SFX_Objects::LevelFailedSFX).required();
        d.field("CoundDownSFX", &SFX_Objects::CoundDownSFX).required();
    }
};

} // namespace game
