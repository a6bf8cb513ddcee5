// Work on the main actor that waits: a coroutine that sleeps on the main
// actor's continuous clock and runs its blocking steps on background work,
// coming back to the main thread after each. The jump and the glance are such
// tasks, and tests drive them on the manual main actor's virtual clock.
//
//     MainTask<bool> settle(Request request) {
//         for (int attempt = 0; attempt < 10; ++attempt) {
//             auto probing = onBackground([request] { return probe(request); });
//             if (co_await probing) {
//                 co_return true;
//             }
//             co_await sleepFor(100ms);
//         }
//         co_return false;
//     }
//     running_ = startMainTask(settle(request), self_.bind([](Owner& self, bool settled) {...}));
//
// Cancelling is cooperative: a cancelled task's sleep ends at once and later
// sleeps do not wait, a sleep ended so counts as finished (the code after it
// runs), a blocking step still runs to its end, and the task asks
// `co_await taskCancelled()` where it should stop early. Dropping the handle
// abandons the task instead: it is never resumed again and its frame goes at
// once, or when a blocking step under way returns.
//
// Coroutine parameters are copied into the frame, so a task takes its inputs
// by value; a lambda coroutine's captures are not, so tasks are functions.
//
// One rule for GCC 12, which destroys a temporary that has a destructor
// twice when it is part of an awaited expression: await names, never
// temporaries (`auto read = onBackground(...); auto text = co_await read;`).
// Steps and tasks can only be awaited by name, so the compiler keeps to it
// for them; other temporaries (a string built for an argument) are named
// first by hand.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

namespace mainTask {

struct PromiseBase;

/// A blocking step with its result.
class StepBase {
  public:
    virtual ~StepBase() = default;
    virtual void run() = 0;
};

/// What the frames of one started task share. Lives on the main thread but
/// for the references that background steps hold.
class State : public std::enable_shared_from_this<State> {
  public:
    ~State();

    /// Resumes the frame where it waits, on the main thread. A frame found
    /// abandoned is destroyed instead.
    void resume();
    void sleepFor(Duration delay, std::coroutine_handle<> frame);
    void beganBackgroundStep(std::coroutine_handle<> frame);
    /// Runs the step on background work, then resumes the frame.
    void startStep(StepBase* step, const std::string* queue);
    void endedBackgroundStep();
    void cancel();
    void abandon();

    std::coroutine_handle<> root;
    PromiseBase* rootPromise = nullptr;
    bool cancelled = false;
    bool finished = false;
    bool abandoned = false;

  private:
    void destroyFrame();

    std::coroutine_handle<> waiting_;
    TimerHandle sleep_;
    bool running_ = false;
    bool onBackground_ = false;
};

struct PromiseBase {
    State* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr failure;

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> frame) noexcept {
            PromiseBase& promise = frame.promise();
            if (promise.continuation) {
                return promise.continuation;
            }
            promise.state->finished = true;
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;
    template <class From>
    void return_value(From&& from) {
        value.emplace(std::forward<From>(from));
    }
    T take() { return std::move(*value); }
};

template <>
struct ValuePromise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() {}
};

/// A step's result carried from a worker back to its frame.
template <class T>
struct Outcome {
    std::optional<T> value;
    template <class Work>
    void produce(Work& work) {
        value.emplace(work());
    }
    T take() { return std::move(*value); }
};

template <>
struct Outcome<void> {
    template <class Work>
    void produce(Work& work) {
        work();
    }
    void take() {}
};

template <class Promise>
struct TaskAwaiter {
    std::coroutine_handle<Promise> frame;
    bool await_ready() const noexcept { return false; }
    template <class Parent>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Parent> parent) noexcept {
        frame.promise().state = parent.promise().state;
        frame.promise().continuation = parent;
        return frame;
    }
    decltype(auto) await_resume() {
        if (frame.promise().failure) {
            std::rethrow_exception(frame.promise().failure);
        }
        return frame.promise().take();
    }
};

struct SleepAwaiter {
    Duration delay;
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> frame) {
        State& state = *frame.promise().state;
        if (state.cancelled) {
            return false;
        }
        state.sleepFor(delay, frame);
        return true;
    }
    void await_resume() const noexcept {}
};

struct CancelledAwaiter {
    bool cancelled = false;
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> frame) noexcept {
        cancelled = frame.promise().state->cancelled;
        return false;
    }
    bool await_resume() const noexcept { return cancelled; }
};

template <class Work>
class Step final : public StepBase {
  public:
    using Result = std::invoke_result_t<Work&>;
    explicit Step(Work work) : work_(std::move(work)) {}
    void run() override {
        try {
            outcome_.produce(work_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    Result take() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return outcome_.take();
    }

  private:
    Work work_;
    Outcome<Result> outcome_;
    std::exception_ptr failure_;
};

template <class Work>
class BackgroundStep;

template <class Work>
struct StepAwaiter {
    BackgroundStep<Work>* step;
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> frame) {
        State& state = *frame.promise().state;
        state.beganBackgroundStep(frame);
        state.startStep(&step->step_, step->queue_ ? &*step->queue_ : nullptr);
    }
    decltype(auto) await_resume() { return step->step_.take(); }
};

}  // namespace mainTask

