/*
 * Exercises the pool of background workers with real threads: plain items, named serial queues,
 * draining, stopping, and results posted back to the main actor. Gates and yields arrange the
 * overlaps that each test needs. Tests that read what an item wrote first drain, stop or wait, so
 * the item is done by then.
 */
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Core/Runtime/Mutex.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Real threads meet here; the limit only keeps a broken pool from hanging
// the run.
constexpr auto generous = 10s;

// Holds work on a worker until the test lets it go.
class Gate {
  public:
    // May be called once per gate, since setting a promise a second time throws.
    void open() { opened_.set_value(); }
    // Returns false when the limit runs out, so a pool that never opens the gate fails an
    // expectation and does not hang. A gate opened earlier lets the caller through at once.
    bool wait() const { return waiting_.wait_for(generous) == std::future_status::ready; }

  private:
    std::promise<void> opened_;
    // Must stay below the promise, because members are initialised in the order they are declared.
    std::shared_future<void> waiting_ = opened_.get_future().share();
};

TEST(BackgroundWork, DrainWaitsForWorkAndForWorkItQueued) {
    BackgroundWork work(2);
    std::atomic<int> ran = 0;
    work.run([&] {
        ++ran;
        // Queued while the outer item still runs, so there is no moment at which the pool is idle
        // between the two and drain could return early with a count of 1.
        work.run([&] { ++ran; });
    });
    work.drain();
    EXPECT_EQ(ran, 2);
    work.drain();  // nothing queued: returns at once
}

TEST(BackgroundWork, ASerialQueueRunsItsItemsInOrderOneAtATime) {
    // Four workers make an overlap possible; with one worker the test would pass even if the queue
    // kept no order.
    BackgroundWork work(4);
    Mutex<std::vector<int>> order({});
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 40; ++i) {
        work.runSerially("reads", [&, i] {
            if (++inside > 1) {
                overlapped = true;
            }
            std::this_thread::yield();
            // The lock is there for the failing case: if items did overlap, the test should report
            // it and not corrupt the vector.
            order.withLock([i](auto& seen) { seen.push_back(i); });
            --inside;
        });
        work.run([] { std::this_thread::yield(); });  // keeps other workers busy beside it
    }
    work.drain();
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order.value(), expected);
    EXPECT_FALSE(overlapped);
}

// If one item ran after the other, the first would wait for a gate nobody opens, time out and
// record false.
TEST(BackgroundWork, DifferentQueuesAndThePoolRunSideBySide) {
    BackgroundWork work(3);
    Gate first;
    Gate second;
    std::atomic<bool> firstSawSecond = false;
    std::atomic<bool> secondSawFirst = false;
    // Each waits for the other: only workers running at the same time finish.
    work.runSerially("one", [&] {
        second.open();
        firstSawSecond = first.wait();
    });
    work.runSerially("two", [&] {
        first.open();
        secondSawFirst = second.wait();
    });
    work.drain();
    EXPECT_TRUE(firstSawSecond);
    EXPECT_TRUE(secondSawFirst);
}

TEST(BackgroundWork, StopFinishesRunningWorkDropsTheRestAndJoins) {
    // A single worker, held by the first item, guarantees that the second has not started when
    // stop is called.
    BackgroundWork work(1);
    Gate started;
    Gate release;
    std::atomic<bool> finished = false;
    std::atomic<bool> queuedRan = false;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldByQueued = held;
    work.runSerially("q", [&] {
        started.open();
        release.wait();
        finished = true;
    });
    // The closure takes over the last strong reference, so the weak pointer expires exactly when
    // the queued item is destroyed.
    work.runSerially("q", [&, held = std::move(held)] { queuedRan = true; });
    ASSERT_TRUE(started.wait());

    // Stopping blocks until the running item has finished, and that item waits for a gate this
    // thread opens later, so stop needs a thread of its own.
    std::thread stopper([&] { work.stop(); });
    // The queued item must go while the running one still holds the worker.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!heldByQueued.expired() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(work.isStopped());
    EXPECT_TRUE(heldByQueued.expired()) << "work not started is dropped at once";
    release.open();
    stopper.join();  // returns only once the running item has finished
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);

    bool lateRan = false;
    // Work handed over after the stop is dropped and not kept for later.
    work.run([&] { lateRan = true; });
    work.stop();  // a second stop does nothing
    EXPECT_FALSE(lateRan);
}

TEST(BackgroundWork, AFailingItemDoesNotStopTheWorkers) {
    // With one worker, the second item can run only if that worker survives the exception.
    BackgroundWork work(1);
    std::atomic<bool> ran = false;
    work.run([] { throw std::runtime_error("unreadable"); });
    work.run([&] { ran = true; });
    work.drain();
    EXPECT_TRUE(ran);
}

TEST(BackgroundWork, ReadsOffTheMainThreadAndDeliversOnIt) {
    testing::ManualMainActor actor;
    std::thread::id readOn;
    bool deliveredOnMain = false;
    std::optional<int> delivered;
    BackgroundWork::current().runThenPost(
        [&] {
            readOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            delivered = value;
            deliveredOnMain = actor.isMainThread();
        });
    // Even if the worker has already finished, its result is merely posted; delivery waits until
    // this thread runs the actor.
    EXPECT_FALSE(delivered) << "nothing is delivered before the main actor runs";
    actor.drainBackground();
    EXPECT_EQ(delivered, 42);
    EXPECT_TRUE(deliveredOnMain);
    EXPECT_NE(readOn, std::this_thread::get_id());
}

TEST(BackgroundWork, AResultFinishingAfterTheMainActorIsGoneIsDropped) {
    // The pool is separate from the actor's own, because it has to outlive the actor for the
    // result to come too late.
    BackgroundWork work(1);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> heldByDelivery = token;
    bool delivered = false;
    {
        testing::ManualMainActor actor;
        work.runThenPost(
            [] {
                // Still reading when the application quits.
                while (MainThread::isInstalled()) {
                    std::this_thread::yield();
                }
                return 1;
            },
            [&, token = std::move(token)](int) { delivered = true; });
    }
    work.drain();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(heldByDelivery.expired()) << "the undelivered result is released";
}

}  // namespace
}  // namespace brimlatch
