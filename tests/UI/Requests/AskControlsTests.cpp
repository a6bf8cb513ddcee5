// The request controls over a real store, receipts and dispatcher: the pager
// over several asks, bulk answers, host prompts and handed-back requests,
// the question form and the keys of a docked card. Answers are read where
// they arrive: the recording resolver and the recording host answerer.
#include <gtest/gtest.h>

#include "UI/Requests/AskClusterModel.hpp"
#include "UI/Requests/AskKeys.hpp"
#include "UI/Requests/BulkAnswersModel.hpp"
#include "UI/Requests/HostPromptModel.hpp"
#include "UI/Requests/QuestionFormModel.hpp"
#include "tests/UI/Requests/AskWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using requests::AskCardState;
using requests::AskClusterModel;
using requests::AskKeys;
using requests::BulkAnswersModel;
using requests::HostPromptModel;
using requests::QuestionFormModel;

/// What a tool-call detail shows, its pieces as "type:text", one a line.
std::string shownText(const requests::ToolDetailModel& detail) {
    std::string out;
    for (const auto& piece : detail.pieceList()) {
        // Indexed by the numeric value of the piece's type, so the names must stay in the order of
        // that enumeration, and a type added to it needs a name here, or the lookup reads past the
        // array.
        static const char* names[] = {"caption", "code", "diff", "options", "chip", "parameters"};
        // The line break goes before a piece, and only when something is already there, so a
        // single piece reads "code:Run make" and an empty detail gives an empty string.
        out += (out.empty() ? "" : "\n") + std::string(names[static_cast<int>(piece.type)]) + ":" +
               piece.text;
    }
    return out;
}

const std::string id = "claude:s-1";

// AskWorld is a base class, so it is fully built before the models below and destroyed after them.
// The constructor can therefore hand its card to the models.
class AskControls : public ::testing::Test, public AskWorld {
  protected:
    // The five models share one card and know nothing of each other here. A page turned through
    // the cluster is thereby the ask that the keys, the form and the receipts deal with.
    AskControls() {
        cluster.setCard(&card);
        bulk.setCard(&card);
        host.setCard(&card);
        form.setCard(&card);
        keys.setCard(&card);
    }

    // The order and the one-letter ids matter: tests step through them by index, and the deny-all
    // test computes the expected ids from 'a' upwards.
    std::vector<PendingAsk> threeAsks() {
        return {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls"),
                permissionAsk("c", "Run pwd")};
    }

    // Gives "none" when the card shows no ask, so a test can compare strings without checking an
    // optional first.
    std::string shownID() const {
        auto shown = card.shownAsk();
        return shown ? shown->id : "none";
    }

    AskClusterModel cluster;
    BulkAnswersModel bulk;
    HostPromptModel host;
    QuestionFormModel form;
    AskKeys keys;
};

// --- The pager -------------------------------------------------------------

TEST_F(AskControls, thePagerShowsWhereTheShownAskStands) {
    struct Case {
        const char* name;
        int asks;
        bool askedAgain;
        bool position;
        bool pips;
        const char* text;
    };
    // The position appears from two asks on. The pips go with it up to six asks, and at seven the
    // text stands alone. The asked-again mark does not depend on either, as the single ask shows.
    for (const Case& c : {Case{"one ask", 1, false, false, false, ""},
                          Case{"one ask asked again", 1, true, false, false, ""},
                          Case{"two asks", 2, false, true, true, "1 of 2"},
                          Case{"six asks", 6, false, true, true, "1 of 6"},
                          Case{"seven asks", 7, false, true, false, "1 of 7"}}) {
        std::vector<PendingAsk> asks;
        for (int n = 0; n < c.asks; ++n) {
            asks.push_back(permissionAsk("ask-" + std::to_string(n), "Run " + std::to_string(n)));
        }
        // Set before put(), so the store receives the ask with the mark already on it.
        asks.front().askedAgain = c.askedAgain;
        put(id, asks);
        EXPECT_EQ(cluster.showsAskedAgain(), c.askedAgain) << c.name;
        EXPECT_EQ(cluster.hasPosition(), c.position) << c.name;
        EXPECT_EQ(cluster.showsPips(), c.pips) << c.name;
        // The text and the arrows are checked just for a shown position. The pager then stands at
        // the first ask, so there is nothing before it and something after it.
        if (c.position) {
            EXPECT_EQ(cluster.positionText(), c.text) << c.name;
            EXPECT_FALSE(cluster.previousEnabled()) << c.name;
            EXPECT_TRUE(cluster.nextEnabled()) << c.name;
        }
        // The next case must begin with a new session. Otherwise its asks would be a change to the
        // list that the card is already showing.
        store->remove(id);
    }
}

