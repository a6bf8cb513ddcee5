/*
 * Carries an answer to a session's pending request to the resolver registered for that session's
 * namespace, and shows the user what became of it. The public entry points play the tap and post
 * the work to the main actor; the async halves drop quick repeats, check the store's current copy
 * of the session, record a receipt and then ask the resolver. The receipt comes before the
 * outcome, so it is withdrawn if nothing was answered. A single answer to an approval that the
 * host application asked for takes its own path first. All shared state sits in one main-thread
 * object, and each service in it is optional and checked before use.
 */
#include "Actions/Answers/ActionDispatcher.hpp"

#include <map>
#include <utility>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/AnswerReceipt.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch::ActionDispatcher {

namespace {

// Only the latest dispatch is remembered. A, then B, then A again inside the window runs A twice.
struct Dispatch {
    std::string key;
    Instant at;
};

/// The dispatcher's state: the main actor's alone.
struct State {
    // The transparent comparison lets resolver() search with a string view without building a
    // string.
    std::map<std::string, std::shared_ptr<DecisionResolver>, std::less<>> resolvers;
    // Held weakly, so the dispatcher does not keep the store alive. Once it is gone, liveSession
    // falls back to the session the caller passed.
    std::weak_ptr<SessionStore> store;
    std::optional<Dispatch> lastDispatch;
    HostApprovalAnswerer hostApprovalAnswerer;
    Services services;
};

State& state() {
    static State shared;
    return shared;
}

/// True when the same key was dispatched less than the window ago; otherwise
/// the key becomes the last dispatch.
bool debounced(const std::string& key) {
    Instant now = MainActor::current().now();
    auto& last = state().lastDispatch;
    // A dropped repeat does not renew the time, so the window runs from the last dispatch that was
    // let through.
    if (last && last->key == key && now - last->at < debounceWindow) {
        return true;
    }
    last = Dispatch{key, now};
    return false;
}

void playTap() {
    // The service is looked up when the posted block runs, so one replaced or reset in between is
    // respected.
    MainActor::current().post([] {
        if (const auto& tap = state().services.playTap) {
            tap();
        }
    });
}

/// The store's copy of the session, else the value the caller passed.
Session liveSession(const Session& passed) {
    if (auto store = state().store.lock()) {
        auto found = store->sessions().find(passed.id);
        if (found != store->sessions().end()) {
            return found->second;
        }
    }
    return passed;
}

struct Subject {
    PendingAsk ask;
    int index = 0;
    int count = 0;
};

// Finds the request among the pending asks with its position for the receipt. A session that lists
// no asks but whose status is itself an answerable ask gets one made up, as number 0 of 1. If asks
// are listed and none has this id, nothing comes back and performAsync records no receipt.
std::optional<Subject> receiptSubject(const Session& session,
                                      const std::optional<std::string>& request) {
    const std::vector<PendingAsk> asks = session.pendingAsks.value_or(std::vector<PendingAsk>{});
    if (request) {
        for (std::size_t index = 0; index < asks.size(); ++index) {
            if (asks[index].id == *request) {
                return Subject{asks[index], static_cast<int>(index), static_cast<int>(asks.size())};
            }
        }
    }
    if (asks.empty() && session.status.isAnswerableAsk()) {
        PendingAsk made;
        // The id falls back from the request to the session's pending request and then to the
        // session's own id.
        made.id = request.value_or(session.pendingRequestID.value_or(session.id));
        made.status = session.status;
        made.isLive = true;
        return Subject{std::move(made), 0, 1};
    }
    return std::nullopt;
}

void explainNoDecision(const Session& session) {
    if (const auto& feedback = state().services.jumpFeedback) {
        feedback->report(JumpFailure::requestMovedToHost(session.hostName()), session.id);
    }
}

void jump(const Session& session) {
    if (const auto& bringForward = state().services.jump) {
        bringForward(session);
    }
}

AnswerFeedback* feedback() {
    return state().services.answerFeedback.get();
}

/// Whether the session can take an answer for this one request now.
bool answerable(const Session& session, const std::string& request) {
    return session.canAnswer(request);
}

// Nothing means that the host has no matching decision, as for a lasting grant, a plan or a
// selection. answeredInHost then brings the host forward instead.
std::optional<HostDecision> hostDecision(const Control& control) {
    if (const auto* approve = control.as<Control::Approve>()) {
        if (approve->scope == GrantScope::once) {
            return HostDecision::accept;
        }
        if (approve->scope == GrantScope::session) {
            return HostDecision::acceptForSession;
        }
        return std::nullopt;
    }
    if (control.as<Control::Deny>()) {
        return HostDecision::decline;
    }
    return std::nullopt;
}

/// Answers through the host application when the session waits on an
/// approval the host asked for; false when it does not.
bool answeredInHost(const Control& control, const Session& session,
                    const std::optional<std::string>& requestID) {
    // True means that the answer was dealt with here, even if that was only a jump to the host,
    // and performAsync stops. Only the first request of the prompt decides whether this path
    // applies.
    const auto* waiting = session.status.as<SessionStatus::WaitingInHost>();
    if (!waiting || waiting->prompt.requests.empty() ||
        !waiting->prompt.requests.front().approval) {
        return false;
    }
    std::string request = requestID.value_or(waiting->prompt.requests.front().id);
    if (debounced(request + ":" + control.rendering())) {
        // A repeat has to count as dealt with; false would send it on through the resolver path.
        return true;
    }
    auto decision = hostDecision(control);
    const auto& answerer = state().hostApprovalAnswerer;
    if (decision && answerer) {
        std::string_view id = session.id;
        // Only the first colon splits: "ns:a:b" gives the conversation "a:b". An id without a
        // colon is used whole.
        auto colon = id.find(':');
        std::string conversation(colon == std::string_view::npos ? id : id.substr(colon + 1));
        if (answerer(conversation, request, *decision)) {
            return true;
        }
    }
    // Reached when the control has no host decision, no answerer is set, or the answerer did not
    // take it.
    jump(session);
    return true;
}

}  // namespace

