/*
 * Checks the coroutine tasks of the main thread: when they start, how they sleep, how they run
 * blocking steps on workers, and how they end by finishing, failing, being cancelled or being
 * abandoned. A started task first runs when the actor does. It then goes on when the clock is
 * advanced past its sleep or the background is drained after a step. The test coroutines write to
 * a log the test owns. Cancelling lets a task run on to its end with its sleeps cut short, whereas
 * dropping the handle or abandoning it means the task never resumes.
 */
#include "Core/Runtime/MainTask.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/MainThread.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::ManualMainActor;

// What a task did, in order, as the test reads it afterwards.
using Log = std::vector<std::string>;

// Counts its own destruction, to see when a frame goes.
struct FrameWitness {
    // Keeps a reference to the caller's counter, so the counter must outlive the coroutine frame
    // that holds the witness.
    explicit FrameWitness(int& destroyed) : destroyed(destroyed) {}
    ~FrameWitness() { ++destroyed; }
    int& destroyed;
};

// The frame keeps a reference to the log across the sleep. Tests therefore declare the log before
// the handle, so that the handle, and the task with it, goes first.
MainTask<int> sleepsThenAnswers(Log& log, Duration delay, int answer) {
    log.push_back("before");
    co_await sleepFor(delay);
    log.push_back("after");
    co_return answer;
}

MainTask<void> pollsThreeTimes(Log& log, int& destroyed) {
    FrameWitness witness(destroyed);
    for (int poll = 0; poll < 3; ++poll) {
        co_await sleepFor(1s);
        // Cancelling is reported, not enforced: the loop notes it and goes on, so a cancelled task
        // still completes its three polls.
        log.push_back(std::string("poll ") + std::to_string(poll) +
                      ((co_await taskCancelled()) ? " cancelled" : ""));
    }
}

