// A main actor on a virtual clock: nothing runs until the test advances time or
// drains posted work, so debounces, leases and time-outs are tested without
// sleeping. Installs itself, and background work whose results come back to
// it, for its lifetime. Nearly every test holds one, so it does not show the
// actor's interface: the actor it installs is a small adapter inside, and an
// edit of that interface rebuilds only the tests that reach it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {
class MainActor;
}

namespace brimlatch::testing {

class ManualMainActor {
  public:
    ManualMainActor();
    ~ManualMainActor();
    ManualMainActor(const ManualMainActor&) = delete;
    ManualMainActor& operator=(const ManualMainActor&) = delete;

    // What the installed actor answers.
    void post(std::function<void()> work);
    TimerHandle after(Duration delay, std::function<void()> work);
    Instant now() const { return now_; }
    std::chrono::system_clock::time_point wallNow() const { return wall_; }
    bool isMainThread() const;
    /// The actor installed for this one's lifetime.
    MainActor& asMainActor();

    /// Runs posted work (including work posted while running) until none is left.
    void runPending();
    /// Moves the clock forward, running posted work and each timer at its due
    /// time, in due order (ties in scheduling order).
    void advance(Duration by);
    /// Sets the wall clock (it moves with advance()).
    void setWallNow(std::chrono::system_clock::time_point wall) { wall_ = wall; }
    void setWallDate(Date date) { wall_ = date.toSystem(); }
    /// Timers scheduled and neither fired nor cancelled.
    size_t activeTimerCount() const;
    /// Blocks until posted work arrives from another thread, up to `timeout`
    /// of real time, then runs it. For results of worker threads.
    bool waitForPosted(std::chrono::milliseconds timeout);
    /// Waits for the background work to finish and runs what it posted, until
    /// neither side has anything left.
    void drainBackground();
    /// The background work installed with this actor; stopped (its workers
    /// joined) when the actor goes.
    BackgroundWork& background() { return background_; }

  private:
    class Installed;
    struct Timer {
        std::shared_ptr<TimerHandle::State> state;
        std::function<void()> work;
    };
    Instant now_;
    std::chrono::system_clock::time_point wall_;
    std::multimap<std::pair<Instant, unsigned long long>, Timer> timers_;
    unsigned long long sequence_ = 0;
    mutable std::mutex postedLock_;
    std::deque<std::function<void()>> posted_;
    std::condition_variable postedArrived_;
    std::thread::id thread_;
    MainActor* previous_;
    BackgroundWork background_;
    BackgroundWork* previousBackground_;
    std::unique_ptr<Installed> installed_;
};

}  // namespace brimlatch::testing