const char* caseName(GrantScope scope) {
    switch (scope) {
        case GrantScope::once:
            return "once";
        case GrantScope::session:
            return "session";
        case GrantScope::always:
            return "always";
    }
    return "once";
}

bool Control::denies() const {
    return as<DenyWithMessage>() || as<Deny>();
}

// This text goes into the debounce keys, so different answers must give different texts. The
// selections 0 and 2, then 1, give "answer([0,2,][1,])", and a plan mode "auto" gives
// "approvePlan(4:auto)".
std::string Control::rendering() const {
    if (const auto* approve = as<Approve>()) {
        return std::string("approve(") + caseName(approve->scope) + ")";
    }
    if (const auto* plan = as<ApprovePlan>()) {
        // The length keeps a mode from passing for another case's text.
        return plan->mode
                   ? "approvePlan(" + std::to_string(plan->mode->size()) + ":" + *plan->mode + ")"
                   : "approvePlan()";
    }
    if (const auto* note = as<DenyWithMessage>()) {
        return "denyWithMessage(" + std::to_string(note->text.size()) + ":" + note->text + ")";
    }
    if (const auto* answer = as<Answer>()) {
        std::string text = "answer(";
        for (const auto& selection : answer->selections) {
            text += "[";
            for (auto index : selection) {
                text += std::to_string(index) + ",";
            }
            text += "]";
        }
        return text + ")";
    }
    // Whatever no branch above caught ends here. A new kind of control needs its own branch, or it
    // would share a key with a plain denial.
    return "deny";
}

void setStore(std::weak_ptr<SessionStore> store) {
    MainThread::assertOnMainThread();
    state().store = std::move(store);
}

std::shared_ptr<SessionStore> store() {
    MainThread::assertOnMainThread();
    return state().store.lock();
}

void setServices(Services services) {
    MainThread::assertOnMainThread();
    state().services = std::move(services);
}

