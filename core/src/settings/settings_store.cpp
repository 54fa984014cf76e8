/*
 * Keeps typed settings in memory and saves them as a JSON file from a background thread. init()
 * loads the file and starts that thread, and values can be neither read nor changed before it. A
 * change is made under mutex_ and marks the store dirty with a new deadline; writerLoop() waits
 * until that deadline passes and calls writeSnapshot(). flush() and the destructor call
 * writeSnapshot() too, so writeMutex_ puts the file writes in sequence, while mutex_ is free
 * during the disk access and readers need not wait for it.
 */
#include "brenox/settings/settings_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "brenox/util/atomic_file.h"
#include "brenox/util/calendar.h"
#include "brenox/util/console.h"

namespace brenox::settings {
namespace {

using Json = nlohmann::json;

// Moves a damaged file aside under a name no other file has (two in one second must not
// overwrite each other); a hard link fails rather than replace. Returns the new name or "".
std::string moveAside(const std::filesystem::path& file, std::error_code& ec) {
    const std::tm tm = util::utcCalendar(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = file.string() + ".damaged-" + stamp;
    // The first try uses the plain stamp, later ones append -1 to -999. After 1000 taken names the
    // loop ends and the caller gets file_exists.
    for (int n = 0; n < 1000; ++n) {
        std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        std::error_code linkEc;
        std::filesystem::create_hard_link(file, name, linkEc);
        if (!linkEc) {
            // The content has two names at this point, so dropping the old one loses nothing.
            std::filesystem::remove(file, linkEc);
            return name;
        }
        // Only a taken name is worth another try. Another error, such as a file system without
        // hard links, would come back with the next name too.
        if (linkEc != std::errc::file_exists) {
            ec = linkEc;
            return {};
        }
    }
    ec = std::make_error_code(std::errc::file_exists);
    return {};
}

// Our files are JSON objects; anything else at the path is someone else's file.
bool looksLikeSettings(std::string_view text) {
    // The first character that is not white space decides. A truncated {"a": counts as ours, while
    // plain text such as hello does not.
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        return c == '{';
    }
    return true;  // empty: a write cut short
}

// Doubles the pause with each failure in a row: 1 gives 1 s, 2 gives 2 s, 6 gives 32 s, and from 7
// on the 64 s are cut to 60 s. The shift stops at 6 so that a long run of failures cannot overflow
// it. failures must be at least 1, as a negative shift is undefined.
std::chrono::milliseconds retryPause(int failures) {
    const int shift = std::min(failures - 1, 6);
    return std::min(std::chrono::milliseconds(1000L << shift), std::chrono::milliseconds(60000));
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::chrono::milliseconds debounce)
    : file_(std::move(file)), debounce_(debounce) {}

SettingsStore::~SettingsStore() {
    {
        // Set under the mutex so that the writer cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // There is no thread to join if init() did not run or the path is empty.
    if (writer_.joinable()) writer_.join();
    // The writer leaves its loop without saving, so changes still waiting for the debounce or a
    // retry get their last attempt here.
    if (initialised_) writeSnapshot();
}

void SettingsStore::init() {
    std::lock_guard lock(mutex_);
    // A second call does nothing. After an exception below the flag is still false, so init() can
    // be called again.
    if (initialised_) return;

    // Without a path the store works in memory only: no thread is started and writeSnapshot()
    // reports success at once.
    if (file_.empty()) {
        initialised_ = true;
        return;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);  // follows a symbolic link
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status))
            throw SettingsFileError("settings: " + file_.string() + " is not a regular file");
        std::string text;
        if (!util::readWholeFile(file_, text))
            throw SettingsFileError("settings: cannot read " + file_.string());
        // Parsed into a separate map, so values_ changes only if the whole file is accepted.
        std::map<std::string, Value, std::less<>> loaded;
        if (fromJson(text, loaded)) {
            values_ = std::move(loaded);
        } else if (!looksLikeSettings(text)) {
            throw SettingsFileError("settings: " + file_.string() +
                                    " is not a settings file; it was left as it is");
        } else {
            // status() left ec clear and moveAside() sets it only on failure, so ec picks the
            // right half of the message.
            std::string backup = moveAside(file_, ec);
            util::consoleLine("settings: " + file_.string() + " is damaged; " +
                              (ec ? "it could not be moved aside (" + ec.message() + ")"
                                  : "moved aside to " + backup) +
                              "; starting with defaults");
        }
    } else if (file_.has_parent_path()) {
        // A missing file is the normal first start; only its directory is prepared for the later
        // write.
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    initialised_ = true;
    // The new thread blocks on mutex_ until init() returns, so it sees the finished state.
    writer_ = std::thread([this] { writerLoop(); });
}

bool SettingsStore::initialised() const {
    std::lock_guard lock(mutex_);
    return initialised_;
}

// Reads initialised_ without locking, so the caller must hold mutex_.
void SettingsStore::requireInit() const {
    if (!initialised_) throw NotInitialisedError();
}

// Returns a copy, which stays valid after the lock is released even if another thread changes or
// removes the entry.
std::optional<Value> SettingsStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    requireInit();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

namespace {
// Gives nullopt both for a missing key and for a value of another type. Nothing is converted: an
// integer 5 is not found by getDouble().
template <typename T>
std::optional<T> typed(const std::optional<Value>& v) {
    if (!v) return std::nullopt;
    if (const T* p = std::get_if<T>(&*v)) return *p;
    return std::nullopt;
}
}  // namespace

std::optional<std::string> SettingsStore::getString(std::string_view key) const {
    return typed<std::string>(get(key));
}
std::optional<bool> SettingsStore::getBool(std::string_view key) const {
    return typed<bool>(get(key));
}
std::optional<std::int64_t> SettingsStore::getInt(std::string_view key) const {
    return typed<std::int64_t>(get(key));
}
std::optional<double> SettingsStore::getDouble(std::string_view key) const {
    return typed<double>(get(key));
}
std::optional<StringList> SettingsStore::getStringList(std::string_view key) const {
    return typed<StringList>(get(key));
}

// A value of another type counts as missing here too and yields the fallback, as in the three
// functions below.
std::string SettingsStore::stringOr(std::string_view key, std::string_view fallback) const {
    auto v = getString(key);
    return v ? *v : std::string(fallback);
}
bool SettingsStore::boolOr(std::string_view key, bool fallback) const {
    return getBool(key).value_or(fallback);
}
std::int64_t SettingsStore::intOr(std::string_view key, std::int64_t fallback) const {
    return getInt(key).value_or(fallback);
}
double SettingsStore::doubleOr(std::string_view key, double fallback) const {
    return getDouble(key).value_or(fallback);
}

std::vector<std::string> SettingsStore::getKeys() const {
    std::lock_guard lock(mutex_);
    requireInit();
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

// Schedules a write even if the new value equals the old one.
void SettingsStore::set(std::string_view key, Value value) {
    {
        std::lock_guard lock(mutex_);
        requireInit();
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), std::move(value));
        else
            it->second = std::move(value);
        scheduleWrite();
    }
    // Notified after the lock is released, so the woken writer does not run straight into a held
    // mutex.
    cv_.notify_all();
}

