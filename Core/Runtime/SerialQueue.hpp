// A worker thread that runs work one item at a time, in the order it was
// given: posted work, delayed work, and the handlers of descriptors that
// became readable. Socket servers keep all their state on one such queue, so
// none of it needs a lock; results go to the main actor with MainActor::post.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class SerialQueue {
  public:
    /// A monotonic clock. The default is the system's steady clock; a test
    /// may give a clock it moves by hand and call wake() after moving it.
    using Clock = std::function<Instant()>;

    class Source;
    struct State;

    explicit SerialQueue(std::string label, Clock clock = {});
    /// Runs the work already posted and cancels the sources still active
    /// (their cancellation handlers run) before the thread ends. Delayed work
    /// not yet due is dropped. Destroyed from its own work, the queue winds
    /// down after that work and its thread is joined later, by the next
    /// queue destroyed or by joinEndedQueues().
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    /// Runs `work` on the queue after the work already posted. Any thread.
    void async(std::function<void()> work);
    /// Runs `work` on the queue and waits for it; runs it at once when called
    /// on the queue itself.
    void sync(const std::function<void()>& work);
    /// Runs `work` on the queue once `delay` has passed on its clock.
    void asyncAfter(Duration delay, std::function<void()> work);

    /// Joins the threads of queues that were destroyed from their own work.
    /// The application calls it at quit, after its queues are gone.
    static void joinEndedQueues();

    bool isCurrent() const;
    Instant now() const;
    /// Makes the queue look at its clock again (delayed work that became due
    /// runs). Needed only with a clock moved by hand.
    void wake();

    /// A read-readiness source on `fd`, created suspended: resume() it to get
    /// `handler` called on the queue whenever the descriptor is readable (or
    /// has hung up). After cancel(), `cancelHandler` runs once on the queue,
    /// after any handler already running. The queue keeps an active source
    /// (and what its handlers hold) alive until it is cancelled.
    std::shared_ptr<Source> makeReadSource(int fd, std::function<void()> handler,
                                           std::function<void()> cancelHandler = {});

  private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

/// One descriptor watched by a queue. Every member is called on the queue.
class SerialQueue::Source : public std::enable_shared_from_this<Source> {
  public:
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    /// Undoes one suspend() (a new source starts suspended once).
    void resume();
    void suspend();
    /// Stops the handler for good and schedules the cancellation handler.
    /// Does nothing the second time. A suspended source cancels too.
    void cancel();
    bool isCancelled() const { return cancelled_; }

  private:
    friend class SerialQueue;
    friend struct SerialQueue::State;
    Source(std::weak_ptr<State> queue, int fd, std::uint64_t id, std::function<void()> handler,
           std::function<void()> cancelHandler);
    void watch(bool on);

    std::weak_ptr<State> queue_;
    int fd_;
    std::uint64_t id_;
    std::function<void()> handler_;
    std::function<void()> cancelHandler_;
    int suspendCount_ = 1;
    bool watching_ = false;
    bool cancelled_ = false;
};

}  // namespace brimlatch
