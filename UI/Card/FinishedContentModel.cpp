/*
 * Derives the texts, flags, colour and file list of a stopped session's card from the session its
 * base feed supplies. The static functions hold the rules for a given session, and the getters
 * apply them to the current one, with a fixed fallback when there is none. No derived value is
 * stored, so one change signal makes bindings work everything out again, elapsed times included.
 * The two actions test the same conditions as their buttons before they reach the host or the
 * store.
 */
#include "UI/Card/FinishedContentModel.hpp"

#include <QVariantMap>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/CardActionsModel.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Card/CardText.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Card/WorkContentModel.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch::card {

// The status is passed apart from the session, so a caller can word one that is not the session's
// own. The session itself is read only for the helpers line.
std::string FinishedContentModel::statusLine(const Session& session, const SessionStatus& status) {
    using Case = SessionStatus::Case;
    switch (status.kind()) {
        case Case::working: {
            // Running helpers take precedence over the activity, and the fixed word appears only
            // when both are missing.
            if (auto helpers = WorkContentModel::helpersLine(session)) {
                return *helpers;
            }
            return status.as<SessionStatus::Working>()->activity.value_or("Working…");
        }
        case Case::needsPermission:
            return requests::visibleText(
                status.as<SessionStatus::NeedsPermission>()->request.summary);
        case Case::waitingForInput: {
            const auto& questions = status.as<SessionStatus::WaitingForInput>()->inquiry.questions;
            // Only the first question is worded. The empty test must come first, since front() on
            // an empty vector is undefined.
            return questions.empty() ? std::string("Waiting for your input")
                                     : requests::visibleText(questions.front().question);
        }
        case Case::waitingInHost:
            return requests::visibleText(
                status.as<SessionStatus::WaitingInHost>()->prompt.summary());
        case Case::failed:
            return status.as<SessionStatus::Failed>()->failure.summary();
        case Case::done:
            return status.as<SessionStatus::Done>()->summary.value_or("Done");
        case Case::idle:
            return "Idle";
        case Case::ended:
            return "Ended";
    }
    return {};
}

// Looks at replies where showsNextStepCard looks at actions, so the two can differ: a box without
// an ask whose actions include no reply shows its card while doneWord stays "Done".
bool FinishedContentModel::asksNextStep(const Session& session) {
    return session.nextStep && (session.nextStep->ask || !session.nextStep->replies().empty());
}

bool FinishedContentModel::showsNextStepCard(const Session& session) {
    return session.nextStep && (session.nextStep->ask || !session.nextStep->actions.empty());
}

bool FinishedContentModel::showsFailureMarkRead(const Session& session) {
    return session.status.is(SessionStatus::Case::failed) &&
           session.readness() == Session::Readness::unread;
}

// The next-step card displaces this button: an unread done session with an ask gives false here,
// and the same session without a next-step box gives true.
bool FinishedContentModel::showsDoneMarkRead(const Session& session) {
    return session.status.is(SessionStatus::Case::done) &&
           session.readness() == Session::Readness::unread && !showsNextStepCard(session);
}

FinishedContentModel::FinishedContentModel(QObject* parent) : CardSessionFeed(parent) {}

void FinishedContentModel::setNow(double seconds) {
    if (seconds != now_) {
        now_ = seconds;
        Q_EMIT changed();
    }
}

// Only a positive value fixes the clock; zero or less falls back to the live date. While it is
// fixed, a tick makes bindings read the same instant again.
Date FinishedContentModel::clock() const {
    return now_ > 0 ? Date::fromUnixSeconds(now_) : currentDate();
}

QString FinishedContentModel::doneWord() const {
    return session() && asksNextStep(*session()) ? QStringLiteral("Question")
                                                 : QStringLiteral("Done");
}

// An empty string stands both for no session and for state words without a detail.
QString FinishedContentModel::stateDetail() const {
    if (!session()) {
        return {};
    }
    const auto detail = SessionStateWords::describe(*session(), clock()).detail;
    return detail ? QString::fromStdString(*detail) : QString();
}

QString FinishedContentModel::stateText() const {
    return session()
               ? QString::fromStdString(SessionStateWords::describe(*session(), clock()).text())
               : QString();
}

QString FinishedContentModel::statusText() const {
    return session() ? QString::fromStdString(statusLine(*session(), session()->status))
                     : QString();
}

QString FinishedContentModel::statusStyled() const {
    return session() ? CardText::styled(statusLine(*session(), session()->status)) : QString();
}

QString FinishedContentModel::title() const {
    return session() ? QString::fromStdString(session()->displayTitle(isProjectNameAmbiguous()))
                     : QString();
}

bool FinishedContentModel::showsOpenInHost() const {
    return session() && session()->status.is(SessionStatus::Case::failed);
}

// The early return also protects the read below, because a failure with its host name exists only
// in a failed status.
QString FinishedContentModel::openInHostLabel() const {
    if (!showsOpenInHost()) {
        return {};
    }
    return "Open in " +
           QString::fromStdString(session()->status.as<SessionStatus::Failed>()->failure.hostName);
}

bool FinishedContentModel::showsFailureMarkRead() const {
    return session() && showsFailureMarkRead(*session());
}

bool FinishedContentModel::showsDoneMarkRead() const {
    return session() && showsDoneMarkRead(*session());
}

bool FinishedContentModel::showsNextStepCard() const {
    return session() && showsNextStepCard(*session());
}

// Without a session the question colour is the fallback, so the colour alone does not prove that
// something is asked.
QColor FinishedContentModel::signalColour() const {
    return session() ? signalColor(*session()) : SessionSignal::question();
}

QVariantList FinishedContentModel::turnFiles() const {
    QVariantList files;
    if (session() && session()->turnFiles) {
        for (const auto& file : *session()->turnFiles) {
            // Counts go out as doubles, the type of a number in QML's JavaScript.
            files << QVariantMap{{"path", QString::fromStdString(file.path)},
                                 {"added", static_cast<double>(file.added)},
                                 {"removed", static_cast<double>(file.removed)}};
        }
    }
    return files;
}

void FinishedContentModel::openInHost() {
    if (showsOpenInHost()) {
        // An empty jump handler makes the press do nothing. The handler is given its own copy of
        // the session, so it does not lean on the feed's.
        if (const auto& jump = CardServices::jump()) {
            jump(Session(*session()));
        }
    }
}

void FinishedContentModel::markRead(latch::PanelPresence* presence) {
    if (!session() || !store()) {
        return;
    }
    // A copy keeps the id and the conditions steady even if marking read changes the feed's
    // session midway.
    const Session shown = *session();
    SessionStore* held = store();
    if (showsFailureMarkRead(shown)) {
        // The callback borrows locals of this call, so it may run only before markRead returns.
        CardActionsModel::pressMarkRead(presence, shown.id,
                                        [&] { held->markFailureRead(shown.id, "Mark read"); });
    } else if (showsDoneMarkRead(shown)) {
        // The two conditions need different statuses, so at most one branch can apply; if neither
        // does, the press changes nothing.
        CardActionsModel::pressMarkRead(presence, shown.id,
                                        [&] { held->markDoneRead(shown.id, "Mark read"); });
    }
}

}  // namespace brimlatch::card