TEST_F(AskControls, nextShowsTheSecondAskUnarmedAndThePagerFollows) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    EXPECT_EQ(shownID(), "a");
    // step() takes the index the pager was drawn at and a direction, not a target, so a press on
    // an outdated pager can still be resolved.
    cluster.step(cluster.index(), +1);
    EXPECT_EQ(shownID(), "b");
    EXPECT_FALSE(card.isArmed()) << "a page the user turned is not armed";
    EXPECT_EQ(cluster.positionText(), "2 of 2");
    EXPECT_TRUE(cluster.previousEnabled());
    EXPECT_FALSE(cluster.nextEnabled());
    EXPECT_EQ(cluster.accessibleLabel(), "Request 2 of 2");
}

TEST_F(AskControls, anAnsweredAskHoldsTheClusterUntilItsReceiptExpires) {
    put(id, threeAsks());
    cluster.step(0, +1);
    ASSERT_EQ(shownID(), "b");
    // The second of three is answered; the agent then stops asking it.
    keys.allow();
    // The answer is delivered asynchronously, so it is let through before the agent's next event
    // is sent.
    settle();
    // The agent's own event drops "b" from the list. The store now has two asks, but the receipt
    // is still up.
    store->send(
        CardEvent::asksChanged({permissionAsk("a", "Run make"), permissionAsk("c", "Run pwd")},
                               std::nullopt, std::nullopt),
        id, true, currentDate());
    // While the receipt stands, the pager keeps the count from the moment of the answer, "2 of 3",
    // and not the two asks left in the store. It is dimmed and refuses presses, since its numbers
    // no longer match the list.
    EXPECT_TRUE(card.showsAnsweredRequest());
    EXPECT_EQ(cluster.positionText(), "2 of 3");
    EXPECT_DOUBLE_EQ(cluster.opacity(), 0.38);
    EXPECT_FALSE(cluster.takesInput());
    // Without the refusal this step would page to "a" and the receipt would stand over the wrong
    // ask.
    cluster.step(1, -1);
    EXPECT_EQ(card.pagedAskID(), "b") << "no press under a receipt";

    // The receipt lasts 700 ms. 699 and then 1 more check both sides of the limit, on a clock that
    // the test moves by hand.
    actor.advance(699ms);
    EXPECT_EQ(cluster.positionText(), "2 of 3");
    actor.advance(1ms);
    EXPECT_FALSE(card.hasReceipt());
    EXPECT_EQ(shownID(), "a") << "the paged ask is gone: the default ask";
    EXPECT_EQ(cluster.positionText(), "1 of 2");
    EXPECT_DOUBLE_EQ(cluster.opacity(), 1);
    EXPECT_TRUE(card.isArmed()) << "it took the answered one's place unasked";
    // The 640 ms count from the moment "a" came on screen, when the receipt expired, and not from
    // the earlier change of the list.
    actor.advance(640ms);
    EXPECT_FALSE(card.isArmed());
}

TEST_F(AskControls, aStepAfterTheListChangedLandsOnAnExistingAsk) {
    put(id, threeAsks());
    cluster.step(0, +1);
    cluster.step(1, +1);
    ASSERT_EQ(shownID(), "c");
    // Read before the list shrinks: this is 2, the index of "c" among three asks.
    const int drawnAt = cluster.index();
    // Two asks end before the pager drawn at "3 of 3" is pressed again.
    put(id, {permissionAsk("a", "Run make")});
    // From 2 one step back would be index 1, but the list now has just index 0. The target is
    // brought into the range of the current list, which gives "a".
    cluster.step(drawnAt, -1);
    EXPECT_EQ(shownID(), "a");
    put(id, {permissionAsk("a", "Run make"), permissionAsk("d", "Run df")});
    // 5 + 1 is past the end of a list of two, so the step lands on the last index, 1, which is
    // "d".
    cluster.step(5, +1);
    EXPECT_EQ(shownID(), "d");
}

TEST_F(AskControls, anAskThatReplacesAnotherUnaskedIsArmedFor064Seconds) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    ASSERT_EQ(shownID(), "a");
    // Answered in the terminal: "b" takes its place.
    put(id, {permissionAsk("b", "Run ls")});
    // Arming is a short pause in which presses are refused, because a press made now was probably
    // aimed at the ask that has just gone.
    EXPECT_TRUE(card.isArmed());
    EXPECT_FALSE(keys.allow());
    settle();
    // The refused press is dropped and not kept for later: after the pause the single call
    // recorded below comes from the second press.
    EXPECT_TRUE(resolver->calls.empty());
    // The limit is checked from both sides, 639 ms and 640 ms. settle() above used up none of that
    // time.
    actor.advance(639ms);
    EXPECT_TRUE(card.isArmed());
    actor.advance(1ms);
    EXPECT_FALSE(card.isArmed());
    EXPECT_TRUE(keys.allow());
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].requestID, "b");
}

