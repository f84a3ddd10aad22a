// The SDL_mixer output on SDL's dummy audio driver: a real mixer without a sound card.
#include "engine/log/log.h"
#include "engine/window/sdl_audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

class MixerOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        output = std::make_unique<SdlAudioOutput>(std::string(GAME_SOURCE_DIR) + "/content", &log);
        if (!output->open()) GTEST_SKIP() << "no SDL dummy audio driver";
        SDL_Delay(2); // SDL_mixer marks a pause with SDL_GetTicks(), which reads 0 in SDL's first millisecond
    }
    void TearDown() override { output.reset(); }

    static VoiceStart effect(float volume = 1.f) {
        return {"click", "sounds/click.ogg", AudioGroup::Effects, true, 1.f, {volume, 0.f}};
    }

    CaptureLog log;
    std::unique_ptr<SdlAudioOutput> output;
};

} // namespace

// Mixer channels are reused: stopping a voice whose channel already plays a newer one must leave it be.
TEST_F(MixerOutput, StoppingAnOldVoiceNeverSilencesTheChannelsNewOne) {
    output->play(1, effect());
    EXPECT_EQ(Mix_Playing(-1), 1);
    output->stop(1);
    EXPECT_EQ(Mix_Playing(-1), 0);

    output->play(2, effect());
    Mix_HaltChannel(-1); // as if it had run out by itself
    output->play(3, effect());
    output->stop(2);
    EXPECT_EQ(Mix_Playing(-1), 1);
    output->stop(99); // never played
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MixerOutput, SuspendingMutesAndComingBackRestoresEachVolume) {
    output->play(1, effect(0.5f));
    output->play(2, {"music", "sounds/music_level.ogg", AudioGroup::Music, true, 1.f, {0.25f, 0.f}});
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    const int channel = 0; // the first free channel
    EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2);

    output->setSuspended(true);
    EXPECT_EQ(Mix_Volume(channel, -1), 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    output->setMix(1, {0.75f, 0.f}); // the model keeps mixing while away
    EXPECT_EQ(Mix_Volume(channel, -1), 0);

    output->setSuspended(false);
    EXPECT_EQ(Mix_Volume(channel, -1), 96);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);

    output->setPaused(1, true);
    EXPECT_EQ(Mix_Paused(channel), 1);
}

TEST_F(MixerOutput, AMissingFileIsReportedOnceAndPlaysNothing) {
    const VoiceStart missing{"ghost", "sounds/no-such-file.wav", AudioGroup::Effects, false, 1.f, {}};
    output->play(1, missing);
    output->play(2, missing);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(log.lines().size(), 1u);
}