void SettingsStore::setString(std::string_view key, std::string value) { set(key, std::move(value)); }
void SettingsStore::setBool(std::string_view key, bool value) { set(key, value); }
void SettingsStore::setInt(std::string_view key, std::int64_t value) { set(key, value); }
void SettingsStore::setDouble(std::string_view key, double value) { set(key, value); }
void SettingsStore::setStringList(std::string_view key, StringList value) {
    set(key, std::move(value));
}

// Replaces values already stored under the given keys and leaves other keys alone. One lock covers
// the whole batch, so readers do not see half of it.
void SettingsStore::setDefaultValues(const std::map<std::string, Value>& values) {
    {
        std::lock_guard lock(mutex_);
        requireInit();
        for (const auto& [k, v] : values) values_[k] = v;
        scheduleWrite();
    }
    cv_.notify_all();
}

void SettingsStore::clear() {
    {
        std::lock_guard lock(mutex_);
        requireInit();
        values_.clear();
        scheduleWrite();
    }
    cv_.notify_all();
}

void SettingsStore::remove(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        requireInit();
        auto it = values_.find(key);
        // Nothing changed, so no write is scheduled.
        if (it == values_.end()) return;
        values_.erase(it);
        scheduleWrite();
    }
    cv_.notify_all();
}

// Caller holds mutex_.
void SettingsStore::scheduleWrite() {
    // Each change moves the deadline: with a debounce of 500 ms, changes at 0 and 300 ms lead to
    // one write at about 800 ms.
    dirty_ = true;
    ++generation_;
    // After a failed write, new changes wait for the retry too: a failing disk is not helped
    // by a write per change.
    deadline_ = std::max(std::chrono::steady_clock::now() + debounce_, retryAt_);
}

