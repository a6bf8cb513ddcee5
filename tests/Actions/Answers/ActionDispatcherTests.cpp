/*
 * Presses answers to session requests and checks where each one ends up: with the resolver of the
 * session's namespace, in the show, in the host application, or back with the user as a failure
 * message or a jump. The dispatcher is static, so the fixture fills it with recording services and
 * a resolver before a case and resets it afterwards. Delivery is deferred: a case must run the
 * manual actor before it looks at the resolver's calls. Receipts are collected through a listener
 * as they appear, so a case can still see one that was taken back.
 */
#include <gtest/gtest.h>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "Core/Session/Session.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;
using Outcome = ActionDispatcher::DecisionOutcome;

/// Answers as told and remembers every call.
class RecordingResolver : public DecisionResolver {
  public:
    struct Call {
        Control control;
        std::string sessionID;
        std::optional<std::string> requestID;
    };
    std::vector<Call> calls;
    std::map<std::string, Outcome> outcomes;  // by request; resolved otherwise
    std::vector<std::string> looked;

    Outcome resolveDecision(const Control& control, const std::string& sessionID,
                            const std::optional<std::string>& requestID) override {
        // The call is noted before its outcome is looked up, so refused answers count as delivered
        // too.
        calls.push_back({control, sessionID, requestID});
        auto told = outcomes.find(requestID.value_or(""));
        return told == outcomes.end() ? Outcome::resolved : told->second;
    }
    void userIsLookingAtHost(const std::string& sessionID) override { looked.push_back(sessionID); }
};

// An ask with `live` false is still listed in its session but can no longer be answered from here.
PendingAsk permission(const std::string& id, const std::string& summary, bool live = true) {
    PendingAsk ask;
    ask.id = id;
    ask.status = SessionStatus::needsPermission(PermissionRequest{"Bash", summary, {}, false});
    ask.isLive = live;
    return ask;
}

class ActionDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The callbacks hold `this`, so they may stay installed only as long as the fixture lives.
        ActionDispatcher::Services services;
        services.playTap = [this] { ++taps; };
        services.answerShow = [this](const Control& control, const std::string& id) {
            shown.emplace_back(control, id);
        };
        services.jump = [this](const Session& session) { jumps.push_back(session.id); };
        services.jumpFeedback = jumpFeedback;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        ActionDispatcher::registerResolver("claude", resolver);
        // The listener asks for the current receipt when told of a change. A removal finds none
        // and adds nothing, so `recorded` lists only what was shown, in order.
        receipts = feedback->changed().connect([this](const std::string& id, auto) {
            if (auto now = feedback->receipt(id)) {
                recorded.push_back(*now);
            }
        });
    }
    // Drops the callbacks and the resolver while the fixture they point into still exists, and
    // keeps them from reaching the next case.
    void TearDown() override { ActionDispatcher::reset(); }

    /// A session waiting on three permission requests.
    static Session waiting(std::string id = "claude:s-1") {
        Session session;
        session.id = std::move(id);
        session.status =
            SessionStatus::needsPermission(PermissionRequest{"Bash", "Run make", {}, false});
        // Matches the first ask and the status text, so an answer that names no request means "a".
        session.pendingRequestID = "a";
        session.pendingAsks = std::vector<PendingAsk>{
            permission("a", "Run make"), permission("b", "Run ls"), permission("c", "Run pwd")};
        return session;
    }

    ManualMainActor actor;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    int taps = 0;
    std::vector<std::pair<Control, std::string>> shown;
    std::vector<std::string> jumps;
    std::shared_ptr<JumpFeedback> jumpFeedback = std::make_shared<JumpFeedback>();
    std::vector<AnswerReceipt> recorded;
    // Members are destroyed in reverse order, so this connection goes first, while `recorded` and
    // `feedback`, which its listener uses, still exist.
    Connection receipts;
};

TEST_F(ActionDispatcherTest, AnAnswerReachesTheResolverWithAReceiptAboutItsRequest) {
    ActionDispatcher::perform(Control::approve(Scope::always), waiting(), "b");
    EXPECT_TRUE(resolver->calls.empty());  // returns at once
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::always));
    EXPECT_EQ(resolver->calls[0].sessionID, "claude:s-1");
    EXPECT_EQ(resolver->calls[0].requestID, "b");
    auto receipt = feedback->receipt("claude:s-1");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->text, "Always allowed · Run ls");
    EXPECT_EQ(receipt->kind, AnswerReceipt::Kind::allowed);
    // "b" is the second of three asks, hence index 1 of 3, and as others are still waiting the
    // receipt hands over to them.
    EXPECT_EQ(receipt->pagerIndex, 1);
    EXPECT_EQ(receipt->pagerCount, 3);
    EXPECT_TRUE(receipt->handsOver);
    EXPECT_EQ(receipt->lifetime, 700ms);
    EXPECT_EQ(taps, 1);
    // The receipt is gone at exactly 700 ms, the end of its lifetime.
    actor.advance(700ms);
    EXPECT_FALSE(feedback->receipt("claude:s-1"));
}

