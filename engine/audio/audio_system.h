// The world's sound: voices from sources and one-shots, timed in unscaled time (only the global pause
// holds them), mixed for the listener and handed to an AudioOutput. Clip lengths come from the catalogue.
// Constructing it attaches it to the world (a System, and Services::audio); destroy it before the world.
#pragma once

#include "engine/audio/audio_output.h"
#include "engine/core/world.h"
#include "engine/reflect/asset_ref.h"

#include <array>
#include <vector>

namespace engine {

class AudioListener;
class Content;

// Gain for a sound at `distance`: 1 up to minDistance, then minDistance / distance, silent from maxDistance.
float distanceGain(float distance, float minDistance, float maxDistance);

struct VoiceRequest {
    ClipRef clip;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    AudioGroup group = AudioGroup::Effects;
    bool ignorePause = false;
    float spatialBlend = 0.f;
    float minDistance = 1.f;
    float maxDistance = 500.f;
    Vec3 position{0.f};
    // A source to follow: the voice takes its position and live volume (times volumeScale) every frame.
    ComponentId source;
    float volumeScale = 1.f;
};

// What game code asks of the world's sound through Services; its null object plays nothing.
class AudioControl {
public:
    static AudioControl& none();

    virtual ~AudioControl() = default;
    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
    virtual void stopAll() = 0;
    virtual VoiceId playClipAtPoint(const ClipRef& clip, const Vec3& position, float volume = 1.f) = 0;
};

class NullAudio final : public AudioControl {
public:
    void setPaused(bool) override {}
    bool paused() const override { return false; }
    void stopAll() override {}
    VoiceId playClipAtPoint(const ClipRef&, const Vec3&, float) override { return 0; }
};

inline AudioControl& AudioControl::none() {
    static NullAudio null;
    return null;
}

class AudioSystem final : public System, public AudioControl {
public:
    explicit AudioSystem(World& world, AudioOutput* output = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Null means the null output. Voices already playing are not moved to the new output.
    void setOutput(AudioOutput* output) { m_output = output ? output : &m_nullOutput; }
    // The catalogue to read clips from; by default the scene manager's.
    void setContent(const Content* content) { m_content = content; }
    // Seconds; 0 for a clip not in the catalogue.
    float clipLength(const ClipRef& clip) const;

    // Holds every voice (but those that ignore it) where it is until unpaused.
    void setPaused(bool paused) override;
    bool paused() const override { return m_paused; }
    void setVolume(float volume) { m_volume = clamp01(volume); }
    float volume() const { return m_volume; }
    void setGroupVolume(AudioGroup group, float volume) { m_groups[index(group)].volume = clamp01(volume); }
    float groupVolume(AudioGroup group) const { return m_groups[index(group)].volume; }
    void setGroupMuted(AudioGroup group, bool muted) { m_groups[index(group)].muted = muted; }
    bool groupMuted(AudioGroup group) const { return m_groups[index(group)].muted; }
    void stopAll() override;

    // A temporary fully spatial voice at a fixed point; 0 (and a log line) for an unknown clip.
    VoiceId playClipAtPoint(const ClipRef& clip, const Vec3& position, float volume = 1.f) override;
    // The first active, enabled AudioListener; null when there is none (spatial sounds then play
    // unattenuated).
    AudioListener* listener() const;

    VoiceId play(const VoiceRequest& request);
    void stop(VoiceId voice);
    void setVoicePaused(VoiceId voice, bool paused);
    // Exists and is not held by its own pause (the global pause does not count).
    bool isPlaying(VoiceId voice) const;
    bool exists(VoiceId voice) const { return find(voice) != nullptr; }
    // Seconds of the clip left at its pitch; a looping voice never runs out.
    float remaining(VoiceId voice) const;
    std::size_t voiceCount() const { return m_voices.size(); }
    // Voices started by one source (its main voice and one-shots).
    void stopVoicesOf(ComponentId source);
    void setVoicesOfPaused(ComponentId source, bool paused);
    bool anyPlayingOf(ComponentId source) const;

    void afterLateTicks() override;

private:
    struct Voice {
        VoiceId id = 0;
        VoiceRequest request;
        std::int64_t remainingNs = 0; // whole nanoseconds, so a clip ends on the frame its length says
        bool paused = false;
        std::int64_t startFrame = 0;
        VoiceMix sent;
    };
    struct Group {
        float volume = 1.f;
        bool muted = false;
    };
    static std::size_t index(AudioGroup group) { return static_cast<std::size_t>(group); }

    Voice* find(VoiceId voice);
    const Voice* find(VoiceId voice) const;
    VoiceMix mixOf(const Voice& voice, const AudioListener* ear) const;
    bool heldByGlobalPause(const Voice& voice) const { return m_paused && !voice.request.ignorePause; }
    void follow(Voice& voice);
    void remove(std::size_t at);

    World& m_world;
    NullAudioOutput m_nullOutput;
    AudioOutput* m_output;
    const Content* m_content = nullptr;
    std::vector<Voice> m_voices;
    VoiceId m_nextId = 1;
    std::int64_t m_lastRealNs = 0;
    bool m_paused = false;
    float m_volume = 1.f;
    std::array<Group, 2> m_groups{};
};

} // namespace engine