void SettingsStore::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a change made while the thread was busy
        // writing is not missed.
        cv_.wait(lock, [this] { return stopping_ || dirty_; });
        if (stopping_) return;
        // Debounce: wait until no change arrived for `debounce_`.
        while (!stopping_ && std::chrono::steady_clock::now() < deadline_)
            cv_.wait_until(lock, deadline_);
        if (stopping_) return;
        // writeSnapshot() locks writeMutex_ first and mutex_ second; calling it with mutex_ held
        // would break that order.
        lock.unlock();
        writeSnapshot();
        lock.lock();
    }
}

bool SettingsStore::writeSnapshot() {
    if (file_.empty()) return true;
    // Held until the result is recorded, so an older snapshot from one thread cannot replace a
    // newer one from another.
    std::lock_guard writeLock(writeMutex_);
    std::map<std::string, Value, std::less<>> snapshot;
    std::uint64_t gen;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return true;
        snapshot = values_;
        gen = generation_;
        // Cleared before the write, not after it: a change arriving meanwhile sets it again and is
        // written in the next round.
        dirty_ = false;
    }
    // 0600: the file can hold a Wi-Fi pass phrase.
    std::string err = util::writeFileAtomically(file_, toJson(snapshot), 0600);
    std::lock_guard lock(mutex_);
    if (!err.empty()) {
        // Said once per run of failures, not once per retry.
        if (failures_ == 0)
            util::consoleLine("settings: " + err + "; changes are kept in memory and retried");
        saveError_ = err;
        ++failures_;
        retryAt_ = std::chrono::steady_clock::now() + retryPause(failures_);
        // Keeps the later of the two times, as a change during the write may already have moved
        // the deadline.
        deadline_ = std::max(deadline_, retryAt_);
        dirty_ = true;  // keep it pending
        return false;
    }
    if (failures_ > 0) util::consoleLine("settings: saved to " + file_.string() + " again");
    failures_ = 0;
    saveError_.clear();
    // The zero time point lies in the past, so scheduleWrite() goes back to using the debounce
    // alone.
    retryAt_ = {};
    // Records the generation that was copied; generation_ itself may have moved on during the
    // write.
    if (gen > writtenGeneration_) writtenGeneration_ = gen;
    return true;
}

// Empty after a successful write or if none has failed yet.
std::string SettingsStore::saveError() const {
    std::lock_guard lock(mutex_);
    return saveError_;
}

// Writes now, ignoring both the debounce and the retry pause. False means the write failed and the
// changes are still pending.
bool SettingsStore::flush() {
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) return true;
    }
    return writeSnapshot();
}

std::string SettingsStore::toJson(const std::map<std::string, Value, std::less<>>& entries) {
    Json root = Json::object();
    for (const auto& entry : entries) {
        const std::string& k = entry.first;  // clang before 16 cannot capture a structured binding
        std::visit([&](const auto& x) { root[k] = x; }, entry.second);
    }
    // Invalid UTF-8 is replaced instead of making dump() throw; an exception leaving the writer
    // thread would end the program.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool SettingsStore::fromJson(std::string_view text,
                             std::map<std::string, Value, std::less<>>& out) {
    // With exceptions switched off, a syntax error gives a discarded value, tested next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return false;
    std::map<std::string, Value, std::less<>> result;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const Json& v = it.value();
        if (v.is_string()) {
            result.emplace(it.key(), v.get<std::string>());
        } else if (v.is_boolean()) {
            result.emplace(it.key(), v.get<bool>());
        } else if (v.is_number_integer()) {
            // 5 loads as an integer and 5.0 as a double. dump() writes the .0 of a whole double,
            // so the type survives saving and loading.
            result.emplace(it.key(), v.get<std::int64_t>());
        } else if (v.is_number_float()) {
            result.emplace(it.key(), v.get<double>());
        } else if (v.is_array()) {
            StringList list;
            for (const Json& e : v) {
                // One element that is not a string rejects the whole file, as does a null or a
                // nested object below.
                if (!e.is_string()) return false;
                list.push_back(e.get<std::string>());
            }
            result.emplace(it.key(), std::move(list));
        } else {
            return false;
        }
    }
    out = std::move(result);
    return true;
}

}  // namespace brenox::settings
