/*
 * Follows a session record through its JSON form, the adoption of cards, the read state of its
 * finishes and its preparation for disk. adopt() stores a card, copies the card's projection onto
 * the session's own status and ask fields, and moves attentionSince and statusSince by rules that
 * depend on the timing passed in. finishMark() and readness() then work from the status, the card
 * and those clocks. preparedForDisk() returns a reduced copy whose status is derived again after
 * the live parts are gone.
 */
#include "Core/Session/Session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/CardEvent.hpp"
#include "tests/Core/Session/CardTestValues.hpp"

namespace brimlatch {
namespace {

using namespace brimlatch::testing;
using nlohmann::json;
using S = SessionStatus;
using Timing = Session::CardTiming;

const S kPermission = S::needsPermission(permission());
// kNow, kBefore and the 500 and 42 used in the adoption rows all differ, so an expected date shows
// which source the clock was taken from.
const Date kNow{9000};
const Date kBefore{1000};

// Gives the optional members values so that one lost in coding breaks equality. The parts need not
// agree with each other: the status is a question while the card is based on a finish. A member
// added to Session should be set here too, or the round trip will not notice its loss.
Session fullSession() {
    Session s = session(S::waitingForInput(toolQuestion("Which?")));
    s.lastActivity = "Reading";
    s.startedAt = Date{0};
    // The fraction checks that a large date keeps its full double precision through text.
    s.updatedAt = Date{700000000.123456};
    s.terminal =
        TerminalBinding{"pts/3", 42, "kitty", "net.kovidgoyal.kitty", {{"TERM", "xterm"}}, 7};
    s.transcriptPath = "/tmp/t.jsonl";
    s.permissionMode = "acceptEdits";
    s.autoModeSeen = true;
    s.autoApprovePermissions = true;
    s.pendingRequestID = "r1";
    s.pendingAsks = std::vector<PendingAsk>{ask("a1", kPermission, true)};
    s.attentionSince = Date{5.5};
    s.statusSince = Date{6.25};
    s.turnFiles = std::vector<FileChange>{{"a.cpp", 3, 1}};
    s.context = ContextUsage{1000, 200000, "opus", "high"};
    s.promptCache = PromptCache{Date{10}, 300, 42};
    s.detectedName = "Droid";
    s.detectedBrand = AgentBrand::pi;
    s.machine = "box";
    s.remotePID = 4242;
    s.aiTitle = "Fix the bug";
    s.harnessVersion = "2.0";
    s.harnessEntrypoint = "cli";
    s.runningSubagents = {SubagentRun{"s1", "Explore", "Looking", Date{3}, 1, "Find it"}};
    s.subagentsDone = 2;
    s.plan = TaskPlan{};
    s.foldedAgents = std::vector<SubagentRun>{SubagentRun{"f1", "plan", {}, Date{4}, {}, {}}};
    s.firstPrompt = "Please fix";
    s.doneSeenAt = Date{8};
    s.admittedAt = Date{9};
    s.awaitsFirstActivity = false;
    s.desktopLocalID = "local_1";
    s.nextStep = box();
    s.gitBranch = "main";
    s.isLinkedWorktree = true;
    CardState card = cardWith(S::done("S"));
    card.generation = 1;
    card.doneSeenAt = Date{8};
    card.finishedAt = Date{7};
    card.heldQuestion = CardState::HeldQuestion{closingQuestion("Q?"), std::nullopt};
    s.card = card;
    return s;
}

TEST(SessionCoding, MinimalSessionWritesTheTenRequiredMembers) {
    Session s = session();
    json j = coding::encode(s);
    // A json object iterates in sorted key order, so the expected list is alphabetical and does
    // not depend on the order of encoding.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"agent", "autoApprovePermissions", "cwd", "id",
                                              "runningSubagents", "startedAt", "status",
                                              "subagentsDone", "terminal", "updatedAt"}));
    EXPECT_EQ(coding::decode<Session>(json::parse(j.dump())), s);
}

