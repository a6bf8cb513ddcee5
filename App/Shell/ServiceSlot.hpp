// The two kinds of slot of the service registry: one whose object is made on
// first use, once, whichever thread comes first; and one that the start-up
// sequence fills and that is never emptied again.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "Core/Runtime/MainThread.hpp"

namespace brimlatch {

/// Makes its object on first use, once per process, even when several
/// threads reach for it at the same moment; never replaced. Constant-
/// initialised, so a slot at namespace scope exists before any code runs;
/// its object lives as long as the slot.
template <class T>
class LazySlot {
  public:
    constexpr LazySlot() = default;
    LazySlot(const LazySlot&) = delete;
    LazySlot& operator=(const LazySlot&) = delete;

    T& get() {
        std::call_once(once_, [this] { value_ = std::make_unique<T>(); });
        return *value_;
    }

  private:
    std::once_flag once_;
    std::unique_ptr<T> value_;
};

/// Empty until the start-up step that fills it runs, and for the whole life
/// of a process whose start-up ended early; readers must draw without it.
/// Main actor only.
template <class T>
class StartupSlot {
  public:
    constexpr StartupSlot() = default;
    StartupSlot(const StartupSlot&) = delete;
    StartupSlot& operator=(const StartupSlot&) = delete;

    std::shared_ptr<T> get() const {
        MainThread::assertOnMainThread();
        return value_;
    }
    /// Fills the slot; an empty value leaves it as it was.
    void set(std::shared_ptr<T> value) {
        MainThread::assertOnMainThread();
        if (value) {
            value_ = std::move(value);
        }
    }

  private:
    std::shared_ptr<T> value_;
};

}  // namespace brimlatch
