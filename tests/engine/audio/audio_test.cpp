/*
 * Checks which plays, stops, pauses, resumes and volumes the audio system asks of its output, with
 * no sound device in the way. A recording output keeps each request as an event, and the tests
 * count those events or read the mix of the latest. A fresh world, a small clip catalogue and the
 * system are set up for each test. Sources start and hold voices, and tenths() runs the frames
 * that use those voices up, so a clip's end can be placed between two frames.
 */
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using Kind = RecordingAudioOutput::Kind;

namespace {

class Audio : public ::testing::Test {
protected:
    static constexpr std::int64_t kTenthNs = kNsPerSecond / 10;

    void SetUp() override {
        registerAudioComponents(t.registry);
        world = &t.make();
        // The number is the length in seconds: "shot" runs out on its fifth tenth, while "theme"
        // outlasts every test here.
        content.addAsset(AssetKind::Clip, "shot", {"sfx/shot.ogg", 0.5f, {}});
        content.addAsset(AssetKind::Clip, "theme", {"music/theme.ogg", 30.f, {}});
        world->scenes().setContent(&content);
        audio = std::make_unique<AudioSystem>(*world, &output);
    }
    // The system was given the world and the output, so it ends while both still exist.
    void TearDown() override { audio.reset(); }

    // With playOnAwake the clip starts inside the last setActive(true), so the source comes back
    // already playing. Without it the source is silent until play() or playOneShot().
    AudioSource& source(const char* clip, bool playOnAwake = false) {
        // Fields set before activation, as the scene reader does.
        Entity e = world->createEntity("speaker");
        e.setActive(false);
        AudioSource& s = e.addComponent<AudioSource>();
        s.playOnAwake = playOnAwake;
        s.clip = {clip};
        e.setActive(true);
        return s;
    }
    void tenths(int n) { world->frames(n, kTenthNs); }

    test::TestWorld t;
    World* world = nullptr;
    Content content;
    RecordingAudioOutput output;
    std::unique_ptr<AudioSystem> audio;
};

TEST_F(Audio, PlayStartsAVoiceOfTheClipAndStopEndsIt) {
    AudioSource& s = source("theme");
    s.play();
    ASSERT_TRUE(s.isPlaying());
    ASSERT_EQ(output.count(Kind::Play), 1);
    EXPECT_EQ(output.events()[0].clip, "theme");
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(output.count(Kind::Stop), 1);
    EXPECT_EQ(audio->voiceCount(), 0u);
}

TEST_F(Audio, PauseHoldsAndPlayAfterPauseRestarts) {
    AudioSource& s = source("shot");
    s.play();
    // Leaves 0.3 s of the 0.5 s clip, so the ten tenths spent paused would end it if they counted.
    tenths(2);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    tenths(10);
    EXPECT_EQ(audio->voiceCount(), 1u) << "a paused voice must not run out";
    s.unPause();
    EXPECT_TRUE(s.isPlaying());
    s.pause();
    s.play();
    // Going on from 0.2 s would pass the clip's end at 0.6 s; from the start it is only at 0.4 s.
    tenths(4);
    EXPECT_TRUE(s.isPlaying()) << "play restarts the clip from its start";
}

struct OffCase {
    const char* how;
    bool deactivateEntity;
};

class SwitchedOff : public Audio, public ::testing::WithParamInterface<OffCase> {};

// The source holds two voices, its own clip and a one-shot, and each must get its own stop
// whichever way the source is switched off.
TEST_P(SwitchedOff, StopsEveryVoiceOfTheSource) {
    AudioSource& s = source("theme", true);
    s.playOneShot({"shot"});
    ASSERT_EQ(audio->voiceCount(), 2u) << "playOnAwake plays on enable";
    if (GetParam().deactivateEntity)
        s.entity().setActive(false);
    else
        s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying()) << GetParam().how;
    EXPECT_EQ(audio->voiceCount(), 0u) << GetParam().how;
    EXPECT_EQ(output.count(Kind::Stop), 2) << GetParam().how;
}