TEST_F(AskControls, aCardGoneWhileArmedLeavesNothingBehind) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    // A second card on the same store and session. It lives on the heap so that it can be
    // destroyed in the middle of the test while the fixture's card goes on.
    auto other = std::make_unique<AskCardState>();
    other->attach(store, feedback);
    other->setSessionID(id);
    put(id, {permissionAsk("b", "Run ls")});
    ASSERT_TRUE(other->isArmed());
    // The card goes while its 640 ms are still running. Moving the clock past them afterwards runs
    // whatever was scheduled, which must not touch the destroyed card.
    other.reset();
    actor.advance(640ms);
    // One more replacement shows that the store still reaches the remaining card, and that this
    // card arms again after its own first pause has ended.
    put(id, {permissionAsk("c", "Run pwd")});
    EXPECT_TRUE(card.isArmed());
}

TEST_F(AskControls, aPageNamingAGoneAskFallsBackToTheDefaultAsk) {
    put(id, threeAsks());
    cluster.step(0, +1);
    ASSERT_EQ(card.pagedAskID(), "b");
    put(id, {permissionAsk("a", "Run make"), permissionAsk("c", "Run pwd")});
    // The paged id may name an ask that no longer exists. Code that needs the ask on screen has to
    // go through shownAsk(), which falls back to the default.
    EXPECT_EQ(card.pagedAskID(), "b") << "the page is kept";
    EXPECT_EQ(shownID(), "a");
    EXPECT_EQ(cluster.positionText(), "1 of 2");
    // With the session itself gone there is no ask to fall back to, so the pager has no position
    // and the keys report that they took nothing.
    store->remove(id);
    EXPECT_EQ(shownID(), "none");
    EXPECT_FALSE(cluster.hasPosition());
    EXPECT_FALSE(keys.allow());
    EXPECT_FALSE(keys.option(1));
}

// --- Bulk answers ----------------------------------------------------------

TEST_F(AskControls, bulkButtonsCountTheRequestsAnsweredTogether) {
    struct Case {
        const char* name;
        std::vector<PendingAsk> asks;
        AgentKind agent;
        bool shown;
        bool buttons;
        int count;
    };
    PendingAsk plan = permissionAsk("p", "Plan");
    // as() gives a pointer into the ask's own status, so this turns the permission request into a
    // plan in place.
    plan.status.as<SessionStatus::NeedsPermission>()->request.tool =
        ToolDetail{ToolDetail::Plan{"# Plan"}};
    // Only live permission requests count, without plans and questions: the four asks of the third
    // case give 2. The bar is shown from a count of two, so one live request beside one that is
    // not live leaves it hidden. hasButtons() is separate from both, as the Gemini case has a
    // count of 2 and is shown, but without buttons.
    const Case cases[] = {
        {"one request", {permissionAsk("a", "Run make")}, AgentKind::claudeCode, false, true, 1},
        {"three requests", threeAsks(), AgentKind::claudeCode, true, true, 3},
        {"a plan and a question are not counted",
         {permissionAsk("a", "Run make"), plan, questionAsk("q", {choiceQuestion("Go?", {"Yes"})}),
          permissionAsk("b", "Run ls")},
         AgentKind::claudeCode,
         true,
         true,
         2},
        {"a request no longer live is not counted",
         {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls", false)},
         AgentKind::claudeCode,
         false,
         true,
         1},
        {"a Gemini session gets no buttons",
         {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")},
         AgentKind::gemini,
         true,
         false,
         2},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a session of its own, with the id prefix matching its agent, such as
        // "claude:0" or "gemini:4", so no case changes the list of an earlier one.
        const std::string session =
            (c.agent == AgentKind::gemini ? "gemini:" : "claude:") + std::to_string(n++);
        put(session, c.asks, c.agent);
        EXPECT_EQ(bulk.shown(), c.shown) << c.name;
        EXPECT_EQ(bulk.hasButtons(), c.buttons) << c.name;
        EXPECT_EQ(bulk.count(), c.count) << c.name;
    }
}

TEST_F(AskControls, denyAllDeniesEveryRequestInOneBulkAnswer) {
    put(id, threeAsks());
    EXPECT_EQ(bulk.denyLabel(), "Deny all 3");
    EXPECT_EQ(bulk.allowLabel(), "Allow all 3");
    // The order of the two buttons depends on the card's width setting alone; the asks are the
    // same before and after the change.
    EXPECT_FALSE(bulk.allowFirst()) << "deny first on a regular panel";
    card.setCompactWidth(true);
    EXPECT_TRUE(bulk.allowFirst()) << "allow first in the compact flow";

    bulk.denyAll();
    settle();
    ASSERT_EQ(resolver->calls.size(), 3u);
    // The calls arrive in the order of the list, so call n belongs to the letter 'a' + n.
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(resolver->calls[n].control, Control::deny());
        EXPECT_EQ(resolver->calls[n].requestID, std::string(1, char('a' + n)));
    }
    // Three answers leave one receipt that gives their number, not one receipt per request.
    ASSERT_TRUE(card.receipt());
    EXPECT_EQ(card.receipt()->text, "Denied 3");
}

TEST_F(AskControls, allowAllCoversTheRequestsOfTheMomentAndTheConfirmSendsTheLiveOnes) {
    put(id, threeAsks());
    // This is the first of two steps: it just notes which asks are covered, and confirm() does the
    // sending.
    bulk.allowAll();
    settle();
    EXPECT_TRUE(resolver->calls.empty()) << "nothing is sent before the confirm";
    EXPECT_EQ(bulk.covered(), (QStringList{"a", "b", "c"}));

    // A fourth arrives, and "b" is answered in the terminal.
    put(id, {permissionAsk("a", "Run make"), permissionAsk("c", "Run pwd"),
             permissionAsk("d", "Run df")});
    // The cover is what was noted at the press, less what has ended since: a, b, c against the
    // live a, c, d leaves a and c. "d" must stay out, because it was not in the list when the user
    // pressed.
    EXPECT_EQ(bulk.covered(), (QStringList{"a", "c"}));
    bulk.confirm();
    settle();
    ASSERT_EQ(resolver->calls.size(), 2u);
    EXPECT_EQ(resolver->calls[0].requestID, "a");
    EXPECT_EQ(resolver->calls[1].requestID, "c");
    // Each covered request is approved for this one time, not with a wider scope.
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::once));
    EXPECT_FALSE(card.coverIDs()) << "the receipt clears the cover";
}

