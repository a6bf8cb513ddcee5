/*
 * Keeps settings in memory as one JSON object and mirrors that object to a file when the store has
 * one. Reads take the lock and look among the stored values first, then among the registered
 * defaults. set() and remove() compare a key's effective value before and after the change, write
 * the file while still holding the lock, and call notify() once it is released. notify() delivers
 * on the main thread, posting there when the change came from another one. Write failures are
 * recorded and never reach the caller that changed the setting.
 */
#include "Platform/Settings/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "Core/Runtime/MainThread.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

using nlohmann::json;

struct UserDefaults::Storage {
    // store() and lockedValue() do not take this lock themselves, so whoever calls them must
    // already hold it.
    mutable std::recursive_mutex lock;
    // Lets change notices posted from worker threads notice a store that is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Empty for an in-memory store, which makes store() return at once.
    std::optional<std::filesystem::path> file;
    json values = json::object();
    // Consulted only when `values` lacks the key, and never written to the file.
    std::map<std::string, json> defaults;
    // A file we could not read is kept aside before our first write, so a
    // damaged file is never silently replaced by a nearly empty one.
    bool keepAsideBeforeWrite = false;
    std::optional<std::string> lastWriteError;
};

namespace {
// Not owned: an installed store has to outlive its use through standard().
std::atomic<UserDefaults*> standardDefaults{nullptr};
}

UserDefaults::UserDefaults() : storage_(std::make_unique<Storage>()) {}

UserDefaults::UserDefaults(std::filesystem::path file) : UserDefaults() {
    storage_->file = std::move(file);
    std::error_code error;
    // With no file yet the store starts empty and has nothing to keep aside.
    if (!std::filesystem::exists(*storage_->file, error)) {
        return;
    }
    auto text = readFile(*storage_->file);
    if (text) {
        // Parsing is told not to throw, so malformed text comes back as a discarded value. Valid
        // JSON whose root is not an object, such as [1], is turned down as well, because lookups
        // by key need an object.
        auto parsed = json::parse(*text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            storage_->values = std::move(parsed);
            return;
        }
    }
    storage_->keepAsideBeforeWrite = true;
    diagnostic(
        "defaults: the preferences file could not be read; it is kept aside on the next change");
}

// Defined here because the unique_ptr can only destroy Storage where that type is complete.
UserDefaults::~UserDefaults() = default;

std::filesystem::path UserDefaults::standardFile() {
    return AppPaths::preferencesDirectory() / "settings.json";
}

UserDefaults& UserDefaults::standard() {
    // The acquire pairs with the release in installStandard(), so a thread that sees the pointer
    // also sees the store it points to fully constructed.
    UserDefaults* defaults = standardDefaults.load(std::memory_order_acquire);
    if (!defaults) {
        // Components that read settings before the application installed its
        // store still get sane answers: an in-memory store with no values.
        static UserDefaults fallback;
        return fallback;
    }
    return *defaults;
}

void UserDefaults::installStandard(UserDefaults* defaults) {
    // Storing null brings the in-memory fallback back into use.
    standardDefaults.store(defaults, std::memory_order_release);
}

void UserDefaults::registerDefaults(const std::map<std::string, json>& defaults) {
    std::vector<std::string> changedKeys;
    {
        std::lock_guard guard(storage_->lock);
        for (const auto& [key, value] : defaults) {
            // A stored value hides its default: with 5 stored, moving the default from 1 to 2
            // reads 5 both times and gives no notice.
            auto before = lockedValue(key);
            storage_->defaults[key] = value;
            if (before != lockedValue(key)) {
                changedKeys.push_back(key);
            }
        }
    }
    // Notices wait until the lock is released, so observers never run under this function's hold
    // on it.
    for (const auto& key : changedKeys) {
        notify(key);
    }
}

std::optional<json> UserDefaults::value(const std::string& key) const {
    std::lock_guard guard(storage_->lock);
    return lockedValue(key);
}

