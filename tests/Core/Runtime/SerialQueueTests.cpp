/*
 * Drives SerialQueue through its public calls: delayed work against a clock moved by hand, nested
 * sync, a read source on an eventfd, and the ways a queue can end. The blocks append to vectors,
 * which the tests inspect on the queue itself or after it is gone, so the order of entries is the
 * order of execution. Empty sync calls are round trips that give earlier work a turn before the
 * next check.
 */
#include "Core/Runtime/SerialQueue.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"

namespace brimlatch::testing {
namespace {

TEST(SerialQueue, DelayedWorkRunsInDueOrderOnItsClock) {
    ManualUptime clock;
    SerialQueue queue("test.delays", clock.function());
    std::vector<int> ran;
    // The longest delay is posted first, so 1, 11, 2 can only come from sorting by due time; 1 and
    // 11 are due together and keep their posting order.
    queue.asyncAfter(std::chrono::seconds(2), [&] { ran.push_back(2); });
    queue.asyncAfter(std::chrono::seconds(1), [&] { ran.push_back(1); });
    queue.asyncAfter(std::chrono::seconds(1), [&] { ran.push_back(11); });
    queue.sync([] {});
    queue.sync([&] { EXPECT_TRUE(ran.empty()); });
    clock.advance(std::chrono::seconds(1));
    // The clock was moved by hand, so wake has the queue look at the time again.
    queue.wake();
    queue.sync([] {});
    queue.sync([&] { EXPECT_EQ(ran, (std::vector<int>{1, 11})); });
    clock.advance(std::chrono::seconds(1));
    queue.wake();
    queue.sync([] {});
    queue.sync([&] { EXPECT_EQ(ran, (std::vector<int>{1, 11, 2})); });
}

TEST(SerialQueue, SyncOnTheQueueRunsInline) {
    SerialQueue queue("test.inline");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // A nested sync that waited for its turn would wait for the very block it is called from.
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, ASourceCancelledFromItsOwnHandlerFinishesFirst) {
    auto queue = std::make_shared<SerialQueue>("test.source");
    // A starting count of 1 makes the descriptor readable at once, and the handler does not read
    // it, so only the cancel ends the events.
    const int fd = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    std::vector<std::string> steps;
    std::shared_ptr<SerialQueue::Source> source;
    // Running this on the queue gets source assigned before the event handler, which uses it, can
    // run there.
    queue->sync([&] {
        source = queue->makeReadSource(
            fd,
            [&] {
                steps.push_back("event");
                source->cancel();
                source->cancel();
                steps.push_back("after cancel");
            },
            [&] { steps.push_back("cancelled"); });
        source->resume();
    });
    for (int i = 0; i < 4; ++i) {
        queue->sync([] {});
    }
    queue->sync([&] {
        EXPECT_EQ(steps, (std::vector<std::string>{"event", "after cancel", "cancelled"}));
    });
    ::close(fd);
}

TEST(SerialQueue, WindingDownRunsPostedWorkAndCancelsActiveSources) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex lock;
    std::vector<std::string> steps;
    {
        SerialQueue queue("test.winddown");
        queue.sync([&] {
            auto source = queue.makeReadSource(
                fd, [] {},
                [&] {
                    std::lock_guard guard(lock);
                    steps.push_back("cancelled");
                });
            source->resume();  // the queue keeps it
        });
        queue.async([&] {
            std::lock_guard guard(lock);
            steps.push_back("posted");
        });
        // Not due when the queue ends, so it is dropped and not waited for.
        queue.asyncAfter(std::chrono::seconds(60), [&] { steps.push_back("never"); });
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"posted", "cancelled"}));
    ::close(fd);
}

TEST(SerialQueue, AQueueReleasedFromItsOwnWorkWindsDownAndIsJoinedLater) {
    auto queue = std::make_shared<SerialQueue>("test.self");
    std::promise<void> callerLetGo;
    std::promise<bool> released;
    // owner is a second reference, and waiting on letGo makes it the last one by the time it is
    // reset.
    queue->async([letGo = callerLetGo.get_future().share(), &released, owner = queue]() mutable {
        letGo.wait();
        const bool wasLast = owner.use_count() == 1;
        owner.reset();  // the queue is destroyed on its own thread
        released.set_value(wasLast);
    });
    queue.reset();
    callerLetGo.set_value();
    auto wasLast = released.get_future();
    ASSERT_EQ(wasLast.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(wasLast.get());
    SerialQueue::joinEndedQueues();  // returns once the queue's thread has ended
}

}  // namespace
}  // namespace brimlatch::testing
