// The user's settings: typed values by key, with registered defaults and a
// change signal per key. Stored as one JSON object in the preferences file and
// rewritten atomically on every change; tests use an in-memory instance.
// Reads and writes are safe from any thread (background probes record their
// answers here); change signals are always delivered on the main actor.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch {

class UserDefaults {
  public:
    /// An in-memory store that never touches disk.
    UserDefaults();
    /// A store backed by `file`. A file that exists but cannot be read as a
    /// JSON object is moved aside to "<name>.unreadable" before the first write.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// "settings.json" in the preferences folder (AppPaths::preferencesDirectory).
    static std::filesystem::path standardFile();

    /// The shared instance; the application installs the file-backed store,
    /// test fixtures an in-memory one.
    static UserDefaults& standard();
    static void installStandard(UserDefaults* defaults);

    /// Defaults answer for keys that hold no value of their own.
    void registerDefaults(const std::map<std::string, nlohmann::json>& defaults);

    /// The stored value, else the registered default, else nothing.
    std::optional<nlohmann::json> value(const std::string& key) const;
    bool hasValue(const std::string& key) const;  // stored, ignoring defaults
    /// Every key that holds a value of its own, in sorted order.
    std::vector<std::string> keys() const;

    // Typed reads: the value when it has the type, else the given fallback.
    bool boolean(const std::string& key, bool fallback = false) const;
    long long integer(const std::string& key, long long fallback = 0) const;
    double real(const std::string& key, double fallback = 0) const;
    std::string string(const std::string& key, const std::string& fallback = {}) const;
    std::optional<std::string> optionalString(const std::string& key) const;

    void set(const std::string& key, const nlohmann::json& value);
    void setBoolean(const std::string& key, bool value);
    void setInteger(const std::string& key, long long value);
    void setReal(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);

    /// Fires with the key after its effective value changed.
    Signal<std::string>& changed() { return changed_; }
    /// Connects to changes of one key only.
    [[nodiscard]] Connection observe(const std::string& key, std::function<void()> onChange);

    /// The last write failure's message, if the latest write failed.
    std::optional<std::string> lastWriteError() const;

  private:
    struct Storage;
    void store();
    std::optional<nlohmann::json> lockedValue(const std::string& key) const;
    void notify(const std::string& key);

    std::unique_ptr<Storage> storage_;
    Signal<std::string> changed_;
};

}  // namespace brimlatch
