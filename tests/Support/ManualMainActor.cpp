/*
 * Keeps posted work and timers in queues and runs them on the test's thread when the test asks,
 * against a clock that moves in advance() alone. The application's calls arrive through the
 * installed adapter, which forwards them to its owner. Posted work may come from worker threads,
 * so postedLock_ guards that queue; the timers and both clocks have no lock and belong to the
 * test's thread. Timers run in advance() and nowhere else, while runPending(), waitForPosted() and
 * drainBackground() run posted work.
 */
#include "tests/Support/ManualMainActor.hpp"

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::testing {

class ManualMainActor::Installed : public MainActor {
  public:
    explicit Installed(ManualMainActor& owner) : owner_(owner) {}
    void post(std::function<void()> work) override { owner_.post(std::move(work)); }
    TimerHandle after(Duration delay, std::function<void()> work) override {
        return owner_.after(delay, std::move(work));
    }
    Instant now() const override { return owner_.now(); }
    std::chrono::system_clock::time_point wallNow() const override { return owner_.wallNow(); }
    bool isMainThread() const override { return owner_.isMainThread(); }

  private:
    ManualMainActor& owner_;
};

// The previous actor and background work are noted before ours replace them, so that the
// destructor can put them back; null stands for none.
ManualMainActor::ManualMainActor()
    : now_(Instant{} + std::chrono::hours(1000)),
      wall_(Date{800000000}.toSystem()),
      thread_(std::this_thread::get_id()),
      previous_(MainThread::isInstalled() ? &MainActor::current() : nullptr),
      previousBackground_(BackgroundWork::isInstalled() ? &BackgroundWork::current() : nullptr),
      installed_(std::make_unique<Installed>(*this)) {
    MainActor::install(installed_.get());
    BackgroundWork::install(&background_);
}

ManualMainActor::~ManualMainActor() {
    // Work still running finishes first; what it posts here is never run.
    background_.stop();
    BackgroundWork::install(previousBackground_);
    MainActor::install(previous_);
}

void ManualMainActor::post(std::function<void()> work) {
    {
        std::lock_guard lock(postedLock_);
        posted_.push_back(std::move(work));
    }
    postedArrived_.notify_all();
}

TimerHandle ManualMainActor::after(Duration delay, std::function<void()> work) {
    auto state = std::make_shared<TimerHandle::State>();
    // The sequence number orders timers due at the same instant. A negative delay counts as zero,
    // and such a timer still waits for the next advance(), even one by zero.
    timers_.emplace(std::make_pair(now_ + std::max(delay, Duration::zero()), sequence_++),
                    Timer{state, std::move(work)});
    return TimerHandle(state);
}

MainActor& ManualMainActor::asMainActor() {
    return *installed_;
}

bool ManualMainActor::isMainThread() const {
    return std::this_thread::get_id() == thread_;
}

void ManualMainActor::runPending() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(postedLock_);
            if (posted_.empty()) {
                return;
            }
            // Taken out under the lock but run after its release: the work may itself call post(),
            // which takes the same non-recursive mutex.
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        work();
    }
}

void ManualMainActor::advance(Duration by) {
    // The end is fixed here, so a timer set by a running timer still runs if it falls due by then:
    // one that sets itself again every 50 ms runs four times in an advance of 200 ms.
    const Instant end = now_ + by;
    runPending();
    for (;;) {
        auto next = timers_.begin();
        if (next == timers_.end() || next->first.first > end) {
            break;
        }
        if (next->first.first > now_) {
            wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
                next->first.first - now_);
            now_ = next->first.first;
        }
        // Moved out and erased before it runs, since its work may add timers to the map.
        Timer timer = std::move(next->second);
        timers_.erase(next);
        if (!timer.state->cancelled) {
            timer.state->fired = true;
            timer.work();
        }
        runPending();
    }
    // Adds just the stretch left after the last timer, so a wall clock set by a timer's work is
    // kept and moves on from there.
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(end - now_);
    now_ = end;
}

size_t ManualMainActor::activeTimerCount() const {
    size_t count = 0;
    for (const auto& [due, timer] : timers_) {
        count += timer.state->cancelled ? 0 : 1;
    }
    return count;
}

bool ManualMainActor::waitForPosted(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(postedLock_);
        if (!postedArrived_.wait_for(lock, timeout, [this] { return !posted_.empty(); })) {
            return false;
        }
    }
    runPending();
    return true;
}

void ManualMainActor::drainBackground() {
    for (;;) {
        // Work run below may start more background work, so the loop ends only when the queue is
        // empty straight after a drain.
        background_.drain();
        {
            std::lock_guard lock(postedLock_);
            if (posted_.empty()) {
                return;
            }
        }
        runPending();
    }
}

}  // namespace brimlatch::testing
