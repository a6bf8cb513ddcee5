// The screens covered by a full-screen window, kept up to date while the user
// wants panels hidden over full-screen windows. It looks only at what is on
// screen, not at which application owns a window.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/FullScreenWindows.hpp"
#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch {

class FullScreenWatcher {
  public:
    using Screens = std::function<std::vector<ScreenDescription>()>;

    /// Reads `windows` (which must outlive the watcher) and the screens of
    /// `screens` at each refresh.
    FullScreenWatcher(FullScreenWindows& windows, Screens screens);
    ~FullScreenWatcher();
    FullScreenWatcher(const FullScreenWatcher&) = delete;
    FullScreenWatcher& operator=(const FullScreenWatcher&) = delete;

    /// Display identifiers of the covered screens.
    const std::set<std::string>& coveredScreenIDs() const { return coveredScreenIDs_; }
    /// Called after coveredScreenIDs() changed through a refresh.
    std::function<void()> onChange;

    /// Begins watching and refreshes at once; a second call does nothing.
    void start();
    /// Stops watching and empties the set, without calling onChange.
    void stop();
    bool isWatching() const { return watching_; }

  private:
    void refresh();

    FullScreenWindows& windows_;
    Screens screens_;
    std::set<std::string> coveredScreenIDs_;
    bool watching_ = false;
};

}  // namespace brimlatch
