// The one place where work leaves the main thread: blocking reads (helper
// processes, files that may sit on a hung mount) run on a small pool of
// worker threads, and their results come back with MainThread::postIfPresent.
// Work that must not overlap names a serial queue: items of one queue run one
// at a time, in the order they were given.
//
// The application starts one and stops it at quit, which joins every worker;
// tests drain it. Workers are started on demand, so an idle pool costs no
// threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brimlatch {

class BackgroundWork {
  public:
    static constexpr std::size_t defaultThreads = 4;

    explicit BackgroundWork(std::size_t maxThreads = defaultThreads);
    /// Stops first.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    /// Runs `work` on a worker soon. Any thread. Dropped after stop().
    void run(std::function<void()> work);
    /// Runs `work` after every item given before to the queue named `queue`
    /// has finished, never beside one of them. Any thread.
    void runSerially(const std::string& queue, std::function<void()> work);

    /// Runs `read` on a worker and hands its result to `deliver` on the main
    /// actor. When the main actor is gone by then, `deliver` is dropped on
    /// the worker: it must hold nothing that only the main thread may
    /// release (bind it with WeakSelf).
    template <class Read, class Deliver>
    void runThenPost(Read read, Deliver deliver) {
        run(readThenPost(std::move(read), std::move(deliver)));
    }
    /// runThenPost on the serial queue named `queue`: results come back in
    /// the order the reads were given.
    template <class Read, class Deliver>
    void runSeriallyThenPost(const std::string& queue, Read read, Deliver deliver) {
        runSerially(queue, readThenPost(std::move(read), std::move(deliver)));
    }

    /// Waits until nothing is queued or running any more, including work
    /// queued while waiting. For tests; never call it from a worker.
    void drain();
    /// Refuses new work, drops the work not yet started, waits for the work
    /// running now and joins every worker. Called at quit; does nothing the
    /// second time. Never call it from a worker.
    void stop();
    bool isStopped() const;

    /// The installed instance, as MainActor::current(); stops the program
    /// when none is installed.
    static BackgroundWork& current();
    static bool isInstalled();
    static void install(BackgroundWork* work);

  private:
    /// MainThread::postIfPresent, kept out of this header so that its many
    /// includers do not recompile with the actor's.
    static void postToMainActor(std::function<void()> work);

    template <class Read, class Deliver>
    static std::function<void()> readThenPost(Read read, Deliver deliver) {
        return [read = std::move(read), deliver = std::move(deliver)]() mutable {
            postToMainActor([deliver = std::move(deliver), result = read()]() mutable {
                deliver(std::move(result));
            });
        };
    }

    struct Job {
        std::optional<std::string> queue;
        std::function<void()> work;
    };

    void enqueue(Job job);
    void workerLoop();
    void finished(const std::optional<std::string>& queue);

    const std::size_t maxThreads_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> ready_;                                          // guarded
    std::map<std::string, std::deque<std::function<void()>>> held_;  // guarded: busy queues
    std::vector<std::thread> threads_;                               // guarded
    std::size_t waiting_ = 0;                                        // guarded
    std::size_t running_ = 0;                                        // guarded
    bool stopping_ = false;                                          // guarded
};

}  // namespace brimlatch
