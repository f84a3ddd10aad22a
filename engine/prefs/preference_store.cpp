/*
 * Keeps integer preferences in memory and, in the SQLite store, copies each change to a file.
 * Opening loads the whole table into m_cache; after that a change goes to the cache and to
 * m_pending, and write() tries to save everything pending in one transaction. If that fails,
 * callers still see the new values and the pending set waits for the next write. A damaged file
 * takes a longer path through open: salvage what is readable, close, rename, open again and save
 * the salvaged values into the new file.
 */
#include "engine/prefs/preference_store.h"

#include "engine/log/log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

namespace engine {

int MemoryPreferenceStore::getInt(std::string_view key, int fallback) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

void MemoryPreferenceStore::setInt(std::string_view key, int value) {
    // The map's transparent comparison finds the key without building a std::string; one is made
    // only for a new key.
    const auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), value);
    else
        it->second = value;
}

bool MemoryPreferenceStore::hasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

void MemoryPreferenceStore::deleteKey(std::string_view key) {
    const auto it = m_values.find(key);
    if (it != m_values.end()) m_values.erase(it);
}

namespace {

// Describes the latest failure on this connection, so call it before any further SQLite call
// replaces the message.
std::string errorText(sqlite3* db) {
    return fmt::format("{} (SQLite code {})", sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Owns one prepared statement and remembers the first prepare or bind error. Later calls then do
// nothing but return that error, so a caller may bind without checking and look only at step().
// The statement must be gone before the connection closes, because sqlite3_close refuses while one
// is still open.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_rc(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr)) {}
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int rc() const { return m_rc; }
    int bind(int i, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call; the
        // explicit length means it needs no terminator.
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return m_rc;
    }
    int bind(int i, int value) {
        if (m_rc == SQLITE_OK) m_rc = sqlite3_bind_int(m_stmt, i, value);
        return m_rc;
    }
    // SQLITE_ROW, SQLITE_DONE, or the error that stopped it.
    int step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    // Must stay declared before m_rc: members are initialised in declaration order, and
    // initialising m_rc is what stores the prepared statement here. The other way round, the
    // nullptr would overwrite it.
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Sets the file up and reads every value into `values`; stops at the first failure and says why. Values read
// before a failure stay in `values`, so a damaged store keeps what could still be read.
int load(sqlite3* db, bool readOnly, std::map<std::string, int, std::less<>>& values, std::string& why) {
    const auto fail = [&](int rc) {
        why = errorText(db);
        return rc;
    };
    // In WAL mode, FULL syncs the log at every commit, so a committed set survives a power cut.
    // This is also the first read of the file's content, so a file that is no database can already
    // fail here.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        if (const int rc = exec(db, sql); rc != SQLITE_OK) return fail(rc);
    if (const int rc =
            exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        rc != SQLITE_OK) {
        // A read-only file that never held a value: nothing to read, and every write will say why it failed.
        if (readOnly && (rc & 0xff) == SQLITE_READONLY) return SQLITE_OK;
        return fail(rc);
    }
    {
        // The select alone misses damage in pages it does not visit (an index, the free list).
        Statement check(db, "PRAGMA quick_check");
        const int rc = check.step();
        // A healthy database answers with the single row "ok"; otherwise the rows describe
        // problems, and the first one is enough for the message.
        if (rc != SQLITE_ROW) return fail(rc);
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            why = fmt::format("integrity check: {}", verdict ? verdict : "no answer");
            // Read what can still be read before the caller moves the file aside.
            Statement all(db, "SELECT key, value FROM prefs");
            while (all.step() == SQLITE_ROW)
                if (const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0)))
                    values[key] = sqlite3_column_int(all.get(), 1);
            // The check itself ran without error, so the damage code is supplied here; it is what
            // sends open() down the move-aside path.
            return SQLITE_CORRUPT;
        }
    }
    Statement all(db, "SELECT key, value FROM prefs");
    int rc = SQLITE_OK;
    // SQLite lets a TEXT primary key be NULL, and building a std::string from a null pointer is
    // undefined, so such rows are skipped.
    while ((rc = all.step()) == SQLITE_ROW)
        if (const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0)))
            values[key] = sqlite3_column_int(all.get(), 1);
    // The loop ends on anything but a row; only SQLITE_DONE means the whole table was read.
    return rc == SQLITE_DONE ? SQLITE_OK : fail(rc);
}