TEST(SessionCoding, EveryFieldRoundTrips) {
    Session s = fullSession();
    std::string text = coding::encode(s).dump();
    EXPECT_EQ(coding::decode<Session>(json::parse(text)), s);
    // Encoding the decoded record again must give the same text, which also catches a difference
    // that the equality operator might not look at.
    EXPECT_EQ(coding::encode(coding::decode<Session>(json::parse(text))).dump(), text);
}

TEST(SessionCoding, Dates) {
    Session s = session();
    s.startedAt = Date{0};
    s.updatedAt = Date{123.456};
    json j = coding::encode(s);
    EXPECT_EQ(j["startedAt"].dump(), "0");
    EXPECT_EQ(coding::decode<Session>(json::parse(j.dump())).updatedAt, Date{123.456});
}

TEST(SessionCoding, NullOptionalsReadAsAbsentAndUnknownMembersAreIgnored) {
    json j = coding::encode(session());
    // Null is accepted for optional members only as another way to say absent, so the result must
    // equal the plain session.
    j["remotePID"] = nullptr;
    j["card"] = nullptr;
    j["somethingNew"] = {1, 2, 3};
    EXPECT_EQ(coding::decode<Session>(j), session());
}

TEST(SessionCoding, UnreadableRecords) {
    struct Case {
        const char* name;
        const char* member;
        // Because null means erase, this table cannot express a member that is present with a null
        // value.
        json value;  // null erases the member
    };
    const Case cases[] = {
        {"missing subagentsDone", "subagentsDone", nullptr},
        {"missing id", "id", nullptr},
        {"missing terminal", "terminal", nullptr},
        {"unknown agent", "agent", "claude"},
        {"unknown brand", "detectedBrand", "acme"},
        {"status with two cases", "status", json::parse(R"({"idle": {}, "ended": {}})")},
        {"text remote pid", "remotePID", "42"},
        {"fractional subagents", "subagentsDone", 1.5},
        {"boolean date", "startedAt", true},
        {"text date", "updatedAt", "2024-01-01"},
        {"string auto-approve", "autoApprovePermissions", "yes"},
        {"bad file change", "turnFiles", json::parse(R"([{"path": "a", "added": 1}])")},
        {"bad card", "card", json::parse(R"({"generation": 1})")},
        {"card not an object", "card", "idle"},
        {"bad pending ask", "pendingAsks", json::parse(R"([{"id": "x"}])")},
        {"bad context", "context", json::parse(R"({"tokens": 1})")},
        {"bad plan", "plan", "plan"},
        {"bad next step", "nextStep", json::parse(R"({"id": "x"})")},
    };
    for (const auto& c : cases) {
        // Encoded afresh for each case, so that one broken member does not carry over into the
        // next.
        json j = coding::encode(fullSession());
        if (c.value.is_null()) {
            j.erase(c.member);
        } else {
            j[c.member] = c.value;
        }
        // Any standard exception passes here, while the top-level array below must raise
        // DecodingError itself. Nothing is coerced: 1.5 is not cut to 1, "42" is not read as a
        // number and true is not a date.
        EXPECT_THROW(coding::decode<Session>(j), std::exception) << c.name;
    }
    EXPECT_THROW(coding::decode<Session>(json::parse("[]")), DecodingError);
}

// Adoption: how the clocks move by timing.

struct AdoptRow {
    // Shown through SCOPED_TRACE, so a failed expectation can be traced to its row.
    const char* name;
    // Set both as the session's status and as the base of the card it holds before adoption.
    S oldStatus;
    std::optional<Date> attentionBefore;
    std::optional<Date> statusSinceBefore;
    CardState card;
    // Called once the row's session is set up. The factories in this test ignore the argument and
    // return a fixed kind of timing.
    std::function<Timing(const Session&)> timing;
    std::optional<Date> attentionAfter;
    std::optional<Date> statusSinceAfter;
};

