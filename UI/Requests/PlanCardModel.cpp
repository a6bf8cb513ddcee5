/*
 * Answers a plan request for the card: an approval, with or without a mode, and a denial that
 * carries a note both go to ActionDispatcher with the session and the id that currentRequestID()
 * picks at that moment. The setters signal only a real change of value. A new request id drops the
 * note and closes its row before the id's own signals go out. The plan's text is read afresh from
 * the session each time, so session changes are passed on as planChanged.
 */
#include "PlanCardModel.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch::requests {

using Control = ActionDispatcher::Control;

PlanCardModel::PlanCardModel(QObject* parent) : CardSession(parent) {
    connect(this, &CardSession::sessionChanged, this, &PlanCardModel::planChanged);
}

QVariant PlanCardModel::requestID() const {
    return requestID_ ? QVariant(QString::fromStdString(*requestID_)) : QVariant();
}

void PlanCardModel::setRequestID(const QVariant& id) {
    // An invalid or null variant means no chosen id, which lets currentRequestID() fall back to
    // the session's request. An empty string is still a chosen id and stops that fallback.
    std::optional<std::string> next;
    if (id.isValid() && !id.isNull())
        next = id.toString().toStdString();
    if (next == requestID_)
        return;
    requestID_ = std::move(next);
    // A note written for one request never outlives it.
    cancelFeedback();
    Q_EMIT requestIDChanged();
    Q_EMIT planChanged();
}

void PlanCardModel::setArmed(bool armed) {
    if (armed_ == armed)
        return;
    armed_ = armed;
    Q_EMIT isArmedChanged();
}

void PlanCardModel::setFeedback(const QString& feedback) {
    if (feedback_ == feedback)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

void PlanCardModel::setWriting(bool writing) {
    if (writing_ == writing)
        return;
    writing_ = writing;
    Q_EMIT isWritingFeedbackChanged();
}

std::optional<std::string> PlanCardModel::currentRequestID() const {
    // A chosen id wins whatever the session is doing. Without one, a pending id counts only in the
    // two waiting states.
    if (requestID_)
        return requestID_;
    const auto session = this->session();
    if (session && (session->status.is(SessionStatus::Case::needsPermission) ||
                    session->status.is(SessionStatus::Case::waitingForInput)))
        return session->pendingRequestID;
    return std::nullopt;
}

QString PlanCardModel::sessionPlan() const {
    const auto session = this->session();
    if (!session)
        return QString();
    auto planOf = [](const SessionStatus& status) -> std::optional<std::string> {
        const auto* asking = status.as<SessionStatus::NeedsPermission>();
        const auto* plan =
            asking && asking->request.tool ? asking->request.tool->as<ToolDetail::Plan>() : nullptr;
        return plan ? std::optional(visibleText(plan->markdown)) : std::nullopt;
    };
    // A chosen id is looked up among the pending asks first. An ask that matches but holds no plan
    // gives "" and does not fall through; the session's own status is read when no id is chosen,
    // there is no list, or nothing in it matches.
    if (requestID_ && session->pendingAsks) {
        for (const PendingAsk& ask : *session->pendingAsks) {
            if (ask.id == *requestID_)
                return QString::fromStdString(planOf(ask.status).value_or(""));
        }
    }
    return QString::fromStdString(planOf(session->status).value_or(""));
}

QVariantList PlanCardModel::menuItems() const {
    QVariantList items;
    const auto session = this->session();
    // A session that has not reported whether it saw auto mode counts as not having seen it.
    if (session && session->autoModeSeen.value_or(false))
        items.append(QVariantMap{{"title", "Approve and use auto mode"}, {"mode", "auto"}});
    items.append(QVariantMap{{"title", "Approve and auto-accept edits"}, {"mode", "acceptEdits"}});
    return items;
}

QStringList PlanCardModel::controlOrder(latch::PanelWidthClass::Kind kind) {
    if (kind == latch::PanelWidthClass::Kind::Compact)
        return {"approve", "requestChanges", "jump"};
    return {"requestChanges", "approve", "jump"};
}

void PlanCardModel::approve(const QString& mode) {
    const auto session = this->session();
    if (armed_ || !session)
        return;
    // An empty mode stays unset, so the approval names no mode to switch to.
    std::optional<std::string> switchTo;
    if (!mode.isEmpty())
        switchTo = mode.toStdString();
    ActionDispatcher::perform(Control::approvePlan(std::move(switchTo)), *session,
                              currentRequestID());
}

void PlanCardModel::requestChanges() {
    setWriting(true);
}

void PlanCardModel::cancelFeedback() {
    setFeedback(QString());
    setWriting(false);
}

void PlanCardModel::send() {
    const QString note = feedback_.trimmed();
    const auto session = this->session();
    if (note.isEmpty() || !session)
        return;
    ActionDispatcher::perform(Control::denyWithMessage(note.toStdString()), *session,
                              currentRequestID());
    setFeedback(QString());
    setWriting(false);
}

void PlanCardModel::jump() {
    if (const auto session = this->session())
        CardSession::jump(*session);
}

}  // namespace brimlatch::requests
