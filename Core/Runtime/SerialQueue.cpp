/*
 * Runs one thread around an epoll wait, so that posted functions, timers and readable descriptors
 * are handled one at a time. async, sync and asyncAfter store work in a shared State under its
 * lock and interrupt the wait through an eventfd; the loop in State::run takes the work out and
 * calls it with the lock released. Read sources are registered with epoll by number and looked up
 * in a map that belongs to the queue thread. That thread holds State by shared pointer, so the
 * loop can finish after the SerialQueue object is gone.
 */
#include "Core/Runtime/SerialQueue.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brimlatch {

namespace {
Instant systemUptime() {
    return std::chrono::steady_clock::now();
}

// Descriptor id 0 in epoll's data is the queue's own wake-up counter.
constexpr std::uint64_t wakeID = 0;

// Threads of queues destroyed from their own work, which cannot join
// themselves; someone else joins them once they have wound down.
struct EndedThreads {
    std::mutex lock;
    std::vector<std::thread> threads;
};

// Allocated and not deleted, because destroying a std::thread that is still joinable terminates
// the process.
EndedThreads& endedThreads() {
    static auto* ended = new EndedThreads;  // outlives the last queue
    return *ended;
}
}  // namespace

struct SerialQueue::State : std::enable_shared_from_this<State> {
    std::string label;
    Clock clock;
    int epollFd = -1;
    int wakeFd = -1;
    // Holds the id of no thread until run() stores its own, so isCurrent() answers false to other
    // threads even before the loop begins.
    std::atomic<std::thread::id> thread;
    std::atomic<std::uint64_t> nextSourceID{1};

    // Released before work, a timer or a handler is called, so these may post more work without
    // deadlock.
    std::mutex lock;
    std::deque<std::function<void()>> work;                                          // guarded
    std::multimap<std::pair<Instant, std::uint64_t>, std::function<void()>> timers;  // guarded
    std::uint64_t timerSequence = 0;                                                 // guarded
    bool stopping = false;                                                           // guarded

    // Queue thread only: the sources that are resumed or suspended and not
    // cancelled, which the queue keeps alive.
    std::unordered_map<std::uint64_t, std::shared_ptr<Source>> sources;

    State(std::string label, Clock clock) : label(std::move(label)), clock(std::move(clock)) {
        epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = wakeID;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
    }

    ~State() {
        ::close(wakeFd);
        ::close(epollFd);
    }

    /// Interrupts the loop's wait; the queue's own thread never waits while
    /// it runs work, so it need not wake itself.
    void wakeFromOutside() const {
        if (thread.load() != std::this_thread::get_id()) {
            wake();
        }
    }

    // The counter stays readable until it is read, so a wake written between waitMilliseconds()
    // and epoll_wait() still ends that wait at once.
    void wake() const {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }

    void enqueue(std::function<void()> item) {
        {
            std::lock_guard guard(lock);
            work.push_back(std::move(item));
        }
        wakeFromOutside();
    }

