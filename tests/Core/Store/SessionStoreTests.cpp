/*
 * Drives SessionStore through its public calls and checks three results: the sessions it stores,
 * the card state on each, and the notices it sends out. The fixture supplies the store, the
 * silence rules, a clock moved by actor.advance, and the signals and doneUnread recorders. A
 * typical test seeds a session with add or upsert, feeds it card events, then compares ids, times
 * or counts. The recorders pile up over a test, so steps that check for a fresh alert clear
 * signals first or compare the running total.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"
#include "tests/Support/Fixtures.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

class SessionStoreTest : public brimlatch::testing::SessionStoreFixture {};

// The expected list holds one start and nothing else, so comparing it with signals also fails on a
// second announcement.
std::vector<AlertSignal> started(const std::string& id) {
    return {AlertSignal::sessionStarted(id)};
}

}  // namespace

TEST_F(SessionStoreTest, StartsEmpty) {
    EXPECT_TRUE(store->sessions().empty());
    EXPECT_TRUE(store->hostLinks().empty());
    EXPECT_FALSE(store->openConversationID());
    EXPECT_EQ(store->alertRevision(), 0);
    EXPECT_FALSE(store->alertSignal());
    EXPECT_FALSE(store->introIsRunning());
    EXPECT_FALSE(store->isPersistenceDisabled());
    EXPECT_FALSE(store->ownsPersistedFile());
    // A store built without arguments falls back to the default paths; its session file and its
    // silence rules sit side by side in one folder under home.
    SessionStore defaults;
    EXPECT_EQ(defaults.persistenceURL(), home / ".local/share/Brimlatch/sessions.json");
    EXPECT_EQ(defaults.silence().persistenceURL(),
              home / ".local/share/Brimlatch/silence-rules.json");
}

TEST_F(SessionStoreTest, ImmediateUpsertAdmitsAndAnnouncesUnlessQuietHiddenOrIntro) {
    store->upsert(session("claude:a"), false, SessionStore::Admission::immediate);
    EXPECT_TRUE(stored("claude:a").isAdmitted());
    EXPECT_EQ(signals, started("claude:a"));
    EXPECT_EQ(store->alertRevision(), 1);
    EXPECT_EQ(store->alertSignal(), AlertSignal::sessionStarted("claude:a"));

    signals.clear();
    // Three sessions are admitted without an alert, each for its own reason: the quiet flag, the
    // intro id, and a hiding rule that is in place before the upsert. Admission and announcement
    // are separate results, so both are checked.
    store->upsert(session("claude:b"), true, SessionStore::Admission::immediate);
    store->upsert(session("intro-1"), false, SessionStore::Admission::immediate);
    silence->hide(session("claude:c"), "C");
    store->upsert(session("claude:c"), false, SessionStore::Admission::immediate);
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(stored("claude:b").isAdmitted());
    EXPECT_TRUE(stored("intro-1").isAdmitted());
    EXPECT_TRUE(stored("claude:c").isAdmitted());

    // Replacing an admitted session keeps its admission and raises nothing.
    Date admitted = *stored("claude:a").admittedAt;
    // The clock moves so that a fresh admission stamp would differ from the saved one; otherwise
    // the equality below could hold by accident.
    actor.advance(5s);
    Session again = session("claude:a");
    again.admittedAt = admitted;
    store->upsert(again, false, SessionStore::Admission::immediate);
    EXPECT_EQ(stored("claude:a").admittedAt, admitted);
    EXPECT_TRUE(signals.empty());
}

TEST_F(SessionStoreTest, AnUpsertWithoutAdmissionKeepsTheStoredAdmission) {
    // Sources rebuild their records from scratch and leave `admittedAt` out;
    // the store never undoes an admission, and never starts a session twice.
    for (auto admission :
         {SessionStore::Admission::immediate, SessionStore::Admission::whenProven}) {
        // Each admission mode starts from a new store, so the session admitted in the first round
        // cannot influence the second.
        store = makeStore();
        store->upsert(session("claude:a"), false, SessionStore::Admission::immediate);
        const Date admitted = *stored("claude:a").admittedAt;
        // The setup upsert has just announced a start. Clearing it means that anything found later
        // is a second, unwanted one.
        signals.clear();
        actor.advance(5s);
        store->upsert(session("claude:a"), false, admission);   // proven again
        store->upsert(unproven("claude:a"), false, admission);  // no proof now
        EXPECT_EQ(stored("claude:a").admittedAt, admitted);
        EXPECT_TRUE(signals.empty());
        EXPECT_EQ(displayIDs(), std::vector<std::string>{"claude:a"});
    }
}

TEST_F(SessionStoreTest, WhenProvenKeepsAnUnprovenSessionOutOfEveryList) {
    store->upsert(unproven("claude:u"), false, SessionStore::Admission::whenProven);
    // The session is stored but not admitted: sessions() contains it while the two lists below
    // leave it out. The assertion comes before stored() reads the same id.
    ASSERT_TRUE(store->sessions().contains("claude:u"));
    EXPECT_FALSE(stored("claude:u").isAdmitted());
    EXPECT_TRUE(store->displaySessions().empty());
    EXPECT_TRUE(store->admittedSessions().empty());
    EXPECT_TRUE(signals.empty());
    // An event that brings a terminal proves it, even sent quietly.
    store->send(CardEvent::touched(), "claude:u", true, currentDate(),
                [](Session& s) { s.terminal.tty = "pts/4"; });
    // Quiet does not hold back this start signal, unlike a quiet immediate upsert, which admits a
    // session without announcing it. The closure's tty has to be in place before admission is
    // decided, or this single event would not be enough.
    EXPECT_TRUE(stored("claude:u").isAdmitted());
    EXPECT_EQ(signals, started("claude:u"));
}

TEST_F(SessionStoreTest, AdmissionProofTable) {
    struct Case {
        std::string name;
        std::function<void(Session&)> shape;
        bool admitted;
    };
    // The first row changes nothing and is admitted, so the plain session already carries proof.
    // Every later row therefore has to spoil or replace that proof to show what one field does.
    const std::vector<Case> cases = {
        {"own terminal", [](Session&) {}, true},
        {"empty tty", [](Session& s) { s.terminal.tty = ""; }, false},
        {"shared server", [](Session& s) { s.terminal.sharedServerPID = 77; }, false},
        {"awaits first activity", [](Session& s) { s.awaitsFirstActivity = true; }, false},
        {"awaits false", [](Session& s) { s.awaitsFirstActivity = false; }, true},
        {"shared server with title",
         [](Session& s) {
             // A shared server alone is refused two rows earlier; a title that is not empty
             // outweighs it.
             s.terminal.sharedServerPID = 77;
             s.aiTitle = "Fix it";
         },
         true},
        {"empty title only",
         [](Session& s) {
             // The tty is removed first, since the terminal would otherwise prove the session and
             // hide the fact that an empty title counts for nothing.
             s.terminal.tty.reset();
             s.aiTitle = "";
         },
         false},
        {"asking without terminal",
         [](Session& s) {
             // With no terminal left, the open permission request is the only proof. The done row
             // below has the same shape and is refused, so it is the asking that counts, not just
             // any status other than the default.
             s.terminal.tty.reset();
             s.status = SessionStatus::needsPermission(request());
         },
         true},
        {"done without terminal",
         [](Session& s) {
             s.terminal.tty.reset();
             s.status = SessionStatus::done("ok");
         },
         false},
    };
    for (const auto& c : cases) {
        // The case name is part of the id, so each row gets its own stored session. With a shared
        // id, the admission earned by an earlier row would be kept and a refused row would look
        // admitted.
        Session made = session("claude:" + c.name);
        c.shape(made);
        store->upsert(made, false, SessionStore::Admission::whenProven);
        EXPECT_EQ(stored(made.id).isAdmitted(), c.admitted) << c.name;
    }
}

TEST_F(SessionStoreTest, AFlaggedSessionIsAdmittedOnceTheFlagClears) {
    Session waiting = session("claude:w");
    waiting.awaitsFirstActivity = true;
    store->upsert(waiting, false, SessionStore::Admission::whenProven);
    EXPECT_TRUE(signals.empty());
    // The closure clears the flag within the same send that decides admission, so one event both
    // lifts the hold and announces the start.
    store->send(CardEvent::touched(), "claude:w", false, currentDate(),
                [](Session& s) { s.awaitsFirstActivity.reset(); });
    EXPECT_TRUE(stored("claude:w").isAdmitted());
    EXPECT_EQ(signals, started("claude:w"));
}

TEST_F(SessionStoreTest, UpsertCarriesTheStoredCardsHostStateAndGeneration) {
    add(session("codex:1"));
    store->setHostRequests({hostRequest("r1", "item/commandExecution/requestApproval")}, "Codex",
                           "codex:1");
    store->setHostFailure(failure("t1"), "codex:1", true);
    ASSERT_TRUE(stored("codex:1").card->hostPrompt);
    // The same plain session is written again. The prompt and the failure were only ever set
    // through the store, so if they are present now they were carried over from the stored card.
    add(session("codex:1"));
    const CardState& card = *stored("codex:1").card;
    EXPECT_TRUE(card.hostPrompt);
    ASSERT_TRUE(card.failure);
    EXPECT_EQ(card.failure->value, failure("t1"));
    EXPECT_EQ(card.announcedFailure, "t1");
    EXPECT_EQ(card.generation, 0);

    send(CardEvent::ended(), "codex:1");
    ASSERT_TRUE(stored("codex:1").card->base.is(SessionStatus::Case::ended));
    // Only a write over an ended card raises the generation, here from 0 to 1. The write after it
    // finds a session that has already returned and leaves the count at 1.
    add(session("codex:1"));
    EXPECT_EQ(stored("codex:1").card->generation, 1);
    add(session("codex:1"));
    EXPECT_EQ(stored("codex:1").card->generation, 1);
}

TEST_F(SessionStoreTest, AReturningSessionsGenerationStopsAtTheLargestCount) {
    // A generation read from a damaged file may already be the largest count.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    Session saved = session("codex:1");
    // The test process itself is named as owner, which gives the restored session an owner that is
    // running for as long as the test is.
    saved.terminal.ownerPID = ::getpid();
    CardState card(saved);
    card.generation = most;
    saved.card = card;
    // The file holds an array with one session and must be written before restoreSessions reads
    // it.
    brimlatch::testing::writeFixture(folder / "sessions.json",
                                     nlohmann::json::array({nlohmann::json(saved)}).dump());
    store->restoreSessions();
    // This confirms that the count survived the trip through the file, so the last check is about
    // the return and not about loading.
    ASSERT_EQ(stored("codex:1").card->generation, most);
    send(CardEvent::ended(), "codex:1");
    // Returning after an end normally adds one, and one more than the largest signed 64-bit value
    // would overflow. The count has to stay where it is instead.
    add(session("codex:1"));
    EXPECT_EQ(stored("codex:1").card->generation, most);
}

TEST_F(SessionStoreTest, UpsertOfAFinishedSessionStampsItsFinish) {
    add(session("claude:f"));
    // Three seconds separate the two writes, so the finish time can only match the second one.
    // With doneSeenAt still empty, the finished session reads as unread.
    actor.advance(3s);
    add(session("claude:f", SessionStatus::done("ok")));
    const CardState& card = *stored("claude:f").card;
    EXPECT_EQ(card.finishedAt, currentDate());
    EXPECT_FALSE(card.doneSeenAt);
    EXPECT_EQ(stored("claude:f").readness(), Session::Readness::unread);
    // Still done: the first finish time stays.
    Date first = *card.finishedAt;
    actor.advance(3s);
    // The text changes and the clock has moved on, yet this is done over done and not a new
    // finish, so the earlier stamp is kept.
    add(session("claude:f", SessionStatus::done("again")));
    EXPECT_EQ(stored("claude:f").card->finishedAt, first);
}

TEST_F(SessionStoreTest, AdmitAdmitsOnceAndIgnoresUnknownIdentifiers) {
    store->upsert(unproven("claude:x"), false, SessionStore::Admission::whenProven);
    store->admit("claude:x");
    EXPECT_TRUE(stored("claude:x").isAdmitted());
    EXPECT_EQ(signals, started("claude:x"));
    store->admit("claude:x");
    store->admit("claude:none");
    // A total of one covers both calls above: the repeated admit and the unknown id add nothing.
    EXPECT_EQ(signals.size(), 1u);
    EXPECT_FALSE(store->sessions().contains("claude:none"));
}

TEST_F(SessionStoreTest, RemovingTheLastAskingSessionClears) {
    add(session("claude:ask", SessionStatus::needsPermission(request())));
    add(session("claude:other", SessionStatus::needsPermission(request())));
    // Another session is still asking, so nothing is cleared yet; the signal waits for the removal
    // that takes the count of asking sessions from one to zero. The empty list also shows that add
    // raised no alert for either session.
    store->remove("claude:ask");
    EXPECT_TRUE(signals.empty());
    store->remove("claude:other");
    EXPECT_EQ(signals, std::vector<AlertSignal>{AlertSignal::cleared()});
}

TEST_F(SessionStoreTest, RemovingAHiddenAskingSessionClearsNothing) {
    Session hidden = session("claude:h", SessionStatus::needsPermission(request()));
    // The rule exists before the session is stored, so the session is hidden the whole time it
    // asks, and its removal ends no visible request.
    silence->hide(hidden, "H");
    add(hidden);
    store->remove("claude:h");
    EXPECT_TRUE(signals.empty());
}

TEST_F(SessionStoreTest, RemoveDropsEverythingKeyedByTheIdentifier) {
    std::vector<std::string> forgotten;
    // The hook is reached through the class, not through this store, and the lambda holds a
    // reference to a local vector.
    SessionStore::conversationForgetter() = [&](const std::string& id) { forgotten.push_back(id); };
    add(session("claude:r"));
    store->setHostLink(HostLinkState::verified(), "claude:r");
    store->setOpenConversationID("claude:r");
    silence->hide(session("claude:r"), "R");
    store->remove("claude:r");
    EXPECT_FALSE(store->sessions().contains("claude:r"));
    EXPECT_TRUE(store->hostLinks().empty());
    EXPECT_FALSE(store->openConversationID());
    EXPECT_TRUE(silence->hiddenSessions().empty());
    // The store has never held this id, yet the forgetter must still hear of it, as the second
    // entry below shows.
    store->remove("claude:gone");
    EXPECT_EQ(forgotten, (std::vector<std::string>{"claude:r", "claude:gone"}));
    // Resetting the hook keeps later tests from calling a lambda whose vector is gone. The checks
    // above are EXPECTs, which do not return early, so a failed one still reaches this line.
    SessionStore::conversationForgetter() = nullptr;
}

TEST_F(SessionStoreTest, RemoveIfStillEndedLeavesARestartedSession) {
    add(session("claude:e"));
    send(CardEvent::ended(), "claude:e");
    // The removal is tied to the generation seen at the first end, call it g. By the second end
    // the card has moved on to g + 1, so a removal carrying g no longer matches.
    int generation = static_cast<int>(stored("claude:e").card->generation);
    send(CardEvent::restarted(), "claude:e");
    // The session is running again, so a removal asked for at the earlier end must leave it alone.
    store->remove("claude:e", generation);
    EXPECT_TRUE(store->sessions().contains("claude:e"));
    send(CardEvent::ended(), "claude:e");
    store->remove("claude:e", generation);
    EXPECT_TRUE(store->sessions().contains("claude:e"));  // a newer generation ended
    store->remove("claude:e", generation + 1);
    EXPECT_FALSE(store->sessions().contains("claude:e"));
}

TEST_F(SessionStoreTest, LookEventsNeverStampAdmitOrAnnounce) {
    add(session("claude:l", SessionStatus::done("ok")));
    store->upsert(unproven("claude:n"), false, SessionStore::Admission::whenProven);
    Date updated = stored("claude:l").updatedAt;
    // Ten seconds pass so that a stamp made by any of the events below would differ from the saved
    // time.
    actor.advance(10s);
    for (const auto& event : {CardEvent::read(), CardEvent::unread(currentDate(), std::nullopt),
                              CardEvent::scheduledTurn(true)}) {
        signals.clear();
        send(event, "claude:l");
        // The added tty would prove this session if it came with a touched event. Sending it with
        // each look event shows that the kind of event, not missing proof, keeps the session out.
        store->send(event, "claude:n", false, currentDate(),
                    [](Session& s) { s.terminal.tty = "pts/9"; });
        EXPECT_EQ(stored("claude:l").updatedAt, updated);
        EXPECT_FALSE(stored("claude:n").isAdmitted());
        EXPECT_TRUE(signals.empty());
    }
    EXPECT_EQ(doneUnread, 0);
    // The read itself took effect on the card.
    EXPECT_TRUE(stored("claude:l").doneSeenAt);
}

TEST_F(SessionStoreTest, SendRunsTheClosureFirstAndStoresTheTransitionsLine) {
    add(session("claude:s"));
    Date before = currentDate();
    actor.advance(2s);
    int calls = 0;
    std::optional<Date> attentionSeen;
    // The event brings its own activity line, which is written after the closure has run and so
    // replaces the closure's text. The title is not part of the event, so the closure's value
    // stays.
    store->send(CardEvent::progressed("Reading files"), "claude:s", false, currentDate(),
                [&](Session& s) {
                    ++calls;
                    s.lastActivity = "from closure";
                    s.aiTitle = "Title";
                    attentionSeen = s.attentionSince;
                });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stored("claude:s").lastActivity, "Reading files");
    EXPECT_EQ(stored("claude:s").aiTitle, "Title");
    EXPECT_GT(stored("claude:s").updatedAt, before);
    // A closure line survives an event that leaves the line alone.
    store->send(CardEvent::touched(), "claude:s", false, currentDate(),
                [](Session& s) { s.lastActivity = "from closure"; });
    EXPECT_EQ(stored("claude:s").lastActivity, "from closure");
    // Unknown identifiers never run the closure.
    store->send(CardEvent::touched(), "claude:none", false, currentDate(),
                [&](Session&) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(SessionStoreTest, TheTransitionSeesTheAttentionTimeFromBeforeTheClosure) {
    add(session("claude:q", SessionStatus::waitingForInput(closingQuestion("Ship it?"))));
    Date asked = currentDate();
    send(CardEvent::touched(), "claude:q");
    ASSERT_EQ(stored("claude:q").attentionSince, asked);
    // The clock moves on so that the time of asking and the time of the new turn cannot be
    // confused.
    actor.advance(10s);
    // The closure overwrites attentionSince with Date{1}. For the held question to keep its real
    // asking time, send has to take the old value before it runs the closure; reading it
    // afterwards would store Date{1} in askedAt.
    store->send(CardEvent::turnStarted(true, false), "claude:q", true, currentDate(),
                [](Session& s) { s.attentionSince = Date{1}; });
    ASSERT_TRUE(stored("claude:q").card->heldQuestion);
    EXPECT_EQ(stored("claude:q").card->heldQuestion->askedAt, asked);
}

TEST_F(SessionStoreTest, QuietFinishCallsDoneUnreadWithoutFlashing) {
    add(session("claude:d"));
    // The quiet flag holds back the signal only. The done-unread notice still goes out, once,
    // because the session moves from not done to done.
    send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("All good"),
                              CardEvent::Evidence::reported()),
         "claude:d", true);
    EXPECT_TRUE(stored("claude:d").status.is(SessionStatus::Case::done));
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(doneUnread, 1);
    // Finishing again while already done calls nothing more.
    send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Again"),
                              CardEvent::Evidence::reported()),
         "claude:d");
    EXPECT_EQ(doneUnread, 1);
}

TEST_F(SessionStoreTest, AScheduledTurnsFinishIsBornRead) {
    add(session("codex:s"));
    // The mark has to be set before the turn ends. The finish then gets equal doneSeenAt and
    // finishedAt times, so nothing is left unread to report.
    store->setHostScheduledTurn(true, "codex:s");
    Date now = currentDate();
    send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Nightly run"),
                              CardEvent::Evidence::reported()),
         "codex:s");
    const Session& done = stored("codex:s");
    EXPECT_EQ(done.card->doneSeenAt, now);
    EXPECT_EQ(done.card->finishedAt, now);
    EXPECT_EQ(done.readness(), Session::Readness::read);
    EXPECT_EQ(doneUnread, 0);
    EXPECT_TRUE(signals.empty());
}

TEST_F(SessionStoreTest, ATurnClosingQuestionCallsDoneUnreadOnce) {
    add(session("claude:c"));
    send(CardEvent::turnClosedOnQuestion("Shall I go on?"), "claude:c");
    EXPECT_EQ(doneUnread, 1);
    // The session already rests on its closing question, so a plain touch is no new finish and the
    // count stays at one.
    send(CardEvent::touched(), "claude:c");
    EXPECT_EQ(doneUnread, 1);
}

TEST_F(SessionStoreTest, OpenConversationAndIntroNotifyOnlyOnChange) {
    std::vector<SessionStore::Property> changes;
    // Notices are kept in order with their repeats, so one sent by a setter given an equal value
    // would lengthen the list and fail the comparison.
    auto connection = store->changed().connect([&](auto property) { changes.push_back(property); });
    store->setOpenConversationID("a");
    store->setOpenConversationID("a");
    store->setIntroIsRunning(true);
    store->setIntroIsRunning(true);
    EXPECT_EQ(changes,
              (std::vector<SessionStore::Property>{SessionStore::Property::openConversationID,
                                                   SessionStore::Property::introIsRunning}));
}

TEST_F(SessionStoreTest, EachChangeOfTheSessionsNamesTheSessionsItTouched) {
    add(session("claude:a"));
    add(session("claude:b"));
    // Listening starts after both sessions are added, so their own notices are not recorded.
    std::vector<SessionsChange> told;
    auto connection = store->sessionsChanged().connect(
        [&](const SessionsChange& change) { told.push_back(change); });
    // Expects exactly one notice, then empties the list for the next step. A failed ASSERT returns
    // from this lambda only, so the test goes on with the list uncleared; the trace prints the
    // expected ids to tell which call failed.
    const auto named = [&](std::set<std::string> ids, bool all = false) {
        SCOPED_TRACE(::testing::PrintToString(ids));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].ids, ids);
        EXPECT_EQ(told[0].all, all);
        told.clear();
    };

    // This is a copy, so changing the title leaves the stored session as it was and the write that
    // follows is a real change.
    auto renamed = store->sessions().at("claude:a");
    renamed.aiTitle = "Renamed";
    add(renamed);
    named({"claude:a"});
    add(renamed);
    EXPECT_TRUE(told.empty()) << "an equal write tells nothing";
    send(CardEvent::turnStarted(false, false), "claude:b");
    named({"claude:b"});
    store->remove("claude:a");
    named({"claude:a"});
    // The hiding rules may move any session in or out of the lists.
    silence->hide(store->sessions().at("claude:b"), "B");
    // Hiding may send more than one notice, so only the last is examined, and back() needs the
    // list to hold something.
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back().all);
}
