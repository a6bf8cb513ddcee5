// The bar's announcements: events gather for a moment, then play one at a
// time through the halo; an announcement the user has seen, that a snooze now
// forbids or that is no longer news is withdrawn, the pointer may pause it for
// a limited time, and a halo that never reports its end is ended by a
// watchdog.
#include <algorithm>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {
namespace {

/// A halo's remaining time as a delay. It comes from the view: a negative or
/// unreadable one ends at once and an absurd one is held to an hour, far
/// beyond any halo, so the clock cannot overflow.
Duration remainingDelay(double seconds) {
    constexpr double longest = 60 * 60;
    // The test is negated so that NaN, which compares false with everything, also takes this
    // branch and never reaches the cast. A report of 7200 seconds becomes 3600.
    if (!(seconds > 0)) {
        return Duration::zero();
    }
    return std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

}  // namespace

bool NotchViewModel::showsAnnouncement() const {
    // A withdrawing announcement counts as shown too, until its exit ends and the phase moves on.
    return announcementPhase_.current() != nullptr &&
           presentation() == PanelPresentation::collapsed && !isPrivate();
}

// The order decides the outcome when several blocks hold at once. A screen that is both private
// and snoozed reports privacy, so reviewAnnouncements cuts the halo off at once instead of letting
// it withdraw.
std::optional<NotchViewModel::AnnouncementBlock> NotchViewModel::announcementBlock() const {
    if (isPrivate()) {
        return AnnouncementBlock::privacy;
    }
    if (presentation() != PanelPresentation::collapsed) {
        return AnnouncementBlock::panelOpen;
    }
    if (isSnoozed()) {
        return AnnouncementBlock::snoozed;
    }
    return std::nullopt;
}

bool NotchViewModel::isUrgent(const BarAnnouncementEvent& event,
                              const BarAnnouncement& against) const {
    // Kinds are ranked by their order, a smaller one coming first. Only the front event of the
    // shown announcement is compared, so its event list must not be empty.
    if (event.kind < against.events.front().kind) {
        return true;
    }
    // News about a session already on show is urgent whatever its kind, because what is shown for
    // that session may be outdated.
    const auto ids = against.sessionIDs();
    return std::find(ids.begin(), ids.end(), event.sessionID) != ids.end();
}

void NotchViewModel::announce(const BarAnnouncementEvent& event) {
    MainThread::assertOnMainThread();
    if (isEdge()) {
        return;
    }
    // The event is queued whatever the phase; the branches below only decide whether a timer must
    // start and which flags to raise.
    announcementQueue_.add(event);
    // While one plays, the marks are left alone: announcementCovered may already have brought them
    // back for the current halo.
    if (!announcementPhase_.is<AnnouncementPhase::playing>()) {
        setHidesBarMarks(true);
    }
    if (const auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value)) {
        assign(announcementHasNext_, true, Property::announcementHasNext);
        // The flag is only raised here, never lowered, since an earlier waiting event may have set
        // it. noteWhatWaits recomputes it from the whole queue.
        if (isUrgent(event, shown->announcement)) {
            assign(announcementHasUrgent_, true, Property::announcementHasUrgent);
        }
    } else if (announcementPhase_.is<AnnouncementPhase::withdrawing>()) {
        // No timer is needed, because the end of the withdrawal calls playNextAnnouncement, which
        // finds the event in the queue.
        assign(announcementHasNext_, true, Property::announcementHasNext);
    } else if (announcementPhase_.is<AnnouncementPhase::idle>()) {
        // Only the first event starts the timer, and later ones do not extend it: events at 0, 50
        // and 100 ms all meet the same start at 120 ms.
        setPhase({AnnouncementPhase::gathering{}});
        // The baseline for this run; reviewAnnouncements compares against it to learn that the
        // user has opened a panel since.
        looksAtStart_ = coordinator_.looks();
        announcementStart_ =
            MainActor::current().after(gatheringDelay, self_.bind([](NotchViewModel& self) {
                self.announcementStart_ = TimerHandle();
                self.playNextAnnouncement();
            }));
        watchAnnouncements();
    }
    refreshDerived();
}