TEST_F(AskControls, cancelReturnsTheButtonsAndAListWhoseAsksAllEndedGoesByItself) {
    put(id, threeAsks());
    bulk.allowAll();
    bulk.cancel();
    EXPECT_TRUE(bulk.covered().isEmpty());
    // A new press after the cancel notes all three asks again.
    bulk.allowAll();
    // None of the noted asks is live any more, so the cover is gone as a whole and not left as an
    // empty list.
    put(id, {permissionAsk("d", "Run df")});
    EXPECT_FALSE(card.coveredAsks());
    // A late confirm must not fall back to the asks now in the list, or "d" would be approved
    // without having been covered.
    bulk.confirm();
    settle();
    EXPECT_TRUE(resolver->calls.empty());
}

// --- Host prompts and handed-back requests ----------------------------------

class HostPrompts : public AskControls {
  protected:
    /// A Codex session whose host asks for approval of `command`.
    void waitInHost(std::optional<HostApproval> approval,
                    const char* method = "item/commandExecution/requestApproval") {
        addSession(*store, hostID, SessionStatus::working(), "/work/shop", AgentKind::codex);
        HostRequest request;
        // This id differs on purpose from the number in approval(): the recorded answers carry
        // "req-7", so they are addressed by the request and not by the approval's own requestID.
        request.id = "req-7";
        request.method = method;
        // Without an approval the request still reaches the store, but there is nothing that the
        // panel could decide.
        request.approval = std::move(approval);
        store->setHostRequests({request}, "Codex", hostID);
        // The card may have been showing another session until now, as in the wrap-up test.
        card.setSessionID(hostID);
    }

    // The decisions are kept in the order given, which lets a test show that the buttons do not
    // depend on it.
    static HostApproval approval(std::vector<HostDecision> decisions,
                                 std::optional<std::string> command = "rm -rf build") {
        HostApproval made;
        made.requestID = HostRequestID::number(7);
        made.command = std::move(command);
        made.decisions = std::move(decisions);
        return made;
    }

    // Takes just the kind of each button, in display order, so a comparison checks the order as
    // well as the set.
    static std::vector<std::string> kinds(const QVariantList& buttons) {
        std::vector<std::string> found;
        for (const auto& entry : buttons) {
            found.push_back(entry.toMap().value("kind").toString().toStdString());
        }
        return found;
    }

    const std::string hostID = "codex:t-1";
};

TEST_F(HostPrompts, theApprovalsButtonsFollowItsDecisionsAndThePanelsWidth) {
    using D = HostDecision;
    struct Case {
        const char* name;
        std::vector<D> decisions;
        bool compact;
        std::vector<std::string> buttons;
    };
    // The decisions choose the buttons and the width their order. accept and acceptForSession
    // together become one "allowMenu", and either alone gets a plain button. Deny stands first on
    // a wide panel and after the menu on a narrow one, even though the two cases list their
    // decisions the other way round. "open" closes the row and remains when no decision is
    // offered.
    const Case cases[] = {
        {"all three, wide",
         {D::accept, D::acceptForSession, D::decline},
         false,
         {"deny", "allowMenu", "open"}},
        {"all three, narrow",
         {D::decline, D::acceptForSession, D::accept},
         true,
         {"allowMenu", "deny", "open"}},
        {"for the session only",
         {D::acceptForSession, D::decline},
         false,
         {"deny", "allowForSession", "open"}},
        {"accept only", {D::accept}, false, {"allow", "open"}},
        {"no decision", {}, false, {"open"}},
    };
    for (const Case& c : cases) {
        waitInHost(approval(c.decisions));
        card.setCompactWidth(c.compact);
        EXPECT_EQ(host.mode(), HostPromptModel::Mode::Approval) << c.name;
        EXPECT_EQ(kinds(host.buttons()), c.buttons) << c.name;
        EXPECT_EQ(host.command(), "rm -rf build") << c.name;
        EXPECT_EQ(host.openLabel(), "Open in Codex") << c.name;
        // The next case adds a session under the same id, so this one has to go first.
        store->remove(hostID);
    }
}

