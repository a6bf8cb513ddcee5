/*
 * Works out which pending ask a session's card shows and briefly holds back answers when one ask
 * takes another's place. Store changes, receipt changes and paging run through refresh, which
 * compares the key and receipt id with the last ones seen, arms the ask or drops the cover as
 * needed, then emits changed. The getters compute from the store and the receipt when called; what
 * is kept here is mainly view state: the page, the cover and the armed ask.
 */
#include "UI/Requests/AskCardState.hpp"

#include <algorithm>
#include <utility>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/CardState.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch::requests {

AskCardState::AskCardState(QObject* parent)
    : QObject(parent), jump_([](const Session& session) { JumpController::jump(session); }) {}

AskCardState::~AskCardState() = default;

void AskCardState::attach(std::shared_ptr<SessionStore> store,
                          std::shared_ptr<AnswerFeedback> feedback) {
    MainThread::assertOnMainThread();
    store_ = std::move(store);
    feedback_ = std::move(feedback);
    connectSources();
    refresh();
}

void AskCardState::setJump(std::function<void(const Session&)> jump) {
    jump_ = std::move(jump);
}

// Dropping both old connections first lets attach run again without a second set of callbacks. The
// callbacks read sessionID_ when a signal arrives, so a new session id needs no reconnecting.
void AskCardState::connectSources() {
    sessions_.reset();
    receipts_.reset();
    if (store_) {
        sessions_ = store_->sessionsChanged().connect(
            self_.bind([](AskCardState& self, const SessionsChange& change) {
                if (change.all || change.ids.contains(self.sessionID_)) {
                    self.refresh();
                }
            }));
    }
    if (feedback_) {
        receipts_ = feedback_->changed().connect(
            self_.bind([](AskCardState& self, const std::string& id, AnswerFeedback::Motion) {
                if (id == self.sessionID_) {
                    self.refresh();
                }
            }));
    }
}

void AskCardState::setSessionID(const std::string& id) {
    if (id == sessionID_) {
        return;
    }
    // A card is one session's: another session starts with fresh view state.
    sessionID_ = id;
    pagedAskID_.reset();
    pagedByUser_ = false;
    coverIDs_.reset();
    armedAskID_.reset();
    arming_.cancel();
    // Records the new session's key and receipt as already seen, so the next refresh does not arm
    // its ask as a replacement. sessionID_ must be set before this, since both lookups use it.
    lastAskKey_ = askKey();
    auto now = receipt();
    lastReceiptID_ = now ? std::optional<UUID>(now->id) : std::nullopt;
    Q_EMIT changed();
}

void AskCardState::setDocked(bool docked) {
    if (docked != docked_) {
        docked_ = docked;
        Q_EMIT changed();
    }
}

void AskCardState::setCompactWidth(bool compact) {
    if (compact != compactWidth_) {
        compactWidth_ = compact;
        Q_EMIT changed();
    }
}

// The pointer leads into the store's own map, so use it before the store changes and copy what
// must outlast that.
const Session* AskCardState::session() const {
    if (!store_) {
        return nullptr;
    }
    auto found = store_->sessions().find(sessionID_);
    return found == store_->sessions().end() ? nullptr : &found->second;
}

std::optional<AnswerReceipt> AskCardState::receipt() const {
    return feedback_ ? feedback_->receipt(sessionID_) : std::nullopt;
}

// A page whose ask is gone falls back to the default ask, but pagedAskID_ stays set: if an ask
// with that id is pending again, it is shown again.
std::optional<PendingAsk> AskCardState::shownAsk() const {
    const Session* shown = session();
    if (!shown || !shown->status.isAnswerableAsk() || !shown->pendingAsks) {
        return std::nullopt;
    }
    const auto& asks = *shown->pendingAsks;
    if (pagedAskID_) {
        auto paged = std::find_if(asks.begin(), asks.end(),
                                  [&](const PendingAsk& ask) { return ask.id == *pagedAskID_; });
        if (paged != asks.end()) {
            return *paged;
        }
    }
    return CardState::defaultAsk(asks);
}

bool AskCardState::showsAnsweredRequest() const {
    auto now = receipt();
    return now && now->ask;
}

std::string AskCardState::askKey() const {
    if (auto now = receipt(); now && now->ask) {
        return now->ask->id;
    }
    if (auto shown = shownAsk()) {
        return shown->id;
    }
    return statusKey;
}

