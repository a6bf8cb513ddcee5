/*
 * Turns one session of the store, together with the receipt of its last answer, into what a card
 * shows, and turns presses on the card into dispatched actions. Changes from outside reach
 * refresh(), which compares them with the copies last seen, follows the ask key and restarts the
 * cache timer; tell() then raises the revision and signals the views. The derived members look the
 * session and the receipt up afresh on each call. An ask held by a receipt comes before the
 * pending ones in what is shown, while the presses aim at the session's own pending ask.
 */
#include "UI/Card/SessionCardModel.hpp"

#include <algorithm>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Desktop/MessageLinkOpener.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Core/Payload/PlanMarkdown.hpp"
#include "Core/Payload/RiskNotes.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/DesktopWorkspace.hpp"
#include "UI/Card/HeaderChipMoments.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Card/TileSurfaceLook.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch::card {
namespace {

using Dispatch = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Goes through QString so that white space is judged by Unicode, not by byte.
std::string trimmed(const std::string& value) {
    return QString::fromStdString(value).trimmed().toStdString();
}

// A request without a tool is not a plan.
bool isPlan(const PermissionRequest& request) {
    return request.tool && request.tool->as<ToolDetail::Plan>();
}

/// The engine's part of a session id: the text before the first ":".
std::string engineOf(const std::string& id) {
    return std::string(ActionDispatcher::sessionNamespace(id));
}

/// A session followed on another machine: its paths name files there.
bool runsElsewhere(const Session& session) {
    // Either sign is enough: the "remote" engine in the id, or a machine named on the session.
    return engineOf(session.id) == "remote" || session.machine.has_value();
}

/// The risk note of a tool call as the card shows it.
std::optional<std::string> riskNoteOf(const ToolDetail& detail, const Session& session) {
    return requests::ToolDetailModel::riskNoteOf(detail, runsElsewhere(session));
}

/// The first question's text, else the words for an inquiry without one.
std::string firstQuestion(const AgentInquiry& inquiry) {
    return inquiry.questions.empty() ? "Waiting for your input"
                                     : requests::visibleText(inquiry.questions.front().question);
}

// Only the first request decides, and a prompt without requests is no wrap-up.
bool isWrapUp(const HostPrompt& prompt) {
    return !prompt.requests.empty() && prompt.requests.front().kind() == HostRequest::Kind::wrapUp;
}

/// Who asks, as the bulk list names it.
std::string whoAsks(const PendingAsk& ask, const Session& session) {
    std::string who = "main thread";
    // An ask with neither an agent id nor an agent name comes from the session itself. One with
    // either is a helper's, called "Helper" when the session has no label for it.
    if (ask.agentID || ask.agentName) {
        who = session.helperLabel(ask).value_or("Helper");
    }
    if (ask.askedAgain) {
        who += " · again";
    }
    return who;
}

/// What an ask wants, in one line.
std::string oneLine(const PendingAsk& ask) {
    if (const auto* input = ask.status.as<SessionStatus::WaitingForInput>()) {
        return firstQuestion(input->inquiry);
    }
    if (const auto* permission = ask.status.as<SessionStatus::NeedsPermission>()) {
        const auto& tool = permission->request.tool;
        if (!tool) {
            return requests::visibleText(permission->request.summary);
        }
        if (const auto* write = tool->as<ToolDetail::Write>()) {
            return "Write " + requests::visibleText(write->path);
        }
        if (const auto* edit = tool->as<ToolDetail::Edit>()) {
            return "Edit " + requests::visibleText(edit->path);
        }
        if (const auto* bash = tool->as<ToolDetail::Bash>()) {
            std::vector<std::string> pieces;
            std::string::size_type start = 0;
            // Splits the command at its line breaks and drops the empty pieces, so that
            // "\nls\n\npwd" becomes "ls" and "pwd" and reads "ls …", while "ls\n" stays plain
            // "ls". With <= a start just past a final line break is still allowed, and substr
            // there gives an empty piece instead of throwing.
            while (start <= bash->command.size()) {
                const auto end = bash->command.find('\n', start);
                const auto piece = bash->command.substr(
                    start, end == std::string::npos ? std::string::npos : end - start);
                if (!piece.empty()) {
                    pieces.push_back(piece);
                }
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
            if (pieces.empty()) {
                return "";
            }
            const auto first = requests::visibleText(pieces.front());
            return pieces.size() == 1 ? first : first + " …";
        }
        return requests::visibleText(tool->title());
    }
    return "the request";
}

/// CardState::defaultAsk's choice (the first live ask, else the first that
/// may still be asking) in place: a shown ask is read many times per
/// redraw, and its command may be long.
const PendingAsk* defaultAskIn(const std::vector<PendingAsk>& asks) {
    const auto live =
        std::find_if(asks.begin(), asks.end(), [](const PendingAsk& ask) { return ask.isLive; });
    if (live != asks.end()) {
        // The result points into the caller's vector, so it holds only as long as that vector
        // lives unchanged.
        return &*live;
    }
    const auto asking = std::find_if(asks.begin(), asks.end(),
                                     [](const PendingAsk& ask) { return !ask.mayNoLongerAsk; });
    return asking != asks.end() ? &*asking : nullptr;
}

/// Agent text made safe for rich text: escaped, its spaces and line breaks
/// kept by the paragraph's pre-wrap style.
QString escaped(const std::string& value) {
    return QString::fromStdString(value).toHtmlEscaped();
}

}  // namespace

SessionCardModel::SessionCardModel(QObject* parent)
    : QObject(parent),
      cacheClock_(currentDate()),
      toolDetail_(std::make_unique<requests::ToolDetailModel>()) {
    // This must stay the first entry of connections_: reconnect() cuts the list back to one
    // element, and would otherwise drop the risk notes' connection and keep one to a former
    // session.
    connections_.push_back(RiskNotes::changed().connect([this] {
        // A look-up that ended may have found the note of a call shown here:
        // the detail tells its view itself when its note changed.
        showDetail();
        // The rows of the bulk list carry risk notes of their own, which are rebuilt only when the
        // views read them again after tell().
        if (hasCoveredAsks()) {
            tell();
        }
    }));
}

SessionCardModel::~SessionCardModel() = default;

// Inputs.

void SessionCardModel::setSource(SessionCardSource* source) {
    if (source_ == source) {
        return;
    }
    // Without this the former source would go on calling reconnect() on this card after it was
    // replaced.
    if (sourceConnection_) {
        disconnect(sourceConnection_);
    }
    source_ = source;
    if (source_) {
        sourceConnection_ =
            connect(source_, &SessionCardSource::replaced, this, [this] { reconnect(); });
    }
    // Reconnects before signalling, so that a listener of sourceChanged already reads from the new
    // store.
    reconnect();
    Q_EMIT sourceChanged();
}

void SessionCardModel::setSessionID(const QString& id) {
    if (text(id_) == id) {
        return;
    }
    id_ = id.toStdString();
    reconnect();
    Q_EMIT sessionIDChanged();
}

void SessionCardModel::setPresentation(Presentation presentation) {
    if (presentation_ != presentation) {
        presentation_ = presentation;
        // setHovering() changes the flag only in the list, so a hover carried into the dock could
        // never be cleared there.
        if (presentation_ == Presentation::Dock && isHovering_) {
            isHovering_ = false;
            Q_EMIT viewStateChanged();
        }
        Q_EMIT presentationChanged();
        tell();
    }
}

void SessionCardModel::setProjectNameAmbiguous(bool ambiguous) {
    if (ambiguous_ != ambiguous) {
        ambiguous_ = ambiguous;
        Q_EMIT inputsChanged();
        tell();
    }
}

void SessionCardModel::setCompactAsk(bool compact) {
    if (compactAsk_ != compact) {
        compactAsk_ = compact;
        Q_EMIT inputsChanged();
        tell();
    }
}

void SessionCardModel::setDeckKind(std::optional<TileKind> kind) {
    if (deckKind_ != kind) {
        deckKind_ = kind;
        Q_EMIT inputsChanged();
        tell();
    }
}

void SessionCardModel::setDeckKindValue(int kind) {
    // Numbers outside 0 to TileKind::earlier, such as -1, clear the deck's choice, and the card
    // goes back to working out its own kind. The upper bound needs earlier to stay the last kind:
    // one declared after it would be refused here.
    setDeckKind(kind >= 0 && kind <= static_cast<int>(TileKind::earlier)
                    ? std::optional(static_cast<TileKind>(kind))
                    : std::nullopt);
}

void SessionCardModel::setCompactWidth(bool compact) {
    if (compactWidth_ != compact) {
        compactWidth_ = compact;
        Q_EMIT inputsChanged();
        tell();
    }
}

void SessionCardModel::setPanelVisible(bool visible) {
    if (panelVisible_ != visible) {
        panelVisible_ = visible;
        Q_EMIT inputsChanged();
        // The panel's visible state changed: the chips hear it.
        offerChips();
    }
}

// View state.

QString SessionCardModel::pagedAskID() const {
    // An empty string stands for no paged ask, here and in the setter.
    return text(pagedAskID_.value_or(""));
}

void SessionCardModel::setPagedAskID(const QString& id) {
    std::optional<std::string> next;
    if (!id.isEmpty()) {
        next = id.toStdString();
    }
    if (pagedAskID_ != next) {
        pagedAskID_ = std::move(next);
        Q_EMIT viewStateChanged();
        // refresh() moves the ask key to the paged ask, but tells the views only when the session
        // or the receipt moved. Paging changes neither, hence the tell() that follows.
        refresh();
        tell();
    }
}

// Has to be set before setPagedAskID(): the refresh there leads to askKeyMoved(), which reads the
// flag once and clears it. Set afterwards, it would come too late to keep the paged ask from being
// armed, and would be spent on the next change of ask instead.
void SessionCardModel::setPagedByUser(bool paged) {
    if (pagedByUser_ != paged) {
        pagedByUser_ = paged;
        Q_EMIT viewStateChanged();
    }
}

void SessionCardModel::setCoverIDs(std::optional<std::vector<std::string>> ids) {
    if (coverIDs_ != ids) {
        coverIDs_ = std::move(ids);
        Q_EMIT viewStateChanged();
        tell();
    }
}

QVariant SessionCardModel::coverIDsValue() const {
    if (!coverIDs_) {
        return {};
    }
    QStringList ids;
    for (const auto& id : *coverIDs_) {
        ids.append(text(id));
    }
    return ids;
}

void SessionCardModel::setCoverIDsValue(const QVariant& ids) {
    // An invalid or null value ends the cover. An empty list is kept as a list, though
    // coveredAsks() then finds nothing to show for it.
    if (!ids.isValid() || ids.isNull()) {
        setCoverIDs(std::nullopt);
        return;
    }
    std::vector<std::string> list;
    for (const auto& id : ids.toStringList()) {
        list.push_back(id.toStdString());
    }
    setCoverIDs(std::move(list));
}

QString SessionCardModel::armedAskID() const {
    return text(armedAskID_.value_or(""));
}

void SessionCardModel::setDenyNote(const QString& note) {
    const std::string next = note.toStdString();
    // An unset note differs from an empty one, so writing "" to an unset note sets it, and
    // controls() then gives the note field. Typing sends only denyNoteChanged, without the full
    // tell() that opening and closing the field bring.
    if (denyNote_ != next) {
        denyNote_ = next;
        Q_EMIT denyNoteChanged();
    }
}

void SessionCardModel::setClusterWidth(double width) {
    if (clusterWidth_ != width) {
        clusterWidth_ = width;
        Q_EMIT viewStateChanged();
    }
}

// Reading the session.

SessionStore* SessionCardModel::store() const {
    return source_ ? source_->store() : nullptr;
}

std::shared_ptr<AnswerFeedback> SessionCardModel::feedback() const {
    return source_ ? source_->feedback() : nullptr;
}

// Looks the session up by id on each call and returns null without a store, an id or a match. The
// pointer leads into the store's own map, so it must not be kept across anything that may change
// the store; callers that need the session for longer copy it.
const Session* SessionCardModel::session() const {
    const auto* sessions = store();
    if (!sessions || id_.empty()) {
        return nullptr;
    }
    const auto found = sessions->sessions().find(id_);
    return found == sessions->sessions().end() ? nullptr : &found->second;
}

// Ties the card to the present source and session id, and starts afresh from them. Without a store
// or an id it ends with just the risk notes' connection, and the card reads as empty.
void SessionCardModel::reconnect() {
    // Only the rebuilt connections go; the risk notes' stays (the first).
    connections_.resize(1);
    if (auto* sessions = store(); sessions && !id_.empty()) {
        connections_.push_back(sessions->sessionsChanged().connect([this](const SessionsChange& c) {
            // A change either covers the whole store or names the sessions it touched; others'
            // changes cost this card nothing.
            if (c.all || c.ids.contains(id_)) {
                refresh();
            }
        }));
    }
    if (auto receipts = feedback(); receipts && !id_.empty()) {
        connections_.push_back(
            receipts->changed().connect([this](const std::string& id, AnswerFeedback::Motion) {
                if (id == id_) {
                    refresh();
                }
            }));
    }
    // Forgetting the last seen values makes refresh() compare the new session with nothing. The
    // timer must be cancelled here as well: refresh() restarts the clock only when the cache
    // differs from seenCache_, so for a new session without a cache the former session's timer
    // would run on.
    seen_.reset();
    seenReceipt_.reset();
    seenCache_.reset();
    cacheTimer_.cancel();
    refresh();
    // Needed even after refresh(), which stays silent when there is now no session and no receipt,
    // since nothing differs from the cleared values. The views would then keep showing the former
    // session.
    tell();
}

// Compares the session and receipt with the copies last seen and passes on what moved. The copies
// are updated before the signals go out, so a refresh set off by a listener finds nothing left to
// report.
void SessionCardModel::refresh() {
    const Session* now = session();
    const auto receiptNow = receipt();
    // Moved means that the session appeared, vanished, or differs from the copy. With neither a
    // session nor a copy both sides of the first test are true, and nothing moved.
    const bool sessionMoved = (now == nullptr) != !seen_.has_value() || (now && !(*now == *seen_));
    const bool receiptMoved = receiptNow != seenReceipt_;
    // The cover goes by the receipt's id alone: a change within the same receipt leaves it open,
    // while a receipt that goes away ends it just as a new one does.
    const std::optional<UUID> oldReceiptID =
        seenReceipt_ ? std::optional(seenReceipt_->id) : std::nullopt;
    const std::optional<UUID> newReceiptID =
        receiptNow ? std::optional(receiptNow->id) : std::nullopt;
    if (sessionMoved) {
        seen_ = now ? std::optional(*now) : std::nullopt;
    }
    seenReceipt_ = receiptNow;

    // A new receipt ends any bulk cover in progress.
    if (oldReceiptID != newReceiptID && coverIDs_) {
        coverIDs_.reset();
        Q_EMIT viewStateChanged();
    }
    const std::string key = askKeyText();
    if (key != seenAskKey_) {
        // The new key is stored before askKeyMoved() runs, because its signals may lead back here,
        // and the same move must not be handled twice.
        const std::string from = std::exchange(seenAskKey_, key);
        askKeyMoved(from, key);
    }
    const std::optional<PromptCache> cache = now ? now->promptCache : std::nullopt;
    // Only a changed cache restarts the clock, so the frequent refreshes of a working session
    // leave a running timer alone.
    if (cache != seenCache_) {
        seenCache_ = cache;
        restartCacheClock();
    }
    if (sessionMoved || receiptMoved) {
        tell();
    }
    offerChips();
}

void SessionCardModel::askKeyMoved(const std::string& from, const std::string& to) {
    // Takes the flag and clears it in one step, so one page turn by the user excuses just one
    // change of ask.
    const bool paged = std::exchange(pagedByUser_, false);
    // Arms only when one ask takes another's place without the user paging: a press meant for the
    // former ask could then land on the new one. From "a" to "b" arms "b"; from "status" to "a"
    // does not, as there were no buttons of another ask to press.
    if (!paged && from != "status" && to != "status" && from != to) {
        arm(to);
    }
    // The note was written for the former ask and must not be sent with the new one.
    if (denyNote_) {
        denyNote_.reset();
        Q_EMIT denyNoteChanged();
    }
    Q_EMIT viewStateChanged();
}

// Announces that anything derived may have changed. The tool detail is brought up to date first,
// so that views woken by changed() find it in step with the card.
void SessionCardModel::tell() {
    ++revision_;
    showDetail();
    Q_EMIT changed();
    Q_EMIT elapsedChanged();
}

void SessionCardModel::showDetail() {
    const Session* now = session();
    // A limit of zero or less is handed on as no limit at all, which is how the -1 of
    // previewLines() gets through.
    const int lines = previewLines();
    toolDetail_->show(now ? toolDetail() : std::nullopt,
                      lines > 0 ? std::optional(lines) : std::nullopt, now && runsElsewhere(*now),
                      askKeyText(), handsOver(), showsAnsweredRequest());
}

// Arming and the cache clock.

void SessionCardModel::arm(const std::string& askID) {
    armedAskID_ = askID;
    QPointer<SessionCardModel> self(this);
    // The press guard ends by itself after armSpan. The callback checks the id, so a timer set for
    // one ask cannot disarm a later one, and the QPointer covers a card destroyed in the meantime.
    armTimer_ = MainActor::current().after(armSpan, [self, askID] {
        if (self && self->armedAskID_ == askID) {
            self->armedAskID_.reset();
            Q_EMIT self->viewStateChanged();
            self->tell();
        }
    });
    Q_EMIT viewStateChanged();
    tell();
}

void SessionCardModel::restartCacheClock() {
    cacheTimer_.cancel();
    scheduleCacheMoment();
}

// Sets one timer for the next moment at which the chip's wording changes: the start of the cooling
// stretch, or else the expiry. A session without a cache, or with a lifetime of zero or less, gets
// none.
void SessionCardModel::scheduleCacheMoment() {
    const Session* now = session();
    if (!now || !now->promptCache || now->promptCache->ttl <= 0) {
        return;
    }
    const auto& cache = *now->promptCache;
    const Date expiry = cache.lastRequestAt.adding(cache.ttl);
    // The cooling stretch is 40 percent of the lifetime but at most 600 seconds. With a ttl of 300
    // it starts 120 seconds before expiry, at second 180; with 3600 the share would be 1440, so
    // the cap applies and it starts at second 3000.
    const Date moments[] = {expiry.adding(-std::min(0.4 * cache.ttl, 600.0)), expiry};
    const Date today = currentDate();
    for (const Date& moment : moments) {
        const double distance = moment.secondsSince(today);
        // Moments already past are skipped, so a cache in its cooling stretch waits for the expiry
        // alone, and an expired one sets no timer.
        if (distance <= 0) {
            continue;
        }
        QPointer<SessionCardModel> self(this);
        cacheTimer_ = MainActor::current().after(
            std::chrono::duration_cast<Duration>(std::chrono::duration<double>(distance)), [self] {
                if (!self) {
                    return;
                }
                // The clock moves before the chips are offered: it is one of the inputs
                // offerChips() compares, and with the old value the offer would be dropped as
                // unchanged. Scheduling again then picks up the second moment.
                self->cacheClock_ = currentDate();
                Q_EMIT self->viewStateChanged();
                self->offerChips();
                self->scheduleCacheMoment();
            });
        return;
    }
}

void SessionCardModel::offerChips() {
    const Session* now = session();
    if (!now) {
        return;
    }
    ChipInputs inputs{now->status,
                      now->context ? std::optional(now->context->tokens) : std::nullopt,
                      now->promptCache, cacheClock_};
    if (offered_ == inputs) {
        return;
    }
    offered_ = inputs;
    const Date today = currentDate();
    // cacheClock_ moves only when the cache timer fires, so it may lag behind; the later of the
    // two times is used to judge the chips.
    const Date at = cacheClock_.secondsSinceReferenceDate > today.secondsSinceReferenceDate
                        ? cacheClock_
                        : today;
    const bool quiet =
        now->status.is(SessionStatus::Case::working) || now->status.is(SessionStatus::Case::ended);
    auto& chips = chips_ ? *chips_ : HeaderChips::shared();
    chips.offer(HeaderChipMoments::current(*now, at), id_, panelVisible_, quiet);
}

// Derived members.

std::optional<AnswerReceipt> SessionCardModel::receipt() const {
    auto receipts = feedback();
    return receipts && !id_.empty() ? receipts->receipt(id_) : std::nullopt;
}

// The ask the user paged to, as long as it is pending, else the default one. A paged id that is no
// longer found is passed over but not cleared. Null when the session's status is not an answerable
// ask, even if asks are still listed.
const PendingAsk* SessionCardModel::shownAskRef() const {
    const Session* now = session();
    if (!now || !now->status.isAnswerableAsk()) {
        return nullptr;
    }
    // Being a const object like the session's list, it lets asks refer to the store's vector
    // directly. With a temporary in its place the list would be copied, and the returned pointer
    // would dangle.
    static const std::vector<PendingAsk> none;
    const auto& asks = now->pendingAsks ? *now->pendingAsks : none;
    if (pagedAskID_) {
        for (const auto& ask : asks) {
            if (ask.id == *pagedAskID_) {
                return &ask;
            }
        }
    }
    return defaultAskIn(asks);
}

// The ask on display: the one the receipt holds, else the pending one. The result may point into
// held, so the caller has to keep held alive for as long as it uses the pointer.
const PendingAsk* SessionCardModel::currentAskRef(std::optional<AnswerReceipt>& held) const {
    held = receipt();
    if (held && held->ask) {
        return &*held->ask;
    }
    return shownAskRef();
}

std::optional<PendingAsk> SessionCardModel::shownAsk() const {
    const PendingAsk* ask = shownAskRef();
    return ask ? std::optional(*ask) : std::nullopt;
}

std::optional<PendingAsk> SessionCardModel::currentAsk() const {
    std::optional<AnswerReceipt> held;
    const PendingAsk* ask = currentAskRef(held);
    return ask ? std::optional(*ask) : std::nullopt;
}

bool SessionCardModel::showsAnsweredRequest() const {
    const auto answered = receipt();
    return answered && answered->ask;
}

// "status" is the key of a card without an ask. askKeyMoved() and handsOver() compare against this
// very word, so the three must change together.
std::string SessionCardModel::askKeyText() const {
    std::optional<AnswerReceipt> held;
    const PendingAsk* ask = currentAskRef(held);
    return ask ? ask->id : "status";
}

bool SessionCardModel::handsOver() const {
    const auto answered = receipt();
    auto receipts = feedback();
    // Either the receipt says so or the feedback still counts the session as handing over at this
    // moment; without an ask on display neither matters.
    const bool handing = (answered && answered->handsOver) ||
                         (receipts && receipts->isHandingOver(id_, MainActor::current().now()));
    return handing && askKeyText() != "status";
}

QVariantMap SessionCardModel::statusView() const {
    return {{QStringLiteral("key"), askKey()},
            {QStringLiteral("handsOver"), handsOver()},
            {QStringLiteral("richText"), statusRich()},
            {QStringLiteral("words"), statusWords()},
            {QStringLiteral("strength"), showsAnsweredRequest() ? 0.38 : 1.0},
            {QStringLiteral("lineLimit"), statusLineLimit()},
            {QStringLiteral("primary"), statusIsPrimary()},
            {QStringLiteral("card"), QVariant::fromValue(const_cast<SessionCardModel*>(this))}};
}

// While this holds, allow, deny and the opening of the note do nothing. A receipt ends it, and so
// does another ask coming on display, even before the timer has run out.
bool SessionCardModel::isArmed() const {
    if (receipt() || !armedAskID_) {
        return false;
    }
    std::optional<AnswerReceipt> held;
    const PendingAsk* ask = currentAskRef(held);
    return ask && ask->id == *armedAskID_;
}

// Follows the order of coverIDs_ and leaves out asks that have gone or are no longer live. When
// none remain the result is unset, not empty, so controls() falls back to the buttons although
// coverIDs_ is still set.
std::optional<std::vector<PendingAsk>> SessionCardModel::coveredAsks() const {
    const Session* now = session();
    if (!coverIDs_ || !now || !now->pendingAsks) {
        return std::nullopt;
    }
    std::vector<PendingAsk> covered;
    for (const auto& id : *coverIDs_) {
        const auto& asks = *now->pendingAsks;
        const auto found = std::find_if(asks.begin(), asks.end(), [&](const PendingAsk& ask) {
            return ask.id == id && ask.isLive;
        });
        if (found != asks.end()) {
            covered.push_back(*found);
        }
    }
    if (covered.empty()) {
        return std::nullopt;
    }
    return covered;
}

TileKind SessionCardModel::tileKindNow() const {
    // An answered request keeps its ask tile while the receipt shows, even if the session itself
    // has already gone back to work or the deck says otherwise.
    if (showsAnsweredRequest()) {
        return TileKind::ask;
    }
    if (deckKind_) {
        return *deckKind_;
    }
    const Session* now = session();
    return now ? tileKind(*now) : TileKind::work;
}

std::optional<QColor> SessionCardModel::litColour() const {
    const Session* now = session();
    if (!now) {
        return std::nullopt;
    }
    const bool answered = showsAnsweredRequest();
    const TileKind kind = deckKind_ ? *deckKind_ : tileKind(*now);
    // Only a tile that neither asks nor shows an answered request takes the finish light, which
    // may be none. Past this point there is always a colour.
    if (!answered && kind != TileKind::ask) {
        return TileSurfaceLook::finishLight(*now, kind);
    }
    // The answered ask gives the colour, since the session's status may have moved on by now.
    if (answered) {
        std::optional<AnswerReceipt> held;
        const PendingAsk* ask = currentAskRef(held);
        return dotColor(ask ? ask->status : now->status);
    }
    if (const auto quiet = now->quietAsk()) {
        return dotColor(quiet->status);
    }
    // An ask tile may be lit only as an approval or a question; when the session's signal is some
    // other colour, approval stands in.
    const QColor signal = signalColor(*now);
    if (signal == SessionSignal::approval() || signal == SessionSignal::question()) {
        return signal;
    }
    return SessionSignal::approval();
}

bool SessionCardModel::isQuestionLit() const {
    const auto colour = litColour();
    return colour && *colour == SessionSignal::question();
}

QString SessionCardModel::title() const {
    const Session* now = session();
    return now ? text(now->displayTitle(ambiguous_)) : QString();
}

QString SessionCardModel::brand() const {
    const Session* now = session();
    const auto brand = now ? now->brand() : std::nullopt;
    return brand ? text(std::string(rawValue(*brand))) : QString();
}

bool SessionCardModel::isClaudeCode() const {
    const Session* now = session();
    return now && now->agent == AgentKind::claudeCode;
}

QColor SessionCardModel::signalColour() const {
    const Session* now = session();
    return now ? signalColor(*now) : SessionSignal::approval();
}

QString SessionCardModel::elapsed() const {
    const Session* now = session();
    if (!now) {
        return {};
    }
    // Measured against the current time on each call, so the text goes stale until elapsedChanged
    // makes the views read it again.
    const auto detail = SessionStateWords::describe(*now, currentDate()).detail;
    return detail ? text(*detail) : QString();
}

// Gathers the session's helpers for the view: the running ones followed by the folded ones, the
// ids of those that ask, and the one whose ask is on display. The keys activity, number and job
// are left out of a helper's map when it has no such value.
QVariantMap SessionCardModel::subagents() const {
    const Session* now = session();
    if (!now) {
        return {};
    }
    QVariantList running;
    auto add = [&](const SubagentRun& run) {
        QVariantMap map{{"id", text(run.id)}, {"name", text(run.name)}};
        if (run.activity) {
            map.insert("activity", text(*run.activity));
        }
        if (run.number) {
            map.insert("number", QVariant::fromValue<qint64>(*run.number));
        }
        if (run.job) {
            map.insert("job", text(*run.job));
        }
        running.append(map);
    };
    std::for_each(now->runningSubagents.begin(), now->runningSubagents.end(), add);
    if (now->foldedAgents) {
        std::for_each(now->foldedAgents->begin(), now->foldedAgents->end(), add);
    }
    QStringList asking;
    for (const PendingAsk& ask : now->pendingAsks.value_or(std::vector<PendingAsk>{})) {
        // A helper with several live asks is listed once.
        if (ask.isLive && ask.agentID && !asking.contains(text(*ask.agentID))) {
            asking.append(text(*ask.agentID));
        }
    }
    const auto answered = receipt();
    const std::optional<PendingAsk> answeredAsk = answered ? answered->ask : std::nullopt;
    // Once answered, an ask may be gone from the pending list; its helper stays marked for as long
    // as the receipt shows it.
    if (answeredAsk && answeredAsk->agentID && !asking.contains(text(*answeredAsk->agentID))) {
        asking.append(text(*answeredAsk->agentID));
    }
    const std::optional<PendingAsk> current = answeredAsk ? answeredAsk : shownAsk();
    const QString lit = current && current->agentID ? text(*current->agentID) : QString();
    // An ask's colour while the card asks, else the session's own.
    const bool asks = now->status.is(SessionStatus::Case::needsPermission) ||
                      now->status.is(SessionStatus::Case::waitingForInput) ||
                      showsAnsweredRequest();
    const QColor signal =
        asks ? dotColor(current ? current->status : now->status) : signalColor(*now);
    return {{"running", running},
            {"done", QVariant::fromValue<double>(static_cast<double>(now->subagentsDone))},
            {"asking", asking},
            {"lit", lit},
            {"signal", signal}};
}

QString SessionCardModel::shownAskID() const {
    const PendingAsk* ask = shownAskRef();
    return ask ? text(ask->id) : QString();
}

QVariantList SessionCardModel::coveredAsksValue() const {
    QVariantList rows;
    const Session* now = session();
    const auto covered = coveredAsks();
    if (!now || !covered) {
        return rows;
    }
    for (const auto& ask : *covered) {
        QVariantMap row{{QStringLiteral("id"), text(ask.id)},
                        {QStringLiteral("who"), text(whoAsks(ask, *now))},
                        {QStringLiteral("what"), text(oneLine(ask))},
                        {QStringLiteral("riskNote"), QString()}};
        // The key is always in the row, as an empty text when there is no tool or no note, so the
        // view need not test for it.
        if (const auto* permission = ask.status.as<SessionStatus::NeedsPermission>();
            permission && permission->request.tool) {
            row[QStringLiteral("riskNote")] =
                text(riskNoteOf(*permission->request.tool, *now).value_or(""));
        }
        rows.append(row);
    }
    return rows;
}

// 1 for a denial and 0 for anything else, including no receipt.
int SessionCardModel::receiptKind() const {
    const auto answered = receipt();
    return answered && answered->kind == AnswerReceipt::Kind::denied ? 1 : 0;
}

QString SessionCardModel::receiptText() const {
    const auto answered = receipt();
    return answered ? text(answered->text) : QString();
}

// The status line.

std::optional<SessionStatus> SessionCardModel::describedStatus() const {
    std::optional<AnswerReceipt> held;
    if (const PendingAsk* ask = currentAskRef(held)) {
        return ask->status;
    }
    const Session* now = session();
    return now ? std::optional(now->status) : std::nullopt;
}

std::optional<std::string> SessionCardModel::helpersLine() const {
    const Session* now = session();
    // Counts the running helpers only, not the folded ones that subagents() also lists: one gives
    // "1 helper working", two give "2 helpers working".
    if (!now || !now->status.is(SessionStatus::Case::working) || now->runningSubagents.empty()) {
        return std::nullopt;
    }
    const auto n = now->runningSubagents.size();
    return std::to_string(n) + (n == 1 ? " helper" : " helpers") + " working";
}

bool SessionCardModel::isNextStepHold() const {
    const Session* now = session();
    const auto status = describedStatus();
    if (!now || !status || !now->nextStep) {
        return false;
    }
    const auto* host = status->as<SessionStatus::WaitingInHost>();
    // A wrap-up in the host counts as a hold only when the session also has a next step.
    return host && isWrapUp(host->prompt);
}

// One line for a status, still carrying its inline Markdown: statusRich() turns that into tags and
// statusWords() drops it. While working, the helper count goes before the activity.
std::string SessionCardModel::statusLine(const SessionStatus& status) const {
    const Session* now = session();
    using S = SessionStatus;
    if (const auto* working = status.as<S::Working>()) {
        if (auto helpers = helpersLine()) {
            return *helpers;
        }
        return working->activity ? *working->activity : "Working…";
    }
    if (const auto* permission = status.as<S::NeedsPermission>()) {
        return requests::visibleText(permission->request.summary);
    }
    if (const auto* input = status.as<S::WaitingForInput>()) {
        return firstQuestion(input->inquiry);
    }
    if (const auto* host = status.as<S::WaitingInHost>()) {
        // A wrap-up with a next step shows that step's recap; without one it is worded like any
        // other host prompt.
        if (isWrapUp(host->prompt) && now && now->nextStep) {
            return SummaryLine::make(now->nextStep->recap, 400);
        }
        return requests::visibleText(host->prompt.summary());
    }
    if (const auto* failed = status.as<S::Failed>()) {
        return failed->failure.summary();
    }
    if (const auto* done = status.as<S::Done>()) {
        return done->summary.value_or("Done");
    }
    if (status.is(S::Case::idle)) {
        return "Idle";
    }
    return "Ended";
}

QString SessionCardModel::statusPlain() const {
    const auto status = describedStatus();
    return status ? text(statusLine(*status)) : QString();
}

QString SessionCardModel::statusRich() const {
    const Session* now = session();
    const auto status = describedStatus();
    if (!now || !status) {
        return {};
    }
    // The bridge's word on the turn takes the status line's place once the
    // bridge exists; until then the status line speaks.
    const auto styled = PlanMarkdown::inlineStyled(statusLine(*status));
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    std::optional<AnswerReceipt> held;
    if (const PendingAsk* ask = currentAskRef(held)) {
        if (const auto label = now->helperLabel(*ask)) {
            html += escaped(*label) + QStringLiteral(" · ");
        }
    }
    for (const auto& run : styled.runs) {
        // Escaped before any tag goes round it, or the tags added below would be escaped too and
        // show as text. Each style then wraps the piece so far, with code innermost and the link
        // outermost.
        QString piece = escaped(run.text);
        if (run.intents & StyledText::code) {
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        }
        if (run.intents & StyledText::emphasized) {
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        }
        if (run.intents & StyledText::stronglyEmphasized) {
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        }
        if (run.intents & StyledText::strikethrough) {
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        }
        if (run.link) {
            piece = QStringLiteral("<a href=\"") + escaped(*run.link) + QStringLiteral("\">") +
                    piece + QStringLiteral("</a>");
        }
        html += piece;
    }
    return html + QStringLiteral("</span>");
}

bool SessionCardModel::statusIsPrimary() const {
    const auto status = describedStatus();
    if (!status) {
        return false;
    }
    switch (status->kind()) {
        case SessionStatus::Case::needsPermission:
        case SessionStatus::Case::waitingForInput:
        case SessionStatus::Case::failed:
            return true;
        case SessionStatus::Case::waitingInHost:
            return !isNextStepHold();
        default:
            return false;
    }
}

// The text of statusRich() without markup. Both put the helper's label in front and walk the same
// runs, so a change to one belongs in the other.
QString SessionCardModel::statusWords() const {
    const Session* now = session();
    const auto status = describedStatus();
    if (!now || !status) {
        return {};
    }
    std::string words;
    std::optional<AnswerReceipt> held;
    if (const PendingAsk* ask = currentAskRef(held)) {
        if (const auto label = now->helperLabel(*ask)) {
            words += *label + " · ";
        }
    }
    for (const auto& run : PlanMarkdown::inlineStyled(statusLine(*status)).runs) {
        words += run.text;
    }
    return text(words);
}

// Gives 0 while the session asks, an answered request shows, or a next step brings an ask or
// actions; otherwise 2 for a finished session and 1 for the rest.
int SessionCardModel::statusLineLimit() const {
    const Session* now = session();
    if (!now || now->status.isAsking() || showsAnsweredRequest()) {
        return 0;
    }
    if (now->nextStep && (now->nextStep->ask || !now->nextStep->actions.empty())) {
        return 0;
    }
    return now->status.is(SessionStatus::Case::done) ? 2 : 1;
}

// The ask area and the request part.

SessionCardModel::Attention SessionCardModel::attention() const {
    const Session* now = session();
    if (const auto answered = receipt()) {
        std::optional<AnswerReceipt> held;
        const PendingAsk* ask = currentAskRef(held);
        const auto* permission = ask ? ask->status.as<SessionStatus::NeedsPermission>() : nullptr;
        // An answered permission stays open on the card, with the receipt in place of its buttons.
        // A plan, or any other ask, shrinks to the receipt's chip.
        if (permission && !isPlan(permission->request)) {
            return Attention::RequestPart;
        }
        return Attention::ReceiptChip;
    }
    if (now && now->quietAsk()) {
        return Attention::HandedBackQuiet;
    }
    return Attention::RequestPart;
}

// The id a press is sent for. It goes by the pending asks, not by the one a receipt holds, so an
// answered request is not answered twice. Without a listed ask the session's pendingRequestID is
// used, which may be unset.
std::optional<std::string> SessionCardModel::currentRequestID() const {
    const Session* now = session();
    if (!now || !now->status.isAnswerableAsk()) {
        return std::nullopt;
    }
    if (const PendingAsk* ask = shownAskRef()) {
        return ask->id;
    }
    return now->pendingRequestID;
}

bool SessionCardModel::notchCanAnswer() const {
    const Session* now = session();
    if (!now) {
        return false;
    }
    // When an ask is on display, its being live decides alone; the session is asked only when none
    // is listed.
    if (const PendingAsk* ask = shownAskRef()) {
        return ask->isLive;
    }
    return now->canAnswer(std::nullopt);
}

SessionCardModel::Request SessionCardModel::request() const {
    const Session* now = session();
    const auto status = describedStatus();
    if (!now || !status) {
        return Request::Nothing;
    }
    using S = SessionStatus;
    if (const auto* permission = status->as<S::NeedsPermission>()) {
        // An answered request usually cannot be answered any more, yet it has to stay readable
        // under its receipt, so it skips this test.
        if (!showsAnsweredRequest() && !notchCanAnswer()) {
            return Request::HandedBack;
        }
        return isPlan(permission->request) ? Request::Plan : Request::Permission;
    }
    if (const auto* input = status->as<S::WaitingForInput>()) {
        // The question is offered here only if the inquiry's form, the agent's abilities and the
        // live ask all allow it. If just the last holds, the card offers the jump; if the ask is
        // not live, it refers to the host.
        if (input->inquiry.isAnswerableInNotch() && now->capabilities().canAnswer &&
            notchCanAnswer()) {
            return Request::Question;
        }
        // A live bridge would answer an inquiry the notch cannot; there is
        // no bridge yet, so the card offers the jump or the host.
        return notchCanAnswer() ? Request::JumpToAnswer : Request::AnswerInHost;
    }
    if (status->as<S::WaitingInHost>()) {
        return Request::HostPrompt;
    }
    if (status->as<S::Failed>()) {
        return Request::OpenInHost;
    }
    if (status->is(S::Case::done)) {
        const auto& box = now->nextStep;
        return box && (box->ask || !box->actions.empty()) ? Request::NextStep : Request::Nothing;
    }
    return Request::Nothing;
}

// The order is the rule: a receipt hides everything else, an open cover list comes before a note
// in progress, and the buttons are what remains.
SessionCardModel::Controls SessionCardModel::controls() const {
    if (receipt()) {
        return Controls::Receipt;
    }
    if (coveredAsks()) {
        return Controls::CoverList;
    }
    if (denyNote_) {
        return Controls::DenyNote;
    }
    return Controls::Buttons;
}

QString SessionCardModel::failureHost() const {
    const auto status = describedStatus();
    const auto* failed = status ? status->as<SessionStatus::Failed>() : nullptr;
    return failed ? text(failed->failure.hostName) : QString();
}

bool SessionCardModel::canApprove() const {
    const Session* now = session();
    return now && now->capabilities().canApprove;
}

bool SessionCardModel::canDeny() const {
    const Session* now = session();
    return now && now->capabilities().canDeny;
}

// Confined to the dock and to one kind of agent, besides needing an agent that can be denied at
// all.
bool SessionCardModel::offersDenyNote() const {
    return presentation_ == Presentation::Dock && canDeny() && isClaudeCode();
}

bool SessionCardModel::supportsAlwaysAllow() const {
    const auto status = describedStatus();
    const auto* permission = status ? status->as<SessionStatus::NeedsPermission>() : nullptr;
    return permission && permission->request.supportsAlwaysAllow;
}

// The ids of the bulk-answerable asks other than the one a press is aimed at. Empty without a
// current request, as there is then nothing to add them to.
std::vector<std::string> SessionCardModel::otherWaitingIDs() const {
    std::vector<std::string> others;
    const Session* now = session();
    const auto id = currentRequestID();
    if (!now || !id) {
        return others;
    }
    for (const auto& ask : now->bulkAnswerableAsks()) {
        if (ask.id != *id) {
            others.push_back(ask.id);
        }
    }
    return others;
}

QString SessionCardModel::sessionGrantSubtitle() const {
    const auto others = otherWaitingIDs();
    return others.empty() ? QString()
                          : QStringLiteral("Also allows the %1 waiting").arg(others.size());
}

bool SessionCardModel::showsKeyHint() const {
    const Session* now = session();
    // With two or more asks that can be answered together the hint is left out, as it is in the
    // compact width and in the list.
    return now && presentation_ == Presentation::Dock && !compactWidth_ &&
           now->bulkAnswerableAsks().size() <= 1;
}

std::optional<ToolDetail> SessionCardModel::toolDetail() const {
    const auto status = describedStatus();
    const auto* permission = status ? status->as<SessionStatus::NeedsPermission>() : nullptr;
    return permission ? permission->request.tool : std::nullopt;
}

int SessionCardModel::previewLines() const {
    // Only the compact list cuts the preview, to 4 lines; -1 elsewhere means uncut.
    return compactWidth_ && presentation_ == Presentation::List ? 4 : -1;
}

// Presses.

void SessionCardModel::allow() {
    const Session* now = session();
    if (now && !isArmed()) {
        ActionDispatcher::perform(Dispatch::approve(Scope::once), *now, currentRequestID());
    }
}

void SessionCardModel::allowForSession() {
    const Session* now = session();
    if (!now || isArmed()) {
        return;
    }
    const auto id = currentRequestID();
    const auto others = otherWaitingIDs();
    // With others waiting, each is approved once, the shown ask first: "a" on display with "b" and
    // "c" waiting sends a, b, c. The session-wide grant is asked for only when the shown ask
    // stands alone. sessionGrantSubtitle() announces the first case, so it must go by the same
    // list.
    if (id && !others.empty()) {
        std::vector<std::string> ids{*id};
        ids.insert(ids.end(), others.begin(), others.end());
        ActionDispatcher::performMany(Dispatch::approve(Scope::once), *now, ids, true);
    } else {
        ActionDispatcher::perform(Dispatch::approve(Scope::session), *now, id);
    }
}

void SessionCardModel::allowAlways() {
    const Session* now = session();
    if (now && !isArmed()) {
        ActionDispatcher::perform(Dispatch::approve(Scope::always), *now, currentRequestID());
    }
}

void SessionCardModel::deny() {
    const Session* now = session();
    if (now && !isArmed()) {
        ActionDispatcher::perform(Dispatch::deny(), *now, currentRequestID());
    }
}

void SessionCardModel::startDenyNote() {
    if (!isArmed()) {
        // An empty note, as opposed to an unset one, is what opens the field.
        denyNote_ = std::string();
        Q_EMIT denyNoteChanged();
        tell();
    }
}

void SessionCardModel::sendDenyNote(const QString& note) {
    const std::string finished = trimmed(note.toStdString());
    const Session* now = session();
    // A blank note sends nothing and leaves the field open.
    if (finished.empty() || !now) {
        return;
    }
    // Cleared first, so that the receipt replaces the buttons, not the field.
    denyNote_.reset();
    Q_EMIT denyNoteChanged();
    tell();
    ActionDispatcher::perform(Dispatch::denyWithMessage(finished), *now, currentRequestID());
}

void SessionCardModel::cancelDenyNote() {
    if (denyNote_) {
        denyNote_.reset();
        Q_EMIT denyNoteChanged();
        tell();
    }
}

void SessionCardModel::endDenyNoteEditing() {
    // Leaving the field closes it only when it holds nothing but white space, so a half-written
    // note survives a loss of focus.
    if (denyNote_ && trimmed(*denyNote_).empty()) {
        cancelDenyNote();
    }
}

void SessionCardModel::confirmCover() {
    const Session* now = session();
    // Worked out anew at the press, so asks that were settled while the list stood open are not
    // approved.
    const auto covered = coveredAsks();
    if (!now || !covered) {
        return;
    }
    std::vector<std::string> ids;
    for (const auto& ask : *covered) {
        ids.push_back(ask.id);
    }
    ActionDispatcher::performMany(Dispatch::approve(Scope::once), *now, ids, false);
}

void SessionCardModel::cancelCover() {
    setCoverIDs(std::nullopt);
}

// False when there is no session or when the press was already spent on a jump; true leaves the
// press to the caller.
bool SessionCardModel::press() {
    const Session* now = session();
    if (!now) {
        return false;
    }
    if (engineOf(now->id) == "herdr") {
        jumpMarkingRead();
        return false;
    }
    return true;
}

void SessionCardModel::jumpMarkingRead() {
    auto* sessions = store();
    const Session* now = session();
    if (!sessions || !now) {
        return;
    }
    // markDoneRead() changes the store that now points into. The copy keeps the id and the session
    // as it was pressed, whatever becomes of the entry.
    const Session copy = *now;
    sessions->markDoneRead(copy.id, "Jump");
    JumpController::jump(copy);
}

void SessionCardModel::jump() {
    if (const Session* now = session()) {
        const Session copy = *now;
        JumpController::jump(copy);
    }
}

void SessionCardModel::setHovering(bool hovering) {
    // With the panel hidden a pointer counts as away, even if the view still reports it inside.
    const bool on = hovering && panelVisible_;
    auto& chips = chips_ ? *chips_ : HeaderChips::shared();
    // The chips hear of the pointer in both presentations, and on repeated calls too; the card's
    // own hover flag changes only in the list.
    if (!id_.empty()) {
        chips.pointer(on, id_);
    }
    if (presentation_ == Presentation::List && isHovering_ != on) {
        isHovering_ = on;
        Q_EMIT viewStateChanged();
    }
}

void SessionCardModel::openLink(const QString& url) {
    const Session* now = session();
    if (!now) {
        return;
    }
    // The comparison is between optionals, so a terminal without a bundle id simply does not
    // match.
    const bool reveals = now->terminal.bundleID == std::optional<std::string>("com.openai.codex");
    MessageLinkOpener::open(url.toStdString(), now->cwd, reveals, engineOf(now->id) == "remote",
                            *DesktopWorkspace::system());
}

}  // namespace brimlatch::card