TEST_F(HostPrompts, eachPressAnswersTheHostWithItsDecision) {
    using D = HostDecision;
    // A pointer to a member function lets one loop press each of the three buttons.
    struct Case {
        const char* name;
        void (HostPromptModel::*press)();
        D decision;
    };
    for (const Case& c :
         {Case{"Allow", &HostPromptModel::allow, D::accept},
          Case{"Allow for this session", &HostPromptModel::allowForSession, D::acceptForSession},
          Case{"Deny", &HostPromptModel::deny, D::decline}}) {
        // The recorder belongs to the fixture and would otherwise still hold the answer of the
        // case before.
        hostAnswers.clear();
        waitInHost(approval({D::accept, D::acceptForSession, D::decline}));
        (host.*c.press)();
        settle();
        ASSERT_EQ(hostAnswers.size(), 1u) << c.name;
        // The host gets its own thread id, "t-1", which is the session id "codex:t-1" without the
        // agent's prefix.
        EXPECT_EQ(hostAnswers[0], (HostAnswer{"t-1", "req-7", c.decision})) << c.name;
        store->remove(hostID);
        actor.advance(3s);  // past the dispatcher's repeat window
    }
}

TEST_F(HostPrompts, aPressTheHostDoesNotOfferSendsNothing) {
    // The offer has neither accept nor decline, so allow() and deny() have to check it themselves
    // and not rely on a button being hidden. Neither turns into the decision that is on offer.
    waitInHost(approval({HostDecision::acceptForSession}));
    host.allow();
    host.deny();
    settle();
    EXPECT_TRUE(hostAnswers.empty());
    // The offered decision still goes through, so the two ignored presses did not block the
    // request.
    host.allowForSession();
    settle();
    ASSERT_EQ(hostAnswers.size(), 1u);
    EXPECT_EQ(hostAnswers[0].decision, HostDecision::acceptForSession);
}

TEST_F(HostPrompts, aPromptWithoutAnApprovalOnlyOpensTheHost) {
    waitInHost(std::nullopt, "item/tool/requestUserInput");
    EXPECT_EQ(host.mode(), HostPromptModel::Mode::OpenInHost);
    // An approval without decisions keeps an "open" button in this list, but a prompt without any
    // approval has an empty one, and opening the host is a mode of its own.
    EXPECT_TRUE(host.buttons().isEmpty());
    host.openInHost();
    // The jump is made with the full session id, including the agent's prefix that host answers
    // leave out.
    EXPECT_EQ(jumps, std::vector<std::string>{hostID});
    host.allow();
    settle();
    EXPECT_TRUE(hostAnswers.empty());
}

TEST_F(HostPrompts, aTurnWrapUpWithANextStepBoxHoldsTheBox) {
    // A finished turn whose next-step box holds the agent: the card state
    // covers it with the wrap-up request.
    addSession(*store, id, SessionStatus::done(), "/work/shop");
    // This is a copy: the changes below have no effect on the store until upsert() puts it back.
    Session finished = session(id);
    NextStepBox box;
    box.id = "wrap-1";
    box.recap = "Done with the tests";
    box.blocked = true;
    box.actions = {NextStepBox::Action::reply("Ship it", "ship it")};
    finished.nextStep = box;
    store->upsert(finished, true, SessionStore::Admission::immediate);
    card.setSessionID(id);
    // The session was added as done. The box that holds the agent is what turns the status into
    // waiting in its host, and the two checks below depend on that.
    ASSERT_TRUE(session(id).status.is(SessionStatus::Case::waitingInHost));
    EXPECT_TRUE(host.isNextStepHold());
    EXPECT_EQ(host.mode(), HostPromptModel::Mode::NextStepHold);

    // Now a wrap-up request in another session that has no box. The method name alone is not
    // enough for the next-step hold, so it is treated like any prompt that can just be opened.
    waitInHost(std::nullopt, "mcp__ccd_turn__wrap_up");
    EXPECT_FALSE(host.isNextStepHold()) << "without a box";
    EXPECT_EQ(host.mode(), HostPromptModel::Mode::OpenInHost);
}