std::shared_ptr<AnswerFeedback> answerFeedback() {
    MainThread::assertOnMainThread();
    return state().services.answerFeedback;
}

void setHostApprovalAnswerer(HostApprovalAnswerer answerer) {
    MainThread::assertOnMainThread();
    state().hostApprovalAnswerer = std::move(answerer);
}

void registerResolver(const std::string& sessionNamespace,
                      std::shared_ptr<DecisionResolver> resolver) {
    MainThread::assertOnMainThread();
    // A null resolver is ignored and leaves an earlier one in place; a second one for the same
    // namespace replaces the first.
    if (resolver) {
        state().resolvers[sessionNamespace] = std::move(resolver);
    }
}

void reset() {
    MainThread::assertOnMainThread();
    // Clears the last dispatch along with the services, so the next answer is not held back as a
    // repeat.
    state() = State{};
}

std::shared_ptr<DecisionResolver> resolver(std::string_view sessionNamespace) {
    MainThread::assertOnMainThread();
    auto found = state().resolvers.find(sessionNamespace);
    return found == state().resolvers.end() ? nullptr : found->second;
}

// "ns:abc" gives "ns", and an id without a colon is its own namespace. The result is a view into
// the argument and must not outlive its text.
std::string_view sessionNamespace(std::string_view sessionID) {
    auto colon = sessionID.find(':');
    return colon == std::string_view::npos ? sessionID : sessionID.substr(0, colon);
}

void userIsLookingAtHost(const std::string& sessionID) {
    if (auto owner = resolver(sessionNamespace(sessionID))) {
        owner->userIsLookingAtHost(sessionID);
    }
}

void perform(const Control& control, const Session& session,
             const std::optional<std::string>& requestID) {
    MainThread::assertOnMainThread();
    playTap();
    // These sessions go to the answerShow service only and never reach a resolver, the debounce or
    // a receipt.
    if (session.id.starts_with("intro-")) {
        MainActor::current().post([control, id = session.id] {
            if (const auto& show = state().services.answerShow) {
                show(control, id);
            }
        });
        return;
    }
    // The arguments are captured as copies, since the caller's references may be gone by the time
    // the block runs.
    MainActor::current().post(
        [control, session, requestID] { performAsync(control, session, requestID); });
}

void performMany(const Control& control, const Session& session,
                 const std::vector<std::string>& requestIDs, bool sessionGrant) {
    MainThread::assertOnMainThread();
    playTap();
    MainActor::current().post([control, session, requestIDs, sessionGrant] {
        performManyAsync(control, session, requestIDs, sessionGrant);
    });
}

void performAsync(const Control& control, const Session& session,
                  const std::optional<std::string>& requestID) {
    MainThread::assertOnMainThread();
    if (answeredInHost(control, session, requestID)) {
        return;
    }
    std::optional<std::string> request = requestID ? requestID : session.pendingRequestID;
    // Booked before the checks below, so a quick repeat of a refused answer is dropped too and the
    // refusal is not explained twice.
    if (debounced(session.id + ":" + request.value_or("") + ":" + control.rendering())) {
        return;
    }
    // The passed session was copied when the work was posted. The store may have moved on since,
    // so the check uses its present copy.
    Session live = liveSession(session);
    if (!live.canAnswer(request)) {
        explainNoDecision(live);
        return;
    }

    std::optional<UUID> recorded;
    if (auto subject = receiptSubject(live, request); subject && feedback()) {
        AnswerReceipt receipt;
        receipt.id = UUID::random();
        receipt.kind = AnswerReceipt::kindOf(control);
        receipt.text = AnswerReceipt::words(control, subject->ask.summary());
        receipt.ask = subject->ask;
        receipt.pagerIndex = subject->index;
        receipt.pagerCount = subject->count;
        receipt.lifetime = singleReceiptLifetime;
        for (const auto& other : live.pendingAsks.value_or(std::vector<PendingAsk>{})) {
            // Set when another pending ask may still want an answer after this one.
            if (other.id != subject->ask.id && !other.mayNoLongerAsk) {
                receipt.handsOver = true;
            }
        }
        feedback()->record(receipt, live.id);
        recorded = receipt.id;
    }

    auto owner = resolver(sessionNamespace(session.id));
    std::optional<DecisionOutcome> outcome;
    // Without a resolver `outcome` stays empty, and the code below withdraws the receipt and
    // explains, as for an answer that was not taken.
    if (owner) {
        outcome = owner->resolveDecision(control, session.id, request);
        if (outcome == DecisionOutcome::resolved) {
            return;
        }
    }
    if (recorded && feedback()) {
        feedback()->withdraw(*recorded, live.id);
    }
    // The resolver knows the request but cannot express this answer, so the user is taken to the
    // session to give it there.
    if (outcome == DecisionOutcome::inexpressible) {
        jump(session);
    } else {
        explainNoDecision(live);
    }
}

