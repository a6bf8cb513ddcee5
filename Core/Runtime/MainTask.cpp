#include "Core/Runtime/MainTask.hpp"

#include "Core/Runtime/MainActor.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::mainTask {

State::~State() {
    // Reached on a worker only when the main actor went away while a step
    // ran; the frame's destruction then cannot wait for the main thread.
    destroyFrame();
}

void State::destroyFrame() {
    sleep_.cancel();
    waiting_ = {};
    if (auto frame = std::exchange(root, {})) {
        rootPromise = nullptr;
        frame.destroy();
    }
}

void State::resume() {
    if (!waiting_) {
        return;  // destroyed meanwhile
    }
    if (abandoned) {
        destroyFrame();
        return;
    }
    auto keep = shared_from_this();  // the task may drop its own handle
    running_ = true;
    std::exchange(waiting_, {}).resume();
    running_ = false;
    if (finished) {
        if (rootPromise && rootPromise->failure) {
            try {
                std::rethrow_exception(rootPromise->failure);
            } catch (const std::exception& error) {
                systemLog(std::string("main task failed: ") + error.what());
            } catch (...) {
                systemLog("main task failed");
            }
        }
        destroyFrame();
    } else if (abandoned && !onBackground_) {
        destroyFrame();
    }
}

void State::sleepFor(Duration delay, std::coroutine_handle<> frame) {
    waiting_ = frame;
    sleep_ = MainActor::current().after(delay, [weak = weak_from_this()] {
        if (auto state = weak.lock()) {
            state->resume();
        }
    });
}

void State::beganBackgroundStep(std::coroutine_handle<> frame) {
    waiting_ = frame;
    onBackground_ = true;
}

void State::startStep(StepBase* step, const std::string* queue) {
    // The step lives in the frame, which an abandoned task keeps until the
    // step is back; the worker keeps the state, and so the frame, alive.
    auto work = [step, keep = shared_from_this()]() mutable {
        step->run();
        MainThread::postIfPresent([keep = std::move(keep)] { keep->endedBackgroundStep(); });
    };
    if (queue) {
        BackgroundWork::current().runSerially(*queue, std::move(work));
    } else {
        BackgroundWork::current().run(std::move(work));
    }
}

void State::endedBackgroundStep() {
    onBackground_ = false;
    resume();
}

void State::cancel() {
    MainThread::assertOnMainThread();
    if (cancelled || finished || abandoned) {
        return;
    }
    cancelled = true;
    if (sleep_.isActive()) {
        sleep_.cancel();
        // Resumed from the main actor's queue, not from inside the caller,
        // which may be in the middle of changing what the task reads.
        MainActor::current().post([weak = weak_from_this()] {
            if (auto state = weak.lock()) {
                state->resume();
            }
        });
    }
}

void State::abandon() {
    MainThread::assertOnMainThread();
    abandoned = true;
    if (!running_ && !onBackground_) {
        destroyFrame();
    }
}

MainTaskHandle launch(std::coroutine_handle<> root, PromiseBase& promise) {
    MainThread::assertOnMainThread();
    auto state = std::make_shared<State>();
    state->root = root;
    state->rootPromise = &promise;
    promise.state = state.get();
    state->beganBackgroundStep(root);  // waits for the start below as for a step
    MainActor::current().post([weak = std::weak_ptr<State>(state)] {
        if (auto state = weak.lock()) {
            state->endedBackgroundStep();
        }
    });
    return MainTaskHandle(std::move(state));
}

}  // namespace brimlatch::mainTask