/// A coroutine that runs on the main actor. Lazy: it starts when a task
/// awaits it (once) or when startMainTask starts it, and it shares the
/// cancelling of the task that awaits it.
template <class T = void>
class [[nodiscard]] MainTask {
  public:
    struct promise_type : mainTask::ValuePromise<T> {
        MainTask get_return_object() {
            return MainTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };

    MainTask(MainTask&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    MainTask& operator=(MainTask&&) = delete;
    MainTask(const MainTask&) = delete;
    ~MainTask() {
        if (auto frame = std::exchange(frame_, {})) {
            frame.destroy();
        }
    }

    /// Awaited by name only (see the rule at the top of this file).
    auto operator co_await() & noexcept { return mainTask::TaskAwaiter<promise_type>{frame_}; }

    /// Hands the frame over to whoever starts it.
    std::coroutine_handle<promise_type> release() { return std::exchange(frame_, {}); }

  private:
    explicit MainTask(std::coroutine_handle<promise_type> frame) : frame_(frame) {}
    std::coroutine_handle<promise_type> frame_;
};

/// Waits `delay` on the main actor's continuous clock, or less once the task
/// is cancelled. Either way it counts as finished.
inline auto sleepFor(Duration delay) {
    return mainTask::SleepAwaiter{delay};
}

/// Whether the task has been cancelled.
inline auto taskCancelled() {
    return mainTask::CancelledAwaiter{};
}

namespace mainTask {
/// A step made by onBackground, awaited by name, once.
template <class Work>
class BackgroundStep {
  public:
    BackgroundStep(Work work, std::optional<std::string> queue)
        : step_(std::move(work)), queue_(std::move(queue)) {}
    BackgroundStep(const BackgroundStep&) = delete;
    auto operator co_await() & noexcept { return StepAwaiter<Work>{this}; }

  private:
    friend struct StepAwaiter<Work>;
    Step<Work> step_;
    std::optional<std::string> queue_;
};
}  // namespace mainTask

/// A blocking step: awaiting it runs `work` on background work and resumes
/// with its result on the main thread; what it throws is thrown there. With
/// a queue name, it runs after the earlier work of that serial queue.
template <class Work>
[[nodiscard]] mainTask::BackgroundStep<Work> onBackground(
    Work work, std::optional<std::string> queue = std::nullopt) {
    return {std::move(work), std::move(queue)};
}

/// A started task. Dropping it, or abandon(), abandons the task. Main thread.
class [[nodiscard]] MainTaskHandle {
  public:
    MainTaskHandle() = default;
    explicit MainTaskHandle(std::shared_ptr<mainTask::State> state) : state_(std::move(state)) {}
    MainTaskHandle(MainTaskHandle&&) noexcept = default;
    MainTaskHandle& operator=(MainTaskHandle&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~MainTaskHandle() { abandon(); }

    /// Ends the current sleep and every later one at once.
    void cancel() {
        if (state_) {
            state_->cancel();
        }
    }
    void abandon() {
        if (auto state = std::move(state_)) {
            state->abandon();
        }
    }
    /// True from the start until the task has returned or been abandoned.
    bool isRunning() const { return state_ && !state_->finished && !state_->abandoned; }
    bool isCancelled() const { return state_ && state_->cancelled; }

  private:
    std::shared_ptr<mainTask::State> state_;
};

namespace mainTask {
MainTaskHandle launch(std::coroutine_handle<> root, PromiseBase& promise);

template <class T, class Deliver>
MainTask<void> delivering(MainTask<T> task, Deliver deliver) {
    if constexpr (std::is_void_v<T>) {
        co_await task;
        deliver();
    } else {
        auto result = co_await task;
        deliver(std::move(result));
    }
}

template <class T>
MainTaskHandle start(MainTask<T> task);
}  // namespace mainTask

/// Starts `task` on the main actor with the work posted there now; a task
/// that ends hands its result to `deliver` there. What the task throws is
/// written to the system log instead. Main thread.
template <class T, class Deliver>
MainTaskHandle startMainTask(MainTask<T> task, Deliver deliver) {
    return mainTask::start(mainTask::delivering(std::move(task), std::move(deliver)));
}

inline MainTaskHandle startMainTask(MainTask<void> task) {
    return mainTask::start(std::move(task));
}

namespace mainTask {
template <class T>
MainTaskHandle start(MainTask<T> task) {
    auto frame = task.release();
    PromiseBase& promise = frame.promise();
    return launch(frame, promise);
}
}  // namespace mainTask

}  // namespace brimlatch
