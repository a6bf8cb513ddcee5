// The one thread that owns every long-lived store. Core code schedules work on
// it only through this interface, so the application runs it on Qt's event loop
// and tests run it on a virtual clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

/// A one-shot timer's handle: cancels the timer when destroyed or on cancel().
class [[nodiscard]] TimerHandle {
  public:
    struct State {
        bool cancelled = false;
        bool fired = false;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (state_) {
            state_->cancelled = true;
            state_.reset();
        }
    }
    /// True while the timer is scheduled and neither fired nor cancelled.
    bool isActive() const { return state_ && !state_->cancelled && !state_->fired; }

  private:
    std::shared_ptr<State> state_;
};

class MainActor {
  public:
    virtual ~MainActor() = default;

    /// Runs `work` on the main thread soon, after work already posted. Safe to
    /// call from any thread.
    virtual void post(std::function<void()> work) = 0;
    /// Runs `work` on the main thread once `delay` has passed on the continuous
    /// clock. Call on the main thread.
    virtual TimerHandle after(Duration delay, std::function<void()> work) = 0;
    /// The continuous (monotonic) clock.
    virtual Instant now() const = 0;
    /// The wall clock, for dates shown and saved.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    virtual bool isMainThread() const = 0;

    /// The installed actor. Installing is done once by the application's entry
    /// or by a test fixture.
    static MainActor& current();
    static bool isInstalled();
    static void install(MainActor* actor);
};

/// The wall clock as a saved-form date.
inline Date currentDate() {
    return Date::fromSystem(MainActor::current().wallNow());
}

}  // namespace brimlatch
