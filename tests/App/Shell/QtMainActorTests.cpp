/*
 * Checks how closures and timers reach the main thread through QtMainActor, and how AppRuntime
 * shuts down while a background read is running. The real Qt event loop does the work: the tests
 * process events through spinUntil or a local QEventLoop and then look at what the callbacks
 * recorded.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/QtMainActor.hpp"
#include "Core/Git/GitCheckoutCache.hpp"
#include "Core/Runtime/MainActor.hpp"

using namespace std::chrono_literals;
using brimlatch::AppRuntime;
using brimlatch::GitCheckout;
using brimlatch::GitCheckoutCache;
using brimlatch::MainActor;
using brimlatch::MainThread;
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
    // Asks once more after the loop, so a condition met by the last pass still counts even when
    // the five seconds are over.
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
    // Joining here puts the worker's post before "last", which makes the expected order certain.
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
    // Adding 100 sets this timer apart from the kept one: if it fired, the count would be 100 or
    // more instead of 1.
    auto cancelled = actor.after(1ms, [&] { fired += 100; });
    cancelled.cancel();
    ASSERT_TRUE(spinUntil([&] { return fired > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(kept.isActive());
}

TEST(QtMainActor, CancellingStopsTheQtTimerAtOnce) {
    QtMainActor actor;
    auto handle = actor.after(std::chrono::hours(1), [] {});
    auto running = [&] {
        int count = 0;
        for (auto* timer : actor.findChildren<QTimer*>()) {
            count += timer->isActive() ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(running(), 1);
    handle.cancel();
    EXPECT_EQ(running(), 0);
    // Deferred deletes are delivered by hand, since no event loop is running in this test to do
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(actor.findChildren<QTimer*>().isEmpty()) << "the cancelled timer is freed";

    auto dropped = actor.after(std::chrono::hours(1), [] {});
    dropped = {};  // letting go of the handle cancels too
    EXPECT_EQ(running(), 0);
}

TEST(AppRuntime, QuittingWhileABackgroundReadIsInFlightDropsItsResult) {
    auto runtime = std::make_unique<AppRuntime>();
    std::atomic<bool> readStarted = false;
    // The read is still running when the application quits: it ends only
    // once the main actor is gone.
    GitCheckoutCache cache([&](const std::string&) -> std::optional<GitCheckout> {
        readStarted = true;
        // The read ends only when the main actor is uninstalled, so runtime.reset() has to
        // uninstall it before joining the workers; the other way round, both sides would wait
        // forever.
        while (MainThread::isInstalled()) {
            std::this_thread::yield();
        }
        return GitCheckout{};
    });
    bool answered = false;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { cache.resolve("/work", [&](auto) { answered = true; }); });
    QTimer::singleShot(0, &loop, [&] {
        // This blocks the main thread until the read has begun, so the timer that calls resolve
        // has to run first.
        while (!readStarted) {
            std::this_thread::yield();
        }
        runtime.reset();  // the quit: workers are joined here
        loop.quit();
    });
    loop.exec();
    // Gives an answer that might still be queued its chance to run before the test checks that
    // none came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(readStarted);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(MainThread::isInstalled());
}