    bool runPostedWork() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard guard(lock);
            // Work posted by these items lands in the next batch, so timers and descriptors get a
            // turn in between.
            batch.swap(work);
        }
        for (auto& item : batch) {
            item();
            item = nullptr;  // what it captured goes before the next item runs
        }
        return !batch.empty();
    }

    void runDueTimers() {
        for (;;) {
            std::function<void()> due;
            {
                std::lock_guard guard(lock);
                auto first = timers.begin();
                // The clock is read with the lock held, so a clock given by a test must not post
                // to the queue.
                if (first == timers.end() || first->first.first > clock()) {
                    return;
                }
                // Moved out and erased before the call, since the work may itself add timers to
                // the map.
                due = std::move(first->second);
                timers.erase(first);
            }
            due();
        }
    }

    int waitMilliseconds() {
        std::lock_guard guard(lock);
        if (!work.empty() || stopping) {
            return 0;
        }
        if (timers.empty()) {
            return -1;
        }
        const Duration left = timers.begin()->first.first - clock();
        if (left <= Duration::zero()) {
            return 0;
        }
        // Rounded up: with 300 microseconds left, a wait of 0 would spin until the timer is due,
        // while 1 millisecond sleeps past it. The cap keeps the count inside int; a longer delay
        // wakes early and is computed again.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(
            std::min<std::chrono::milliseconds::rep>(milliseconds, INT_MAX / 2));
    }

    bool isStopping() {
        std::lock_guard guard(lock);
        return stopping && work.empty();
    }

    void dispatch(const epoll_event& event) {
        if (event.data.u64 == wakeID) {
            std::uint64_t count;
            // After three wakes the first read gets 3 and resets the counter; the second finds
            // nothing on the non-blocking descriptor and ends the loop.
            while (::read(wakeFd, &count, sizeof count) > 0) {
            }
            return;
        }
        auto found = sources.find(event.data.u64);
        if (found == sources.end()) {
            return;  // cancelled earlier in this batch
        }
        // This copy keeps the source alive when its handler cancels it, which erases the map
        // entry. The flag is checked because another handler in the same batch may have suspended
        // the source after epoll reported it.
        std::shared_ptr<Source> source = found->second;
        if (source->watching_ && source->handler_) {
            source->handler_();
        }
    }

    void run() {
        thread.store(std::this_thread::get_id());
        std::vector<epoll_event> events(64);
        // Each round computes its wait last, so work posted by an item or a timer gives a timeout
        // of 0. An interrupted epoll_wait() answers -1, which skips the dispatch loop.
        while (!isStopping()) {
            runPostedWork();
            runDueTimers();
            const int timeout = waitMilliseconds();
            const int count = ::epoll_wait(epollFd, events.data(), int(events.size()), timeout);
            for (int i = 0; i < count; ++i) {
                dispatch(events[i]);
            }
        }
        // Wind down: what was posted runs, every source still active is
        // cancelled so its cancellation handler releases what it owns.
        runPostedWork();
        while (!sources.empty()) {
            std::shared_ptr<Source> source = sources.begin()->second;
            // Erases the source from the map, which is what moves this loop forward, and posts its
            // cancellation handler.
            source->cancel();
            runPostedWork();
        }
        while (runPostedWork()) {
        }
        // Destroyed when the function ends, outside the lock, since what a dropped timer captured
        // may call the queue from its destructor.
        std::multimap<std::pair<Instant, std::uint64_t>, std::function<void()>> dropped;
        {
            std::lock_guard guard(lock);
            dropped.swap(timers);
        }
    }
};

SerialQueue::SerialQueue(std::string label, Clock clock)
    : state_(std::make_shared<State>(std::move(label), clock ? std::move(clock) : systemUptime)) {
    thread_ = std::thread([state = state_] { state->run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
    }
    state_->wake();
    if (isCurrent()) {
        // The last owner let go from inside the queue's own work: the thread
        // finishes that work and then winds down by itself.
        auto& ended = endedThreads();
        std::lock_guard guard(ended.lock);
        ended.threads.push_back(std::move(thread_));
        return;
    }
    thread_.join();
    joinEndedQueues();
}

void SerialQueue::joinEndedQueues() {
    auto& ended = endedThreads();
    // Joined from a local list with the lock released: a thread winding down may itself destroy a
    // queue, which takes the same lock.
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(ended.lock);
        threads.swap(ended.threads);
    }
    std::vector<std::thread> own;
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            own.push_back(std::move(thread));  // still running the caller
        } else {
            thread.join();
        }
    }
    std::lock_guard guard(ended.lock);
    for (auto& thread : own) {
        ended.threads.push_back(std::move(thread));
    }
}

const std::string& SerialQueue::label() const {
    return state_->label;
}

void SerialQueue::async(std::function<void()> work) {
    state_->enqueue(std::move(work));
}

