// Whether an update waits to be installed: the tray icon turns orange and the
// update item offers to restart now. Fed by the updater's delegate. Main
// actor only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace brimlatch {

class UpdateNotice {
  public:
    /// The tray icon's tint while an update waits (the system orange).
    static constexpr unsigned attentionColour = 0xFF9500;

    const std::optional<std::string>& readyVersion() const { return readyVersion_; }
    const std::function<void()>& install() const { return install_; }
    /// Told after every change.
    std::function<void()> onChange;

    /// An update waits: replaces any earlier version and installer.
    void updateReady(std::string version, std::function<void()> install);
    /// Nothing waits any more.
    void clear();

  private:
    std::optional<std::string> readyVersion_;
    std::function<void()> install_;
};

/// The updater's two reactions, reported into a notice.
class UpdateNoticeDelegate {
  public:
    explicit UpdateNoticeDelegate(UpdateNotice& notice) : notice_(notice) {}

    /// The updater will install `version` when the application quits;
    /// `installNow` installs it at once. Answers true: the notice takes over
    /// telling the user.
    bool willInstallOnQuit(const std::string& version, std::function<void()> installNow);
    /// The updater gave up; the error itself is not shown.
    void didAbort();

  private:
    UpdateNotice& notice_;
};

/// This desktop has no software-update framework: the stand-in checks
/// nothing and never offers an update.
class StandInUpdater {
  public:
    explicit StandInUpdater(UpdateNoticeDelegate& delegate) : delegate_(delegate) {}
    /// What the "Check for Updates…" item does: nothing is ever found.
    void checkForUpdates() {}
    UpdateNoticeDelegate& delegate() const { return delegate_; }

  private:
    UpdateNoticeDelegate& delegate_;
};

}  // namespace brimlatch
