// The one thread that owns every long-lived store. Core code schedules work on
// it only through this interface, so the application runs it on Qt's event loop
// and tests run it on a virtual clock.
#pragma once

#include <chrono>
#include <functional>

#include "Core/Runtime/TimerHandle.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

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
    /// Whether the calling thread is the one this actor runs work on.
    virtual bool isMainThread() const = 0;

    /// The installed actor. Installing is done once by the application's entry
    /// or by a test fixture. Call on the main thread: a worker thread uses
    /// postIfPresent, since the actor may go away while it works.
    static MainActor& current();
    static bool isInstalled();
    /// Replaces the installed actor. Once it returns, no post to the former
    /// actor is under way any more, so that actor may be destroyed.
    static void install(MainActor* actor);

    /// Posts `work` to the installed actor from any thread. When none is
    /// installed (the application is quitting) the work is dropped, on the
    /// calling thread, and false is answered.
    static bool postIfPresent(std::function<void()> work);

    /// Whether an actor is installed and the calling thread is its main
    /// thread. Any thread.
    static bool isOnMainThread();
    /// Stops a debug build when called off the main actor's thread. Entry
    /// points of main-actor objects call it; without an installed actor (a
    /// test of a store on its own) every thread counts as the main one.
    static void assertOnMainThread();
};

/// The wall clock as a saved-form date.
inline Date currentDate() {
    return Date::fromSystem(MainActor::current().wallNow());
}

}  // namespace brimlatch
