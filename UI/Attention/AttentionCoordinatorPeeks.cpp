// The coordinator's timed behaviours: ringing a sound unless the session's
// host rings it, the usage-notice peek, and the text-entry hold.
#include <algorithm>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/SoundPlaying.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"

namespace brimlatch {

/// One usage-notice peek, from its scheduling to its end.
struct AttentionCoordinator::PeekRun {
    UsageNotice notice;
    bool cancelled = false;
    bool ended = false;
    TimerHandle sleep;
};

// Rings.

void AttentionCoordinator::ring(SoundEvent event, const std::string& id) {
    if (!hostRings) {
        play(event);
        return;
    }
    // The host may answer late and from anywhere; what it answered is
    // weighed on the main actor against the session as it is by then.
    auto heard = self_.bind([event, id](AttentionCoordinator& self, bool ringsItself) {
        if (ringsItself) {
            return;
        }
        if (self.stillCalls(event, id)) {
            self.play(event);
        } else {
            diagnostic("attention: " + std::string(rawValue(event)) + " for " + id +
                       " is over by now, not chimed");
        }
    });
    hostRings(id, event, [heard](bool ringsItself) {
        MainThread::postIfPresent([heard, ringsItself] { heard(ringsItself); });
    });
}

bool AttentionCoordinator::stillCalls(SoundEvent event, const std::string& id) const {
    auto found = store_.sessions().find(id);
    if (found == store_.sessions().end()) {
        return false;
    }
    const Session& session = found->second;
    bool unread = session.readness() == Session::Readness::unread;
    switch (event) {
        case SoundEvent::permission:
        case SoundEvent::question:
            return session.status.isAsking();
        case SoundEvent::done:
            return session.status.is(SessionStatus::Case::done) && unread;
        case SoundEvent::failed:
            return session.status.is(SessionStatus::Case::failed) && unread;
        case SoundEvent::start:
            return true;
    }
    return false;
}

void AttentionCoordinator::play(SoundEvent event) {
    if (sound) {
        sound->play(event);
    }
}

// Usage notices.

void AttentionCoordinator::announceUsageWarning(UsageProvider provider, const QuotaWindow& window) {
    MainThread::assertOnMainThread();
    diagnostic("attention: usage warning for " +
               std::string(provider == UsageProvider::claude ? "claude" : "codex") + " " +
               window.id);
    announce(UsageNotice::thresholdCrossed(provider, window), false);
}

bool AttentionCoordinator::announceExpiringResets(
    UsageProvider provider, const std::vector<ResetCredits::Credit>& credits) {
    MainThread::assertOnMainThread();
    diagnostic("attention: " + std::to_string(credits.size()) + " " +
               (provider == UsageProvider::claude ? "claude" : "codex") + " reset(s) expiring");
    return announce(UsageNotice::resetsExpiring(provider, credits), true);
}

bool AttentionCoordinator::announce(const UsageNotice& notice, bool holdIfBusy) {
    if (isSnoozed() || isLocked() || isPrivate() || isFocusQuiet() || store_.introIsRunning() ||
        (holdIfBusy && isPeekBusy())) {
        return false;
    }
    noticeBusyUntil_ = now().adding(std::chrono::duration<double>(scaled(noticeBusyTime)).count());
    play(SoundEvent::done);
    auto run = std::make_shared<PeekRun>();
    run->notice = notice;
    // A peek scheduled before is dropped, not stopped: it ends by its own
    // timer.
    peekTask_ = run;
    MainActor::current().post(
        self_.bind([run](AttentionCoordinator& self) { self.startPeek(run); }));
    return true;
}

bool AttentionCoordinator::isPeekBusy() const {
    Date current = now();
    if (noticeBusyUntil_ && *noticeBusyUntil_ > current) {
        return true;
    }
    if (lastPeekAt_ && current.secondsSince(*lastPeekAt_) <
                           std::chrono::duration<double>(scaled(peekSpacing)).count()) {
        return true;
    }
    return desiredPresentation_ != PanelPresentation::collapsed;
}

void AttentionCoordinator::startPeek(const std::shared_ptr<PeekRun>& run) {
    // Stopped before it began (the user looked, a snooze, text entry in the
    // same turn): it shows nothing, rather than opening panels that no one
    // will close.
    if (run->cancelled) {
        return;
    }
    Date current = now();
    bool tooSoon = lastPeekAt_ && current.secondsSince(*lastPeekAt_) <
                                      std::chrono::duration<double>(scaled(peekSpacing)).count();
    if (isSnoozed() || isLocked() || isPrivate() || isFocusQuiet() || tooSoon ||
        desiredPresentation_ != PanelPresentation::collapsed) {
        return;
    }
    lastPeekAt_ = current;
    setUsageNotice(run->notice);
    setDesiredPresentation(PanelPresentation::peeking);
    Duration length = std::max<Duration>(scaled(peekLength), shortestPeek);
    run->sleep = MainActor::current().after(
        length, self_.bind([run](AttentionCoordinator& self) { self.endPeek(run); }));
}

void AttentionCoordinator::endPeek(const std::shared_ptr<PeekRun>& run) {
    if (run->ended) {
        return;
    }
    run->ended = true;
    // A newer notice stays.
    if (usageNotice_ == run->notice) {
        setUsageNotice(std::nullopt);
    }
    if (run->cancelled) {
        return;
    }
    if (desiredPresentation_ == PanelPresentation::peeking) {
        setDesiredPresentation(PanelPresentation::collapsed);
    }
    if (peekTask_ == run) {
        peekTask_.reset();
    }
}

void AttentionCoordinator::stopPeek() {
    if (auto run = std::exchange(peekTask_, nullptr)) {
        run->cancelled = true;
        if (run->sleep.isActive()) {
            // The cancelled sleep returns soon and clears the notice then.
            run->sleep.cancel();
            MainActor::current().post(
                self_.bind([run](AttentionCoordinator& self) { self.endPeek(run); }));
        }
    }
    setDesiredPresentation(PanelPresentation::collapsed);
}

Duration AttentionCoordinator::scaled(Duration delay) const {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(delay) * timeScale);
}

// Text entry.

void AttentionCoordinator::textEntryBegan(WindowIdentity panel, std::function<void()> letGo) {
    MainThread::assertOnMainThread();
    // The previous holder gives up focus first; its letting go may end the
    // entry it holds, which must not touch the new holder.
    if (auto previous = std::exchange(letGoOfTextEntry_, nullptr)) {
        previous();
    }
    setTextEntryPanel(panel);
    letGoOfTextEntry_ = std::move(letGo);
    stopPeek();
}

void AttentionCoordinator::textEntryEnded() {
    MainThread::assertOnMainThread();
    if (!textEntryPanel_) {
        return;
    }
    setTextEntryPanel(std::nullopt);
    letGoOfTextEntry_ = nullptr;
}

void AttentionCoordinator::endTextEntry(std::optional<WindowIdentity> panel,
                                        std::string_view because) {
    MainThread::assertOnMainThread();
    if (!textEntryPanel_ || (panel && *panel != *textEntryPanel_) || !letGoOfTextEntry_) {
        return;
    }
    diagnostic("attention: text entry ends (" + std::string(because) + ")");
    // A copy: the holder's letting go ends the entry and drops the stored one.
    auto letGo = letGoOfTextEntry_;
    letGo();
}

}  // namespace brimlatch