TEST_F(HostPrompts, aRequestNoLongerLiveIsAnsweredInItsHost) {
    addSession(*store, id, SessionStatus::working(), "/work/shop");
    Session named = session(id);
    // The name of the terminal's app ends up in the button's label, "Answer in Ghostty".
    named.terminal.appName = "Ghostty";
    store->upsert(named, true, SessionStore::Admission::immediate);
    // A Gemini-like request whose summary does not name the command: what
    // was asked is the command, not the summary the status line already says.
    PendingAsk gone = permissionAsk("a", "Run a shell command", false);
    // Here the request is copied out, given its tool and wrapped in a new status, since changing
    // the copy alone would leave the ask as it was.
    auto request = gone.status.as<SessionStatus::NeedsPermission>()->request;
    request.tool = ToolDetail{ToolDetail::Bash{"rm -rf node_modules", std::nullopt, false}};
    gone.status = SessionStatus::needsPermission(request);
    put(id, {gone});
    EXPECT_TRUE(host.isHandedBack());
    // One code piece with the command and nothing of the summary "Run a shell command".
    EXPECT_EQ(shownText(*host.handedBackDetail()), "code:rm -rf node_modules");
    EXPECT_FALSE(host.isRemote());
    EXPECT_EQ(host.answerLabel(), "Answer in Ghostty");
    host.answerInHost();
    EXPECT_EQ(jumps, std::vector<std::string>{id});
    EXPECT_FALSE(keys.allow()) << "no key answers a request that went back";

    // The same kind of request on another machine. The label then names the machine, with "on"
    // instead of "in", and the press does nothing.
    const std::string remote = "remote:box:s-2";
    addSession(*store, remote, SessionStatus::working(), "/work/shop", AgentKind::claudeCode,
               "box");
    put(remote, {permissionAsk("a", "Run make", false)});
    EXPECT_TRUE(host.isRemote());
    EXPECT_EQ(host.answerLabel(), "Answer on box");
    EXPECT_EQ(host.machine(), "box");
    host.answerInHost();
    // The one jump is still that of the local session above.
    EXPECT_EQ(jumps.size(), 1u) << "another machine offers no jump";
}

TEST_F(HostPrompts, aBusySessionsQuietAskIsAnsweredInItsHost) {
    PendingAsk quiet = permissionAsk("a", "Run make", false);
    // The ask is not live and is also marked as perhaps over, so the session goes on counting as
    // working. The card must still offer the way to its host, and so it cannot rely on the
    // session's status alone.
    quiet.mayNoLongerAsk = true;
    put(id, {quiet});
    ASSERT_TRUE(session(id).status.is(SessionStatus::Case::working));
    EXPECT_TRUE(host.isHandedBack());
    EXPECT_EQ(shownText(*host.handedBackDetail()), "code:Run make");
    host.answerInHost();
    EXPECT_EQ(jumps, std::vector<std::string>{id});
}

TEST_F(HostPrompts, aHandedBackQuestionShowsNoDetail) {
    put(id, {questionAsk("q", {choiceQuestion("Which?", {"One", "Two"})}, false)});
    EXPECT_TRUE(host.isHandedBack());
    // The detail is an empty object and not null, so it can be read without a check. The question
    // form is not offered either, as the answer has to be given in the host.
    EXPECT_TRUE(host.handedBackDetail()->isEmpty());
    EXPECT_FALSE(form.available());
}

// --- The question form -----------------------------------------------------

TEST_F(AskControls, aSingleChoiceQuestionIsAnsweredByItsFirstPress) {
    put(id,
        {questionAsk("q", {choiceQuestion("Which target?", {"Production", "Staging", "Local"})})});
    ASSERT_TRUE(form.available());
    EXPECT_FALSE(form.showsFooter()) << "a list card has no footer";
    EXPECT_EQ(form.questions()[0].toMap()["label"].toString(), "") << "no label for one question";
    // Question and option are both counted from zero, so this is "Staging". With one single-choice
    // question nothing else is left to decide, and the press sends the answer at once.
    form.select(0, 1);
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    // The answer holds one list of chosen option indexes per question, here one question with
    // option 1.
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{1}}));
    EXPECT_EQ(resolver->calls[0].requestID, "q");
    EXPECT_EQ(card.receipt()->text, "Answered · Which target?");
}

