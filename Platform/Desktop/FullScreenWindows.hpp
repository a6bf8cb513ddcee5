// The desktop's full-screen windows, and word of the changes after which they
// should be read again (another window activated, another desktop shown).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch {

class FullScreenWindows {
  public:
    virtual ~FullScreenWindows() = default;
    /// The bounds of the shown, ordinary windows in full-screen state, in
    /// stacking order. Call on the main thread.
    virtual std::vector<ServerRect> windows() = 0;
    /// Calls `onChange` on the main actor after each change that may have
    /// changed the list, until stopped. A second call while watching does
    /// nothing.
    virtual void startWatching(std::function<void()> onChange) = 0;
    virtual void stopWatching() = 0;

    /// The desktop's windows on the display named by DISPLAY, else a
    /// stand-in that knows none.
    static std::unique_ptr<FullScreenWindows> system();
};

class NoFullScreenWindows : public FullScreenWindows {
  public:
    std::vector<ServerRect> windows() override { return {}; }
    void startWatching(std::function<void()>) override {}
    void stopWatching() override {}
};

}  // namespace brimlatch
