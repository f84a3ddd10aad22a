/*
 * Plays voices through SDL_mixer: music on its single music stream, other sounds on a fixed set of
 * channels. play() loads the file through a cache and records which voice holds the channel or the
 * music stream; stop, setMix and setPaused find it again by that id and do nothing for an id they
 * don't find. Volumes are remembered as asked for, so suspending can mute the output and resuming
 * can restore it. Without an audio device these calls return at once.
 */
#include "engine/window/sdl_audio_output.h"

#include "engine/log/log.h"
#include "engine/math/math.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Maps 0..1 to the mixer's 0..128, clamping first: 0.5 gives 64, and 1.7 gives 128.
int mixerVolume(float volume) {
    return static_cast<int>(std::lround(clamp01(volume) * MIX_MAX_VOLUME));
}

} // namespace

SdlAudioOutput::SdlAudioOutput(std::filesystem::path contentRoot, Log* log)
    : m_root(std::move(contentRoot)), m_log(log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (m_log)
            m_log->write(
                fmt::format("SdlAudioOutput: no audio device, playing silently: {}", Mix_GetError()));
        return;
    }
    // Stays false after a failed start, which turns the playback calls into no-ops.
    m_open = true;
    Mix_AllocateChannels(kChannels);
}

SdlAudioOutput::~SdlAudioOutput() {
    if (m_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    // Loaded sounds are released after playback has halted and before the mixer closes, since the
    // mixer must not read freed data.
    m_chunks.clear();
    m_music.clear();
    if (m_open) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioOutput::chunk(std::string_view file) {
    if (const auto it = m_chunks.find(file); it != m_chunks.end()) return it->second.get();
    // The slot is made before loading, so a file that fails stays cached as null: it is logged
    // once and not tried again.
    auto& slot = m_chunks[std::string(file)];
    slot.reset(Mix_LoadWAV((m_root / file).string().c_str()));
    if (!slot && m_log)
        m_log->write(fmt::format("SdlAudioOutput: cannot load \"{}\": {}", file, Mix_GetError()));
    return slot.get();
}

Mix_Music* SdlAudioOutput::music(std::string_view file) {
    if (const auto it = m_music.find(file); it != m_music.end()) return it->second.get();
    auto& slot = m_music[std::string(file)];
    slot.reset(Mix_LoadMUS((m_root / file).string().c_str()));
    if (!slot && m_log)
        m_log->write(fmt::format("SdlAudioOutput: cannot load \"{}\": {}", file, Mix_GetError()));
    return slot.get();
}

int SdlAudioOutput::channelOf(VoiceId voice) const {
    const auto it = std::find(m_channelVoice.begin(), m_channelVoice.end(), voice);
    // Id 0 marks a free channel, so it must not match as a voice.
    return voice != 0 && it != m_channelVoice.end() ? static_cast<int>(it - m_channelVoice.begin()) : -1;
}

void SdlAudioOutput::applyMix(int channel, const VoiceMix& mix) {
    // Kept even while suspended, so a change made then is heard on resuming.
    m_channelVolume[static_cast<std::size_t>(channel)] = mix.volume;
    Mix_Volume(channel, m_suspended ? 0 : mixerVolume(mix.volume));
    // Constant power would dip the centre; a linear pan keeps a centred sound at full level.
    const float pan = std::clamp(mix.pan, -1.f, 1.f);
    // Only the far side is lowered: pan 0 gives 255 and 255, pan 0.5 gives 128 left and 255 right.
    const auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + pan)));
    Mix_SetPanning(channel, left, right);
}

void SdlAudioOutput::applyMusicVolume(float volume) {
    m_musicVolume = volume;
    Mix_VolumeMusic(m_suspended ? 0 : mixerVolume(volume));
}

void SdlAudioOutput::play(VoiceId voice, const VoiceStart& start) {
    if (!m_open || start.file.empty()) return;
    if (start.group == AudioGroup::Music) {
        Mix_Music* m = music(start.file);
        if (!m) return;
        applyMusicVolume(start.mix.volume);
        // Music counts plays, so 1 is once; the channel call below counts extra repeats, so 0 is
        // once. Both take -1 as endless.
        if (Mix_PlayMusic(m, start.loop ? -1 : 1) == 0) m_musicVoice = voice;
        return;
    }
    Mix_Chunk* c = chunk(start.file);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, start.loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return; // every channel busy: the sound is dropped
    // Overwrites the id of a voice that ended here, so later calls with that old id no longer
    // reach this channel.
    m_channelVoice[static_cast<std::size_t>(channel)] = voice;
    applyMix(channel, start.mix);
}

void SdlAudioOutput::stop(VoiceId voice) {
    if (!m_open) return;
    if (voice == m_musicVoice && voice != 0) {
        Mix_HaltMusic();
        m_musicVoice = 0;
        return;
    }
    // A channel that finished by itself may already carry a newer voice; only this voice's channel stops.
    if (const int channel = channelOf(voice); channel >= 0) {
        Mix_HaltChannel(channel);
        m_channelVoice[static_cast<std::size_t>(channel)] = 0;
    }
}

void SdlAudioOutput::setMix(VoiceId voice, const VoiceMix& mix) {
    if (!m_open) return;
    if (voice == m_musicVoice && voice != 0) {
        applyMusicVolume(mix.volume);
        return;
    }
    if (const int channel = channelOf(voice); channel >= 0) applyMix(channel, mix);
}

void SdlAudioOutput::setPaused(VoiceId voice, bool paused) {
    if (!m_open) return;
    if (voice == m_musicVoice && voice != 0) {
        paused ? Mix_PauseMusic() : Mix_ResumeMusic();
        return;
    }
    if (const int channel = channelOf(voice); channel >= 0) paused ? Mix_Pause(channel) : Mix_Resume(channel);
}

void SdlAudioOutput::setSuspended(bool suspended) {
    // Muting rather than pausing: coming back must not wake voices the model itself paused.
    if (!m_open || suspended == m_suspended) return;
    m_suspended = suspended;
    for (int channel = 0; channel < kChannels; ++channel)
        Mix_Volume(channel, suspended ? 0 : mixerVolume(m_channelVolume[static_cast<std::size_t>(channel)]));
    // Must follow the change of m_suspended, which decides between silence and the remembered
    // volume.
    applyMusicVolume(m_musicVolume);
}

} // namespace engine
