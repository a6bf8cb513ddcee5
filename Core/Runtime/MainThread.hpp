// What code needs of the main actor when it only checks which thread it runs
// on or hands work over from a worker: no actor interface. Most stores' entry
// points and every worker need nothing more, so they are not rebuilt when the
// actor's interface changes, and worker code cannot reach
// `MainActor::current()` without asking for the actor's header on purpose.
// `MainActor` inherits these, so `MainActor::assertOnMainThread()` still reads
// as it did. Any thread.
#pragma once

#include <functional>

namespace brimlatch {

class MainThread {
  public:
    /// Whether a main actor is installed.
    static bool isInstalled();

    /// Posts `work` to the installed actor from any thread. When none is
    /// installed (the application is quitting) the work is dropped, on the
    /// calling thread, and false is answered.
    static bool postIfPresent(std::function<void()> work);

    /// Whether an actor is installed and the calling thread is its main
    /// thread.
    static bool isOnMainThread();
    /// Stops a debug build when called off the main actor's thread. Entry
    /// points of main-actor objects call it; without an installed actor (a
    /// test of a store on its own) every thread counts as the main one.
    static void assertOnMainThread();

  protected:
    MainThread() = default;
    ~MainThread() = default;
};

}  // namespace brimlatch
