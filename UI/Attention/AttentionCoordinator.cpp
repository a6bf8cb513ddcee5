// The coordinator's state and its decisions on the store's signals: every
// quiet rule in its order, the already-looking tests, the attention sound,
// the snooze and the hand-over when privacy mode ends.
#include "UI/Attention/AttentionCoordinator.hpp"

#include "Actions/Glance/AlreadyLooking.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/DoNotDisturbState.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Desktop/RunningApplications.hpp"
#include "Platform/Desktop/ScreenLock.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

AttentionCoordinator::AttentionCoordinator(SessionStore& store, UserDefaults& defaults)
    : store_(store), defaults_(defaults) {
    // The desktop is first reached when an alert asks, not when the
    // coordinator is made.
    sessionInView = [running = std::shared_ptr<RunningApplications>()](
                        const std::vector<Session>& sessions) mutable {
        // The lambda keeps this pointer between calls, so the lookup happens on the first call and
        // later ones reuse it.
        if (!running) {
            running = RunningApplications::system();
        }
        return AlreadyLooking::inView(sessions, *running);
    };
    // Until other hooks are assigned, no host is taken to show a session, no sheet counts as open,
    // and bar announcements go nowhere.
    hostShows = [](const std::string&) { return false; };
    isPanelShowingSheet = [] { return false; };
    isDoNotDisturbOn = [] { return DoNotDisturbState::shared().isQuiet(); };
    onBarAnnouncement = [](const std::string&) {};
    screenLocked = [] { return isScreenLocked(); };
}

AttentionCoordinator::~AttentionCoordinator() = default;

bool AttentionCoordinator::isScreenLocked() {
    return ScreenLock::current().isLocked();
}

// Reactions.

void AttentionCoordinator::handleAlert(const std::optional<AlertSignal>& signal) {
    MainThread::assertOnMainThread();
    // An alert that names no session has nobody to announce, so it is dropped.
    if (!signal || !signal->sessionID) {
        return;
    }
    const std::string& id = *signal->sessionID;
    switch (signal->kind) {
        case AlertSignal::Kind::attention:
            announce(id);
            break;
        case AlertSignal::Kind::doneFlash:
            announceDone(id);
            break;
        case AlertSignal::Kind::failed:
            announceFailure(id);
            break;
        case AlertSignal::Kind::sessionStarted:
            announceStart(id);
            break;
        // A cleared alert makes no sound and no bar announcement.
        case AlertSignal::Kind::cleared:
            break;
    }
}

// Besides new alerts, cancelSnooze and privacyModeDidTurnOff come through here to announce a
// session that is still waiting, so the quiet rules are applied afresh each time.
void AttentionCoordinator::announce(const std::string& raisedBy) {
    if (isSnoozed()) {
        return;
    }
    // Looking comes first here: a request the user already sees in its host
    // may go back to that host even while the notch stays quiet.
    if (isAlreadyLooking(raisedBy) || isLocked() || isPrivate()) {
        // A locked screen or privacy mode also leads here, but hostLookRule tests for itself
        // whether the host is being looked at, and does nothing otherwise.
        hostLookRule(raisedBy);
        return;
    }
    // Focus is asked last, so it silences the sound and the bar but does not keep a request from
    // going back to its host.
    if (isFocusQuiet()) {
        return;
    }
    // The two calls may concern different sessions: the sound goes by whoever waits first, the bar
    // by the one that raised the alert.
    playAttentionSound();
    onBarAnnouncement(raisedBy);
}

void AttentionCoordinator::announceDone(const std::string& id) {
    // A finish waits behind anyone who still needs the user.
    if (isSnoozed() || isLocked() || isPrivate() || store_.attentionSession() || isFocusQuiet() ||
        isAlreadyLooking(id)) {
        return;
    }
    ring(SoundEvent::done, id);
    onBarAnnouncement(id);
}

void AttentionCoordinator::announceFailure(const std::string& id) {
    // Unlike a finish, a failure is announced even while another session waits for the user. The
    // looking test stands last, so the desktop is not asked when an earlier rule already says no.
    if (isSnoozed() || isLocked() || isPrivate() || isFocusQuiet() || isAlreadyLooking(id)) {
        return;
    }
    diagnostic("attention: announce failure of " + id);
    ring(SoundEvent::failed, id);
    onBarAnnouncement(id);
}

void AttentionCoordinator::announceStart(const std::string& id) {
    // The snooze is about requests; a new session still chimes.
    if (isLocked() || isPrivate() || isFocusQuiet() || isAlreadyLooking(id)) {
        return;
    }
    // A start plays its sound without a bar announcement.
    play(SoundEvent::start);
}

// Reports a session through onLookingAtHost only if its host is in view, the store still has it
// and it is still asking. An alert may outlast its session or its question, so both are looked up
// again here.
void AttentionCoordinator::hostLookRule(const std::string& id) {
    if (!lookingAtHost(id)) {
        return;
    }
    auto found = store_.sessions().find(id);
    if (found == store_.sessions().end() || !found->second.status.isAsking()) {
        return;
    }
    if (onLookingAtHost) {
        onLookingAtHost(id);
    }
}

// Differs from lookingAtHost in one case: a session open in the notch's sheet counts as looked at
// here but not there. Its alert therefore stays silent and the request is not handed to the host.
bool AttentionCoordinator::isAlreadyLooking(const std::string& id) const {
    if (store_.openConversationID() == id && isPanelShowingSheet && isPanelShowingSheet()) {
        diagnostic("attention: " + id + " is open in the notch, already reading it");
        return true;
    }
    return (hostShows && hostShows(id)) || inView(id);
}