std::optional<json> UserDefaults::lockedValue(const std::string& key) const {
    // Presence decides, not content: a stored JSON null still hides the default.
    if (auto found = storage_->values.find(key); found != storage_->values.end()) {
        return *found;
    }
    if (auto found = storage_->defaults.find(key); found != storage_->defaults.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool UserDefaults::hasValue(const std::string& key) const {
    std::lock_guard guard(storage_->lock);
    return storage_->values.contains(key);
}

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard guard(storage_->lock);
    std::vector<std::string> result;
    for (const auto& [key, value] : storage_->values.items()) {
        result.push_back(key);
    }
    return result;
}

bool UserDefaults::boolean(const std::string& key, bool fallback) const {
    auto found = value(key);
    // A stored value of the wrong type also hides a registered default. With "yes" stored and true
    // registered, value() answers "yes" and the caller gets `fallback`, not true.
    return found && found->is_boolean() ? found->get<bool>() : fallback;
}

long long UserDefaults::integer(const std::string& key, long long fallback) const {
    auto found = value(key);
    if (found && found->is_number_integer()) {
        return found->get<long long>();
    }
    // The fraction is cut toward zero: 2.9 reads as 2 and -2.9 as -2.
    return found && found->is_number_float() ? static_cast<long long>(found->get<double>())
                                             : fallback;
}

double UserDefaults::real(const std::string& key, double fallback) const {
    auto found = value(key);
    // Whole numbers count too, so a stored 3 reads as 3.0.
    return found && found->is_number() ? found->get<double>() : fallback;
}

std::string UserDefaults::string(const std::string& key, const std::string& fallback) const {
    return optionalString(key).value_or(fallback);
}

std::optional<std::string> UserDefaults::optionalString(const std::string& key) const {
    auto found = value(key);
    if (found && found->is_string()) {
        return found->get<std::string>();
    }
    return std::nullopt;
}

// Storing a value equal to the default still adds the key and writes the file, but sends no notice
// since the effective value is the same.
void UserDefaults::set(const std::string& key, const json& newValue) {
    bool changed;
    {
        std::lock_guard guard(storage_->lock);
        auto before = lockedValue(key);
        storage_->values[key] = newValue;
        // Saving under the lock keeps file writes in the same order as the changes. If the save
        // fails, the new value stays in memory and goes out with the next successful one.
        store();
        changed = before != lockedValue(key);
    }
    if (changed) {
        notify(key);
    }
}

void UserDefaults::setBoolean(const std::string& key, bool v) {
    set(key, json(v));
}
void UserDefaults::setInteger(const std::string& key, long long v) {
    set(key, json(v));
}
void UserDefaults::setReal(const std::string& key, double v) {
    set(key, json(v));
}
void UserDefaults::setString(const std::string& key, const std::string& v) {
    set(key, json(v));
}

void UserDefaults::remove(const std::string& key) {
    bool changed;
    {
        std::lock_guard guard(storage_->lock);
        // A key that has only a default is left alone: no write and no notice.
        if (!storage_->values.contains(key)) {
            return;
        }
        auto before = lockedValue(key);
        storage_->values.erase(key);
        store();
        // Removing a stored 5 over a default of 3 is a change to 3; removing a stored 3 over that
        // default changes nothing for readers.
        changed = before != lockedValue(key);
    }
    if (changed) {
        notify(key);
    }
}

Connection UserDefaults::observe(const std::string& key, std::function<void()> onChange) {
    return changed_.connect([key, onChange = std::move(onChange)](const std::string& changedKey) {
        if (changedKey == key) {
            onChange();
        }
    });
}

std::optional<std::string> UserDefaults::lastWriteError() const {
    std::lock_guard guard(storage_->lock);
    return storage_->lastWriteError;
}

void UserDefaults::store() {
    if (!storage_->file) {
        return;
    }
    const auto& file = *storage_->file;
    try {
        std::error_code folderError;
        // The folder must exist first, because the atomic write creates its temporary file beside
        // the target.
        createPrivateFolders(file.parent_path(), folderError);
        if (folderError) {
            throw std::filesystem::filesystem_error("settings folder", file.parent_path(),
                                                    folderError);
        }
        // The flag is cleared only after the rename has worked. If the rename throws, the catch
        // below skips the write, the damaged file stays in place and the next save tries again.
        if (storage_->keepAsideBeforeWrite) {
            if (std::filesystem::exists(file)) {
                auto aside = file;
                aside += ".unreadable";
                std::filesystem::rename(file, aside);
            }
            storage_->keepAsideBeforeWrite = false;
        }
        // One value that is not UTF-8 (set from outside text) is written as
        // U+FFFD rather than failing this and every later save; the file
        // is ours alone, whatever mode an older build left it with.
        writeFileAtomicallyWithMode(
            file, storage_->values.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
            0600);
        storage_->lastWriteError.reset();
    } catch (const std::exception& failure) {
        storage_->lastWriteError = failure.what();
        diagnostic(std::string("defaults: write failed: ") + failure.what());
    }
}

void UserDefaults::notify(const std::string& key) {
    // Observers are main-actor stores and views: a change made on a worker
    // thread reaches them through the main actor.
    if (MainThread::isInstalled() && !MainThread::isOnMainThread()) {
        // The flag is owned by Storage alone, so lock() fails once the store is destroyed and the
        // posted closure drops the notice without touching `this`.
        std::weak_ptr<bool> alive = storage_->alive;
        MainThread::postIfPresent([this, alive, key] {
            if (alive.lock()) {
                changed_.emit(key);
            }
        });
        return;
    }
    // Here observers run before the set() or remove() that caused the change returns.
    changed_.emit(key);
}

}  // namespace brimlatch
