/*
 * Supplies the notes a card can show below its session: the accessibility ask, a failed jump and a
 * host link problem. followServices() must have run before the first two can appear, since it
 * fetches the feedback and ask objects and refreshes the card on their changes. The host link
 * problem is looked up in the store on each read instead. Getters return empty values when their
 * source is absent.
 */
#include "UI/Card/CardNotesModel.hpp"

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/AccessibilityAsk.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/CardServices.hpp"

namespace brimlatch::card {

std::string CardNotesModel::hostLinkHelp(const HostLinkProblem& problem) {
    // Points into `problem`, so no name is copied. It stays null for a problem that concerns no
    // machine, which selects the local text at the end.
    const std::string* machine = nullptr;
    if (const auto* reconnecting =
            std::get_if<HostLinkProblem::MachineReconnecting>(&problem.value)) {
        machine = &reconnecting->machine;
    } else if (const auto* down =
                   std::get_if<HostLinkProblem::MachineUnreachable>(&problem.value)) {
        machine = &down->machine;
    }
    if (machine) {
        return "Brimlatch reads this session on " + *machine +
               " over ssh. Until the link is back the card keeps what it last read; Settings > "
               "Machines says why it is down.";
    }
    return "Brimlatch reads ChatGPT's local session state on this Mac to tell when ChatGPT is "
           "waiting for you. Open the conversation in ChatGPT to check it yourself.";
}

CardNotesModel::CardNotesModel(QObject* parent) : CardSessionFeed(parent) {}

void CardNotesModel::followServices() {
    const auto& source = CardServices::jumpFeedback();
    JumpFeedback* feedback = source ? source() : nullptr;
    // Subscribes again only when the service hands out a different object, so repeated calls do
    // not reconnect. A null object replaces the old connection with an empty one.
    if (feedback != feedback_) {
        feedback_ = feedback;
        feedbackConnection_ =
            feedback ? feedback->changed.connect([this] { refresh(true); }) : Connection();
    }
    const auto& asks = CardServices::accessibilityAsk();
    AccessibilityAsk* ask = asks ? asks() : nullptr;
    if (ask != ask_) {
        ask_ = ask;
        askConnection_ = ask ? ask->changed().connect([this] { refresh(true); }) : Connection();
    }
}

// The ask belongs to one session at a time, so only the card with that session ID shows it; a card
// without a session never matches.
bool CardNotesModel::showsAccessibilityAsk() const {
    const auto id = ask_ ? ask_->sessionID() : std::nullopt;
    return id && !sessionID().isEmpty() && *id == sessionID().toStdString();
}

QString CardNotesModel::askView() const {
    return QString::fromStdString(CardServices::accessibilityAskView());
}

int CardNotesModel::askStage() const {
    const auto stage = ask_ ? ask_->stage() : std::nullopt;
    if (!stage) {
        return AskNone;
    }
    switch (*stage) {
        case AccessibilityAsk::Stage::offered:
            return AskOffered;
        case AccessibilityAsk::Stage::waiting:
            return AskWaiting;
        case AccessibilityAsk::Stage::granted:
            return AskGranted;
    }
    // Reached only by a stage value outside the cases above; the switch has no default, so
    // compilers can warn about an unhandled stage.
    return AskNone;
}

QStringList CardNotesModel::askLines() const {
    QStringList lines;
    // Without an ask object the lines are requested for no stage. Whether this card is the one
    // asking is not checked here; showsAccessibilityAsk() tells that.
    for (const auto& line : accessibilityAskLines(ask_ ? ask_->stage() : std::nullopt)) {
        lines.append(QString::fromStdString(line));
    }
    return lines;
}

void CardNotesModel::acceptAsk() {
    // Checks the session again at the press, as the ask may have moved to another card since the
    // button was drawn. dismissAsk() does the same.
    if (ask_ && showsAccessibilityAsk()) {
        ask_->accept();
    }
}

void CardNotesModel::dismissAsk() {
    if (ask_ && showsAccessibilityAsk()) {
        ask_->dismiss();
    }
}

bool CardNotesModel::hasJumpFailure() const {
    return feedback_ && feedback_->failure(sessionID().toStdString()).has_value();
}

QString CardNotesModel::jumpFailure() const {
    if (!feedback_) {
        return {};
    }
    const auto failure = feedback_->failure(sessionID().toStdString());
    return failure ? QString::fromStdString(failure->message()) : QString();
}

// Null covers three cases: no store, no link entry for this session, or a link that is not in the
// Unverified state. The pointer leads into the link entry itself, so callers use it at once and do
// not keep it.
const HostLinkProblem* CardNotesModel::problem() const {
    if (!store()) {
        return nullptr;
    }
    const auto& links = store()->hostLinks();
    const auto found = links.find(sessionID().toStdString());
    if (found == links.end()) {
        return nullptr;
    }
    const auto* unverified = std::get_if<HostLinkState::Unverified>(&found->second.value);
    return unverified ? &unverified->problem : nullptr;
}

bool CardNotesModel::showsHostLinkNote() const {
    return problem() != nullptr;
}

QString CardNotesModel::hostLinkMessage() const {
    const auto* found = problem();
    return found ? QString::fromStdString(found->message()) : QString();
}

QString CardNotesModel::hostLinkHelp() const {
    const auto* found = problem();
    return found ? QString::fromStdString(hostLinkHelp(*found)) : QString();
}

}  // namespace brimlatch::card
