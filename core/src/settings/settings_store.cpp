#include "brenox/settings/settings_store.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <system_error>

#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"

namespace brenox::settings {
namespace {

using Json = nlohmann::json;

std::string backupName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return file.string() + ".damaged-" + stamp;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::chrono::milliseconds debounce)
    : file_(std::move(file)), debounce_(debounce) {}

SettingsStore::~SettingsStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (initialised_) writeSnapshot();
}

void SettingsStore::init() {
    std::lock_guard lock(mutex_);
    if (initialised_) return;

    if (file_.empty()) {
        initialised_ = true;
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        std::string text;
        std::map<std::string, Value, std::less<>> loaded;
        if (util::readWholeFile(file_, text) && fromJson(text, loaded)) {
            values_ = std::move(loaded);
        } else {
            std::string backup = backupName(file_);
            std::filesystem::rename(file_, backup, ec);
            util::consoleLine("settings: " + file_.string() + " is damaged or unreadable; " +
                              (ec ? "it could not be moved aside (" + ec.message() + ")"
                                  : "moved aside to " + backup) +
                              "; starting with defaults");
        }
    } else if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    initialised_ = true;
    writer_ = std::thread([this] { writerLoop(); });
}

bool SettingsStore::initialised() const {
    std::lock_guard lock(mutex_);
    return initialised_;
}

void SettingsStore::requireInit() const {
    if (!initialised_) throw NotInitialisedError();
}

std::optional<Value> SettingsStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    requireInit();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

namespace {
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
    cv_.notify_all();
}

void SettingsStore::setString(std::string_view key, std::string value) { set(key, std::move(value)); }
void SettingsStore::setBool(std::string_view key, bool value) { set(key, value); }
void SettingsStore::setInt(std::string_view key, std::int64_t value) { set(key, value); }
void SettingsStore::setDouble(std::string_view key, double value) { set(key, value); }
void SettingsStore::setStringList(std::string_view key, StringList value) {
    set(key, std::move(value));
}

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
        if (it == values_.end()) return;
        values_.erase(it);
        scheduleWrite();
    }
    cv_.notify_all();
}

// Caller holds mutex_.
void SettingsStore::scheduleWrite() {
    dirty_ = true;
    ++generation_;
    deadline_ = std::chrono::steady_clock::now() + debounce_;
}

void SettingsStore::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stopping_ || dirty_; });
        if (stopping_) return;
        // Debounce: wait until no change arrived for `debounce_`.
        while (!stopping_ && std::chrono::steady_clock::now() < deadline_)
            cv_.wait_until(lock, deadline_);
        if (stopping_) return;
        lock.unlock();
        writeSnapshot();
        lock.lock();
    }
}

bool SettingsStore::writeSnapshot() {
    if (file_.empty()) return true;
    std::lock_guard writeLock(writeMutex_);
    std::map<std::string, Value, std::less<>> snapshot;
    std::uint64_t gen;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return true;
        snapshot = values_;
        gen = generation_;
        dirty_ = false;
    }
    std::string err = util::writeFileAtomically(file_, toJson(snapshot));
    std::lock_guard lock(mutex_);
    if (!err.empty()) {
        util::consoleLine("settings: " + err);
        dirty_ = true;  // keep it pending; the next change or flush retries
        return false;
    }
    if (gen > writtenGeneration_) writtenGeneration_ = gen;
    return true;
}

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
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool SettingsStore::fromJson(std::string_view text,
                             std::map<std::string, Value, std::less<>>& out) {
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
            result.emplace(it.key(), v.get<std::int64_t>());
        } else if (v.is_number_float()) {
            result.emplace(it.key(), v.get<double>());
        } else if (v.is_array()) {
            StringList list;
            for (const Json& e : v) {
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