TEST(SessionAdopt, ClocksByTiming) {
    // The earlier records for the claim rows. Their activity "Old" differs from the adopted "New",
    // which shows that a claim compares groups and not whole statuses.
    const Date previousSince{500};
    Session workingPrevious = session(S::working("Old"));
    workingPrevious.statusSince = previousSince;
    Session previousWithoutSince = session(S::working("Old"));
    Session donePrevious = session(S::done());
    donePrevious.statusSince = previousSince;

    // A finished card with a held question projects that question, so adopting it over a working
    // session enters an ask. The question's own time of 42 then becomes attentionSince instead of
    // kNow. Without that time an existing attentionSince is kept, and kNow is used only when there
    // is none.
    CardState held = cardWith(S::done());
    held.heldQuestion = CardState::HeldQuestion{closingQuestion("Push?"), Date{42}};
    CardState heldNoDate = held;
    heldNoDate.heldQuestion->askedAt.reset();

    // The inner lambda refers to the caller's record and does not copy it, so the argument must be
    // a local that outlives the rows and never a temporary.
    auto claimOf = [](const Session& previous) {
        return [&previous](const Session&) { return Timing::claim(&previous); };
    };
    auto noPrevious = [](const Session&) { return Timing::claim(nullptr); };
    // On a transition, entering an ask starts attentionSince, leaving it clears the value, and
    // moving from ask to ask keeps it. The exception is a turn-closing question replaced by a
    // different one: attention restarts at 9000 while statusSince stays at 1000, since the group
    // is still asking. statusSince is stamped when the group changes or when it was missing, so
    // working "a" to working "b" keeps 1000.
    auto transition = [](const Session&) { return Timing::transition(); };
    // A look leaves statusSince alone even when the status goes from idle to asking. It clears
    // attentionSince on a finish, starts it on an ask that has none and otherwise keeps it.
    auto look = [](const Session&) { return Timing::look(); };
    // A restore changes neither clock, although the status itself goes from idle to asking.
    auto restore = [](const Session&) { return Timing::restore(); };

    // The claim rows fix an order of sources for statusSince. With no earlier record the session's
    // own 1000 stays, or 9000 is stamped if it has none. With an earlier record in the same group
    // its 500 wins, and the session's 1000 is the fallback when that record has no time. A change
    // of group stamps 9000. Claims do not touch attentionSince.
    const std::vector<AdoptRow> rows = {
        {"claim new with statusSince", S::idle(), kBefore, kBefore, cardWith(S::working()),
         noPrevious, kBefore, kBefore},
        {"claim new without statusSince", S::idle(), std::nullopt, std::nullopt,
         cardWith(S::working()), noPrevious, std::nullopt, kNow},
        {"claim still working keeps the old record's", S::working(), std::nullopt, kBefore,
         cardWith(S::working("New")), claimOf(workingPrevious), std::nullopt, previousSince},
        {"claim still working, old record without", S::working(), std::nullopt, kBefore,
         cardWith(S::working("New")), claimOf(previousWithoutSince), std::nullopt, kBefore},
        {"claim done over working", S::working(), std::nullopt, kBefore, cardWith(S::done()),
         claimOf(workingPrevious), std::nullopt, kNow},
        {"claim leaves attention alone", kPermission, kBefore, kBefore, cardWith(S::idle()),
         claimOf(donePrevious), kBefore, kNow},

        {"transition to asking", S::working(), std::nullopt, kBefore, cardWith(kPermission, "r"),
         transition, kNow, kNow},
        {"transition between asks keeps both", kPermission, kBefore, kBefore,
         cardWith(S::waitingForInput(toolQuestion("Q")), "r"), transition, kBefore, kBefore},
        {"transition while asking without attention", kPermission, std::nullopt, kBefore,
         cardWith(kPermission, "r"), transition, kNow, kBefore},
        {"transition to another turn-closing question", S::waitingForInput(closingQuestion("A?")),
         kBefore, kBefore, cardWith(S::waitingForInput(closingQuestion("B?"))), transition, kNow,
         kBefore},
        {"transition to the same turn-closing question", S::waitingForInput(closingQuestion("A?")),
         kBefore, kBefore, cardWith(S::waitingForInput(closingQuestion("A?"))), transition, kBefore,
         kBefore},
        {"transition between open questions", S::waitingForInput(toolQuestion("A?")), kBefore,
         kBefore, cardWith(S::waitingForInput(toolQuestion("B?")), "r"), transition, kBefore,
         kBefore},
        {"transition away from asking", kPermission, kBefore, kBefore, cardWith(S::working()),
         transition, std::nullopt, kNow},
        {"transition within working keeps statusSince", S::working("a"), std::nullopt, kBefore,
         cardWith(S::working("b")), transition, std::nullopt, kBefore},
        {"transition without statusSince", S::working("a"), std::nullopt, std::nullopt,
         cardWith(S::working("b")), transition, std::nullopt, kNow},
        {"held question comes back with its time", S::working(), kBefore, kBefore, held, transition,
         Date{42}, kNow},
        {"held question without a time keeps attention", S::working(), kBefore, kBefore, heldNoDate,
         transition, kBefore, kNow},
        {"held question without any time", S::working(), std::nullopt, kBefore, heldNoDate,
         transition, kNow, kNow},

        {"look on a finish clears attention", S::done(), kBefore, kBefore, cardWith(S::done()),
         look, std::nullopt, kBefore},
        {"look on an ask starts attention", S::idle(), std::nullopt, kBefore,
         cardWith(kPermission, "r"), look, kNow, kBefore},
        {"look keeps attention", kPermission, kBefore, kBefore, cardWith(kPermission, "r"), look,
         kBefore, kBefore},

        {"restore keeps both", S::idle(), kBefore, kBefore, cardWith(kPermission, "r"), restore,
         kBefore, kBefore},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Session s = session(row.oldStatus);
        s.attentionSince = row.attentionBefore;
        s.statusSince = row.statusSinceBefore;
        s.card = cardWith(row.oldStatus);
        // Built after the fields above are set, because a timing factory may read the session.
        Timing timing = row.timing(s);
        s.adopt(row.card, kNow, timing);
        EXPECT_EQ(s.attentionSince, row.attentionAfter);
        EXPECT_EQ(s.statusSince, row.statusSinceAfter);
        EXPECT_EQ(s.card, row.card);
        EXPECT_EQ(s.status, row.card.projection(true).status);
        // 200 is what session() starts with; nothing in this loop sets it, so adoption must leave
        // it as it was.
        EXPECT_EQ(s.updatedAt, Date{200});  // never stamped here
    }
}

