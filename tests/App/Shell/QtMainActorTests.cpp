#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>
#include <thread>
#include <vector>

#include "App/Shell/QtMainActor.hpp"

using namespace std::chrono_literals;
using brimlatch::QtMainActor;

namespace {
// Spins the real event loop until `done` or a generous real-time limit.
template <typename Predicate>
bool spinUntil(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}
}  // namespace

TEST(QtMainActor, PostedWorkRunsInOrderOnTheMainThreadFromAnyThread) {
    QtMainActor actor;
    std::vector<std::string> ran;
    bool workerRanOnMain = false;
    actor.post([&] { ran.push_back("first"); });
    std::thread worker([&] {
        actor.post([&] {
            ran.push_back("worker");
            workerRanOnMain = actor.isMainThread();
        });
    });
    worker.join();
    actor.post([&] { ran.push_back("last"); });
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "worker", "last"}));
    EXPECT_TRUE(workerRanOnMain);
}

TEST(QtMainActor, TimersFireUnlessCancelled) {
    QtMainActor actor;
    int fired = 0;
    auto kept = actor.after(1ms, [&] { ++fired; });
    auto cancelled = actor.after(1ms, [&] { fired += 100; });
    cancelled.cancel();
    ASSERT_TRUE(spinUntil([&] { return fired > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(kept.isActive());
}
