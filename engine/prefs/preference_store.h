// The persistent preference store: integer values by key. A set is visible at once; it is durable after
// flush() or a clean close. Backed by SQLite, whose transactions keep a crash from corrupting the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int getInt(std::string_view key, int fallback = 0) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    virtual void flush() = 0;
};

// Lives only as long as the process: the default for tests and scratch worlds.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    int getInt(std::string_view key, int fallback = 0) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override { m_values.clear(); }
    void flush() override { ++m_flushes; }
    int flushCount() const { return m_flushes; }

private:
    std::map<std::string, int, std::less<>> m_values;
    int m_flushes = 0;
};

class SqlitePreferenceStore final : public PreferenceStore {
public:
    // Opens (creating folders and file as needed); nullopt with `error` set when it cannot.
    static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& file, std::string& error);
    ~SqlitePreferenceStore() override; // a clean close commits what was set

    int getInt(std::string_view key, int fallback = 0) const override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    void flush() override;

private:
    explicit SqlitePreferenceStore(sqlite3* db);
    void exec(const char* sql);
    void beginIfNeeded();

    sqlite3* m_db;
    bool m_inTransaction = false;
    // Reads go to the cache so a get never touches the disk.
    std::map<std::string, int, std::less<>> m_cache;
};

// The default place of the store: $XDG_DATA_HOME/<app>/prefs.sqlite, else ~/.local/share/<app>/.
std::filesystem::path defaultPreferencePath(std::string_view app);

} // namespace engine
