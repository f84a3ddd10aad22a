#include "engine/prefs/preference_store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

namespace engine {

int MemoryPreferenceStore::getInt(std::string_view key, int fallback) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

void MemoryPreferenceStore::setInt(std::string_view key, int value) {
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
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int i, std::string_view text) {
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, int value) { sqlite3_bind_int(m_stmt, i, value); }
    bool step() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};
} // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(const std::filesystem::path& file,
                                                                   std::string& error) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return nullptr;
    }
    char* message = nullptr;
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";
    if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot set up";
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    auto store = std::unique_ptr<SqlitePreferenceStore>(new SqlitePreferenceStore(db));
    Statement all(db, "SELECT key, value FROM prefs");
    while (all.step())
        store->m_cache[reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0))] =
            sqlite3_column_int(all.get(), 1);
    return store;
}

SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db) : m_db(db) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    flush();
    sqlite3_close(m_db);
}

void SqlitePreferenceStore::exec(const char* sql) {
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void SqlitePreferenceStore::beginIfNeeded() {
    if (m_inTransaction) return;
    exec("BEGIN");
    m_inTransaction = true;
}

int SqlitePreferenceStore::getInt(std::string_view key, int fallback) const {
    const auto it = m_cache.find(key);
    return it == m_cache.end() ? fallback : it->second;
}

void SqlitePreferenceStore::setInt(std::string_view key, int value) {
    m_cache[std::string(key)] = value;
    beginIfNeeded();
    Statement upsert(m_db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.step();
}

bool SqlitePreferenceStore::hasKey(std::string_view key) const {
    return m_cache.find(key) != m_cache.end();
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
    const auto it = m_cache.find(key);
    if (it == m_cache.end()) return;
    m_cache.erase(it);
    beginIfNeeded();
    Statement remove(m_db, "DELETE FROM prefs WHERE key = ?1");
    remove.bind(1, key);
    remove.step();
}

void SqlitePreferenceStore::deleteAll() {
    m_cache.clear();
    beginIfNeeded();
    exec("DELETE FROM prefs");
}

void SqlitePreferenceStore::flush() {
    if (!m_inTransaction) return;
    exec("COMMIT");
    m_inTransaction = false;
}

std::filesystem::path defaultPreferencePath(std::string_view app) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local/share";
    else
        base = ".";
    return base / std::string(app) / "prefs.sqlite";
}

} // namespace engine
