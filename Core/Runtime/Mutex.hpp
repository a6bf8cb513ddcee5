// One value boxed behind a lock, for the few values that several threads
// share. The lock is held only while the value is read or changed.
#pragma once

#include <mutex>
#include <utility>

namespace brimlatch {

template <class Value>
class Mutex {
  public:
    explicit Mutex(Value initial) : value_(std::move(initial)) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    /// Runs `body` with the value under the lock and gives back its result.
    template <class Body>
    decltype(auto) withLock(Body&& body) {
        std::lock_guard guard(lock_);
        return std::forward<Body>(body)(value_);
    }

    /// A copy of the value.
    Value value() const {
        std::lock_guard guard(lock_);
        return value_;
    }

    void setValue(Value newValue) {
        std::lock_guard guard(lock_);
        value_ = std::move(newValue);
    }

  private:
    Value value_;
    mutable std::mutex lock_;
};

}  // namespace brimlatch
