// What the audio model asks of a mixer: start, stop, re-mix and pause voices by id. The window backend
// implements it over SDL_mixer; headless runs use the null output and tests the recording one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using VoiceId = std::uint32_t; // 0 is no voice

// Channel groups the game's sound and music switches act on.
enum class AudioGroup : std::uint8_t { Effects, Music };
inline std::span<const std::string_view> enumNames(AudioGroup) {
    static constexpr std::array<std::string_view, 2> kNames = {"effects", "music"};
    return kNames;
}

// Everything already applied: source and master volume, group volume and mute, distance attenuation.
struct VoiceMix {
    float volume = 1.f; // 0..1
    float pan = 0.f;    // -1 left .. 1 right
    friend bool operator==(const VoiceMix&, const VoiceMix&) = default;
};

struct VoiceStart {
    std::string_view clip; // catalogue name
    std::string_view file; // relative to the content folder
    AudioGroup group = AudioGroup::Effects;
    bool loop = false;
    float pitch = 1.f;
    VoiceMix mix;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(VoiceId voice, const VoiceStart& start) = 0;
    // The voice is over, stopped or finished: free whatever plays it.
    virtual void stop(VoiceId voice) = 0;
    virtual void setMix(VoiceId voice, const VoiceMix& mix) = 0;
    virtual void setPaused(VoiceId voice, bool paused) = 0;
};

class NullAudioOutput final : public AudioOutput {
public:
    void play(VoiceId, const VoiceStart&) override {}
    void stop(VoiceId) override {}
    void setMix(VoiceId, const VoiceMix&) override {}
    void setPaused(VoiceId, bool) override {}
};

// Keeps every call, for tests and the automation runner.
class RecordingAudioOutput final : public AudioOutput {
public:
    enum class Kind : std::uint8_t { Play, Stop, Mix, Pause, Resume };
    struct Event {
        Kind kind;
        VoiceId voice;
        std::string clip; // Play only
        VoiceMix mix;     // Play and Mix
    };

    void play(VoiceId voice, const VoiceStart& start) override {
        m_events.push_back({Kind::Play, voice, std::string(start.clip), start.mix});
    }
    void stop(VoiceId voice) override { m_events.push_back({Kind::Stop, voice, {}, {}}); }
    void setMix(VoiceId voice, const VoiceMix& mix) override {
        m_events.push_back({Kind::Mix, voice, {}, mix});
    }
    void setPaused(VoiceId voice, bool paused) override {
        m_events.push_back({paused ? Kind::Pause : Kind::Resume, voice, {}, {}});
    }

    const std::vector<Event>& events() const { return m_events; }
    int count(Kind kind) const {
        int n = 0;
        for (const Event& e : m_events)
            n += e.kind == kind;
        return n;
    }
    void clear() { m_events.clear(); }

private:
    std::vector<Event> m_events;
};

} // namespace engine
