#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace brenox::settings {

using StringList = std::vector<std::string>;
// The five kinds a key can hold: text, flag, 64-bit integer, real, list of texts.
using Value = std::variant<std::string, bool, std::int64_t, double, StringList>;

// A read or write before init(): a programming error of the caller.
class NotInitialisedError : public std::logic_error {
public:
    NotInitialisedError() : std::logic_error("settings store: the service is not initialised") {}
};

// A settings path that cannot be used: not a regular file, unreadable, or not a settings file.
// Nothing at the path was moved or changed.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One key-value store of all persistent settings, loaded whole at init() and kept in memory.
// Reads and writes come from one thread (the UI thread); the in-memory copy changes at once and
// a background writer persists it after `debounce` as JSON, atomically (temporary file, flush,
// rename). A reader asking for another kind than the stored one gets "absent" and falls back to
// its own default, so a damaged or imported value never takes the application down.
class SettingsStore {
public:
    // An empty path keeps the store in memory only (tools, one-off parses).
    explicit SettingsStore(std::filesystem::path file,
                           std::chrono::milliseconds debounce = std::chrono::milliseconds(300));
    ~SettingsStore();  // writes what is pending

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Loads the file. A missing file starts empty; a damaged one (a JSON object cut short or
    // with values of other kinds) is moved aside under a name of its own, reported on the
    // console, and the store starts empty. Throws SettingsFileError, touching nothing, when the
    // path is a folder or another non-regular file, cannot be read, or holds something that is
    // not a settings file. A second call does nothing.
    void init();
    bool initialised() const;
    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> getString(std::string_view key) const;
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInt(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<StringList> getStringList(std::string_view key) const;
    std::optional<Value> get(std::string_view key) const;
    // Every key present, in key order.
    std::vector<std::string> getKeys() const;

    // Convenience for readers with a default (the common case).
    std::string stringOr(std::string_view key, std::string_view fallback) const;
    bool boolOr(std::string_view key, bool fallback) const;
    std::int64_t intOr(std::string_view key, std::int64_t fallback) const;
    double doubleOr(std::string_view key, double fallback) const;

    void setString(std::string_view key, std::string value);
    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setStringList(std::string_view key, StringList value);
    void set(std::string_view key, Value value);
    // Stores every entry under its key with the kind of its value, overwriting present ones.
    void setDefaultValues(const std::map<std::string, Value>& values);
    void clear();
    void remove(std::string_view key);

    // Writes pending changes now and waits for them. Returns false when the write failed.
    bool flush();
    // Why the last write failed; empty once a write succeeded. The changes stay in memory and
    // the writer retries with growing pauses (at most a minute).
    std::string saveError() const;

    // JSON form of a set of entries, as the file holds them (also used by tests and exports).
    static std::string toJson(const std::map<std::string, Value, std::less<>>& entries);
    // Parses that form; returns false on anything but an object of the five kinds.
    static bool fromJson(std::string_view text, std::map<std::string, Value, std::less<>>& out);

private:
    void requireInit() const;
    void scheduleWrite();
    void writerLoop();
    bool writeSnapshot();

    std::filesystem::path file_;
    std::chrono::milliseconds debounce_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, Value, std::less<>> values_;
    bool initialised_ = false;
    bool dirty_ = false;
    bool stopping_ = false;
    std::uint64_t generation_ = 0;         // bumped on every change
    std::uint64_t writtenGeneration_ = 0;  // generation last persisted
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::steady_clock::time_point retryAt_{};  // no write attempt before this
    int failures_ = 0;                                 // failed writes in a row
    std::string saveError_;
    std::thread writer_;
    std::mutex writeMutex_;  // serialises file writes between flush() and the writer
};

}  // namespace brenox::settings
