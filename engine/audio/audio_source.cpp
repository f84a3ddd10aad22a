/*
 * Turns a component's settings into voice requests for the world's AudioSystem and controls those
 * voices by the component's id. The main voice is also remembered by its own id, so play() can
 * replace it without touching running one-shots. Without an audio service the calls do nothing.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"

namespace engine {

namespace {
VoiceRequest requestFrom(const AudioSource& s, const ClipRef& clip, float volumeScale, bool loop) {
    VoiceRequest r;
    r.clip = clip;
    r.volume = (s.mute ? 0.f : s.volume) * volumeScale;
    r.pitch = s.pitch;
    r.loop = loop;
    r.group = s.group;
    r.ignorePause = s.ignoreListenerPause;
    r.spatialBlend = s.spatialBlend;
    r.minDistance = s.minDistance;
    r.maxDistance = s.maxDistance;
    r.position = s.transform().position();
    r.source = s.id();
    // Stored besides being multiplied in, so the system can recompute the volume from the live
    // source later.
    r.volumeScale = volumeScale;
    return r;
}
} // namespace

void AudioSource::play() {
    AudioSystem* audio = services().audio;
    if (!audio || !isActiveAndEnabled()) return;
    // Before the first play the id is 0, which matches no voice since ids start at 1.
    audio->stop(m_voice);
    m_voice = clip ? audio->play(requestFrom(*this, clip, 1.f, loop)) : 0;
}

void AudioSource::stop() {
    // Stopping by source id ends the one-shots too, whose voice ids are not kept here.
    if (AudioSystem* audio = services().audio) audio->stopVoicesOf(id());
    m_voice = 0;
}

void AudioSource::pause() {
    if (AudioSystem* audio = services().audio) audio->setVoicesOfPaused(id(), true);
}

void AudioSource::unPause() {
    if (AudioSystem* audio = services().audio) audio->setVoicesOfPaused(id(), false);
}

void AudioSource::playOneShot(const ClipRef& oneShot, float volumeScale) {
    AudioSystem* audio = services().audio;
    if (audio && isActiveAndEnabled() && oneShot)
        audio->play(requestFrom(*this, oneShot, volumeScale, false));
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = services().audio;
    return audio && audio->anyPlayingOf(id());
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

} // namespace engine
