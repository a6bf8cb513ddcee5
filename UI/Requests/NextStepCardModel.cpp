/*
 * Condenses the session, the hub and the recorded press into one Content value that the getters
 * read. Session changes, hub changes and nextStepSentChanged all lead to refresh(), which picks up
 * the installed hub, reads a new Content and emits contentChanged if it differs. Presses look up
 * the session or the store again rather than trusting Content, then act through the hub, the store
 * or a jump.
 */
#include "NextStepCardModel.hpp"

#include "Bridge/Hub/BridgeHub.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Bridge/BridgeUIState.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::requests {

NextStepCardModel::NextStepCardModel(QObject* parent) : CardSession(parent) {
    connect(this, &CardSession::sessionChanged, this, &NextStepCardModel::refresh);
    connect(&BridgeUIState::shared(), &BridgeUIState::nextStepSentChanged, this,
            [this](const QString& id) {
                // The signal comes from shared state and carries the id of the session concerned,
                // so presses on other cards are skipped.
                if (id.toStdString() == this->id())
                    refresh();
            });
    // Fills the content and connects to a hub that is already installed, without waiting for a
    // first signal.
    refresh();
}

NextStepCardModel::~NextStepCardModel() = default;

void NextStepCardModel::setSessionSignal(const QColor& colour) {
    if (sessionSignal_ == colour)
        return;
    sessionSignal_ = colour;
    // Emits without comparing contents, because sessionSignal is itself announced by
    // contentChanged: a session that is not waiting on the user keeps the same Content though the
    // property has changed.
    content_ = read();
    Q_EMIT contentChanged();
}

void NextStepCardModel::followHub() {
    auto hub = BridgeHub::installed();
    if (hub == hub_)
        return;
    // The installed hub can differ from one refresh to the next, so the subscription to the old
    // one is dropped before the pointer is replaced. With no hub installed, both stay empty and
    // the card counts as unbridged.
    hubChanges_.reset();
    hub_ = std::move(hub);
    if (hub_)
        hubChanges_ = hub_->changed().connect([this] { refresh(); });
}

NextStepCardModel::Content NextStepCardModel::read() const {
    Content content;
    const auto session = this->session();
    if (!session)
        return content;
    content.box = session->nextStep;
    // A session waiting on the user takes the colour set from outside. Otherwise a finish that has
    // been read is grey, and the rest, such as an unread finish, are iris.
    switch (session->status.kind()) {
        case SessionStatus::Case::needsPermission:
        case SessionStatus::Case::waitingForInput:
        case SessionStatus::Case::waitingInHost:
            content.signal = sessionSignal_;
            break;
        default:
            content.signal = session->status.is(SessionStatus::Case::done) &&
                                     session->readness() == Session::Readness::read
                                 ? readGrey()
                                 : latch::Palette::iris();
            break;
    }
    content.finishedUnread = session->status.is(SessionStatus::Case::done) &&
                             session->readness() == Session::Readness::unread;
    content.isBridged = hub_ && hub_->liveState(session->id).has_value();
    // The press is matched by box id, so a label recorded for an earlier box disappears as soon as
    // the session carries a new one.
    if (const auto press = BridgeUIState::shared().nextStepSent(session->id);
        press && content.box && press->boxID == content.box->id) {
        content.sentLabel = press->label;
        if (hub_) {
            // Only the failure of the very command that carried the reply
            // brings the replies back.
            const auto& receipts = hub_->receipts();
            const auto receipt = receipts.find(session->id);
            // Receipts are looked up by session, so the command id must match too: if the reply
            // went out as one command and a later command fails, the label stays.
            if (receipt != receipts.end() && receipt->second.id == press->commandID &&
                receipt->second.phase == "failed")
                content.sentLabel.reset();
        }
    }
    return content;
}

void NextStepCardModel::refresh() {
    // Must come before read(), which takes the live state and receipts from hub_.
    followHub();
    Content next = read();
    // Hub and store changes that leave this card as it was end here, sparing the view a needless
    // update.
    if (next == content_)
        return;
    content_ = std::move(next);
    Q_EMIT contentChanged();
}

QString NextStepCardModel::ask() const {
    return hasAsk() ? QString::fromStdString(*content_.box->ask) : QString();
}

QVariantList NextStepCardModel::replies() const {
    QVariantList rows;
    if (!content_.box)
        return rows;
    for (const auto& [label, text] : content_.box->replies()) {
        rows.append(QVariantMap{{"label", QString::fromStdString(label)},
                                {"text", QString::fromStdString(text)},
                                {"quoted", text != label}});
    }
    return rows;
}

// Offered only when there is something to answer, an ask or a reply. A bridged session leaves it
// out, as its replies go through sendReply().
bool NextStepCardModel::showsAnswerInClaude() const {
    return content_.box && !content_.isBridged &&
           (content_.box->ask || !content_.box->replies().empty());
}

QStringList NextStepCardModel::appActions() const {
    QStringList names;
    if (!content_.box)
        return names;
    for (const auto& action : content_.box->actions) {
        if (const auto* app = std::get_if<NextStepBox::Action::App>(&action.value))
            names.append(QString::fromStdString(NextStepBox::appActionName(app->name)) +
                         " in Claude");
    }
    return names;
}

bool NextStepCardModel::showsMarkRead() const {
    return content_.box && !content_.isBridged && content_.finishedUnread;
}

bool NextStepCardModel::hasButtons() const {
    // App actions count for bridged sessions as well, unlike the other two buttons.
    return showsAnswerInClaude() || !appActions().isEmpty() || showsMarkRead();
}

bool NextStepCardModel::isEmpty() const {
    if (!content_.box)
        return true;
    // A box can be present and still leave nothing to draw: a bridged one with no ask, replies,
    // sent label or app actions is empty.
    return !hasAsk() && !content_.sentLabel && content_.box->replies().empty() && !hasButtons();
}

void NextStepCardModel::sendReply(int index) {
    const auto session = this->session();
    if (!hub_ || !session || !session->nextStep)
        return;
    const auto replies = session->nextStep->replies();
    // The index comes from the view while the replies are read afresh, so it is checked against
    // the current list.
    if (index < 0 || index >= static_cast<int>(replies.size()))
        return;
    const auto& [label, text] = replies[static_cast<std::size_t>(index)];
    // The text is what gets sent; the label is kept only for display. For a reply labelled "Yes"
    // with a longer text, the session receives the longer text and the card shows "Yes".
    const auto command = hub_->send(BridgeHub::CommandKind::prompt, session->id, text, nullptr);
    if (!command)
        return;
    // Stores the box id and command id together, the two values read() later uses to decide
    // whether the label still applies.
    BridgeUIState::shared().recordNextStep(session->id,
                                           NextStepPress{session->nextStep->id, label, *command});
    if (const auto store = this->store())
        store->markDoneRead(session->id, "next-step reply");
}

void NextStepCardModel::answerInClaude() {
    const auto session = this->session();
    if (!session)
        return;
    if (const auto store = this->store())
        store->markDoneRead(session->id, "next-step box");
    // Uses the copy taken at the top, so the jump does not depend on what marking it read did to
    // the store's entry.
    CardSession::jump(*session);
}

void NextStepCardModel::markRead(latch::PanelPresence* presence) {
    // The presence may be null, in which case the finish is simply marked read.
    if (presence && presence->heldTiles())
        presence->releaseTile(sessionID());
    if (const auto store = this->store())
        store->markDoneRead(id(), "Mark read");
}

}  // namespace brimlatch::requests