// Compares ids rather than reading a flag: with ask B armed, paging to A makes this false, and
// paging back within the span makes it true again.
bool AskCardState::isArmed() const {
    if (hasReceipt() || !armedAskID_) {
        return false;
    }
    auto onScreen = currentAsk();
    return onScreen && onScreen->id == *armedAskID_;
}

// Filters the cover at the time of the call: a cover of A, B, C with B no longer live yields A, C.
// coverIDs_ itself is left untouched.
std::optional<std::vector<PendingAsk>> AskCardState::coveredAsks() const {
    const Session* shown = session();
    if (!coverIDs_ || !shown) {
        return std::nullopt;
    }
    const auto asks = shown->pendingAsks.value_or(std::vector<PendingAsk>{});
    std::vector<PendingAsk> covered;
    for (const auto& id : *coverIDs_) {
        auto live = std::find_if(asks.begin(), asks.end(),
                                 [&](const PendingAsk& ask) { return ask.id == id && ask.isLive; });
        if (live != asks.end()) {
            covered.push_back(*live);
        }
    }
    if (covered.empty()) {
        return std::nullopt;
    }
    return covered;
}

std::optional<PendingAsk> AskCardState::currentAsk() const {
    if (auto now = receipt(); now && now->ask) {
        return now->ask;
    }
    return shownAsk();
}

SessionStatus AskCardState::shownStatus() const {
    if (auto ask = currentAsk()) {
        return ask->status;
    }
    const Session* shown = session();
    return shown ? shown->status : SessionStatus::idle();
}

std::optional<std::string> AskCardState::currentRequestID() const {
    const Session* shown = session();
    if (!shown || !shown->status.isAnswerableAsk()) {
        return std::nullopt;
    }
    if (auto ask = shownAsk()) {
        return ask->id;
    }
    return shown->pendingRequestID;
}

bool AskCardState::notchCanStillAnswer() const {
    if (auto ask = shownAsk()) {
        return ask->isLive;
    }
    const Session* shown = session();
    return shown && shown->canAnswer(std::nullopt);
}

void AskCardState::pageTo(const std::string& askID) {
    MainThread::assertOnMainThread();
    // Raised before refresh, which consumes it when the key changes and then shows the paged-to
    // ask without arming it.
    pagedByUser_ = true;
    pagedAskID_ = askID;
    refresh();
    // A step that lands on the ask already shown changes nothing on screen
    // and must not spare the next replacement its arming.
    pagedByUser_ = false;
}

void AskCardState::setCoverIDs(std::optional<std::vector<std::string>> ids) {
    if (ids != coverIDs_) {
        coverIDs_ = std::move(ids);
        Q_EMIT changed();
    }
}

// Emits nothing at the start of the span; refresh emits changed after calling this.
void AskCardState::arm(const std::string& askID) {
    MainThread::assertOnMainThread();
    armedAskID_ = askID;
    arming_ = MainActor::current().after(armSpan, self_.bind([askID](AskCardState& self) {
        // The id check keeps a timer set for an earlier ask from disarming a later one.
        if (self.armedAskID_ == askID) {
            self.armedAskID_.reset();
            Q_EMIT self.changed();
        }
    }));
}

void AskCardState::markReadAndJump(std::string_view reason) {
    const Session* shown = session();
    if (!shown) {
        return;
    }
    // The store may change the session while marking; jump with a copy.
    Session target = *shown;
    store_->markDoneRead(target.id, reason);
    // An empty function given to setJump skips the jump; the session is still marked read.
    if (jump_) {
        jump_(target);
    }
}

void AskCardState::refresh() {
    std::string key = askKey();
    if (key != lastAskKey_) {
        const bool byUser = std::exchange(pagedByUser_, false);
        // Going from ask A to ask B unpaged arms B for 640 ms; going to or from the status key
        // arms nothing, as no ask was replaced. While a receipt shows answered ask A the key stays
        // A, so B is armed once the receipt goes.
        if (!byUser && lastAskKey_ != statusKey && key != statusKey) {
            arm(key);
        }
        lastAskKey_ = key;
    }
    auto now = receipt();
    std::optional<UUID> receiptID = now ? std::optional<UUID>(now->id) : std::nullopt;
    // A receipt that appears, is replaced or goes away ends the cover.
    if (receiptID != lastReceiptID_) {
        lastReceiptID_ = receiptID;
        coverIDs_.reset();
    }
    Q_EMIT changed();
}

}  // namespace brimlatch::requests