void SerialQueue::sync(const std::function<void()>& work) {
    // Waiting here for the queue's own thread would never end, so the work runs inline, ahead of
    // what is already posted.
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    // The references stay valid because the caller blocks until `done`. Notifying under the lock
    // keeps the waiter from returning, and destroying the condition variable, before notify_all()
    // is through.
    state_->enqueue([&] {
        work();
        std::lock_guard guard(doneLock);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock wait(doneLock);
    doneSignal.wait(wait, [&] { return done; });
}

void SerialQueue::asyncAfter(Duration delay, std::function<void()> work) {
    {
        std::lock_guard guard(state_->lock);
        // A negative delay counts as zero. The sequence number orders equal due times: timers
        // numbered 7 and 8 for one instant run in that order.
        const Instant due = state_->clock() + std::max(delay, Duration::zero());
        state_->timers.emplace(std::make_pair(due, state_->timerSequence++), std::move(work));
    }
    state_->wakeFromOutside();
}

bool SerialQueue::isCurrent() const {
    return state_->thread.load() == std::this_thread::get_id();
}

Instant SerialQueue::now() const {
    return state_->clock();
}

void SerialQueue::wake() {
    state_->wake();
}

std::shared_ptr<SerialQueue::Source> SerialQueue::makeReadSource(
    int fd, std::function<void()> handler, std::function<void()> cancelHandler) {
    // Numbers start at 1, as 0 is the wake-up counter. Epoll carries the number and not a pointer,
    // so a late event for a cancelled source simply finds no entry.
    const std::uint64_t id = state_->nextSourceID.fetch_add(1);
    return std::shared_ptr<Source>(
        new Source(state_, fd, id, std::move(handler), std::move(cancelHandler)));
}

// The queue is held weakly because its map holds active sources strongly; two strong references
// would keep both alive.
SerialQueue::Source::Source(std::weak_ptr<State> queue, int fd, std::uint64_t id,
                            std::function<void()> handler, std::function<void()> cancelHandler)
    : queue_(std::move(queue)),
      fd_(fd),
      id_(id),
      handler_(std::move(handler)),
      cancelHandler_(std::move(cancelHandler)) {}

SerialQueue::Source::~Source() = default;

void SerialQueue::Source::watch(bool on) {
    auto queue = queue_.lock();
    if (!queue || on == watching_) {
        return;
    }
    if (on) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id_;
        watching_ = ::epoll_ctl(queue->epollFd, EPOLL_CTL_ADD, fd_, &event) == 0;
    } else {
        ::epoll_ctl(queue->epollFd, EPOLL_CTL_DEL, fd_, nullptr);
        watching_ = false;
    }
}

void SerialQueue::Source::resume() {
    if (cancelled_ || suspendCount_ == 0) {
        return;
    }
    if (auto queue = queue_.lock()) {
        queue->sources.emplace(id_, shared_from_this());
    }
    // Suspensions count: after two suspend() calls on a running source, the second resume() starts
    // it again.
    if (--suspendCount_ == 0) {
        watch(true);
    }
}

void SerialQueue::Source::suspend() {
    if (cancelled_) {
        return;
    }
    if (suspendCount_++ == 0) {
        watch(false);
    }
}

void SerialQueue::Source::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    // Epoll lets go of the descriptor before the cancellation handler is posted, so that handler
    // may close it.
    watch(false);
    auto queue = queue_.lock();
    if (!queue) {
        return;
    }
    std::shared_ptr<Source> self = shared_from_this();
    queue->sources.erase(id_);
    // The handler may be the caller; it is released only after it returns.
    queue->enqueue([self] {
        // Moving both functions into locals destroys them when this item returns, which breaks a
        // cycle where a handler captured its own source.
        auto handler = std::move(self->handler_);
        auto cancelHandler = std::move(self->cancelHandler_);
        self->handler_ = nullptr;
        self->cancelHandler_ = nullptr;
        if (cancelHandler) {
            cancelHandler();
        }
    });
}

}  // namespace brimlatch