TEST_F(ActionDispatcherTest, TheSamePressWithinTwoAndAHalfSecondsIsDeliveredOnce) {
    const Session session = waiting();
    ActionDispatcher::perform(Control::deny(), session, "a");
    // One millisecond short of the limit, the second press is still taken for a repeat.
    actor.advance(2499ms);
    ActionDispatcher::perform(Control::deny(), session, "a");
    actor.runPending();
    EXPECT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(taps, 2);  // the tap sounds on every press
    // This makes 2500 ms since the first press. The answer goes through, so the press dropped at
    // 2499 ms did not start the wait anew.
    actor.advance(1ms);
    ActionDispatcher::perform(Control::deny(), session, "a");
    actor.runPending();
    EXPECT_EQ(resolver->calls.size(), 2u);

    // Any other answer in between ends the debounce of the previous one.
    ActionDispatcher::perform(Control::denyWithMessage("x"), session, "a");
    // No time has passed since the last plain denial, but the one with a message came between
    // them. Both are delivered, and 2 calls become 4.
    ActionDispatcher::perform(Control::deny(), session, "a");
    actor.runPending();
    EXPECT_EQ(resolver->calls.size(), 4u);
}

TEST_F(ActionDispatcherTest, TheShowsSessionsAnswerToTheShowOnly) {
    // This id belongs to the show, so the answer goes to `answerShow` and neither a resolver nor a
    // receipt is involved.
    Session intro = waiting("intro-1");
    ActionDispatcher::perform(Control::approve(Scope::once), intro, std::nullopt);
    ActionDispatcher::perform(Control::approve(Scope::once), intro, std::nullopt);
    actor.runPending();
    EXPECT_EQ(shown.size(), 2u);  // no debounce either
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(taps, 2);
}

TEST_F(ActionDispatcherTest, AFailedAnswerTakesItsReceiptBackAndSaysWhy) {
    struct Case {
        std::string name;
        std::optional<Outcome> outcome;  // nothing: no resolver answers
        bool jumps;
    };
    const std::vector<Case> cases = {
        {"stale", Outcome::staleRequest, false},
        {"nothing held", Outcome::nothingHeld, false},
        {"inexpressible", Outcome::inexpressible, true},
        {"no resolver", std::nullopt, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per round, claude:1 to claude:3 and then codex:4, keeps the debounce and the
        // leftovers of one round out of the next. The last one has a namespace without a resolver.
        const std::string id = (c.outcome ? "claude:" : "codex:") + std::to_string(++round);
        ActionDispatcher::registerResolver("codex", nullptr);  // never replaces
        if (c.outcome) {
            resolver->outcomes["a"] = *c.outcome;
        }
        recorded.clear();
        jumps.clear();
        jumpFeedback->clear(id);
        ActionDispatcher::perform(Control::approve(Scope::once), waiting(id), "a");
        actor.runPending();
        ASSERT_EQ(recorded.size(), 1u);       // shown at once...
        EXPECT_FALSE(feedback->receipt(id));  // ...and taken back
        // Only an answer the resolver cannot express opens the host, where the user can still give
        // it. The other failures leave a message in place of a jump, never both.
        EXPECT_EQ(jumps, c.jumps ? std::vector<std::string>{id} : std::vector<std::string>{});
        EXPECT_EQ(jumpFeedback->failure(id).has_value(), !c.jumps);
        if (!c.jumps) {
            // The session names no terminal application, so the message falls back to "the
            // terminal".
            EXPECT_EQ(jumpFeedback->failure(id)->message(), "This request moved to the terminal");
        }
    }
}

TEST_F(ActionDispatcherTest, ARequestTheSessionCannotAnswerNeverReachesTheResolver) {
    Session session = waiting();
    // Index 1 is "b", the request answered below.
    session.pendingAsks->at(1).isLive = false;
    session.terminal.appName = "Konsole";
    ActionDispatcher::perform(Control::approve(Scope::once), session, "b");
    actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    // No receipt appears even for a moment, unlike after a refusal by the resolver: whether the
    // ask is live is checked before anything is shown.
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(jumpFeedback->failure("claude:s-1"), JumpFailure::requestMovedToHost("Konsole"));
    EXPECT_EQ(jumpFeedback->failures().size(), 1u);
}

TEST_F(ActionDispatcherTest, ASessionWithoutAsksStillGetsAReceiptForItsRequest) {
    Session session = waiting();
    // Without the list the dispatcher has only the session's status and its pending request id,
    // which supply the text "Run make" and the id "a". The request then counts as the only one:
    // index 0 of 1, with nothing to hand over to.
    session.pendingAsks.reset();
    ActionDispatcher::perform(Control::deny(), session, std::nullopt);
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].requestID, "a");
    auto receipt = feedback->receipt("claude:s-1");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->text, "Denied · Run make");
    EXPECT_EQ(receipt->ask->id, "a");
    EXPECT_EQ(receipt->pagerIndex, 0);
    EXPECT_EQ(receipt->pagerCount, 1);
    EXPECT_FALSE(receipt->handsOver);
}

