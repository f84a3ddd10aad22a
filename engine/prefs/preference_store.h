// The persistent preference store: integer values by key. A set is visible at once and on disk when it
// returns; a write the disk refused is kept, logged with its reason and tried again at the next write,
// flush() or clean close. Backed by SQLite, whose transactions keep a crash from corrupting the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine {

class Log;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int getInt(std::string_view key, int fallback = 0) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    // Tries again what has not been saved; true when everything set so far is saved.
    virtual bool flush() = 0;
    // How many changes are visible but not saved yet (0 when everything is saved).
    virtual std::size_t unsaved() const = 0;
    // Where a failed save is reported.
    virtual void setLog(Log&) {}
};

// Lives only as long as the process: the default for tests and scratch worlds. Its memory is its disk.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    int getInt(std::string_view key, int fallback = 0) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override { m_values.clear(); }
    bool flush() override {
        ++m_flushes;
        return true;
    }
    std::size_t unsaved() const override { return 0; }
    int flushCount() const { return m_flushes; }

private:
    std::map<std::string, int, std::less<>> m_values;
    int m_flushes = 0;
};

struct SqliteStoreOptions {
    // How long a write waits for another process holding the file before it gives up (and retries later).
    int busyTimeoutMs = 1000;
    // The SQLite VFS to open the file with; null for the default. Tests use it to inject disk faults.
    const char* vfs = nullptr;
};

class SqlitePreferenceStore final : public PreferenceStore {
public:
    // Opens (creating folders and file as needed). A damaged file is moved aside, renamed with the date,
    // and a fresh store started with what could still be read. Null with `error` set when it cannot open.
    static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& file, Log& log,
                                                       std::string& error,
                                                       const SqliteStoreOptions& options = {});
    ~SqlitePreferenceStore() override; // a clean close tries once more to save what is unsaved

    int getInt(std::string_view key, int fallback = 0) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    bool flush() override;
    std::size_t unsaved() const override { return m_pending.size() + (m_pendingClear ? 1 : 0); }
    void setLog(Log& log) override { m_log = &log; }

    // Why the last write failed; empty once everything is saved.
    const std::string& saveProblem() const { return m_problem; }
    bool readOnly() const { return m_readOnly; }
    // Where a damaged store was moved at open; empty when it was healthy.
    const std::filesystem::path& movedAside() const { return m_movedAside; }

private:
    SqlitePreferenceStore(sqlite3* db, std::filesystem::path file, Log& log);
    bool write();

    sqlite3* m_db;
    std::filesystem::path m_file;
    Log* m_log;
    bool m_readOnly = false;
    std::filesystem::path m_movedAside;
    // Reads go to the cache so a get never touches the disk.
    std::map<std::string, int, std::less<>> m_cache;
    // Changes not on disk yet: a value, or nullopt for a deleted key; a pending clear runs before them.
    std::map<std::string, std::optional<int>, std::less<>> m_pending;
    bool m_pendingClear = false;
    std::string m_problem;
};

// The default place of the store: $XDG_DATA_HOME/<app>/prefs.sqlite, else ~/.local/share/<app>/.
std::filesystem::path defaultPreferencePath(std::string_view app);

} // namespace engine