TEST(SessionAdopt, CopiesTheProjectionAndCardFields) {
    Session s = session(S::working());
    CardState card = cardWith(S::done("S"));
    // A live ask takes precedence over the finished base, so the session shows the permission
    // request and takes its pending ID from the ask.
    card.asks = {ask("a1", kPermission, true)};
    card.nextStep = box();
    card.doneSeenAt = Date{77};
    s.adopt(card, kNow, Timing::transition());
    EXPECT_EQ(s.status, kPermission);
    EXPECT_EQ(s.pendingRequestID, "a1");
    EXPECT_EQ(s.pendingAsks, card.asks);
    EXPECT_EQ(s.nextStep, box());
    EXPECT_EQ(s.doneSeenAt, Date{77});

    // A blocking box covers the session with a wrap-up request.
    card.asks.clear();
    card.nextStep = box(true);
    s.adopt(card, kNow, Timing::transition());
    ASSERT_TRUE(s.status.as<S::WaitingInHost>());
    // With no asks left the member is absent, not an empty list.
    EXPECT_EQ(s.pendingAsks, std::nullopt);
}

TEST(SessionAdopt, ThroughTransitionsAndLooks) {
    // A card moved by events the way the store moves it: transitions stamp
    // the clocks, a look only reads.
    Session s = session(S::idle());
    // Gives the session its first card, which send() needs because it dereferences s.card. The
    // session has no statusSince yet, so the claim stamps 1.
    s.adopt(CardState(s), Date{1}, Timing::claim(nullptr));
    EXPECT_EQ(s.statusSince, Date{1});
    auto send = [&](const CardEvent& event, Date at) {
        // The activity line is handed to transition() as a separate variable and stored back
        // afterwards. The next card also stays apart until adopt(), which has to see the old
        // status in order to decide how the clocks move.
        std::optional<std::string> line = s.lastActivity;
        CardState next = s.card->transition(event, at, line, s.attentionSince);
        s.lastActivity = line;
        s.adopt(next, at, event.isLook() ? Timing::look() : Timing::transition());
    };
    send(CardEvent::turnStarted(false, false), Date{2});
    send(CardEvent::asked(kPermission, "r1"), Date{3});
    EXPECT_EQ(s.attentionSince, Date{3});
    EXPECT_EQ(s.statusSince, Date{3});
    EXPECT_EQ(s.pendingRequestID, "r1");
    // Answering returns the session to working, so the attention that began at 3 must end.
    send(CardEvent::promptResolved(CardEvent::PromptResolution::answered(S::working("Go"))),
         Date{4});
    EXPECT_EQ(s.attentionSince, std::nullopt);
    send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("All done"),
                              CardEvent::Evidence::reported()),
         Date{5});
    EXPECT_EQ(s.statusSince, Date{5});
    EXPECT_EQ(s.readness(), Session::Readness::unread);
    // Reading is a look: it records doneSeenAt as 6 and turns the finish read, but statusSince
    // stays at 5, when the turn ended.
    send(CardEvent::read(), Date{6});
    EXPECT_EQ(s.readness(), Session::Readness::read);
    EXPECT_EQ(s.doneSeenAt, Date{6});
    EXPECT_EQ(s.statusSince, Date{5});
}