TEST_F(AskControls, theFormShowsFourOptionsAndInTheDockTheirKeys) {
    struct Case {
        const char* name;
        int options;
        bool docked;
        bool footer;
        const char* hint;
        int rows;
        const char* lastKey;
    };
    // The rows stop at four, and the hint gives the last key that works: six options still read
    // "1–4". A single option needs no hint. The footer and the keys come with the dock, and a list
    // card has neither.
    for (const Case& c : {Case{"three, list", 3, false, false, "", 3, ""},
                          Case{"three, dock", 3, true, true, "Press 1–3 to choose", 3, "3"},
                          Case{"six, dock", 6, true, true, "Press 1–4 to choose", 4, "4"},
                          Case{"one, dock", 1, true, true, "", 1, "1"}}) {
        std::vector<std::string> labels;
        for (int n = 1; n <= c.options; ++n) {
            labels.push_back("Option " + std::to_string(n));
        }
        card.setDocked(c.docked);
        put(id, {questionAsk("q", {choiceQuestion("Pick", labels)})});
        const QVariantList rows = form.questions()[0].toMap()["options"].toList();
        EXPECT_EQ(rows.size(), c.rows) << c.name;
        EXPECT_EQ(rows.last().toMap()["key"].toString(), c.lastKey) << c.name;
        EXPECT_EQ(form.showsFooter(), c.footer) << c.name;
        EXPECT_FALSE(form.showsSubmit()) << c.name;
        EXPECT_EQ(form.hint(), c.hint) << c.name;
        store->remove(id);
    }
}

TEST_F(AskControls, aMultipleChoiceQuestionIsSentWithSubmitInOptionOrder) {
    put(id, {questionAsk("q", {choiceQuestion("Which?", {"A", "B", "C"}, true)})});
    EXPECT_TRUE(form.showsSubmit());
    EXPECT_FALSE(form.allAnswered());
    // A submit without a choice is ignored and must not send an empty answer.
    form.submit();
    // The presses come in the order 2, 0, 1, and the second press on 1 takes it back. That leaves
    // 2 and 0, which are sent as 0, 2 whatever the order of the presses.
    form.select(0, 2);
    form.select(0, 0);
    form.select(0, 1);
    form.select(0, 1);  // toggled off again
    settle();
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_TRUE(form.allAnswered());
    form.submit();
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{0, 2}}));
}

TEST_F(AskControls, twoQuestionsNeedAChoiceEachBeforeSubmit) {
    AgentQuestion first = choiceQuestion("Which target?", {"Prod", "Staging"});
    // The label of a question is its header when it has one. The second question has none and is
    // labelled with its text.
    first.header = "Target";
    put(id, {questionAsk("q", {first, choiceQuestion("Run the migrations?", {"Yes", "No"})})});
    const QVariantList blocks = form.questions();
    EXPECT_EQ(blocks[0].toMap()["label"].toString(), "Target");
    EXPECT_EQ(blocks[1].toMap()["label"].toString(), "Run the migrations?");
    form.select(0, 1);
    // In a form of two questions a choice does not send by itself, although both questions are
    // single-choice. The submit that follows is refused while the second is open.
    EXPECT_FALSE(form.allAnswered());
    form.submit();
    settle();
    EXPECT_TRUE(resolver->calls.empty());
    form.select(1, 0);
    EXPECT_TRUE(form.allAnswered());
    form.submit();
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    // "Staging" for the first question and "Yes" for the second, in the order of the questions and
    // not of the presses.
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{1}, {0}}));
}

TEST_F(AskControls, pressesOutsideTheFormsQuestionsAndOptionsSendNothing) {
    // Forty labels that contain markup, and below a header of 5000 characters. The model passes
    // both on unchanged, neither escaping nor shortening them, and limits just the number of rows.
    std::vector<std::string> labels;
    for (int n = 0; n < 40; ++n) {
        labels.push_back("<b>bold</b> &amp; <img src=x> " + std::to_string(n));
    }
    AgentQuestion hostile = choiceQuestion("Pick", labels);
    hostile.header = std::string(5000, 'h');
    put(id, {questionAsk("q", {hostile})});
    const QVariantMap block = form.questions()[0].toMap();
    EXPECT_EQ(block["options"].toList().size(), 4);
    EXPECT_EQ(block["options"].toList()[0].toMap()["label"].toString(),
              "<b>bold</b> &amp; <img src=x> 0");
    EXPECT_EQ(block["label"].toString().size(), 5000);
    // Question 1 and question -1 do not exist. Options 4 and 39 do exist in the request, but the
    // form shows indexes 0 to 3, so a press on them is refused like one out of range.
    for (auto [q, o] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, 39}}) {
        form.select(q, o);
    }
    settle();
    EXPECT_TRUE(resolver->calls.empty());
}

TEST_F(AskControls, aNewRequestStartsTheFormWithNoChoice) {
    put(id, {questionAsk("q1", {choiceQuestion("Which?", {"A", "B"}, true)})});
    form.select(0, 1);
    EXPECT_TRUE(form.allAnswered());
    // The two requests differ in their id alone. The choices belong to the request, so the same
    // wording must not carry the old choice over.
    put(id, {questionAsk("q2", {choiceQuestion("Which?", {"A", "B"}, true)})});
    EXPECT_FALSE(form.allAnswered());
}