TEST_F(ActionDispatcherTest, ABulkGrantGoesToTheFirstRequestAndTheReceiptCountsThem) {
    // The last argument asks for a session grant. The first request carries it, and the other two
    // are approved once each.
    ActionDispatcher::performMany(Control::approve(Scope::once), waiting(), {"a", "b", "c"}, true);
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 3u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::session));
    EXPECT_EQ(resolver->calls[1].control, Control::approve(Scope::once));
    EXPECT_EQ(resolver->calls[2].control, Control::approve(Scope::once));
    // The whole batch shares one receipt, which therefore names no single ask and stays 1100 ms,
    // longer than the 700 ms of a receipt that hands over.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, "Allowed 3 · for this session");
    EXPECT_EQ(recorded[0].lifetime, 1100ms);
    EXPECT_FALSE(recorded[0].ask);

    // Another session keeps this receipt apart from the first one, which has not yet run out.
    ActionDispatcher::performMany(Control::deny(), waiting("claude:s-2"), {"a", "b", "c"}, false);
    actor.runPending();
    EXPECT_EQ(feedback->receipt("claude:s-2")->text, "Denied 3");
    EXPECT_EQ(feedback->receipt("claude:s-2")->kind, AnswerReceipt::Kind::denied);
}

TEST_F(ActionDispatcherTest, ABulkReceiptSaysOnlyWhatWasApplied) {
    // The head of the batch can no longer be answered, so no request gets
    // the session grant, and the receipt must not claim one.
    Session session = waiting();
    session.pendingRequestID = "b";
    // "a" is the request that would have carried the session grant, and the grant does not move on
    // to "b". Two requests are delivered, both approved once, and the third is counted as already
    // answered.
    session.pendingAsks->at(0).isLive = false;
    ActionDispatcher::performMany(Control::approve(Scope::once), session, {"a", "b", "c"}, true);
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 2u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::once));
    EXPECT_EQ(feedback->receipt("claude:s-1")->text, "Allowed 2 · 1 already answered");

    // A grant that was taken is still named next to what was skipped.
    resolver->outcomes["c"] = Outcome::staleRequest;
    // Here "a" does take the session grant and "b" is approved, while the resolver finds "c"
    // stale. That makes 2 allowed and 1 skipped, with the grant still named.
    ActionDispatcher::performMany(Control::approve(Scope::once), waiting("claude:s-2"),
                                  {"a", "b", "c"}, true);
    actor.runPending();
    EXPECT_EQ(feedback->receipt("claude:s-2")->text,
              "Allowed 2 · 1 already answered · for this session");
}

TEST_F(ActionDispatcherTest, ABulkAnswerWithNothingLeftExplainsTheFirstRequest) {
    for (const auto& id : {"a", "b"}) {
        resolver->outcomes[id] = Outcome::nothingHeld;
    }
    ActionDispatcher::performMany(Control::deny(), waiting(), {"a", "b"}, false);
    // An empty batch still sounds the tap but delivers nothing and shows no receipt. The 2 calls
    // and the single receipt below come from the first batch alone.
    ActionDispatcher::performMany(Control::deny(), waiting(), {}, false);
    actor.runPending();
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(resolver->calls.size(), 2u);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_FALSE(feedback->receipt("claude:s-1"));
    // With no answer taken, the receipt is withdrawn and the session gets the same explanation as
    // for a single request that moved.
    EXPECT_EQ(jumpFeedback->failure("claude:s-1"), JumpFailure::requestMovedToHost("the terminal"));
}