// Renames the file (and its WAL companions) to `<file>.damaged-<date>`; never deletes any of them.
std::filesystem::path moveAside(const std::filesystem::path& file, std::error_code& ec) {
    char stamp[32] = "unknown-date";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file.string() + ".damaged-" + stamp;
    // A second damaged file within the same second gets "-2" after the stamp, then "-3", so an
    // earlier one is not overwritten.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = fmt::format("{}.damaged-{}-{}", file.string(), stamp, n);
    std::filesystem::rename(file, aside, ec);
    if (ec) return {};
    // The companions take the new name too, so the damaged file keeps its unmerged WAL changes and
    // the fresh store does not find them beside it. A failure here does not undo the main rename.
    for (const char* companion : {"-wal", "-shm"}) {
        const std::filesystem::path from = file.string() + companion;
        std::error_code ignored;
        if (std::filesystem::exists(from, ignored))
            std::filesystem::rename(from, aside.string() + companion, ignored);
    }
    return aside;
}

// The reason is passed as a finished string because the connection it comes from is closed here.
// SQLite usually hands back a connection even when opening fails, and closing null does nothing.
std::unique_ptr<SqlitePreferenceStore> failOpen(sqlite3* db, std::string& error, std::string why) {
    error = std::move(why);
    sqlite3_close(db);
    return nullptr;
}

} // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(const std::filesystem::path& file,
                                                                   Log& log, std::string& error,
                                                                   const SqliteStoreOptions& options) {
    std::error_code ec;
    // A path that does not exist yet also gives false here and goes on to be created.
    if (std::filesystem::is_directory(file, ec)) {
        error = "the path is a folder, not a file";
        return nullptr;
    }
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            error = fmt::format("cannot create the folder {}: {}", file.parent_path().string(), ec.message());
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    if (const int rc =
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options.vfs);
        rc != SQLITE_OK)
        return failOpen(db, error, db ? errorText(db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_busy_timeout(db, options.busyTimeoutMs) != SQLITE_OK)
        return failOpen(db, error, errorText(db));
    // SQLite falls back to read-only access when the file is write-protected, even though
    // read-write was asked for, so the actual mode has to be queried.
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;

    std::map<std::string, int, std::less<>> values;
    std::string why;
    const int rc = load(db, readOnly, values, why);
    if (rc == SQLITE_OK) {
        // From here the store owns db and its destructor closes it; the earlier failure paths
        // close it themselves.
        auto store = std::unique_ptr<SqlitePreferenceStore>(new SqlitePreferenceStore(db, file, log));
        store->m_cache = std::move(values);
        store->m_readOnly = readOnly;
        if (readOnly)
            log.write(fmt::format("prefs: {} is read-only: changes are kept for this run but cannot be saved",
                                  file.string()));
        return store;
    }
    // A locked file or an I/O error is not damage, so the file stays where it is and the caller
    // gets the reason.
    if (!isDamage(rc) || readOnly) return failOpen(db, error, why);

    // Closed before the rename so that this connection no longer holds the file or its WAL
    // companions.
    sqlite3_close(db);
    const std::filesystem::path aside = moveAside(file, ec);
    if (aside.empty()) {
        error = fmt::format("the store is damaged ({}) and cannot be moved aside: {}", why, ec.message());
        return nullptr;
    }
    log.write(
        fmt::format("prefs: {} is damaged ({}); moved it aside to {} and started a fresh store with the {} "
                    "values that could still be read",
                    file.string(), why, aside.string(), values.size()));
    // The path is free after the move, so this call creates a new file instead of meeting the
    // damaged one again.
    auto fresh = open(file, log, error, options);
    if (!fresh) return nullptr;
    fresh->m_movedAside = aside;
    // Salvaged values are queued as well as cached: if the write below fails, they remain readable
    // and are retried like any other change.
    for (const auto& [key, value] : values) {
        fresh->m_cache[key] = value;
        fresh->m_pending[key] = value;
    }
    fresh->write();
    return fresh;
}

SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db, std::filesystem::path file, Log& log)
    : m_db(db), m_file(std::move(file)), m_log(&log) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    // Saving comes first because it needs the open connection.
    if (!write())
        m_log->write(fmt::format("prefs: {} changes were not saved to {} before quitting: {}", unsaved(),
                                 m_file.string(), m_problem));
    if (sqlite3_close(m_db) != SQLITE_OK)
        m_log->write(fmt::format("prefs: closing {} failed: {}", m_file.string(), errorText(m_db)));
}

// One short transaction for everything pending, so no write lock outlives the call (another process waiting
// on the file is never held up across frames), and a failure leaves the pending changes for the next try.
bool SqlitePreferenceStore::write() {
    // Taken before the pending set is emptied, for the log messages. A clear counts as one change:
    // an unsaved deleteAll followed by two new keys gives 3.
    const std::size_t count = unsaved();
    if (count == 0) return true;
    // IMMEDIATE takes the write lock up front, waiting at most the busy timeout, so a conflict
    // with another writer shows here and not halfway through the changes.
    int rc = exec(m_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && m_pendingClear) rc = exec(m_db, "DELETE FROM prefs");
    for (auto it = m_pending.begin(); rc == SQLITE_OK && it != m_pending.end(); ++it) {
        if (it->second) {
            Statement upsert(m_db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
            upsert.bind(1, it->first);
            upsert.bind(2, *it->second);
            rc = upsert.step();
        } else {
            Statement remove(m_db, "DELETE FROM prefs WHERE key = ?1");
            remove.bind(1, it->first);
            rc = remove.step();
        }
        // step() reports success as SQLITE_DONE; unless it is turned into SQLITE_OK the loop would
        // stop after the first change and skip the commit.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = exec(m_db, "COMMIT");
    if (rc != SQLITE_OK) {
        // Copied before the rollback, which would replace the connection's error message.
        std::string why = errorText(m_db);
        // Some failures, such as a full disk, can make SQLite roll back by itself; autocommit is
        // then on again and there is no transaction left to end.
        if (!sqlite3_get_autocommit(m_db)) exec(m_db, "ROLLBACK");
        // Once per reason: the same failure on every later set would drown the log.
        if (why != m_problem)
            m_log->write(
                fmt::format("prefs: could not save {} changes to {}: {}; they are kept and tried again at "
                            "the next save",
                            count, m_file.string(), why));
        m_problem = std::move(why);
        return false;
    }
    if (!m_problem.empty()) {
        m_log->write(
            fmt::format("prefs: saved {} changes to {} after the earlier failure", count, m_file.string()));
        m_problem.clear();
    }
    // Emptied only after the commit succeeded, so no failure path loses a change.
    m_pending.clear();
    m_pendingClear = false;
    return true;
}

int SqlitePreferenceStore::getInt(std::string_view key, int fallback) const {
    const auto it = m_cache.find(key);
    return it == m_cache.end() ? fallback : it->second;
}

void SqlitePreferenceStore::setInt(std::string_view key, int value) {
    m_cache[std::string(key)] = value;
    // Pending changes are held per key: setting one key to 1 and then 2 while saving fails leaves
    // a single entry, 2.
    m_pending[std::string(key)] = value;
    write();
}

bool SqlitePreferenceStore::hasKey(std::string_view key) const {
    return m_cache.find(key) != m_cache.end();
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
    const auto it = m_cache.find(key);
    if (it == m_cache.end()) return;
    m_cache.erase(it);
    // Replaces any unsaved value for the key, so the next successful write deletes the row.
    m_pending[std::string(key)] = std::nullopt;
    write();
}

void SqlitePreferenceStore::deleteAll() {
    m_cache.clear();
    // Older unsaved changes are dropped because the clear covers them; changes made later are
    // applied after it.
    m_pending.clear();
    m_pendingClear = true;
    write();
}

bool SqlitePreferenceStore::flush() {
    return write();
}

std::filesystem::path defaultPreferencePath(std::string_view app) {
    std::filesystem::path base;
    // An empty variable counts as unset. With neither variable usable, the app "demo" gets
    // ./demo/prefs.sqlite under the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local/share";
    else
        base = ".";
    return base / std::string(app) / "prefs.sqlite";
}

} // namespace engine
