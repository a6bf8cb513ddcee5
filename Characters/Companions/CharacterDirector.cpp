/*
 * Keeps one mood up to date from three inputs: the store through recompute(), alerts through
 * handleAlert() and visibility through setOnScreen(). An active celebrateTask_ marks a celebration
 * under way, celebrationDue_ one still to be played. While the timer runs or the companion is
 * covered, recompute() leaves the mood alone.
 */
#include "Characters/Companions/CharacterDirector.hpp"

#include "Characters/Companions/MoodResolver.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch {

CharacterDirector::CharacterDirector(SessionStore& store) : store_(store) {
    mood_ = MoodResolver::base(store_.displaySessions());
}

void CharacterDirector::setMood(CharacterMood mood) {
    if (mood_ == mood) {
        return;
    }
    mood_ = mood;
    moodChanged_.emit();
}

void CharacterDirector::recompute() {
    if (celebrateTask_.isActive() || !onScreen_) {
        return;
    }
    setMood(MoodResolver::base(store_.displaySessions()));
}

void CharacterDirector::celebrate() {
    celebrationDue_ = false;
    setMood(CharacterMood::celebrating);
    celebrateTask_ = MainActor::current().after(celebration, [this] {
        // Cleared first: recompute() returns early while this handle is active, and the mood would
        // then stay on celebrating.
        celebrateTask_ = TimerHandle();
        recompute();
    });
}

void CharacterDirector::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) {
        return;
    }
    onScreen_ = onScreen;
    if (!onScreen_) {
        // A cheer cut off by the cover is played whole once it lifts.
        if (celebrateTask_.isActive()) {
            celebrateTask_.cancel();
            celebrationDue_ = true;
        }
        return;
    }
    if (celebrationDue_) {
        if (mood_ == CharacterMood::celebrating) {
            // The mood held through the cover: the clip starts over instead.
            ++playCount_;
            // setMood() inside celebrate() stays silent when the mood is unchanged, so this signal
            // is what tells the views.
            playCountChanged_.emit();
        }
        celebrate();
    } else {
        recompute();
    }
}

void CharacterDirector::handleAlert(int revision, const std::optional<AlertSignal>& signal) {
    if (revision == lastAlertRevision_) {
        return;
    }
    // Noted before acting, and also while covered, so the same revision handed in again does
    // nothing.
    lastAlertRevision_ = revision;
    const auto kind = signal ? std::optional(signal->kind) : std::nullopt;
    if (kind == AlertSignal::Kind::attention) {
        celebrateTask_.cancel();
        celebrationDue_ = false;
        recompute();
    } else if (kind == AlertSignal::Kind::doneFlash) {
        celebrateTask_.cancel();
        if (onScreen_) {
            celebrate();
        } else {
            celebrationDue_ = true;
        }
    } else if (!celebrateTask_.isActive()) {
        recompute();
    }
}

}  // namespace brimlatch