TEST(SessionFinish, MarksAndReadness) {
    Session done = session(S::done());
    // The time of a finish comes from the card's finishedAt, then statusSince, then updatedAt. The
    // steps below add them in reverse, so the mark goes from 321 to 300 and then to 310; a card
    // without finishedAt changes nothing.
    done.updatedAt = Date{321};
    EXPECT_EQ(done.finishMark(), Session::FinishMark::done(Date{321}));
    done.statusSince = Date{300};
    EXPECT_EQ(done.finishMark(), Session::FinishMark::done(Date{300}));
    done.card = cardWith(S::done());
    EXPECT_EQ(done.finishMark(), Session::FinishMark::done(Date{300}));
    done.card->finishedAt = Date{310};
    EXPECT_EQ(done.finishMark(), Session::FinishMark::done(Date{310}));
    EXPECT_EQ(done.readness(), Session::Readness::unread);
    // Seen at 311, after the finish at 310, so it counts as read.
    done.doneSeenAt = Date{311};
    EXPECT_EQ(done.readness(), Session::Readness::read);

    // A failure made without a turn is identified by the name of its reason.
    Session failed = session(S::failed(failure(std::nullopt, HostFailure::Reason::programError)));
    EXPECT_EQ(failed.finishMark(), Session::FinishMark::failure("programError"));
    EXPECT_EQ(failed.readness(), Session::Readness::unread);
    failed.card = cardWith(S::idle());
    failed.card->readFailure = CardState::ReadFailure{"programError", Date{1}};
    EXPECT_EQ(failed.readness(), Session::Readness::read);
    // Reading covers one failure only: once the stored key no longer equals the mark's key, the
    // failure is unread again.
    failed.card->readFailure->key = "t1";
    EXPECT_EQ(failed.readness(), Session::Readness::unread);

    // Needs a hash that agrees with equality: a mark computed anew must find the equal one stored
    // here, and another finish time must not.
    std::unordered_set<Session::FinishMark> marks{Session::FinishMark::done(Date{1}),
                                                  Session::FinishMark::failure("programError")};
    EXPECT_TRUE(marks.count(*failed.finishMark()));
    EXPECT_FALSE(marks.count(Session::FinishMark::done(Date{2})));

    Session idle = session(S::idle());
    // Without a finish there is no mark, and so neither read nor unread applies.
    EXPECT_EQ(idle.finishMark(), std::nullopt);
    EXPECT_EQ(idle.readness(), std::nullopt);
    EXPECT_FALSE(idle.isAdmitted());
    idle.admittedAt = Date{1};
    EXPECT_TRUE(idle.isAdmitted());
}

