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
    if (celebrateTask_.isActive()) {
        return;
    }
    setMood(MoodResolver::base(store_.displaySessions()));
}

void CharacterDirector::handleAlert(int revision, const std::optional<AlertSignal>& signal) {
    if (revision == lastAlertRevision_) {
        return;
    }
    lastAlertRevision_ = revision;
    const auto kind = signal ? std::optional(signal->kind) : std::nullopt;
    if (kind == AlertSignal::Kind::attention) {
        celebrateTask_.cancel();
        recompute();
    } else if (kind == AlertSignal::Kind::doneFlash) {
        celebrateTask_.cancel();
        setMood(CharacterMood::celebrating);
        celebrateTask_ = MainActor::current().after(celebration, [this] {
            celebrateTask_ = TimerHandle();
            recompute();
        });
    } else if (!celebrateTask_.isActive()) {
        recompute();
    }
}

}  // namespace brimlatch
