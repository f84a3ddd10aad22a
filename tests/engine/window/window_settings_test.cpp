/*
 * Checks the settings in three steps: they survive a trip through a preference store, stored
 * numbers outside the allowed range are pulled to its nearest end on load, and the volumes reach
 * the audio groups as fractions of one. Preferences are kept in memory, so a test begins with
 * nothing saved.
 */
#include "engine/audio/audio_system.h"
#include "engine/prefs/preference_store.h"
#include "engine/window/window_settings.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(WindowSettings, AFreshStoreGivesTheDefaultsAndSavedOnesComeBack) {
    MemoryPreferenceStore prefs;
    const WindowSettings defaults = WindowSettings::load(prefs);
    EXPECT_EQ(defaults.frameCap, 60);
    EXPECT_EQ(defaults.musicVolume, 100);
    EXPECT_EQ(defaults.tiltSensitivity, 100);

    WindowSettings changed;
    changed.musicVolume = 30;
    changed.soundVolume = 55;
    changed.frameCap = 30;
    changed.tiltRestX = -120;
    changed.tiltRestY = -700;
    changed.tiltSensitivity = 150;
    changed.save(prefs);
    EXPECT_EQ(prefs.getInt(kMusicVolumeKey), 30);
    const WindowSettings loaded = WindowSettings::load(prefs);
    EXPECT_EQ(loaded.soundVolume, 55);
    EXPECT_EQ(loaded.frameCap, 30);
    EXPECT_EQ(loaded.tiltRestY, -700);
    // Tilt is stored in whole numbers and converted here: rest positions in thousandths, so -120
    // becomes -0.12, and sensitivity in percent, so 150 becomes 1.5.
    const TiltSettings tilt = loaded.tilt();
    EXPECT_FLOAT_EQ(tilt.calibration.x, -0.12f);
    EXPECT_FLOAT_EQ(tilt.sensitivity, 1.5f);
}

// A store from an older build or a damaged one must neither deafen nor freeze the game.
TEST(WindowSettings, OutOfRangeValuesAreBroughtBackOnLoad) {
    struct Case {
        std::string_view key;
        int stored;
        // A pointer to member lets one loop read a different field for each row.
        int WindowSettings::*field;
        int expected;
    };
    const Case cases[] = {
        {kMusicVolumeKey, 250, &WindowSettings::musicVolume, 100},
        {kSoundVolumeKey, -5, &WindowSettings::soundVolume, 0},
        {kFrameCapKey, 3, &WindowSettings::frameCap, 15},
        {kFrameCapKey, 0, &WindowSettings::frameCap, 0}, // no cap is a choice
        {kFrameCapKey, 100000, &WindowSettings::frameCap, 240},
        {kTiltSensitivityKey, 0, &WindowSettings::tiltSensitivity, 10},
        {kTiltRestXKey, -5000, &WindowSettings::tiltRestX, -1000},
    };
    for (const Case& c : cases) {
        // A new store per row, so the three frame cap rows cannot see one another's value.
        MemoryPreferenceStore prefs;
        prefs.setInt(c.key, c.stored);
        EXPECT_EQ(WindowSettings::load(prefs).*c.field, c.expected) << c.key << " = " << c.stored;
    }
}

TEST(WindowSettings, VolumesSetTheAudioGroups) {
    test::TestWorld t;
    World& world = t.make();
    AudioSystem audio(world);
    WindowSettings s;
    s.musicVolume = 25;
    s.soundVolume = 80;
    s.applyTo(audio);
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Music), 0.25f);
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Effects), 0.8f);
}