// Answers the requests one at a time through a single resolver and counts how many took it. Unlike
// performAsync, it has no host path and never jumps.
void performManyAsync(const Control& control, const Session& session,
                      const std::vector<std::string>& requestIDs, bool sessionGrant) {
    MainThread::assertOnMainThread();
    if (requestIDs.empty()) {
        return;
    }
    std::string joined;
    for (const auto& id : requestIDs) {
        joined += (joined.empty() ? "" : ",") + id;
    }
    // The key holds the whole list and the grant flag, so another selection of requests, or the
    // same one with a grant, is not taken for a repeat.
    if (debounced(session.id + ":many:" + joined + ":" + control.rendering() + ":" +
                  (sessionGrant ? "true" : "false"))) {
        return;
    }
    auto owner = resolver(sessionNamespace(session.id));
    if (!owner) {
        explainNoDecision(liveSession(session));
        return;
    }

    const auto kind = AnswerReceipt::kindOf(control);
    auto bulkReceipt = [&](std::string text) {
        AnswerReceipt receipt;
        receipt.id = UUID::random();
        receipt.kind = kind;
        receipt.text = std::move(text);
        receipt.lifetime = bulkReceiptLifetime;
        return receipt;
    };
    std::optional<UUID> provisional;
    if (feedback()) {
        // Written as if every request will be answered and the grant taken; the counts at the end
        // decide whether it stands.
        auto receipt = bulkReceipt(
            AnswerReceipt::words(control, static_cast<int>(requestIDs.size()), 0, sessionGrant));
        feedback()->record(receipt, session.id);
        provisional = receipt.id;
    }

    int answered = 0;
    int skipped = 0;
    bool grantTaken = false;
    for (std::size_t index = 0; index < requestIDs.size(); ++index) {
        // The session is looked up again for each request, because answering one may change what
        // the store says about the rest.
        if (!answerable(liveSession(session), requestIDs[index])) {
            ++skipped;
            continue;
        }
        // Only the first request carries the session grant; the others get `control` itself. If
        // the first is skipped, the grant does not pass to the next.
        bool grants = sessionGrant && index == 0;
        auto outcome =
            owner->resolveDecision(grants ? Control::approve(GrantScope::session) : control,
                                   session.id, requestIDs[index]);
        if (outcome == DecisionOutcome::resolved) {
            ++answered;
            grantTaken = grantTaken || grants;
        } else {
            ++skipped;
        }
    }

    // Nothing was applied, so the provisional receipt is taken back and the user is told why.
    if (answered == 0) {
        if (provisional && feedback()) {
            feedback()->withdraw(*provisional, session.id);
        }
        explainNoDecision(liveSession(session));
        return;
    }
    // The receipt says what was applied: a session grant that the batch's
    // first request could no longer take was never given.
    if (skipped == 0 && grantTaken == sessionGrant) {
        return;
    }
    // With three requests of which one was skipped, the counts are 2 and 1, and a second receipt
    // is recorded with those figures.
    if (feedback()) {
        feedback()->record(
            bulkReceipt(AnswerReceipt::words(control, answered, skipped, grantTaken)), session.id);
    }
}

}  // namespace brimlatch::ActionDispatcher
