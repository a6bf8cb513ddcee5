// Privacy mode: the notch stays shut and silent while the user switches it on
// by hand, and by itself while the screen is mirrored or shared, unless the
// user switched it off during that mirroring or sharing. Main actor only.
#pragma once

#include <functional>
#include <optional>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class UserDefaults;
class DisplayConfiguration;

class PrivacyGuard {
  public:
    enum class Reason { manual, mirroring, screenSharing };

    static constexpr const char* manualKey = "privacyModeOn";
    static constexpr const char* suppressWhenMirroringKey = "privacySuppressWhenMirroring";
    static constexpr auto sharingCheckInterval = std::chrono::seconds(30);

    /// Starts off, detects mirroring and sharing once, then checks sharing
    /// every 30 s and mirroring on every display change. `screenSharingProbe`
    /// defaults to looking for the screen-sharing processes.
    explicit PrivacyGuard(UserDefaults& defaults, DisplayConfiguration* displays = nullptr,
                          std::function<bool()> screenSharingProbe = {});
    ~PrivacyGuard();
    PrivacyGuard(const PrivacyGuard&) = delete;
    PrivacyGuard& operator=(const PrivacyGuard&) = delete;

    bool isActive() const;
    std::optional<Reason> reason() const;

    /// The user's switch. Switching off while mirroring or sharing holds off
    /// the automatic rule until neither is detected any more.
    void setActive(bool on);

    bool isManuallyOn() const { return isManuallyOn_; }
    /// Saves the value and calls `onChange`, even when it did not change.
    void setManuallyOn(bool on);
    bool suppressWhenMirroring() const { return suppressWhenMirroring_; }
    /// Saves the value and calls `onChange`, even when it did not change.
    void setSuppressWhenMirroring(bool suppress);
    bool isMirroring() const { return isMirroring_; }
    bool isScreenShared() const { return isScreenShared_; }
    bool isMirroringOverridden() const { return isMirroringOverridden_; }

    /// Called after every change that can alter `isActive`.
    std::function<void()> onChange;
    /// Fires after any of the observed values changed.
    Signal<>& changed() { return changed_; }

    void refreshMirroring();
    void refreshScreenSharing();

  private:
    void callOnChange();
    void scheduleSharingCheck();
    void setOverridden(bool overridden);

    UserDefaults& defaults_;
    DisplayConfiguration& displays_;
    std::function<bool()> screenSharingProbe_;
    bool isManuallyOn_ = false;
    bool suppressWhenMirroring_ = true;
    bool isMirroring_ = false;
    bool isScreenShared_ = false;
    bool isMirroringOverridden_ = false;
    Connection observer_;
    TimerHandle sharingTimer_;
    Signal<> changed_;
};

}  // namespace brimlatch