TEST(MainTask, StartsOnceTheMainActorRunsAndWakesWhenItsSleepIsDue) {
    ManualMainActor actor;
    Log log;
    std::optional<int> delivered;
    auto handle =
        startMainTask(sleepsThenAnswers(log, 2s, 7), [&](int answer) { delivered = answer; });
    // Starting a task does not run its body up to the first sleep; that happens once the actor
    // runs.
    EXPECT_TRUE(log.empty());
    actor.runPending();
    EXPECT_EQ(log, Log{"before"});
    actor.advance(1999ms);
    EXPECT_EQ(log, Log{"before"});
    EXPECT_TRUE(handle.isRunning());
    actor.advance(1ms);
    EXPECT_EQ(log, (Log{"before", "after"}));
    EXPECT_EQ(delivered, 7);
    EXPECT_FALSE(handle.isRunning());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST(MainTask, ACancelledSleepEndsAtOnceAndCountsAsFinished) {
    ManualMainActor actor;
    Log log;
    int destroyed = 0;
    bool finished = false;
    auto handle = startMainTask(pollsThreeTimes(log, destroyed), [&] { finished = true; });
    actor.advance(1s);
    EXPECT_EQ(log, Log{"poll 0"});
    handle.cancel();
    EXPECT_EQ(log, Log{"poll 0"});  // not resumed from inside cancel()
    actor.runPending();             // no time passes
    // The cancelled sleep ends early, and the next one, begun after cancelling, ends at once as
    // well. Both remaining polls therefore happen with the clock still at 1 s.
    EXPECT_EQ(log, (Log{"poll 0", "poll 1 cancelled", "poll 2 cancelled"}));
    EXPECT_TRUE(finished);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(handle.isCancelled());
}

TEST(MainTask, DroppingTheHandleDuringASleepDestroysTheFrameAndItsTimer) {
    ManualMainActor actor;
    Log log;
    int destroyed = 0;
    bool finished = false;
    {
        auto handle = startMainTask(pollsThreeTimes(log, destroyed), [&] { finished = true; });
        // The first sleep ended at 1 s and the second is due at 2 s, so the task is dropped in the
        // middle of a sleep with one timer pending.
        actor.advance(1500ms);
        EXPECT_EQ(actor.activeTimerCount(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    actor.advance(10s);
    EXPECT_EQ(log, Log{"poll 0"});
    // A dropped task does not report that it finished, unlike a cancelled one.
    EXPECT_FALSE(finished);
}

TEST(MainTask, ATaskDroppedBeforeItStartsNeverRuns) {
    ManualMainActor actor;
    Log log;
    {
        auto handle = startMainTask(sleepsThenAnswers(log, 1s, 1), [](int) {});
    }
    actor.advance(2s);
    EXPECT_TRUE(log.empty());
}

MainTask<std::string> readsOffTheMainThread(std::thread::id mainThread, bool& resumedOnMain) {
    // The thread id is captured by copy because the lambda runs on another thread, where the
    // caller's own id has to be compared with it.
    auto reading = onBackground([mainThread] {
        return std::this_thread::get_id() == mainThread ? std::string("main") : "worker";
    });
    auto answer = co_await reading;
    resumedOnMain = MainThread::isOnMainThread();
    co_return answer;
}

TEST(MainTask, ABlockingStepRunsOnAWorkerAndResumesOnTheMainThread) {
    ManualMainActor actor;
    bool resumedOnMain = false;
    std::optional<std::string> delivered;
    auto handle = startMainTask(readsOffTheMainThread(std::this_thread::get_id(), resumedOnMain),
                                [&](std::string answer) { delivered = std::move(answer); });
    // This runs the task as far as its step, which queues the step. Draining before that would
    // find nothing to wait for.
    actor.runPending();
    actor.drainBackground();
    EXPECT_EQ(delivered, "worker");
    EXPECT_TRUE(resumedOnMain);
}

MainTask<int> failsOnAWorker() {
    // The return type is spelled out because a lambda that just throws would be deduced to return
    // void, and the task needs an int.
    auto failing = onBackground([]() -> int { throw std::runtime_error("no such pane"); });
    co_return co_await failing;
}

MainTask<std::string> catchesWhatAStepThrew() {
    try {
        auto failing = failsOnAWorker();
        // The exception crosses two awaits on its way here: from the worker into failsOnAWorker,
        // and from that task into this one.
        co_return std::to_string(co_await failing);
    } catch (const std::runtime_error& error) {
        co_return std::string("caught: ") + error.what();
    }
}

TEST(MainTask, WhatAStepThrowsIsThrownWhereItIsAwaitedThroughNestedTasks) {
    ManualMainActor actor;
    std::optional<std::string> delivered;
    auto handle = startMainTask(catchesWhatAStepThrew(),
                                [&](std::string text) { delivered = std::move(text); });
    actor.runPending();
    actor.drainBackground();
    EXPECT_EQ(delivered, "caught: no such pane");
}

TEST(MainTask, WhatATaskDoesNotCatchGoesToTheSystemLog) {
    ManualMainActor actor;
    std::vector<std::string> logged;
    // The sink writes into a local vector, so the previous one has to be put back before the test
    // ends.
    auto previous = setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    bool delivered = false;
    auto handle = startMainTask(failsOnAWorker(), [&](int) { delivered = true; });
    actor.runPending();
    actor.drainBackground();
    setSystemLogSink(previous);
    // A failed task never calls its delivery; it just counts as no longer running.
    EXPECT_FALSE(delivered);
    EXPECT_EQ(logged, std::vector<std::string>{"main task failed: no such pane"});
    EXPECT_FALSE(handle.isRunning());
}

// A step held on its worker until the test lets it go.
struct HeldStep {
    // Shared between the test and the lambda on the worker, so it stays alive until the later of
    // the two lets go.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started = false;
};

MainTask<void> waitsOnAHeldStep(std::shared_ptr<HeldStep> held, int& destroyed, Log& log) {
    FrameWitness witness(destroyed);
    auto waiting = onBackground([held] {
        held->started = true;
        held->released.wait();
    });
    co_await waiting;
    log.push_back("resumed");
}

TEST(MainTask, AnAbandonedTaskKeepsItsFrameUntilTheRunningStepReturnsThenNeverResumes) {
    ManualMainActor actor;
    auto held = std::make_shared<HeldStep>();
    int destroyed = 0;
    Log log;
    auto handle = startMainTask(waitsOnAHeldStep(held, destroyed, log));
    actor.runPending();
    // Waits until a worker is really inside the step, since the test is about abandoning a step
    // that runs and not one still queued.
    while (!held->started) {
        std::this_thread::yield();
    }
    handle.abandon();
    EXPECT_EQ(destroyed, 0);  // the worker still writes into the frame
    held->release.set_value();
    actor.drainBackground();
    // Once the step has returned, the frame is destroyed without being resumed, which is why the
    // log stays empty.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(log.empty());
}

TEST(MainTask, CancellingDuringAStepLetsTheStepFinishAndTheTaskGoOn) {
    ManualMainActor actor;
    auto held = std::make_shared<HeldStep>();
    Log log;
    int destroyed = 0;
    auto handle = startMainTask(waitsOnAHeldStep(held, destroyed, log));
    actor.runPending();
    // Unlike a sleep, a blocking step is not cut short. The task goes on when the step returns by
    // itself, here after the release below.
    handle.cancel();
    held->release.set_value();
    actor.drainBackground();
    EXPECT_EQ(log, Log{"resumed"});
    EXPECT_EQ(destroyed, 1);
}

MainTask<int> innerSleep(Log& log) {
    co_await sleepFor(10s);
    log.push_back(co_await taskCancelled() ? "inner cancelled" : "inner");
    co_return 3;
}

MainTask<int> outerAwaitsInner(Log& log) {
    auto sleeping = innerSleep(log);
    // The outer task is suspended until the inner one returns 3, and its own sleep starts after
    // that.
    int inner = co_await sleeping;
    co_await sleepFor(10s);
    log.push_back("outer");
    co_return inner * 2;
}

TEST(MainTask, ANestedTaskSharesTheCancellingOfTheTaskThatAwaitsIt) {
    ManualMainActor actor;
    Log log;
    std::optional<int> delivered;
    auto handle = startMainTask(outerAwaitsInner(log), [&](int value) { delivered = value; });
    // At 5 s the inner sleep of 10 s is half done. Cancelling the outer handle ends it, and the
    // outer sleep that follows ends at once too, so the result 3 * 2 = 6 arrives without time
    // passing.
    actor.advance(5s);
    handle.cancel();
    actor.runPending();
    EXPECT_EQ(log, (Log{"inner cancelled", "outer"}));
    EXPECT_EQ(delivered, 6);
}

// The text is taken by value so that the frame owns it during the sleep; a reference to the
// caller's temporary would dangle by the time it is doubled.
MainTask<std::string> echoesAfterASleep(std::string text) {
    co_await sleepFor(1s);
    co_return text + text;
}

MainTask<std::string> awaitsWithTemporaries(Log& log) {
    // Steps and tasks that own memory: a frame that destroyed one twice, or
    // lost one, shows under the address sanitiser.
    auto reading = onBackground(
        [text = std::string(64, 'x'), kept = std::make_shared<int>(3)] { return text.size(); });
    auto read = co_await reading;
    log.push_back(std::to_string(read));
    auto echo = echoesAfterASleep(std::string(40, 'y'));
    auto twice = co_await echo;
    log.push_back(std::to_string(twice.size()));
    auto again = echoesAfterASleep(std::string(40, 'z'));
    co_await again;
    co_return twice;
}

TEST(MainTask, StepsAndTasksThatOwnMemoryLiveAndDieOnceWhetherResumedOrAbandoned) {
    ManualMainActor actor;
    Log finished;
    std::optional<std::string> delivered;
    auto whole = startMainTask(awaitsWithTemporaries(finished),
                               [&](std::string text) { delivered = std::move(text); });
    Log abandoned;
    auto dropped = startMainTask(awaitsWithTemporaries(abandoned), [](std::string) {});
    actor.runPending();
    actor.drainBackground();
    // After the first echo at 1 s both tasks are in their second one, due at 2 s. Abandoning here
    // destroys a frame that owns a finished step, a finished task and a sleeping one.
    actor.advance(1500ms);
    dropped.abandon();
    actor.advance(2s);
    EXPECT_EQ(finished, (Log{"64", "80"}));
    EXPECT_EQ(delivered, std::string(80, 'y'));
    // The second echo logs nothing, so the abandoned task has the same entries as the finished
    // one: 64 for the text read, 80 for 40 characters doubled.
    EXPECT_EQ(abandoned, (Log{"64", "80"}));
}

MainTask<bool> readsOnTheQueue(std::atomic<bool>* done) {
    // The second argument names the serial queue on which the step runs.
    auto reading = onBackground([done] { return done->load(); }, "tmux");
    co_return co_await reading;
}

TEST(MainTask, AStepOnASerialQueueRunsAfterTheQueuesEarlierWork) {
    ManualMainActor actor;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> earlierDone = false;
    // This item holds the queue until the release, which comes after the task has queued its step.
    // On the open pool the step could overtake it and read false.
    actor.background().runSerially("tmux", [&] {
        released.wait();
        earlierDone = true;
    });
    std::optional<bool> sawEarlier;
    auto handle = startMainTask(readsOnTheQueue(&earlierDone), [&](bool saw) { sawEarlier = saw; });
    actor.runPending();
    release.set_value();
    actor.drainBackground();
    EXPECT_EQ(sawEarlier, true);
}

// An owner that forgets its task from the task's own delivery, as a jump
// controller does once a jump has landed.
struct Owner {
    MainTaskHandle running;
    int deliveries = 0;
};

TEST(MainTask, AnOwnerMayDropTheHandleFromTheDelivery) {
    ManualMainActor actor;
    Log log;
    Owner owner;
    owner.running = startMainTask(sleepsThenAnswers(log, 1s, 5), [&](int) {
        ++owner.deliveries;
        // Replaces the handle while its task is still in the middle of delivering. The task must
        // cope with losing its handle there and must not deliver twice.
        owner.running = MainTaskHandle();
    });
    actor.advance(1s);
    EXPECT_EQ(owner.deliveries, 1);
    EXPECT_FALSE(owner.running.isRunning());
}

TEST(MainTask, ReplacingAHandleAbandonsTheTaskItHeld) {
    ManualMainActor actor;
    Log first;
    Log second;
    auto handle = startMainTask(sleepsThenAnswers(first, 1s, 1), [](int) {});
    // Lets the first task reach its sleep, so that the assignment below abandons a started task.
    // Its log then ends at "before", though 2 s would have been enough to wake it.
    actor.runPending();
    handle = startMainTask(sleepsThenAnswers(second, 1s, 2), [](int) {});
    actor.advance(2s);
    EXPECT_EQ(first, Log{"before"});
    EXPECT_EQ(second, (Log{"before", "after"}));
}

}  // namespace
}  // namespace brimlatch