void NotchViewModel::playNextAnnouncement() {
    // Checked again here because the panel, privacy or snooze may have changed during the
    // gathering delay or the previous halo.
    if (const auto block = announcementBlock()) {
        setPhase({AnnouncementPhase::idle{}});
        cancelAnnouncements(block == AnnouncementBlock::privacy     ? "privacy"
                            : block == AnnouncementBlock::panelOpen ? "panel open"
                                                                    : "snoozed");
        return;
    }
    const auto& sessions = store_.sessions();
    // The predicate checks each event against the sessions as they are now, not as they were when
    // it was announced.
    auto next = announcementQueue_.next(
        [&sessions](const BarAnnouncementEvent& event) { return event.isCurrent(sessions); });
    // Must come before the new announcement is set up: it cancels the watchdog, clears the waiting
    // flags and charges any running pause to the old allowance. Run later, it would undo the lines
    // below.
    endAnnouncementRun();
    if (!next) {
        setPhase({AnnouncementPhase::idle{}});
        setHidesBarMarks(false);
        refreshDerived();
        return;
    }
    setPhase({AnnouncementPhase::playing{std::move(*next)}});
    pauseLeft_ = pauseLimit_;
    noteWhatWaits();
    // A generous limit that holds until the halo reports its real remaining time through
    // announcementScheduled, which replaces it.
    armWatchdog(firstWatchdog);
    watchAnnouncements();
    refreshDerived();
}

// Halo reports.

void NotchViewModel::announcementReached(const UUID& id, halo::HaloReach reach) {
    MainThread::assertOnMainThread();
    const auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value);
    // The id check drops late reports from an earlier halo. A withdrawing one is ignored as well,
    // since its reach has already been reset and must not come back.
    if (shown == nullptr || shown->announcement.id != id || reach == announcementReach_) {
        return;
    }
    announcementReach_ = reach;
    MainActor::current().post(self_.bind([](NotchViewModel& self) {
        if (self.onAnnouncementRegionChange) {
            self.onAnnouncementRegionChange();
        }
    }));
}

void NotchViewModel::announcementScheduled(const UUID& id, double remaining) {
    MainThread::assertOnMainThread();
    const auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value);
    if (shown == nullptr || shown->announcement.id != id) {
        return;
    }
    // The unused pause allowance is added because the pointer may still hold the halo that long.
    // With 5 s remaining, 10 s of pause left and 2 s of slack, the watchdog fires after 17 s.
    armWatchdog(remainingDelay(remaining) + pauseLeft_ + announcementSlack_);
}

void NotchViewModel::announcementCovered(const UUID& id) {
    MainThread::assertOnMainThread();
    const auto* current = announcementPhase_.current();
    if (current != nullptr && current->id == id) {
        setHidesBarMarks(false);
    }
}

void NotchViewModel::announcementEnded(const UUID& id) {
    MainThread::assertOnMainThread();
    const auto* current = announcementPhase_.current();
    // Both a playing and a withdrawing announcement end here. A second report for the same one no
    // longer matches the id, so it cannot skip its successor.
    if (current != nullptr && current->id == id) {
        playNextAnnouncement();
    }
}

void NotchViewModel::armWatchdog(Duration after) {
    announcementWatchdog_.cancel();
    const auto* current = announcementPhase_.current();
    if (current == nullptr) {
        return;
    }
    announcementWatchdog_ =
        MainActor::current().after(after, self_.bind([id = current->id](NotchViewModel& self) {
            const auto* still = self.announcementPhase_.current();
            if (still != nullptr && still->id == id) {
                self.announcementEnded(id);
            }
        }));
}

// The pointer's pause.

void NotchViewModel::pointerMoved() {
    MainThread::assertOnMainThread();
    // Repeated moves during a pause return here, so they neither restart the timer nor extend the
    // allowance, which all pauses of one announcement share.
    if (!announcementPhase_.is<AnnouncementPhase::playing>() || !showsAnnouncement() ||
        isAnnouncementPaused_ || pauseLeft_ <= Duration::zero()) {
        return;
    }
    assign(isAnnouncementPaused_, true, Property::isAnnouncementPaused);
    pausedSince_ = MainActor::current().now();
    pauseTask_ = MainActor::current().after(pauseLeft_, self_.bind([](NotchViewModel& self) {
        self.endPause();
        self.pauseLeft_ = Duration::zero();
    }));
}

void NotchViewModel::endPause() {
    pauseTask_.cancel();
    // Without a running pause nothing is charged, so endAnnouncementRun can call this at any time.
    // A 3 s pause out of 10 s leaves 7 s for the next one.
    if (pausedSince_) {
        const auto used = MainActor::current().now() - *pausedSince_;
        pauseLeft_ = std::max(pauseLeft_ - used, Duration::zero());
        pausedSince_.reset();
    }
    assign(isAnnouncementPaused_, false, Property::isAnnouncementPaused);
}

// What waits, withdrawing and ending.

void NotchViewModel::noteWhatWaits() {
    const auto& pending = announcementQueue_.pending();
    assign(announcementHasNext_, !pending.empty(), Property::announcementHasNext);
    bool urgent = false;
    if (const auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value)) {
        // Stays false unless something is playing, as there is then nothing to outrank.
        urgent =
            std::any_of(pending.begin(), pending.end(), [&](const BarAnnouncementEvent& event) {
                return isUrgent(event, shown->announcement);
            });
    }
    assign(announcementHasUrgent_, urgent, Property::announcementHasUrgent);
}

