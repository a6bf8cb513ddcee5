/*
 * Pins the rules of the hand-driven main actor that other tests rely on, and of the way to reach
 * the installed actor from any thread. Time is a clock that moves when a test advances it, so
 * timers fire in a fixed order without real waiting. A timer lives as long as its handle, which is
 * why the tests keep the handles in variables. Posted work runs on the thread that drives the
 * actor, whichever thread posted it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/MainActor.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace std::chrono_literals;
using brimlatch::MainActor;
using brimlatch::MainThread;
using brimlatch::TimerHandle;
using brimlatch::testing::ManualMainActor;

TEST(ManualMainActor, RunsTimersInDueOrderWithTiesInSchedulingOrder) {
    ManualMainActor actor;
    std::vector<std::string> ran;
    auto late = actor.after(3s, [&] { ran.push_back("late"); });
    auto first = actor.after(1s, [&] { ran.push_back("first"); });
    auto tieA = actor.after(2s, [&] { ran.push_back("tieA"); });
    auto tieB = actor.after(2s, [&] { ran.push_back("tieB"); });

    // A timer due exactly at the end of the advance still runs, so both ties at 2 s are included
    // and the one at 3 s stays active.
    actor.advance(2s);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "tieA", "tieB"}));
    EXPECT_TRUE(late.isActive());
    EXPECT_FALSE(first.isActive());

    actor.advance(1s);
    EXPECT_EQ(ran.back(), "late");
}

TEST(ManualMainActor, ClockReadsEachTimersDueTimeWhileItRuns) {
    ManualMainActor actor;
    const auto start = actor.now();
    const auto wallStart = actor.wallNow();
    std::vector<std::chrono::steady_clock::duration> seen;
    std::vector<std::chrono::system_clock::duration> wallSeen;
    auto a = actor.after(500ms, [&] {
        // During one advance of 10 s the clock stops at each due time, so the callbacks read 500
        // ms and 1500 ms and not the end time. The wall clock moves in step.
        seen.push_back(actor.now() - start);
        wallSeen.push_back(actor.wallNow() - wallStart);
    });
    auto b = actor.after(1500ms, [&] { seen.push_back(actor.now() - start); });
    actor.advance(10s);
    EXPECT_EQ(seen, (std::vector<std::chrono::steady_clock::duration>{500ms, 1500ms}));
    EXPECT_EQ(wallSeen.front(), 500ms);
    EXPECT_EQ(actor.now() - start, 10s);
    EXPECT_EQ(actor.wallNow() - wallStart, 10s);
}

TEST(ManualMainActor, CancelledOrDroppedTimersNeverRun) {
    ManualMainActor actor;
    int runs = 0;
    auto cancelled = actor.after(1s, [&] { ++runs; });
    cancelled.cancel();
    {
        auto dropped = actor.after(1s, [&] { ++runs; });
    }
    TimerHandle moved = actor.after(1s, [&] { ++runs; });
    TimerHandle replaced = actor.after(1s, [&] { runs += 100; });
    // Two of the four timers are already gone. This assignment drops the one that would add 100
    // and keeps the one that adds 1, so a total of 1 proves both halves of the move.
    replaced = std::move(moved);  // cancels the timer `replaced` held
    actor.advance(5s);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST(ManualMainActor, WorkScheduledByWorkRunsWithinTheSameAdvance) {
    ManualMainActor actor;
    std::vector<std::string> ran;
    // Declared outside the callback, since a handle local to it would cancel the timer as the
    // callback returned.
    TimerHandle inner;
    auto outer = actor.after(1s, [&] {
        ran.push_back("outer");
        actor.post([&] { ran.push_back("posted"); });
        // Counted from the moment the outer timer ran, so it is due at 2 s, beyond the first
        // advance. The posted item has no delay and runs within it.
        inner = actor.after(1s, [&] { ran.push_back("inner"); });
    });
    actor.advance(1s);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "posted"}));
    actor.advance(1s);
    EXPECT_EQ(ran.back(), "inner");
}

TEST(ManualMainActor, DebounceFiresOnceAfterTheLastReschedule) {
    ManualMainActor actor;
    int saves = 0;
    TimerHandle pending;
    for (int i = 0; i < 10; ++i) {  // ten changes within half a second
        // Assigning the new handle cancels the previous timer, so each change pushes the save
        // back.
        pending = actor.after(1s, [&] { ++saves; });
        actor.advance(50ms);
    }
    // The last timer was set at 450 ms and is due at 1450 ms. The loop ended at 500 ms, so 949 ms
    // lead to 1449 ms, just short of it.
    actor.advance(949ms);
    EXPECT_EQ(saves, 0);
    actor.advance(1ms);
    EXPECT_EQ(saves, 1);
}

TEST(ManualMainActor, PostFromAnotherThreadIsRunByWaitForPosted) {
    ManualMainActor actor;
    // Plain flags are enough, because the posted work runs on this thread inside waitForPosted and
    // not on the worker.
    bool ran = false;
    bool onMain = false;
    std::thread worker([&] {
        actor.post([&] {
            ran = true;
            onMain = actor.isMainThread();
        });
    });
    EXPECT_TRUE(actor.waitForPosted(5s));
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
}

// Installing nests: when the inner actor ends, the outer one is current again, and after the last
// one none is installed.
TEST(ManualMainActor, InstallsItselfForItsLifetime) {
    {
        ManualMainActor outer;
        {
            ManualMainActor inner;
            EXPECT_EQ(&MainActor::current(), &inner.asMainActor());
        }
        EXPECT_EQ(&MainActor::current(), &outer.asMainActor());
    }
    EXPECT_FALSE(MainThread::isInstalled());
}

TEST(MainActor, PostIfPresentReachesTheInstalledActorAndDropsWorkWithoutOne) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
    bool ran = false;
    // The closure holds the last reference to the token, so its expiry shows that the refused work
    // was destroyed and not stored.
    auto work = [&ran, token = std::move(token)] { ran = true; };
    EXPECT_FALSE(MainThread::postIfPresent(std::move(work)));
    EXPECT_TRUE(held.expired()) << "dropped work is released at once";

    ManualMainActor actor;
    // True means the actor accepted the work, not that it has run; that takes runPending on the
    // main thread.
    std::thread worker([&] { EXPECT_TRUE(MainThread::postIfPresent([&] { ran = true; })); });
    worker.join();
    actor.runPending();
    EXPECT_TRUE(ran);
}

TEST(MainActor, KnowsItsThread) {
    EXPECT_FALSE(MainThread::isOnMainThread()) << "without an actor no thread is the main one";
    ManualMainActor actor;
    EXPECT_TRUE(MainThread::isOnMainThread());
    bool workerIsMain = true;
    // The thread is joined at once, so its answer is there before it is read.
    std::thread([&] {
        workerIsMain = MainThread::isOnMainThread() || actor.isMainThread();
    }).join();
    EXPECT_FALSE(workerIsMain);
}

#ifndef NDEBUG
TEST(MainActorDeathTest, AStoreEntryOffTheMainThreadStopsADebugBuild) {
    ManualMainActor actor;
    MainThread::assertOnMainThread();  // the main thread passes
    // The offending thread starts inside the death check, which runs its statement in a child
    // process, so the abort does not end the test run.
    EXPECT_DEATH(std::thread([] { MainThread::assertOnMainThread(); }).join(), "");
}
#endif
