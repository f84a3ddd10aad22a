/*
 * Checks how saved progress passes between the Preferences singleton and a key-value store, and
 * how the game state lasts for one process. An in-memory store stands behind the singleton, and
 * resetForNewProcess() plays the part of a restart, so each test sets up the store first and then
 * asks for Instance().
 */
#include "game/flow/game_manager.h"
#include "game/flow/preferences.h"

#include "engine/prefs/preference_store.h"

#include <gtest/gtest.h>

using game::GameManager;
using game::Preferences;

namespace {

class SavedProgress : public ::testing::Test {
protected:
    // The reset comes first so that nothing cached by an earlier test remains when this test's
    // store is bound.
    void SetUp() override {
        Preferences::resetForNewProcess();
        Preferences::bindStore(store);
    }
    // Runs before the fixture's members are destroyed, so the singleton is reset while the bound
    // store still exists.
    void TearDown() override { Preferences::resetForNewProcess(); }
    engine::MemoryPreferenceStore store;
};

} // namespace

TEST_F(SavedProgress, FirstLaunchDefaults) {
    const Preferences& p = Preferences::Instance();
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.Coins(), 0);
    EXPECT_EQ(p.RateUs(), 1);
    EXPECT_EQ(p.isRate(), 0);
}

TEST_F(SavedProgress, SettingAnyPropertyWritesEveryKeyAndFlushes) {
    Preferences::Instance().setLevel(3);
    for (const char* key : {"level", "coins", "rateUs", "israte"})
        EXPECT_TRUE(store.hasKey(key)) << key;
    EXPECT_FALSE(store.hasKey("isRate")) << "keys are case-sensitive";
    EXPECT_EQ(store.getInt("level"), 3);
    EXPECT_EQ(store.getInt("rateUs"), 1);
    // All four keys are written, but they share a single flush.
    EXPECT_EQ(store.flushCount(), 1);
}

TEST_F(SavedProgress, LoadReadsWhatANewProcessFinds) {
    // The values go in before the first Instance() call, as if an earlier process had left them.
    // rateUs is left out on purpose.
    store.setInt("level", 4);
    store.setInt("coins", 250);
    store.setInt("israte", 1);
    const Preferences& p = Preferences::Instance();
    EXPECT_EQ(p.Level(), 4);
    EXPECT_EQ(p.Coins(), 250);
    EXPECT_EQ(p.isRate(), 1);
    EXPECT_EQ(p.RateUs(), 1) << "a missing key gives its default";
}

TEST_F(SavedProgress, ResetClearsTheWholeStoreAndReturnsToDefaults) {
    Preferences::Instance().setLevel(5);
    // A key that Preferences does not write itself, which shows that Reset() empties the store and
    // not just its own four keys.
    store.setInt("Accepted", 1);
    Preferences::Instance().Reset();
    EXPECT_FALSE(store.hasKey("Accepted"));
    EXPECT_FALSE(store.hasKey("level"));
    EXPECT_EQ(Preferences::Instance().Level(), 1);
}

TEST(GameState, LivesUntilTheProcessEndsAndOnlyLooseMeansLost) {
    GameManager::resetForNewProcess();
    GameManager& g = GameManager::Instance();
    EXPECT_EQ(g.CurrentLevel, 1);
    EXPECT_FLOAT_EQ(g.playerhealthamount, 100.f);
    EXPECT_FALSE(g.isLost());
    g.GameStatus = "Won";
    EXPECT_FALSE(g.isLost());
    g.GameStatus = "Loose";
    EXPECT_TRUE(g.isLost());
    g.CurrentLevel = 3;
    EXPECT_EQ(&GameManager::Instance(), &g);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
    GameManager::resetForNewProcess();
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 1);
}