void NotchViewModel::withdrawAnnouncement(const std::string& /*because*/, bool dropQueue) {
    if (dropQueue) {
        announcementStart_.cancel();
        announcementQueue_ = BarAnnouncementQueue();
    }
    if (auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value)) {
        // Copied out first, because setPhase replaces the variant that `shown` points into.
        auto announcement = shown->announcement;
        setPhase({AnnouncementPhase::withdrawing{std::move(announcement)}});
        setHidesBarMarks(false);
        // This clears the watchdog and the waiting flags, so both are set again afterwards. The
        // new watchdog allows 400 ms of exit plus 2 s of slack, then moves on to whatever is
        // queued.
        endAnnouncementRun();
        noteWhatWaits();
        armWatchdog(haloExit + announcementSlack_);
    } else if (announcementPhase_.is<AnnouncementPhase::gathering>() && dropQueue) {
        setPhase({AnnouncementPhase::idle{}});
        setHidesBarMarks(false);
    } else {
        noteWhatWaits();
    }
    refreshDerived();
}

// Ends everything at once, with no withdrawing phase: the queue is emptied and the phase goes
// straight to idle.
void NotchViewModel::cancelAnnouncements(const std::string& /*because*/) {
    MainThread::assertOnMainThread();
    announcementStart_.cancel();
    announcementQueue_ = BarAnnouncementQueue();
    setPhase({AnnouncementPhase::idle{}});
    endAnnouncementRun();
    setHidesBarMarks(false);
    refreshDerived();
}

void NotchViewModel::endAnnouncementRun() {
    announcementWatchdog_.cancel();
    endPause();
    assign(announcementHasNext_, false, Property::announcementHasNext);
    assign(announcementHasUrgent_, false, Property::announcementHasUrgent);
    // Told only when there was a reach to reset, so ending a run that had none does not trigger
    // the callback.
    if (announcementReach_ != halo::HaloReach{}) {
        announcementReach_ = halo::HaloReach{};
        MainActor::current().post(self_.bind([](NotchViewModel& self) {
            if (self.onAnnouncementRegionChange) {
                self.onAnnouncementRegionChange();
            }
        }));
    }
}

// Watching and reviewing.

void NotchViewModel::watchAnnouncements() {
    if (isWatchingAnnouncements_ || announcementPhase_.is<AnnouncementPhase::idle>()) {
        return;
    }
    isWatchingAnnouncements_ = true;
}

void NotchViewModel::reviewAnnouncements() {
    if (announcementPhase_.is<AnnouncementPhase::idle>()) {
        return;
    }
    if (const auto block = announcementBlock()) {
        switch (*block) {
            case AnnouncementBlock::privacy:
                cancelAnnouncements("privacy");
                return;
            case AnnouncementBlock::panelOpen:
                cancelAnnouncements("panel open");
                return;
            // Unlike the other two blocks, a snooze leaves the bar visible, so the halo gets its
            // exit; the queue is dropped all the same.
            case AnnouncementBlock::snoozed:
                withdrawAnnouncement("snoozed", true);
                return;
        }
    }
    // The baseline is renewed before withdrawing. Otherwise the next review would see the same
    // look again and drop events that arrived during the exit.
    if (coordinator_.looks() != looksAtStart_) {
        // The user opened a panel since the run began.
        looksAtStart_ = coordinator_.looks();
        withdrawAnnouncement("seen in a panel", true);
        return;
    }
    const auto& sessions = store_.sessions();
    BarAnnouncementQueue kept;
    for (const auto& event : announcementQueue_.pending()) {
        if (event.isCurrent(sessions)) {
            kept.add(event);
        }
    }
    announcementQueue_ = std::move(kept);
    const auto* shown = std::get_if<AnnouncementPhase::playing>(&announcementPhase_.value);
    if (shown != nullptr && !shown->announcement.isCurrent(sessions)) {
        // The queue is kept: it was filtered just above, and its next event plays once the exit
        // ends.
        withdrawAnnouncement("no longer news", false);
        return;
    }
    noteWhatWaits();
}

void NotchViewModel::openAnnouncement() {
    MainThread::assertOnMainThread();
    const auto* current = announcementPhase_.current();
    if (current == nullptr) {
        return;
    }
    const bool wasOnBar = isPointerOnBar_;
    // The ids are taken before cancelAnnouncements, which resets the phase that `current` points
    // into.
    auto ids = current->sessionIDs();
    cancelAnnouncements("opened");
    // The content is set before the panel opens, so whoever is told of the opening already finds
    // the spotlight in place.
    setSheetContent({SheetContent::spotlight{std::move(ids)}});
    setIsClickOpen(true);
    opensWithoutPointer_ = !wasOnBar;
    coordinator_.noteUserLooked();
    syncFrame();
}

}  // namespace brimlatch
