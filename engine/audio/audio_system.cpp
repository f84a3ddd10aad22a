/*
 * Keeps the list of sounding voices, starts them on the output, and once per frame after the late
 * ticks ages them, refreshes them from their source and sends changed mixes. A voice's pause and
 * the global pause are separate flags, and the output is told to resume when neither holds the
 * voice. Voice order in the list has no meaning, because removal swaps the last voice into the
 * gap. The constructor hooks the system into the world and the destructor unhooks it.
 */
#include "engine/audio/audio_system.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

// With minDistance 2 a sound at distance 8 gets 2 / 8 = 0.25. The near test also keeps a distance
// of 0 away from the division, and testing the far limit first means silence wins when both limits
// match.
float distanceGain(float distance, float minDistance, float maxDistance) {
    if (distance >= maxDistance) return 0.f;
    if (distance <= minDistance) return 1.f;
    return minDistance / distance;
}

AudioSystem::AudioSystem(World& world, AudioOutput* output)
    : m_world(world), m_output(output ? output : &m_nullOutput) {
    m_voices.reserve(64);
    m_lastRealNs = world.time().realNs();
    m_world.services().audio = this;
    m_world.addSystem(*this, order::kAudioSystem);
}

AudioSystem::~AudioSystem() {
    m_world.removeSystem(*this);
    // Cleared only while it still points here, so a system installed later is not disconnected.
    if (m_world.services().audio == this) m_world.services().audio = nullptr;
}

float AudioSystem::clipLength(const ClipRef& clip) const {
    const Content* content = m_content ? m_content : m_world.scenes().content();
    const AssetEntry* entry = content ? content->findAsset(AssetKind::Clip, clip.name) : nullptr;
    return entry ? entry->length : 0.f;
}

AudioSystem::Voice* AudioSystem::find(VoiceId voice) {
    for (Voice& v : m_voices)
        if (v.id == voice) return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::find(VoiceId voice) const {
    for (const Voice& v : m_voices)
        if (v.id == voice) return &v;
    return nullptr;
}

// The pool's order is not relied on: the active listener with the lowest creation number wins, so
// the choice stays the same from frame to frame.
AudioListener* AudioSystem::listener() const {
    struct Search {
        AudioListener* best = nullptr;
    } search;
    m_world.pool<AudioListener>().forEach(
        [](Behaviour& b, void* context) {
            auto& s = *static_cast<Search*>(context);
            if (b.isActiveAndEnabled() && (!s.best || b.creationSeq() < s.best->creationSeq()))
                s.best = static_cast<AudioListener*>(&b);
        },
        &search);
    return search.best;
}

VoiceMix AudioSystem::mixOf(const Voice& voice, const AudioListener* ear) const {
    const VoiceRequest& r = voice.request;
    const Group& group = m_groups[index(r.group)];
    float gain = r.volume * m_volume * (group.muted ? 0.f : group.volume);
    float pan = 0.f;
    const float blend = clamp01(r.spatialBlend);
    if (ear && blend > 0.f) {
        const Transform head = ear->transform();
        const Vec3 offset = r.position - head.position();
        const float distance = glm::length(offset);
        // The blend fades between plain and attenuated: with blend 0.5, minDistance 1 and distance
        // 4 the factor is halfway between 1 and 0.25, so 0.625.
        gain *= lerp(1.f, distanceGain(distance, r.minDistance, r.maxDistance), blend);
        // At almost no distance the direction is undefined and dividing by it would blow up, so
        // the pan stays centred.
        if (distance > 1e-4f) pan = blend * glm::dot(offset / distance, head.right());
    }
    return {clamp01(gain), pan};
}

VoiceId AudioSystem::play(const VoiceRequest& request) {
    const Content* content = m_content ? m_content : m_world.scenes().content();
    const AssetEntry* entry = content ? content->findAsset(AssetKind::Clip, request.clip.name) : nullptr;
    if (!entry) {
        m_world.log().write(fmt::format("AudioSystem: no clip \"{}\" in the catalogue", request.clip.name));
        return 0;
    }
    Voice& v = m_voices.emplace_back();
    v.id = m_nextId++;
    v.request = request;
    v.remainingNs = secondsToNs(entry->length);
    v.startFrame = m_world.time().frameCount();
    // Refreshed before the first mix, so the output starts with the source's present values and
    // the first frame sends no needless correction.
    follow(v);
    v.sent = mixOf(v, listener());
    m_output->play(v.id,
                   {v.request.clip.name, entry->file, request.group, request.loop, request.pitch, v.sent});
    // The output knows a voice from play() on, so a voice started during the global pause is
    // started first and then held.
    if (heldByGlobalPause(v)) m_output->setPaused(v.id, true);
    return v.id;
}

VoiceId AudioSystem::playClipAtPoint(const ClipRef& clip, const Vec3& position, float volume) {
    VoiceRequest r;
    r.clip = clip;
    r.volume = volume;
    r.spatialBlend = 1.f;
    r.position = position;
    return play(r);
}

void AudioSystem::remove(std::size_t at) {
    m_output->stop(m_voices[at].id);
    m_voices[at] = std::move(m_voices.back());
    m_voices.pop_back();
}

void AudioSystem::stop(VoiceId voice) {
    for (std::size_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].id == voice) return remove(i);
}