TEST(SessionPreparedForDisk, WithoutACardBuildsOneByClaim) {
    Session s = session(S::failed(failure()));
    // A leftover request ID with no ask behind it must not reach the saved record.
    s.pendingRequestID = "x";
    Session saved = s.preparedForDisk();
    ASSERT_TRUE(saved.card);
    // A card cannot keep a failure as its base when built this way, so the saved session falls
    // back to idle.
    EXPECT_EQ(saved.card->base, S::idle());
    EXPECT_EQ(saved.status, S::idle());  // the failure is a live part
    EXPECT_EQ(saved.pendingRequestID, std::nullopt);
    EXPECT_EQ(s.card, std::nullopt);  // the session itself is untouched
}

TEST(SessionPreparedForDisk, ALiveAskBecomesTheBase) {
    Session s = session(S::working());
    CardState card = cardWith(S::working());
    card.asks = {ask("a1", kPermission, true)};
    // Going through adopt() brings the session's status in line with the card before saving, as
    // the next check requires.
    s.adopt(card, kNow, Timing::transition());
    ASSERT_EQ(s.status, kPermission);
    Session saved = s.preparedForDisk();
    // The ask's status moves into the base. If the asks were merely emptied, the saved session
    // would fall back to working and the open request would be lost.
    EXPECT_EQ(saved.card->base, kPermission);
    EXPECT_EQ(saved.status, kPermission);
    EXPECT_EQ(saved.pendingAsks, std::nullopt);
    EXPECT_EQ(saved.pendingRequestID, std::nullopt);
    EXPECT_TRUE(saved.card->asks.empty());
}

TEST(SessionPreparedForDisk, LivePartsAreDropped) {
    Session s = session(S::working());
    CardState card = cardWith(S::done("S"));
    // Several live parts are stacked on one finished card. The host prompt covers the others, so
    // the session first shows that prompt.
    card.hostPrompt = hostPrompt();
    card.failure = CardState::Failure{failure(), CardState::FailureSource::host};
    card.scheduledTurn = true;
    card.announcedFailure = "k";
    card.readFailure = CardState::ReadFailure{"k", Date{1}};
    card.heldQuestion = CardState::HeldQuestion{closingQuestion("Push?"), Date{2}};
    card.nextStep = box();
    card.doneSeenAt = Date{3};
    s.adopt(card, kNow, Timing::transition());
    EXPECT_EQ(s.status, S::waitingInHost(hostPrompt()));

    Session saved = s.preparedForDisk();
    // With the prompt and the failure gone, the held question surfaces ahead of the finished base.
    EXPECT_EQ(saved.status, S::waitingForInput(closingQuestion("Push?")));  // the held question
    EXPECT_EQ(saved.card->hostPrompt, std::nullopt);
    EXPECT_EQ(saved.card->failure, std::nullopt);
    EXPECT_FALSE(saved.card->scheduledTurn);
    EXPECT_EQ(saved.card->announcedFailure, std::nullopt);
    EXPECT_EQ(saved.card->readFailure, std::nullopt);
    // The next step and the time of reading are kept, unlike the live parts checked above.
    EXPECT_EQ(saved.nextStep, box());
    EXPECT_EQ(saved.doneSeenAt, Date{3});

    // What is written reads back as the same record.
    Session restored = coding::decode<Session>(json::parse(coding::encode(saved).dump()));
    // Compares against the saved copy and not s, since s still carries the live parts.
    EXPECT_EQ(restored, saved);
}

}  // namespace
}  // namespace brimlatch
