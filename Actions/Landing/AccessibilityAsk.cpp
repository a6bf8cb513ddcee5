/*
 * Runs the ask as a small state machine: an offer expires unless accepted, acceptance starts
 * polling for access, and the grant triggers the jump and a short closing note. `set` is the one
 * place where stage and session id change and listeners are told. Two timers drive it, `expiry_`
 * for the offer and `watch_` for the polling and then the note.
 */
#include "Actions/Landing/AccessibilityAsk.hpp"

#include "Actions/Landing/JumpController.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch {

AccessibilityAsk::AccessibilityAsk(std::function<bool()> isTrusted, std::function<void()> prompt,
                                   std::function<void(const Session&)> jump, Duration pollInterval)
    : isTrusted_(std::move(isTrusted)),
      prompt_(std::move(prompt)),
      jump_(std::move(jump)),
      pollInterval_(pollInterval) {}

AccessibilityAsk& AccessibilityAsk::shared() {
    // Never destroyed: its timers must not outlive the main actor's loop.
    static auto* ask =
        new AccessibilityAsk([] { return Accessibility::tree().isTrusted(); }, [] {},
                             [](const Session& session) { JumpController::jump(session); });
    return *ask;
}

// Both fields are written before the signal, so listeners see a matching pair. An unchanged pair
// emits nothing, as when `dismiss` runs with no ask showing.
void AccessibilityAsk::set(std::optional<Stage> stage, std::optional<std::string> sessionID) {
    if (stage == stage_ && sessionID == sessionID_)
        return;
    stage_ = stage;
    sessionID_ = std::move(sessionID);
    changed_.emit();
}

void AccessibilityAsk::offer(const Session& session) {
    MainThread::assertOnMainThread();
    // An offered or granted ask may be replaced, a waiting one may not.
    if (stage_ == Stage::waiting)
        return;
    ++offers_;
    session_ = session;
    set(Stage::offered, session.id);
    expiry_ = MainActor::current().after(offerLife, [this] {
        if (stage_ == Stage::offered)
            dismiss();
    });
}

void AccessibilityAsk::accept() {
    MainThread::assertOnMainThread();
    if (stage_ != Stage::offered || !session_)
        return;
    expiry_.cancel();
    set(Stage::waiting, sessionID_);
    prompt_();
    // May still hold the closing note's timer from an earlier grant.
    watch_.cancel();
    // The first check runs at once, so access that is already on leads straight to the jump.
    check(0, offers_);
}

// With the default one-second interval, 180 checks run at about 0 to 179 seconds, and the ask is
// withdrawn one interval after the last.
void AccessibilityAsk::check(int made, unsigned long long offer) {
    if (isTrusted_()) {
        set(Stage::granted, sessionID_);
        // A copy, because the jump may lead to a new offer that overwrites `session_` while it is
        // still being used.
        auto session = *session_;
        jump_(session);
        watch_ = MainActor::current().after(grantedNote, [this, offer] {
            // A later offer has replaced the note: that ask is not this watch's.
            if (offer == offers_)
                dismiss();
        });
        return;
    }
    ++made;
    watch_ = MainActor::current().after(pollInterval_, [this, made, offer] {
        if (made == maxChecks) {
            dismiss();
        } else {
            check(made, offer);
        }
    });
}

void AccessibilityAsk::dismiss() {
    MainThread::assertOnMainThread();
    watch_.cancel();
    expiry_.cancel();
    session_.reset();
    set(std::nullopt, std::nullopt);
}

std::vector<std::string> accessibilityAskLines(std::optional<AccessibilityAsk::Stage> stage) {
    using Stage = AccessibilityAsk::Stage;
    if (stage == Stage::waiting) {
        return {std::string("Turn Brimlatch on in ") + AccessibilityPermission::settingsPath +
                ". The jump goes through the moment it is on."};
    }
    if (stage == Stage::granted)
        return {"Switched on. Jumping there now."};
    return {std::string("To jump to the exact tab, Brimlatch needs ") +
                AccessibilityPermission::paneName + ".",
            "It brings the right window forward, and tells when you are already looking. It never "
            "records your "
            "screen and never types for you."};
}

}  // namespace brimlatch