INSTANTIATE_TEST_SUITE_P(Ways, SwitchedOff,
                         ::testing::Values(OffCase{"component disabled", false},
                                           OffCase{"entity deactivated", true}));

struct OneShotCase {
    float timeScale;
};

class OneShot : public Audio, public ::testing::WithParamInterface<OneShotCase> {};

// The looked-for end is the same at time scale 1 and 0: a voice of 0.5 s survives four tenths and
// is stopped on the fifth. The source's own clip is never played, so isPlaying() answers for the
// one-shot alone.
TEST_P(OneShot, VoiceEndsAfterTheClipLengthInRealTime) {
    world->time().setTimeScale(GetParam().timeScale);
    AudioSource& s = source("theme");
    tenths(1);
    s.playOneShot({"shot"});
    tenths(4);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(output.count(Kind::Stop), 0);
    tenths(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(output.count(Kind::Stop), 1);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, OneShot, ::testing::Values(OneShotCase{1.f}, OneShotCase{0.f}));

TEST_F(Audio, GlobalPauseHoldsVoicesExceptThoseThatIgnoreIt) {
    AudioSource& game = source("shot");
    AudioSource& menu = source("shot");
    menu.ignoreListenerPause = true;
    game.play();
    menu.play();
    audio->setPaused(true);
    EXPECT_EQ(output.count(Kind::Pause), 1);
    tenths(10);
    EXPECT_TRUE(game.isPlaying()) << "held by the global pause, not finished";
    EXPECT_FALSE(menu.isPlaying());

    // Two holds now lie on this voice, the global one and its own. Lifting the first must not
    // resume it; the output hears a single resume once both are gone.
    game.pause();
    audio->setPaused(false);
    EXPECT_EQ(output.count(Kind::Resume), 0) << "its own pause still holds it";
    game.unPause();
    EXPECT_EQ(output.count(Kind::Resume), 1);
    // Nothing was used up while held, so the whole 0.5 s is still to run and six tenths are enough
    // to end it.
    tenths(6);
    EXPECT_FALSE(game.isPlaying());
}

TEST_F(Audio, ClipAtPointIsAttenuatedAndPannedForTheListener) {
    world->createEntity("camera").addComponent<AudioListener>();
    const VoiceId voice = audio->playClipAtPoint({"shot"}, {10.f, 0.f, 0.f}, 0.8f);
    ASSERT_NE(voice, 0u);
    const VoiceMix& mix = output.events().back().mix;
    EXPECT_FLOAT_EQ(mix.volume, 0.08f); // 0.8 at a tenth of full loudness, ten times the min distance
    // The point lies straight along +x from the listener, which pans it fully to one side.
    EXPECT_FLOAT_EQ(mix.pan, 1.f);
    EXPECT_FLOAT_EQ(audio->remaining(voice), 0.5f);
}

TEST_F(Audio, GroupMuteAndVolumeReachPlayingVoices) {
    AudioSource& music = source("theme");
    music.group = AudioGroup::Music;
    music.volume = 0.5f;
    music.play();
    audio->setGroupVolume(AudioGroup::Music, 0.5f);
    tenths(1);
    // Source volume times group volume, 0.5 * 0.5; the change reaches a voice that was already
    // playing.
    EXPECT_FLOAT_EQ(output.events().back().mix.volume, 0.25f);
    audio->setGroupMuted(AudioGroup::Effects, true);
    tenths(1);
    EXPECT_FLOAT_EQ(output.events().back().mix.volume, 0.25f) << "muting effects leaves music alone";
    audio->setGroupMuted(AudioGroup::Music, true);
    tenths(1);
    EXPECT_FLOAT_EQ(output.events().back().mix.volume, 0.f);
}

TEST_F(Audio, UnknownClipLogsAndPlaysNothing) {
    // Voice id 0 means that nothing was started.
    EXPECT_EQ(audio->playClipAtPoint({"boom"}, {}), 0u);
    EXPECT_TRUE(t.log.contains("AudioSystem: no clip \"boom\" in the catalogue"));
    EXPECT_EQ(output.count(Kind::Play), 0);
}

} // namespace
