// The application's threads for the length of a run: the main actor on Qt's
// event loop and the background workers, installed while this object lives.
// Destroying it is the quit: posting to the main actor ends first, then the
// workers' running reads finish (their results are dropped) and are joined,
// and so are the threads of socket queues that ended by themselves.
#pragma once

#include "App/Shell/QtMainActor.hpp"
#include "Core/Runtime/BackgroundWork.hpp"

namespace brimlatch {

class AppRuntime {
  public:
    /// Create on the thread that runs the event loop, after the application
    /// object.
    AppRuntime();
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    QtMainActor& mainActor() { return mainActor_; }
    BackgroundWork& background() { return background_; }

  private:
    QtMainActor mainActor_;
    BackgroundWork background_;
};

}  // namespace brimlatch
