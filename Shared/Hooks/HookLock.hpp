// The hook lock: one exclusive advisory lock on "hooks.lock" in the support
// folder, taken by the application and every helper process around each
// read-modify-write of an agent's configuration file.
#pragma once

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

namespace brimlatch::HookCleanup {

namespace detail {
/// Holds the hook lock for its lifetime. A thread that already holds the lock
/// re-enters it: a second flock on a fresh descriptor of the same file would
/// wait on ourselves forever, and callers routinely wrap operations that take
/// the lock themselves.
class HookLock {
  public:
    HookLock();
    ~HookLock();
    HookLock(const HookLock&) = delete;
    HookLock& operator=(const HookLock&) = delete;
    /// False when the lock file could not be opened; the body must not run.
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
    bool outermost_ = false;
};
}  // namespace detail

/// Runs `body` while holding the exclusive lock on "hooks.lock" in the support
/// folder, waiting as long as another process holds it. Answers the body's
/// result (for a body without one: whether it ran), or nothing without
/// running the body when the lock file cannot be opened. An exception from
/// the body passes on after the lock is released.
template <class Body>
auto withLock(Body&& body) {
    using Result = std::invoke_result_t<Body>;
    detail::HookLock lock;
    if constexpr (std::is_void_v<Result>) {
        if (!lock.held()) {
            return false;
        }
        std::forward<Body>(body)();
        return true;
    } else {
        if (!lock.held()) {
            return std::optional<Result>();
        }
        return std::optional<Result>(std::forward<Body>(body)());
    }
}

/// "hooks.lock" in the support folder.
std::filesystem::path lockFile();

}  // namespace brimlatch::HookCleanup
