// A sound emitter on an entity: one main voice (play/stop/pause) plus any number of one-shots, heard
// through the AudioSystem. Disabling the component or deactivating its entity stops them all.
#pragma once

#include "engine/audio/audio_output.h"
#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <string>

namespace engine {

class AudioSource : public Behaviour {
public:
    ClipRef clip;
    float volume = 1.f;
    float pitch = 1.f; // also how fast the clip runs out
    bool loop = false;
    bool playOnAwake = true; // plays each time it is enabled
    bool mute = false;
    AudioGroup group = AudioGroup::Effects;
    float spatialBlend = 0.f; // 0 plain, 1 fully placed in the world
    float minDistance = 1.f;
    float maxDistance = 500.f;
    bool ignoreListenerPause = false; // keeps playing through the global pause (pause-menu sounds)

    // Restarts the main voice from the beginning, also after pause().
    void play();
    void stop();
    void pause();
    void unPause();
    void playOneShot(const ClipRef& oneShot, float volumeScale = 1.f);
    // The main voice or a one-shot is sounding (a paused main voice is not).
    bool isPlaying() const;

    void Play() { play(); }
    void Stop() { stop(); }
    void Pause() { pause(); }
    void UnPause() { unPause(); }
    void PlayOneShot(const std::string& name) { playOneShot(ClipRef{name}); }

    void onEnable();
    void onDisable() { stop(); }

    static void describe(Describe<AudioSource>& d) {
        d.field("clip", &AudioSource::clip)
            .field("volume", &AudioSource::volume)
            .field("pitch", &AudioSource::pitch)
            .field("loop", &AudioSource::loop)
            .field("playOnAwake", &AudioSource::playOnAwake)
            .field("mute", &AudioSource::mute)
            .field("group", &AudioSource::group)
            .field("spatialBlend", &AudioSource::spatialBlend)
            .field("minDistance", &AudioSource::minDistance)
            .field("maxDistance", &AudioSource::maxDistance)
            .field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
        d.op("Play", &AudioSource::Play)
            .op("Stop", &AudioSource::Stop)
            .op("Pause", &AudioSource::Pause)
            .op("UnPause", &AudioSource::UnPause)
            .op("PlayOneShot", &AudioSource::PlayOneShot);
    }

private:
    VoiceId m_voice = 0;
};

} // namespace engine