bool AttentionCoordinator::lookingAtHost(const std::string& id) const {
    // Reading it in the notch is not looking at its host.
    if (store_.openConversationID() == id && isPanelShowingSheet && isPanelShowingSheet()) {
        return false;
    }
    return (hostShows && hostShows(id)) || inView(id);
}

bool AttentionCoordinator::inView(const std::string& id) const {
    if (!sessionInView) {
        return false;
    }
    // The hook's answer is compared with a single id, so at most one session counts as in view at
    // a time.
    return sessionInView(store_.displaySessions()) == id;
}

void AttentionCoordinator::playAttentionSound() {
    // The sound is for whoever waits first, which need not be the session
    // that raised the alert.
    const auto& waiting = store_.attentionSession();
    if (!waiting) {
        return;
    }
    const SessionStatus& status = waiting->status;
    // Stays empty for a status that asks nothing of the user, and then no sound is made.
    std::optional<SoundEvent> event;
    if (status.is(SessionStatus::Case::needsPermission)) {
        event = SoundEvent::permission;
    } else if (status.is(SessionStatus::Case::waitingForInput)) {
        event = SoundEvent::question;
    } else if (const auto* inHost = status.as<SessionStatus::WaitingInHost>()) {
        const auto& requests = inHost->prompt.requests;
        using Kind = HostRequest::Kind;
        // Only the first request decides. A command approval in front gives the permission sound
        // whatever follows it; an empty list or an unknown kind counts as an approval too.
        auto kind = requests.empty() ? std::optional<Kind>() : requests.front().kind();
        bool asksApproval = requests.empty() || !kind || *kind == Kind::commandApproval ||
                            *kind == Kind::fileChangeApproval ||
                            *kind == Kind::permissionsApproval || *kind == Kind::programPermission;
        event = asksApproval ? SoundEvent::permission : SoundEvent::question;
    }
    if (event) {
        ring(*event, waiting->id);
    }
}

// Snooze and looks.

void AttentionCoordinator::snooze() {
    MainThread::assertOnMainThread();
    stopPeek();
    // The end is counted from now in seconds, so a length of ten minutes would add 600.0. Snoozing
    // again starts the full length anew.
    setSnoozedUntil(now().adding(std::chrono::duration<double>(snoozeLength).count()));
}

void AttentionCoordinator::cancelSnooze() {
    MainThread::assertOnMainThread();
    // A snooze that ran out stays stored and announces nothing.
    if (!isSnoozed()) {
        return;
    }
    // Must come before the announcement: while the snooze still runs, announce returns at once.
    setSnoozedUntil(std::nullopt);
    if (const auto& waiting = store_.attentionSession()) {
        announce(waiting->id);
    }
}

// Expects the privacy guard to be inactive by now. Were it still active, announce would take its
// private branch and play nothing.
void AttentionCoordinator::privacyModeDidTurnOff() {
    MainThread::assertOnMainThread();
    if (isSnoozed()) {
        return;
    }
    if (const auto& waiting = store_.attentionSession()) {
        announce(waiting->id);
    }
}

void AttentionCoordinator::noteUserLooked() {
    MainThread::assertOnMainThread();
    looks_ = saturatingSum(looks_, 1);
    changed_.emit(Property::looks);
    // A look ends a running peek; with none running there is nothing to stop.
    if (peekTask_) {
        stopPeek();
    }
}

// Terms.

bool AttentionCoordinator::isSnoozed() const {
    // At the very moment of its end the snooze is over. The date may stay stored after that, so
    // test with this method and not by whether a date is set.
    return snoozedUntil_ && *snoozedUntil_ > now();
}

bool AttentionCoordinator::isLocked() const {
    // An unset hook counts as not locked; the two terms below likewise answer no when their guard
    // or hook is missing.
    return screenLocked && screenLocked();
}

bool AttentionCoordinator::isPrivate() const {
    return privacy && privacy->isActive();
}

bool AttentionCoordinator::isFocusQuiet() const {
    // The setting is read first, so do-not-disturb is not queried when the user has chosen not to
    // respect it.
    return AppSettings::respectsFocus(defaults_) && isDoNotDisturbOn && isDoNotDisturbOn();
}

Date AttentionCoordinator::now() const {
    return currentDate();
}

// Observed state.

void AttentionCoordinator::setDesiredPresentation(PanelPresentation presentation) {
    // As in the setters below, an equal value returns early, so observers hear of real changes
    // only. The field is set before the signal goes out, and a listener that reads it back gets
    // the new value.
    if (desiredPresentation_ == presentation) {
        return;
    }
    desiredPresentation_ = presentation;
    changed_.emit(Property::desiredPresentation);
}

void AttentionCoordinator::setSnoozedUntil(std::optional<Date> until) {
    // Compares the stored dates, not whether a snooze is running: clearing one that has already
    // run out still notifies.
    if (snoozedUntil_ == until) {
        return;
    }
    snoozedUntil_ = until;
    changed_.emit(Property::snoozedUntil);
}

void AttentionCoordinator::setTextEntryPanel(std::optional<WindowIdentity> panel) {
    if (textEntryPanel_ == panel) {
        return;
    }
    textEntryPanel_ = panel;
    changed_.emit(Property::textEntryPanel);
}

void AttentionCoordinator::setUsageNotice(std::optional<UsageNotice> notice) {
    if (usageNotice_ == notice) {
        return;
    }
    usageNotice_ = std::move(notice);
    changed_.emit(Property::usageNotice);
}

}  // namespace brimlatch
