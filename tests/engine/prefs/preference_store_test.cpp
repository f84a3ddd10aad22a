#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "fault_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

class SqlitePreferences : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("prefs-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        file = dir / "nested" / "prefs.sqlite";
        test::setDiskFault(test::DiskFault::None);
    }
    void TearDown() override {
        test::setDiskFault(test::DiskFault::None);
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<SqlitePreferenceStore> open(SqliteStoreOptions options = {}) {
        std::string error;
        options.vfs = test::kFaultVfs;
        auto store = SqlitePreferenceStore::open(file, log, error, options);
        EXPECT_TRUE(store) << error;
        return store;
    }
    bool logHas(std::string_view part) const {
        for (const std::string& line : log.lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    CaptureLog log;
    std::filesystem::path dir;
    std::filesystem::path file;
};

// What a second tool (or a second copy of the game) reads from the file, bypassing the store.
std::string integrity(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        verdict = sqlite3_step(stmt) == SQLITE_ROW
                      ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                      : sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return verdict;
}

// Overwrites `count` bytes at `offset` with a pattern no page format accepts.
void scribble(const std::filesystem::path& file, std::streamoff offset, std::size_t count) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    const std::string junk(count, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Another process holding a write transaction on the file (a second copy of the game, a backup tool).
struct OtherWriter {
    explicit OtherWriter(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() {
        if (!db) return;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~OtherWriter() { release(); }
    sqlite3* db = nullptr;
};

} // namespace

TEST_F(SqlitePreferences, ValuesSurviveARestartKeysAreCaseSensitive) {
    {
        auto store = open();
        EXPECT_EQ(store->getInt("level", 1), 1) << "missing keys give the default";
        store->setInt("level", 3);
        store->setInt("israte", 1);
        EXPECT_EQ(store->getInt("level"), 3) << "visible at once";
        store->setInt("coins", 7);
        store->deleteKey("israte");
        store->setInt("israte", 1);
        EXPECT_EQ(store->unsaved(), 0u);
    }
    auto again = open();
    EXPECT_EQ(again->getInt("level"), 3);
    EXPECT_EQ(again->getInt("coins"), 7);
    EXPECT_FALSE(again->hasKey("isRate"));
    EXPECT_TRUE(again->hasKey("israte"));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(SqlitePreferences, DeleteAllClearsEveryKey) {
    {
        auto store = open();
        store->setInt("level", 4);
        store->setInt("Accepted", 1);
        store->deleteAll();
        EXPECT_FALSE(store->hasKey("Accepted"));
    }
    auto again = open();
    EXPECT_FALSE(again->hasKey("level"));
    EXPECT_EQ(again->getInt("level", 1), 1);
}

// The consent and rating answers are set without a flush: a crash right after must not ask again.
TEST_F(SqlitePreferences, ASetIsOnDiskWhenItReturns) {
    open()->setInt("level", 2);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = SqlitePreferenceStore::open(file, log, error);
        store->setInt("Accepted", 1);
        store->setInt("level", 10);
        ::_exit(0); // no destructors, no clean close, no flush
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    auto after = open();
    EXPECT_EQ(after->getInt("Accepted"), 1);
    EXPECT_EQ(after->getInt("level"), 10);
}

// Each case: a player who had reached level 1 in an earlier session starts the game with the store in some
// state, wins (level 2), maybe sees the fault go away during the run (`cure`), and quits cleanly. What they
// see is the level shown and the log; what the store holds is what the next launch reads.
TEST_F(SqlitePreferences, FaultsAreReportedNeverClaimedAsSaved) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> harm; // before the launch
        std::function<void()> cure; // during the run, after the win; null: the fault stays
        bool savedAtWin;            // flush() after the win
        int levelAtLaunch;          // shown at the start of the run
        const char* logSays;        // a line the player's log holds (empty: none at all)
        int levelStored;            // read by the next launch
        bool movedAside;
    };
    std::unique_ptr<OtherWriter> other;
    const Case cases[] = {
        {"healthy", nullptr, nullptr, true, 1, "", 2, false},
        {"folder missing",
         [](const std::filesystem::path& f) { std::filesystem::remove_all(f.parent_path()); }, nullptr, true,
         0, "", 2, false},
        {"damaged pages",
         // Page 2 holds the table: its values are gone, but the file is kept aside for whoever wants them.
         [](const std::filesystem::path& f) { scribble(f, 4096, 4096); }, nullptr, true, 0, "is damaged", 2,
         true},
        {"not a database at all", [](const std::filesystem::path& f) { scribble(f, 0, 100); }, nullptr, true,
         0, "is damaged", 2, true},
        {"read-only file",
         [](const std::filesystem::path&) { test::setDiskFault(test::DiskFault::ReadOnly); }, nullptr, false,
         1, "is read-only", 1, false},
        {"disk full, freed before quitting",
         [](const std::filesystem::path&) { test::setDiskFault(test::DiskFault::Full); },
         [] { test::setDiskFault(test::DiskFault::None); }, false, 1, "database or disk is full", 2, false},
        {"disk full until after quitting",
         [](const std::filesystem::path&) { test::setDiskFault(test::DiskFault::Full); }, nullptr, false, 1,
         "were not saved", 1, false},
        {"another copy holds the file past the wait",
         [&other](const std::filesystem::path& f) { other = std::make_unique<OtherWriter>(f); },
         [&other] { other->release(); }, false, 1, "database is locked", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        log.clear();
        {
            auto earlier = open();
            earlier->setInt("level", 1);
        }
        if (c.harm) c.harm(file);
        {
            auto store = open({.busyTimeoutMs = 50});
            ASSERT_TRUE(store);
            EXPECT_EQ(store->getInt("level", 0), c.levelAtLaunch);
            store->setInt("level", 2);
            EXPECT_EQ(store->flush(), c.savedAtWin);
            EXPECT_EQ(store->getInt("level"), 2) << "the run goes on with the level just won";
            EXPECT_EQ(store->unsaved() == 0, c.savedAtWin);
            EXPECT_EQ(store->saveProblem().empty(), c.savedAtWin);
            EXPECT_EQ(!store->movedAside().empty(), c.movedAside);
            if (c.movedAside) {
                EXPECT_TRUE(std::filesystem::exists(store->movedAside())) << "kept, never deleted";
            }
            if (c.cure) c.cure();
        }
        if (*c.logSays) {
            EXPECT_TRUE(logHas(c.logSays)) << (log.lines().empty() ? "(no log)" : log.lines().front());
        } else {
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
        if (c.cure && !c.savedAtWin) {
            EXPECT_TRUE(logHas("after the earlier failure")) << "retried at the quit";
        }
        test::setDiskFault(test::DiskFault::None);
        other.reset();
        EXPECT_EQ(integrity(file), "ok");
        EXPECT_EQ(open()->getInt("level", 0), c.levelStored);
    }
}

TEST_F(SqlitePreferences, AFailedWriteIsRetriedAtTheNextWrite) {
    auto store = open();
    test::setDiskFault(test::DiskFault::Full);
    store->setInt("coins", 5);
    store->setInt("coins", 6); // same reason: logged once
    EXPECT_EQ(store->unsaved(), 1u);
    test::setDiskFault(test::DiskFault::None);
    store->setInt("level", 3); // carries the coins along
    EXPECT_EQ(store->unsaved(), 0u);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("could not save 1 changes"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("saved 2 changes"), std::string::npos) << log.lines()[1];
    store.reset();
    auto again = open();
    EXPECT_EQ(again->getInt("coins"), 6);
    EXPECT_EQ(again->getInt("level"), 3);
}

TEST_F(SqlitePreferences, ABusyStoreWaitsForTheOtherWriter) {
    open()->setInt("level", 1);
    OtherWriter other(file);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        other.release();
    });
    auto store = open({.busyTimeoutMs = 5000});
    store->setInt("level", 2);
    releaser.join();
    EXPECT_EQ(store->unsaved(), 0u) << store->saveProblem();
}

TEST_F(SqlitePreferences, APathThatIsAFolderIsRefusedWithTheReason) {
    std::filesystem::create_directories(file);
    std::string error;
    EXPECT_FALSE(SqlitePreferenceStore::open(file, log, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "left as it was";
}

// A child saves in a loop and is killed at a random moment; the file must open, pass the integrity check and
// hold, for each key, the last value the child saw saved or the one it was saving.
TEST_F(SqlitePreferences, KilledMidSaveEveryValueIsOldOrNew) {
    std::mt19937 random(1234);
    int lastLevel = 0;
    for (int trial = 0; trial < 100; ++trial) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            NullLog quiet;
            std::string error;
            auto store = SqlitePreferenceStore::open(file, quiet, error);
            if (!store) ::_exit(3);
            for (int i = store->getInt("level") + 1;; ++i) {
                store->setInt("level", i);
                store->setInt("coins", i * 10);
                if (store->unsaved() != 0) ::_exit(4);
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(5);
            }
        }
        ::close(fds[1]);
        // Wait for the first save so every kill lands inside the loop, then a random moment after it.
        pollfd ready{fds[0], POLLIN, 0};
        ::poll(&ready, 1, 2000);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "trial " << trial << ": the child stopped by itself, status " << status;
        int saved = lastLevel;
        for (int value = 0; ::read(fds[0], &value, sizeof value) == sizeof value;)
            saved = value;
        ::close(fds[0]);

        ASSERT_EQ(integrity(file), "ok") << "trial " << trial;
        auto store = open();
        const int level = store->getInt("level");
        const int coins = store->getInt("coins");
        ASSERT_TRUE(level == saved || level == saved + 1)
            << "trial " << trial << ": " << level << " after " << saved;
        const int coinsSaved = (level == saved + 1 ? saved : level) * 10;
        ASSERT_TRUE(coins == coinsSaved || coins == coinsSaved + 10 || coins == level * 10)
            << "trial " << trial << ": coins " << coins << " at level " << level;
        lastLevel = level;
    }
}

TEST(MemoryPreferences, CountsFlushes) {
    MemoryPreferenceStore store;
    store.setInt("a", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.flushCount(), 1);
    EXPECT_EQ(store.getInt("a"), 1);
}
