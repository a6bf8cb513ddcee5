// The main actor's clock types and the handle of a timer it runs: what a
// type that keeps a timer or a time stamp needs, without the actor itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace brimlatch {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

/// A one-shot timer's handle: cancels the timer when destroyed or on cancel().
class [[nodiscard]] TimerHandle {
  public:
    struct State {
        bool cancelled = false;
        bool fired = false;
        /// Set by the actor that scheduled the timer: releases what keeps the
        /// timer running (a Qt timer stops at once instead of firing for
        /// nothing later).
        std::function<void()> onCancel;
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
        if (!state_) {
            return;
        }
        auto state = std::move(state_);
        if (state->cancelled || state->fired) {
            return;
        }
        state->cancelled = true;
        if (auto stop = std::move(state->onCancel)) {
            stop();
        }
    }
    /// True while the timer is scheduled and neither fired nor cancelled.
    bool isActive() const { return state_ && !state_->cancelled && !state_->fired; }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace brimlatch
