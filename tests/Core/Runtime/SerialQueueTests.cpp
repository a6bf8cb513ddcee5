#include "Core/Runtime/SerialQueue.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>

#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"

namespace brimlatch::testing {
namespace {

TEST(SerialQueue, DelayedWorkRunsInDueOrderOnItsClock) {
    ManualUptime clock;
    SerialQueue queue("test.delays", clock.function());
    std::vector<int> ran;
    queue.asyncAfter(2.0, [&] { ran.push_back(2); });
    queue.asyncAfter(1.0, [&] { ran.push_back(1); });
    queue.asyncAfter(1.0, [&] { ran.push_back(11); });
    queue.sync([] {});
    queue.sync([&] { EXPECT_TRUE(ran.empty()); });
    clock.advance(1.0);
    queue.wake();
    queue.sync([] {});
    queue.sync([&] { EXPECT_EQ(ran, (std::vector<int>{1, 11})); });
    clock.advance(1.0);
    queue.wake();
    queue.sync([] {});
    queue.sync([&] { EXPECT_EQ(ran, (std::vector<int>{1, 11, 2})); });
}

TEST(SerialQueue, SyncOnTheQueueRunsInline) {
    SerialQueue queue("test.inline");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, ASourceCancelledFromItsOwnHandlerFinishesFirst) {
    auto queue = std::make_shared<SerialQueue>("test.source");
    const int fd = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    std::vector<std::string> steps;
    std::shared_ptr<SerialQueue::Source> source;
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
        queue.asyncAfter(60.0, [&] { steps.push_back("never"); });
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"posted", "cancelled"}));
    ::close(fd);
}

}  // namespace
}  // namespace brimlatch::testing