TEST_F(ActionDispatcherTest, AHostApprovalIsAnsweredThroughTheHostOrOpensIt) {
    std::vector<std::tuple<std::string, std::string, HostDecision>> answered;
    bool takes = true;
    // `takes` is captured by reference, so the case can make the host refuse later without
    // installing a new answerer.
    ActionDispatcher::setHostApprovalAnswerer(
        [&](const std::string& conversation, const std::string& request, HostDecision decision) {
            answered.emplace_back(conversation, request, decision);
            return takes;
        });
    Session session;
    // The part after the namespace, thread-7, is what the host receives as the conversation.
    session.id = "codex:thread-7";
    HostRequest request;
    request.id = "req-1";
    request.approval = HostApproval{HostRequestID::number(1), "make", {}, {}, {}};
    session.status = SessionStatus::waitingInHost(HostPrompt{{request}, "ChatGPT"});

    struct Case {
        Control control;
        std::optional<HostDecision> decision;
    };
    // Only three controls have a counterpart among the host's decisions. For the others, a lasting
    // grant, a plan, a message or chosen options, the host is not asked with something close to
    // them; its window opens and the user decides there.
    const std::vector<Case> cases = {
        {Control::approve(Scope::once), HostDecision::accept},
        {Control::approve(Scope::session), HostDecision::acceptForSession},
        {Control::deny(), HostDecision::decline},
        {Control::approve(Scope::always), std::nullopt},
        {Control::approvePlan(), std::nullopt},
        {Control::denyWithMessage("no"), std::nullopt},
        {Control::answer({{0}}), std::nullopt},
    };
    for (const auto& c : cases) {
        answered.clear();
        jumps.clear();
        // The clock stands still during the loop, but each control differs from the one before it,
        // so the debounce drops none of them.
        ActionDispatcher::perform(c.control, session, std::nullopt);
        actor.runPending();
        if (c.decision) {
            ASSERT_EQ(answered.size(), 1u);
            EXPECT_EQ(answered[0],
                      std::make_tuple(std::string("thread-7"), std::string("req-1"), *c.decision));
            EXPECT_TRUE(jumps.empty());
        } else {
            EXPECT_TRUE(answered.empty());
            EXPECT_EQ(jumps, std::vector<std::string>{"codex:thread-7"});
        }
    }
    takes = false;  // the host refuses: its window opens
    jumps.clear();
    // 3 s is past the debounce of 2.5 s, so this denial cannot be taken for a repeat of the
    // earlier one.
    actor.advance(3s);
    ActionDispatcher::perform(Control::deny(), session, std::nullopt);
    actor.runPending();
    EXPECT_EQ(jumps, std::vector<std::string>{"codex:thread-7"});
    // A host approval never goes to a resolver, neither when the host takes the answer nor when it
    // refuses.
    EXPECT_TRUE(resolver->calls.empty());
}

TEST_F(ActionDispatcherTest, ResolversAreFoundByTheNamespaceBeforeTheFirstColon) {
    EXPECT_EQ(ActionDispatcher::resolver("claude"), resolver);
    EXPECT_EQ(ActionDispatcher::resolver("codex"), nullptr);
    EXPECT_EQ(ActionDispatcher::sessionNamespace("claude:a:b"), "claude");
    // An id without a colon is its own namespace as a whole.
    EXPECT_EQ(ActionDispatcher::sessionNamespace("plain"), "plain");
    auto later = std::make_shared<RecordingResolver>();
    // A later resolver for the same namespace replaces the earlier one.
    ActionDispatcher::registerResolver("claude", later);
    EXPECT_EQ(ActionDispatcher::resolver("claude"), later);
}

TEST_F(ActionDispatcherTest, LookingAtASessionInItsHostReachesItsNamespacesResolverOnly) {
    ActionDispatcher::userIsLookingAtHost("claude:s-1");
    ActionDispatcher::userIsLookingAtHost("codex:t-1");  // nobody answers for it
    ActionDispatcher::userIsLookingAtHost("claude");
    // The id is handed over whole, with its namespace, and the bare "claude" arrives as well
    // because it is its own namespace.
    EXPECT_EQ(resolver->looked, (std::vector<std::string>{"claude:s-1", "claude"}));
}

TEST(ActionDispatcherControl, EveryCaseAndPayloadRendersDifferently) {
    // The list pairs values that a careless rendering would run together: no plan text and the
    // text "plan", a text that is itself a closing bracket, the message "deny" and a plain denial,
    // no answers and one empty answer, and {0, 1} within one answer against 0 and 1 in two.
    const std::vector<Control> controls = {
        Control::approve(Scope::once),
        Control::approve(Scope::session),
        Control::approve(Scope::always),
        Control::approvePlan(),
        Control::approvePlan("plan"),
        Control::approvePlan(")"),
        Control::denyWithMessage(""),
        Control::denyWithMessage("deny"),
        Control::answer({}),
        Control::answer({{}}),
        Control::answer({{0, 1}}),
        Control::answer({{0}, {1}}),
        Control::deny(),
    };
    std::set<std::string> seen;
    for (const auto& control : controls) {
        // `insert` reports false for a text already in the set, so each rendering is compared with
        // all those before it.
        EXPECT_TRUE(seen.insert(control.rendering()).second) << control.rendering();
    }
}

}  // namespace
}  // namespace brimlatch::testing
