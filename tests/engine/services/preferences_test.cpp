/*
 * Checks that preferences written to an SQLite file last across a reopen, a clean close and a
 * sudden end of the process. Each test writes through one store, lets it go out of scope and opens
 * the same file again to see what was really saved. The in-memory store is checked only for its
 * value and its count of flushes.
 */
#include "engine/prefs/preference_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

class SqlitePreferences : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own folder, even when several test
        // programs run at once.
        dir = std::filesystem::temp_directory_path() /
              ("prefs-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // Neither folder is created here, so opening the store must create them.
        file = dir / "nested" / "prefs.sqlite";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::unique_ptr<SqlitePreferenceStore> open() {
        std::string error;
        auto store = SqlitePreferenceStore::open(file, error);
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // reported and the null store is still returned.
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::filesystem::path dir;
    std::filesystem::path file;
};

} // namespace

// The inner scope closes the first store before the second opens. "level" was flushed, while
// "coins" was set after the flush and depends on the close to be saved.
TEST_F(SqlitePreferences, ValuesSurviveARestartKeysAreCaseSensitive) {
    {
        auto store = open();
        EXPECT_EQ(store->getInt("level", 1), 1) << "missing keys give the default";
        store->setInt("level", 3);
        store->setInt("israte", 1);
        EXPECT_EQ(store->getInt("level"), 3) << "visible at once";
        store->flush();
        store->setInt("coins", 7); // committed by the clean close
    }
    auto again = open();
    EXPECT_EQ(again->getInt("level"), 3);
    EXPECT_EQ(again->getInt("coins"), 7);
    EXPECT_FALSE(again->hasKey("isRate"));
    EXPECT_TRUE(again->hasKey("israte"));
}

TEST_F(SqlitePreferences, DeleteAllClearsEveryKey) {
    {
        auto store = open();
        store->setInt("level", 4);
        store->setInt("Accepted", 1);
        store->deleteAll();
        store->flush();
        EXPECT_FALSE(store->hasKey("Accepted"));
    }
    auto again = open();
    EXPECT_FALSE(again->hasKey("level"));
    EXPECT_EQ(again->getInt("level", 1), 1);
}

// The first store is closed before the fork, because an SQLite connection must not be carried into
// a child process; the child opens its own. It flushes 9, sets 10 and ends at once, so 9 must be
// read back.
TEST_F(SqlitePreferences, ACrashBeforeFlushKeepsTheLastFlushedValues) {
    {
        auto store = open();
        store->setInt("level", 2);
        store->flush();
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = SqlitePreferenceStore::open(file, error);
        store->setInt("level", 9);
        store->flush();
        store->setInt("level", 10); // never flushed: the process dies here
        ::_exit(0);                 // no destructors, no clean close
    }
    // Waiting for the child makes sure its writes are over and its hold on the file is gone before
    // the parent opens it.
    int status = 0;
    ::waitpid(child, &status, 0);
    auto after = open();
    EXPECT_EQ(after->getInt("level"), 9);
}

TEST(MemoryPreferences, CountsFlushes) {
    MemoryPreferenceStore store;
    store.setInt("a", 1);
    store.flush();
    EXPECT_EQ(store.flushCount(), 1);
    EXPECT_EQ(store.getInt("a"), 1);
}
