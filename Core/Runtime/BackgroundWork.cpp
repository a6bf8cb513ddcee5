/*
 * Runs queued work on worker threads, started as needed up to a limit. enqueue() puts a job in
 * ready_, or its work in held_ when its serial queue is busy; workerLoop() takes jobs from the
 * front of ready_ and runs them with the lock released. After each job, finished() moves the next
 * item of that queue into ready_ and wakes drain() when nothing is left.
 */
#include "Core/Runtime/BackgroundWork.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "Core/Runtime/MainThread.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {
std::atomic<BackgroundWork*> installed{nullptr};
}

// A limit of 0 becomes 1, as enqueue() could otherwise never start a worker.
BackgroundWork::BackgroundWork(std::size_t maxThreads)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1) {}

BackgroundWork::~BackgroundWork() {
    stop();
}

void BackgroundWork::run(std::function<void()> work) {
    enqueue(Job{std::nullopt, std::move(work)});
}

void BackgroundWork::runSerially(const std::string& queue, std::function<void()> work) {
    enqueue(Job{queue, std::move(work)});
}

void BackgroundWork::enqueue(Job job) {
    std::unique_lock guard(lock_);
    if (stopping_) {
        guard.unlock();
        return;  // what the work holds is released here, outside the lock
    }
    if (job.queue) {
        // An entry in held_ marks the queue as busy. With A then B given to one queue, A creates
        // the entry and goes to ready_, while B waits in the entry's list until A has finished.
        auto [busy, first] = held_.try_emplace(*job.queue);
        if (!first) {
            busy->second.push_back(std::move(job.work));
            return;
        }
    }
    ready_.push_back(std::move(job));
    // A waiting worker takes one ready item; more items than waiting workers
    // need another worker while there is room for one.
    if (ready_.size() > waiting_ && threads_.size() < maxThreads_) {
        threads_.emplace_back([this] { workerLoop(); });
    }
    wake_.notify_one();
}

void BackgroundWork::workerLoop() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++waiting_;
        wake_.wait(guard, [this] { return stopping_ || !ready_.empty(); });
        --waiting_;
        if (stopping_) {
            return;
        }
        Job job = std::move(ready_.front());
        ready_.pop_front();
        ++running_;
        guard.unlock();
        try {
            job.work();
        } catch (const std::exception& error) {
            systemLog(std::string("background work failed: ") + error.what());
        } catch (...) {
            systemLog("background work failed");
        }
        job.work = nullptr;  // what it captured goes before the next item runs
        guard.lock();
        --running_;
        finished(job.queue);
    }
}

void BackgroundWork::finished(const std::optional<std::string>& queue) {
    if (queue) {
        auto busy = held_.find(*queue);
        // stop() may have emptied held_ while the job ran, so the entry can be missing.
        if (busy != held_.end()) {
            if (busy->second.empty()) {
                held_.erase(busy);
            } else {
                // The entry stays, so the queue remains busy. No notify is needed, since the
                // calling worker looks at ready_ again before it waits.
                ready_.push_back(Job{queue, std::move(busy->second.front())});
                busy->second.pop_front();
            }
        }
    }
    // held_ needs no check: a busy queue has an item in ready_ or running.
    if (running_ == 0 && ready_.empty()) {
        idle_.notify_all();
    }
}

void BackgroundWork::drain() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return stopping_ || (running_ == 0 && ready_.empty()); });
}

void BackgroundWork::stop() {
    std::deque<Job> dropped;
    std::map<std::string, std::deque<std::function<void()>>> droppedHeld;
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        dropped.swap(ready_);
        droppedHeld.swap(held_);
        // The threads are joined from a local list with the lock free, because a worker must take
        // the lock again to see stopping_ and return.
        threads.swap(threads_);
    }
    wake_.notify_all();
    idle_.notify_all();
    // What the dropped work holds goes now, not after the running work.
    dropped.clear();
    droppedHeld.clear();
    for (auto& thread : threads) {
        thread.join();
    }
}

bool BackgroundWork::isStopped() const {
    std::lock_guard guard(lock_);
    return stopping_;
}

void BackgroundWork::postToMainActor(std::function<void()> work) {
    MainThread::postIfPresent(std::move(work));
}

BackgroundWork& BackgroundWork::current() {
    BackgroundWork* work = installed.load(std::memory_order_acquire);
    if (!work) {
        // Work started before the application wired its workers would have
        // nowhere to run and nobody to join it.
        systemLog("no background work installed");
        std::abort();
    }
    return *work;
}

bool BackgroundWork::isInstalled() {
    return installed.load(std::memory_order_acquire) != nullptr;
}

// Keeps the pointer without owning it. The release store pairs with the acquire load in current(),
// so a thread that sees the pointer also sees the finished object.
void BackgroundWork::install(BackgroundWork* work) {
    installed.store(work, std::memory_order_release);
}

}  // namespace brimlatch