TEST_F(AskControls, anArmedFormTakesNoPress) {
    put(id, {questionAsk("q1", {choiceQuestion("First?", {"A", "B"})}),
             questionAsk("q2", {choiceQuestion("Second?", {"C", "D"})})});
    // "q1" has ended and "q2" takes its place without a page being turned, which arms the form.
    put(id, {questionAsk("q2", {choiceQuestion("Second?", {"C", "D"})})});
    ASSERT_TRUE(card.isArmed());
    EXPECT_TRUE(form.isArmed());
    form.select(0, 0);
    settle();
    EXPECT_TRUE(resolver->calls.empty()) << "the press was meant for the first question";
    // The refused press is not remembered as a choice either.
    EXPECT_FALSE(form.allAnswered());
    actor.advance(640ms);
    // A different option from the refused one, on the same question. It is sent now that the pause
    // is over.
    form.select(0, 1);
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].requestID, "q2");
}

// --- Keys of the docked card -----------------------------------------------

TEST_F(AskControls, keysAnswerTheAskOnScreen) {
    card.setDocked(true);
    put(id, {questionAsk("q1", {choiceQuestion("First?", {"A", "B"})}),
             questionAsk("q2", {choiceQuestion("Second?", {"C", "D"})})});
    // Turning the page does not arm the card, so the key below works at once and has to reach
    // "q2", not the first ask.
    cluster.step(0, +1);
    // The digits count from one, as they are drawn, and the answer from zero: key 1 sends option
    // 0.
    EXPECT_TRUE(keys.option(1));
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{0}}));
    EXPECT_EQ(resolver->calls[0].requestID, "q2");

    // Longer than the 700 ms of the receipt, under which the keys would refuse the next press.
    actor.advance(1s);  // the receipt goes
    store->remove(id);
    resolver->calls.clear();
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    cluster.step(0, +1);
    EXPECT_TRUE(keys.allow());
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::once));
    EXPECT_EQ(resolver->calls[0].requestID, "b");
}

TEST_F(AskControls, keysTakeNothingWhileArmedOrUnderAReceipt) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    // This answers "a" and puts up the receipt. The ask is still in the list until the put()
    // below, so it is the receipt that refuses the two presses that follow.
    EXPECT_TRUE(keys.deny());
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::deny());
    ASSERT_TRUE(card.hasReceipt());
    EXPECT_FALSE(keys.allow());
    EXPECT_FALSE(keys.deny());
    // "a" goes while the receipt is up, so the change shows when the receipt ends 700 ms after the
    // answer. One refusal then follows the other without a gap: first the receipt, then the
    // arming.
    put(id, {permissionAsk("b", "Run ls")});
    actor.advance(700ms);
    ASSERT_TRUE(card.isArmed()) << "b took a's place when the receipt expired";
    EXPECT_FALSE(keys.allow());
    EXPECT_FALSE(keys.deny());
    settle();
    // The one call is still the first deny, so none of the four refused presses was sent later.
    EXPECT_EQ(resolver->calls.size(), 1u);
}

TEST_F(AskControls, whichKeysAQuestionOrAnAgentTakes) {
    struct Case {
        const char* name;
        std::vector<AgentQuestion> questions;
        int digit;
        bool taken;
    };
    // A digit is taken from 1 up to the number of options, but not beyond 4, and just when one
    // press is a full answer: one question with a single choice. With five options the key 5 is
    // refused, because that option has no row.
    const Case cases[] = {
        {"a listed option", {choiceQuestion("Q", {"A", "B", "C"})}, 3, true},
        {"past the options", {choiceQuestion("Q", {"A", "B"})}, 3, false},
        {"past the fourth", {choiceQuestion("Q", {"1", "2", "3", "4", "5"})}, 5, false},
        {"zero", {choiceQuestion("Q", {"A", "B"})}, 0, false},
        {"multiple choice", {choiceQuestion("Q", {"A", "B"}, true)}, 1, false},
        {"two questions", {choiceQuestion("Q", {"A"}), choiceQuestion("R", {"B"})}, 1, false},
    };
    for (const Case& c : cases) {
        put(id, {questionAsk("q", c.questions)});
        EXPECT_EQ(keys.takesOption(c.digit), c.taken) << c.name;
        // allow() reports false so that the caller knows the key was not used.
        EXPECT_FALSE(keys.allow()) << c.name << ": a question is not allowed";
        store->remove(id);
    }
    // A plain live permission request, of the kind the keys accept for Claude. The agent makes the
    // difference here, as it does for the bulk buttons.
    put("gemini:g-1", {permissionAsk("a", "Run make")}, AgentKind::gemini);
    EXPECT_FALSE(keys.allow());
    EXPECT_FALSE(keys.deny());
    settle();
    EXPECT_TRUE(resolver->calls.empty());
}

}  // namespace
}  // namespace brimlatch::testing
