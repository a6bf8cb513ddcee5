/*
 * Decides whether privacy mode is on from a manual switch and two detected causes, display
 * mirroring and screen sharing. Mirroring is checked again when the displays report a change,
 * while sharing is polled by a timer that arms itself again. An override silences the detected
 * causes until both have ended. Changes are announced through the changed_ signal and the onChange
 * callback, after the new state is stored.
 */
#include "Core/Visibility/PrivacyGuard.hpp"

#include <nlohmann/json.hpp>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Visibility/QuietScene.hpp"
#include "Platform/Display/DisplayConfiguration.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

PrivacyGuard::PrivacyGuard(UserDefaults& defaults, DisplayConfiguration* displays,
                           std::function<bool()> screenSharingProbe)
    : defaults_(defaults),
      displays_(displays ? *displays : DisplayConfiguration::current()),
      screenSharingProbe_(screenSharingProbe ? std::move(screenSharingProbe)
                                             : std::function<bool()>(QuietScene::screenIsShared)) {
    auto stored = defaults_.value(suppressWhenMirroringKey);
    // A missing or non-boolean setting counts as on, so detection works before the user has chosen
    // anything.
    suppressWhenMirroring_ = stored && stored->is_boolean() ? stored->get<bool>() : true;
    // Privacy mode always starts off; the saved switch is only a record. A
    // record that already says off is left alone, so a launch where the user
    // changed nothing writes no preferences.
    if (defaults_.boolean(manualKey, false)) {
        defaults_.setBoolean(manualKey, false);
    }
    refreshMirroring();
    refreshScreenSharing();
    scheduleSharingCheck();
    // The connection ends with the guard, so the callback never outlives it.
    observer_ = displays_.observeChanges([this] { refreshMirroring(); });
}

PrivacyGuard::~PrivacyGuard() = default;

bool PrivacyGuard::isActive() const {
    return isManuallyOn_ ||
           (suppressWhenMirroring_ && !isMirroringOverridden_ && (isMirroring_ || isScreenShared_));
}

// These conditions must match isActive, so that a reason exists exactly when the guard is active.
// When several causes hold, manual is named first, then mirroring.
std::optional<PrivacyGuard::Reason> PrivacyGuard::reason() const {
    if (isManuallyOn_)
        return Reason::manual;
    if (suppressWhenMirroring_ && !isMirroringOverridden_) {
        if (isMirroring_)
            return Reason::mirroring;
        if (isScreenShared_)
            return Reason::screenSharing;
    }
    return std::nullopt;
}

void PrivacyGuard::callOnChange() {
    if (onChange)
        onChange();
}

// This emits changed_ but leaves onChange to the caller, so that setActive can finish its other
// steps first.
void PrivacyGuard::setOverridden(bool overridden) {
    MainThread::assertOnMainThread();
    if (isMirroringOverridden_ == overridden)
        return;
    isMirroringOverridden_ = overridden;
    changed_.emit();
}

void PrivacyGuard::setManuallyOn(bool on) {
    MainThread::assertOnMainThread();
    bool differs = isManuallyOn_ != on;
    isManuallyOn_ = on;
    defaults_.setBoolean(manualKey, on);
    diagnostic(std::string("privacy: manual ") + (on ? "on" : "off"));
    if (differs)
        changed_.emit();
    // The callback runs even when the value is the same, whereas the signal needs a real change.
    callOnChange();
}

void PrivacyGuard::setSuppressWhenMirroring(bool suppress) {
    MainThread::assertOnMainThread();
    bool differs = suppressWhenMirroring_ != suppress;
    suppressWhenMirroring_ = suppress;
    defaults_.setBoolean(suppressWhenMirroringKey, suppress);
    if (differs)
        changed_.emit();
    callOnChange();
}

void PrivacyGuard::setActive(bool on) {
    MainThread::assertOnMainThread();
    if (on) {
        // An old override is dropped here, so that detected causes count again once the manual
        // switch goes off.
        setOverridden(false);
        setManuallyOn(true);
        return;
    }
    setManuallyOn(false);
    // Clearing the manual switch is not enough while a detected cause holds: with mirroring on,
    // the guard would stay active without the override. With no cause present no override is set,
    // so mirroring that starts later still activates the guard.
    if (suppressWhenMirroring_ && (isMirroring_ || isScreenShared_)) {
        setOverridden(true);
        callOnChange();
    }
}

void PrivacyGuard::refreshMirroring() {
    // Without a usable display list the last known state stays, rather than being taken as the end
    // of mirroring.
    auto displays = displays_.activeDisplays();
    if (!displays || displays->empty())
        return;
    bool mirrored = false;
    for (auto display : *displays) {
        if (displays_.isInMirrorSet(display)) {
            mirrored = true;
            break;
        }
    }
    if (mirrored == isMirroring_)
        return;
    isMirroring_ = mirrored;
    diagnostic(std::string("privacy: mirroring ") + (mirrored ? "detected" : "cleared"));
    // The override lasts until both causes are gone. If mirroring ends while the screen is still
    // shared, it stays, and the guard does not switch back on against the user's choice.
    if (!mirrored && !isScreenShared_)
        isMirroringOverridden_ = false;
    changed_.emit();
    callOnChange();
}

void PrivacyGuard::refreshScreenSharing() {
    bool shared = screenSharingProbe_();
    if (shared == isScreenShared_)
        return;
    isScreenShared_ = shared;
    diagnostic(std::string("privacy: screen sharing ") + (shared ? "detected" : "cleared"));
    if (!shared && !isMirroring_)
        isMirroringOverridden_ = false;
    changed_.emit();
    callOnChange();
}

void PrivacyGuard::scheduleSharingCheck() {
    // The timer fires once, so each check arms the next; storing the handle in the member ties the
    // pending check to the guard's lifetime.
    sharingTimer_ = MainActor::current().after(sharingCheckInterval, [this] {
        refreshScreenSharing();
        scheduleSharingCheck();
    });
}

}  // namespace brimlatch
