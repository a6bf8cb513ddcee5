// The one thread that owns every long-lived store. Core code schedules work on
// it only through this interface, so the application runs it on Qt's event loop
// and tests run it on a virtual clock. Code that only checks its thread or
// posts from a worker includes "Core/Runtime/MainThread.hpp" instead, and code
// that only stamps dates "Core/Runtime/CurrentDate.hpp".
#pragma once

#include <chrono>
#include <functional>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class MainActor : public MainThread {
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
    /// Whether the calling thread is the one this actor runs work on.
    virtual bool isMainThread() const = 0;

    /// The installed actor. Installing is done once by the application's entry
    /// or by a test fixture. Call on the main thread: a worker thread uses
    /// postIfPresent, since the actor may go away while it works.
    static MainActor& current();
    /// Replaces the installed actor. Once it returns, no post to the former
    /// actor is under way any more, so that actor may be destroyed.
    static void install(MainActor* actor);
};

}  // namespace brimlatch