void AudioSystem::stopAll() {
    while (!m_voices.empty())
        remove(m_voices.size() - 1);
}

// Walks backwards because remove() moves the last voice into the freed slot; that voice has
// already been examined, so none is skipped.
void AudioSystem::stopVoicesOf(ComponentId source) {
    for (std::size_t i = m_voices.size(); i-- > 0;)
        if (m_voices[i].request.source == source) remove(i);
}

void AudioSystem::setVoicePaused(VoiceId voice, bool paused) {
    Voice* v = find(voice);
    if (!v || v->paused == paused) return;
    v->paused = paused;
    // Under the global pause the output already holds it; leaving the own pause must not release it.
    if (!heldByGlobalPause(*v)) m_output->setPaused(v->id, paused);
}

void AudioSystem::setVoicesOfPaused(ComponentId source, bool paused) {
    for (Voice& v : m_voices)
        if (v.request.source == source) setVoicePaused(v.id, paused);
}

bool AudioSystem::isPlaying(VoiceId voice) const {
    const Voice* v = find(voice);
    return v && !v->paused;
}

bool AudioSystem::anyPlayingOf(ComponentId source) const {
    for (const Voice& v : m_voices)
        if (v.request.source == source && !v.paused) return true;
    return false;
}

float AudioSystem::remaining(VoiceId voice) const {
    const Voice* v = find(voice);
    return v ? static_cast<float>(nsToSeconds(v->remainingNs)) : 0.f;
}

void AudioSystem::setPaused(bool paused) {
    if (m_paused == paused) return;
    m_paused = paused;
    // Voices with their own pause are left out: the output holds them already, and ending the
    // global pause must not release them.
    for (const Voice& v : m_voices)
        if (!v.paused && !v.request.ignorePause) m_output->setPaused(v.id, paused);
}

// Pitch, loop, group and clip stay as they were at the start. When the source no longer resolves,
// the voice keeps its last position and volume.
void AudioSystem::follow(Voice& v) {
    if (v.request.source.index == kNoIndex) return;
    const auto* source = static_cast<const AudioSource*>(m_world.resolve(v.request.source));
    if (!source) return;
    v.request.volume = (source->mute ? 0.f : source->volume) * v.request.volumeScale;
    v.request.position = source->transform().position();
    v.request.spatialBlend = source->spatialBlend;
    v.request.minDistance = source->minDistance;
    v.request.maxDistance = source->maxDistance;
}

void AudioSystem::afterLateTicks() {
    // Real time, not game time: sound goes on when the game is slowed or stopped by the time scale.
    const std::int64_t realNs = m_world.time().realNs();
    const std::int64_t dtNs = realNs - m_lastRealNs;
    m_lastRealNs = realNs;
    const std::int64_t frame = m_world.time().frameCount();
    const AudioListener* ear = listener();
    for (std::size_t i = m_voices.size(); i-- > 0;) {
        Voice& v = m_voices[i];
        // The elapsed time covers the span before a voice started this frame, so charging it would
        // cut the clip short. Looping voices are not counted down at all.
        if (!v.paused && !heldByGlobalPause(v) && v.startFrame != frame && !v.request.loop) {
            const double pitch = std::abs(v.request.pitch);
            // Pitch 1 stays in whole nanoseconds to avoid rounding. At pitch 1.5 a frame of
            // 16,000,000 ns uses up 24,000,000 ns of the clip; the sign of the pitch does not
            // matter.
            v.remainingNs -=
                pitch == 1.0 ? dtNs : static_cast<std::int64_t>(static_cast<double>(dtNs) * pitch);
            if (v.remainingNs <= 0) {
                remove(i);
                continue;
            }
        }
        follow(v);
        const VoiceMix mix = mixOf(v, ear);
        // The last mix sent is remembered, so an unchanged voice costs the output no call.
        if (mix != v.sent) {
            v.sent = mix;
            m_output->setMix(v.id, mix);
        }
    }
}

} // namespace engine
