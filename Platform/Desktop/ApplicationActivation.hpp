// Word that the user brought another application to the front, for
// whatever watches the frontmost application without polling it.
#pragma once

#include <functional>
#include <memory>

namespace brimlatch {

class ApplicationActivation {
  public:
    virtual ~ApplicationActivation() = default;
    /// Calls `onActivate` on the main actor each time the active window
    /// comes to belong to another process, until stopped. A second call
    /// while watching does nothing. Main thread.
    virtual void startWatching(std::function<void()> onActivate) = 0;
    virtual void stopWatching() = 0;

    /// The desktop of the display named by DISPLAY, else a stand-in that
    /// never tells of an activation.
    static std::unique_ptr<ApplicationActivation> system();
};

class NoApplicationActivation : public ApplicationActivation {
  public:
    void startWatching(std::function<void()>) override {}
    void stopWatching() override {}
};

}  // namespace brimlatch
