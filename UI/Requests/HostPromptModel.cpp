/*
 * Turns the status an AskCardState shows into what the host prompt view offers, and sends presses
 * back. Reads start at prompt(); approval(), isNextStepHold() and mode() build on it, and the
 * buttons build on those. The getters compute their answer on every call, while the two detail
 * models are filled by showDetails(), which therefore runs before changed is emitted. The
 * answering presses check the offered decision and takesAnswers() again before they reach the
 * dispatcher; the opening ones go through the card's jump.
 */
#include "UI/Requests/HostPromptModel.hpp"

#include <QVariantMap>
#include <algorithm>

#include "Actions/Answers/ActionDispatcher.hpp"

namespace brimlatch::requests {

namespace {

using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

bool offers(const HostApproval& approval, HostDecision decision) {
    return std::find(approval.decisions.begin(), approval.decisions.end(), decision) !=
           approval.decisions.end();
}

QVariantMap button(const char* kind, const QString& label, bool primary) {
    return {{"kind", kind}, {"label", label}, {"primary", primary}};
}

bool isRemoteSession(const Session& session) {
    return ActionDispatcher::sessionNamespace(session.id) == "remote";
}

}  // namespace

void HostPromptModel::setCard(AskCardState* card) {
    if (card == card_) {
        return;
    }
    // The old card's connection goes first, or its changes would keep refreshing this model after
    // the switch.
    disconnect(cardChanged_);
    card_ = card;
    if (card_) {
        cardChanged_ = connect(card_, &AskCardState::changed, this, [this] {
            showDetails();
            Q_EMIT changed();
        });
    }
    showDetails();
    Q_EMIT changed();
}

void HostPromptModel::showDetails() {
    const auto asked = approval();
    std::optional<ToolDetail> command;
    // The mode is checked as well as the approval, because a next-step hold takes precedence and
    // must not show a command.
    if (asked && asked->command && mode() == Mode::Approval) {
        command = ToolDetail{ToolDetail::Bash{*asked->command, std::nullopt, false}};
    }
    commandDetail_->show(command, std::nullopt, false);
    // Stays empty when nothing was handed back, or when what was handed back is not a permission,
    // such as a question; the detail is then cleared of the previous tool.
    std::optional<ToolDetail> tool;
    if (const auto status = handedBackStatus()) {
        if (const auto* permission = status->as<SessionStatus::NeedsPermission>()) {
            tool = permission->request.tool;
        }
    }
    handedBackDetail_->show(tool, std::nullopt, tool && isRemote());
}

std::optional<HostPrompt> HostPromptModel::prompt() const {
    // A result from prompt() thus proves that the card and its session exist. The methods below
    // rely on that when they dereference card_ without a check of their own.
    if (!card_ || !card_->session()) {
        return std::nullopt;
    }
    const SessionStatus shown = card_->shownStatus();
    if (const auto* waiting = shown.as<SessionStatus::WaitingInHost>()) {
        return waiting->prompt;
    }
    return std::nullopt;
}

std::optional<HostApproval> HostPromptModel::approval() const {
    auto shown = prompt();
    if (!shown || shown->requests.empty()) {
        return std::nullopt;
    }
    // Later requests in the prompt are ignored. The front one may carry no approval, which mode()
    // reports as OpenInHost.
    return shown->requests.front().approval;
}

bool HostPromptModel::isNextStepHold() const {
    auto shown = prompt();
    return shown && !shown->requests.empty() &&
           shown->requests.front().kind() == HostRequest::Kind::wrapUp &&
           card_->session()->nextStep.has_value();
}

HostPromptModel::Mode HostPromptModel::mode() const {
    if (!prompt()) {
        return Mode::None;
    }
    // Asked before the approval, so a held wrap-up is shown as the next-step box whatever else its
    // request carries.
    if (isNextStepHold()) {
        return Mode::NextStepHold;
    }
    return approval() ? Mode::Approval : Mode::OpenInHost;
}

QString HostPromptModel::command() const {
    auto asked = approval();
    return asked && asked->command ? QString::fromStdString(*asked->command) : QString();
}

QString HostPromptModel::allowControl() const {
    auto asked = approval();
    if (!asked || mode() != Mode::Approval) {
        return {};
    }
    // With accept and acceptForSession both offered the result is "allowMenu"; with
    // acceptForSession alone it is "allowForSession"; with only decline it is empty, and buttons()
    // then adds no allow control.
    const bool once = offers(*asked, HostDecision::accept);
    const bool session = offers(*asked, HostDecision::acceptForSession);
    if (once && session) {
        return "allowMenu";
    }
    return once ? "allow" : session ? "allowForSession" : "";
}

bool HostPromptModel::offersDeny() const {
    auto asked = approval();
    return asked && mode() == Mode::Approval && offers(*asked, HostDecision::decline);
}

QVariantList HostPromptModel::buttons() const {
    if (mode() != Mode::Approval) {
        return {};
    }
    QVariantList allowPart;
    const QString allow = allowControl();
    if (!allow.isEmpty()) {
        // The Latin-1 bytes are a temporary that lives to the end of this statement. That is long
        // enough, as button() copies them into the map's own string.
        allowPart.append(button(
            allow.toLatin1().constData(),
            allow == "allowForSession" ? QStringLiteral("Allow for this session") : "Allow", true));
    }
    QVariantList denyPart;
    if (offersDeny()) {
        denyPart.append(button("deny", "Deny", false));
    }
    // A wide panel puts "Deny" left of the allow control, a narrow one right.
    QVariantList row = card_->compactWidth() ? allowPart + denyPart : denyPart + allowPart;
    // Added last at either width: with accept and decline offered, a wide panel reads deny, allow,
    // open and a compact one allow, deny, open.
    row.append(button("open", openLabel(), false));
    return row;
}

QString HostPromptModel::openLabel() const {
    auto shown = prompt();
    return shown ? QStringLiteral("Open in ") + QString::fromStdString(shown->hostName) : QString();
}

std::optional<SessionStatus> HostPromptModel::handedBackStatus() const {
    // While an answered request is still on show, nothing counts as handed back, not even a quiet
    // ask.
    if (!card_ || !card_->session() || card_->showsAnsweredRequest()) {
        return std::nullopt;
    }
    SessionStatus shown = card_->shownStatus();
    // The ask on screen comes before the quiet one. An ask the notch can still answer is not
    // returned here, and the quiet ask is then looked at instead.
    if (shown.isAnswerableAsk() && !card_->notchCanStillAnswer()) {
        return shown;
    }
    if (auto quiet = card_->session()->quietAsk()) {
        return quiet->status;
    }
    return std::nullopt;
}

bool HostPromptModel::isRemote() const {
    return card_ && card_->session() && isRemoteSession(*card_->session());
}

QString HostPromptModel::answerLabel() const {
    if (!card_ || !card_->session()) {
        return {};
    }
    return QStringLiteral("Answer ") + QString::fromStdString(card_->session()->hostPlace());
}

QString HostPromptModel::machine() const {
    return card_ && card_->session() ? QString::fromStdString(card_->session()->hostName())
                                     : QString();
}

void HostPromptModel::allow() {
    auto asked = approval();
    // The decision is checked again at the press, since the prompt may have changed after the
    // button was drawn. The approval comes first because it also proves card_ is set before
    // takesAnswers() is called.
    if (!asked || !offers(*asked, HostDecision::accept) || !card_->takesAnswers()) {
        return;
    }
    // While the session waits in its host there is no current request id.
    ActionDispatcher::perform(Control::approve(Scope::once), *card_->session(),
                              card_->currentRequestID());
}

void HostPromptModel::allowForSession() {
    auto asked = approval();
    if (!asked || !offers(*asked, HostDecision::acceptForSession) || !card_->takesAnswers()) {
        return;
    }
    // Differs from allow() in the session scope and in the decision it requires: a host that
    // offers only a single accept gets nothing from this press.
    ActionDispatcher::perform(Control::approve(Scope::session), *card_->session(), std::nullopt);
}

void HostPromptModel::deny() {
    auto asked = approval();
    if (!asked || !offers(*asked, HostDecision::decline) || !card_->takesAnswers()) {
        return;
    }
    ActionDispatcher::perform(Control::deny(), *card_->session(), std::nullopt);
}

void HostPromptModel::openInHost() {
    if (prompt()) {
        card_->markReadAndJump("Open in host");
    }
}

void HostPromptModel::answerInHost() {
    // A session on another machine is not jumped to, so the press does nothing there.
    if (isHandedBack() && !isRemote()) {
        card_->markReadAndJump("Answer in host");
    }
}

}  // namespace brimlatch::requests
