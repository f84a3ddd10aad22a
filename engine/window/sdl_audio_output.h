// The audio model's output over SDL_mixer: effects on mixer channels (volume and pan per channel),
// music on the mixer's music stream. Clips load on first use and stay. Without an audio device it
// plays nothing and says so once. Pitch is not available in SDL_mixer and is ignored.
#pragma once

#include "engine/audio/audio_output.h"

#include <SDL_mixer.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Log;

class SdlAudioOutput final : public AudioOutput {
public:
    static constexpr int kChannels = 32;

    SdlAudioOutput(std::filesystem::path contentRoot, Log* log);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool open() const { return m_open; }

    void play(VoiceId voice, const VoiceStart& start) override;
    void stop(VoiceId voice) override;
    void setMix(VoiceId voice, const VoiceMix& mix) override;
    void setPaused(VoiceId voice, bool paused) override;

    // Everything at once, under the model's own pauses: for the app losing focus.
    void setSuspended(bool suspended);

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    struct MusicDeleter {
        void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
    };

    Mix_Chunk* chunk(std::string_view file);
    Mix_Music* music(std::string_view file);
    int channelOf(VoiceId voice) const;
    void applyMix(int channel, const VoiceMix& mix);
    void applyMusicVolume(float volume);

    std::filesystem::path m_root;
    Log* m_log;
    bool m_open = false;
    bool m_suspended = false;
    std::array<VoiceId, kChannels> m_channelVoice{};
    std::array<float, kChannels> m_channelVolume{};
    VoiceId m_musicVoice = 0;
    float m_musicVolume = 1.f;
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>, std::less<>> m_chunks;
    std::map<std::string, std::unique_ptr<Mix_Music, MusicDeleter>, std::less<>> m_music;
};

} // namespace engine
