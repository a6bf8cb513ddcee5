/*
 * Checks which alert signals the store raises for a change to a session, and when it stays silent.
 * Most cases live in a table: a session is added quietly, a setup step brings it to a starting
 * point, the recorded signals are cleared, and one event is sent aloud. The other tests cover
 * hidden and unadmitted sessions, the failure key kept on the card, and whether the store already
 * holds the cause when a signal arrives.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"

using namespace brimlatch;
using Kind = AlertSignal::Kind;

namespace {

class SessionStoreAnnounceTest : public brimlatch::testing::SessionStoreFixture {
  protected:
    const std::string id = "claude:s";

    // Setup steps go through here so that they change the card without raising the signals a row
    // is about.
    void sendQuietly(const CardEvent& event) { send(event, id, true); }
    void hostRequests(std::vector<std::string> ids) {
        std::vector<HostRequest> requests;
        for (const auto& one : ids) {
            requests.push_back(hostRequest(one, "item/commandExecution/requestApproval"));
        }
        HostPrompt prompt{requests, "Codex"};
        sendQuietly(CardEvent::hostPrompt(prompt));
    }
    // Returns the event without sending it, so a row can send it aloud after its setup has quietly
    // sent an earlier list of requests.
    CardEvent prompt(std::vector<std::string> ids) {
        std::vector<HostRequest> requests;
        for (const auto& one : ids) {
            requests.push_back(hostRequest(one, "item/commandExecution/requestApproval"));
        }
        return CardEvent::hostPrompt(HostPrompt{requests, "Codex"});
    }
    static CardEvent finished() {
        return CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done it"),
                                    CardEvent::Evidence::reported());
    }
    // The failure counts as the agent's own and replaces one already shown. The turn may be empty,
    // in which case the reason identifies the failure.
    static CardEvent failing(std::optional<std::string> turn,
                             HostFailure::Reason reason = HostFailure::Reason::turnFailed) {
        return CardEvent::failureReported(failure(std::move(turn), reason),
                                          CardState::FailureSource::agent, true);
    }
};

// One table row. The setup runs after the session is added and before the recorded signals are
// cleared; the expected kinds are compared in order, so an empty list means silence.
struct Row {
    std::string name;
    SessionStatus initial;
    std::function<void()> setup;
    CardEvent event;
    std::vector<Kind> expected;
};

}  // namespace

TEST_F(SessionStoreAnnounceTest, BeforeAfterAndCardGiveTheseSignals) {
    const auto asking = SessionStatus::needsPermission(request());
    const auto working = SessionStatus::working("Working");
    // The rows come in pairs that differ in one point: a second ask gives attention, repeating the
    // same asks gives nothing. When a failure ends an ask, the failed signal comes before cleared.
    // Cleared is also withheld while another session still asks, as in the row that adds
    // "claude:other".
    const std::vector<Row> rows = {
        {"starts asking", working, [] {}, CardEvent::reported(asking), {Kind::attention}},
        {"asks the same again", asking, [] {}, CardEvent::touched(), {}},
        {"a second live ask",
         asking,
         [&] { sendQuietly(CardEvent::asksChanged({liveAsk("a")}, std::nullopt, std::nullopt)); },
         CardEvent::asksChanged({liveAsk("a"), liveAsk("b")}, std::nullopt, std::nullopt),
         {Kind::attention}},
        {"the same live asks",
         asking,
         [&] { sendQuietly(CardEvent::asksChanged({liveAsk("a")}, std::nullopt, std::nullopt)); },
         CardEvent::asksChanged({liveAsk("a")}, std::nullopt, std::nullopt),
         {}},
        {"a new host request",
         working,
         [&] { hostRequests({"a"}); },
         prompt({"a", "b"}),
         {Kind::attention}},
        {"the same host request",
         working,
         [&] {
             // The event shrinks the list from a and b to a alone. Attention answers to a request
             // that was not there before, so a shorter list is silent.
             hostRequests({"a", "b"});
         },
         prompt({"a"}),
         {}},
        {"no host requests left", working, [&] { hostRequests({"a"}); }, prompt({}), {}},
        {"a working turn finishes", working, [] {}, finished(), {Kind::doneFlash}},
        {"a scheduled turn finishes",
         working,
         [&] { store->setHostScheduledTurn(true, id); },
         finished(),
         {}},
        {"an idle session finishes", SessionStatus::idle(), [] {}, finished(), {}},
        {"a turn fails", working, [] {}, failing("t1"), {Kind::failed}},
        {"the same turn fails again",
         working,
         [&] {
             // A quiet failure still records its key, here "t1", and clearing the failure does not
             // erase it. The session is no longer failed when the event arrives, so it is the
             // remembered key that keeps the second "t1" silent.
             store->setHostFailure(failure("t1"), id, true);
             sendQuietly(CardEvent::failureCleared(CardState::FailureSource::host));
         },
         failing("t1"),
         {}},
        {"another turn fails",
         working,
         [&] {
             // The setup is the same as in the row above, but "t2" differs from the recorded "t1",
             // so the failure is announced.
             store->setHostFailure(failure("t1"), id, true);
             sendQuietly(CardEvent::failureCleared(CardState::FailureSource::host));
         },
         failing("t2"),
         {Kind::failed}},
        {"a second turnless system error",
         working,
         [&] {
             // Without a turn id the key is taken from the reason, so two system errors in a row
             // count as the same failure.
             store->setHostFailure(failure(std::nullopt, HostFailure::Reason::systemError), id,
                                   true);
             sendQuietly(CardEvent::failureCleared(CardState::FailureSource::host));
         },
         failing(std::nullopt, HostFailure::Reason::systemError),
         {}},
        {"an ask fails", asking, [] {}, failing("t9"), {Kind::failed, Kind::cleared}},
        {"the last ask is answered", asking, [] {}, CardEvent::reported(working), {Kind::cleared}},
        {"an ask is answered while another session asks",
         asking,
         [&] { add(session("claude:other", SessionStatus::needsPermission(request()))); },
         CardEvent::reported(working),
         {}},
        {"a different turn-closing question",
         working,
         [&] { sendQuietly(CardEvent::turnClosedOnQuestion("Is it A?")); },
         CardEvent::turnClosedOnQuestion("Is it B?"),
         {Kind::attention}},
        {"a held question comes back",
         working,
         [&] {
             // The new turn puts the question on hold. When that turn finishes, the question
             // returns, and the user has already been told about it: neither attention nor the
             // flash of an ordinary finish is expected.
             sendQuietly(CardEvent::turnClosedOnQuestion("Keep going?"));
             sendQuietly(CardEvent::turnStarted(true, false));
         },
         finished(),
         {}},
    };
    for (const auto& row : rows) {
        // A fresh store for each row keeps remembered failure keys and extra sessions from leaking
        // into the next one. The setup lambdas reach the store through the fixture, so they act on
        // this new one.
        store = makeStore();
        add(session(id, row.initial));
        row.setup();
        // Drops whatever the setup raised, so just the signals of the row's own event are
        // compared.
        signals.clear();
        send(row.event, id);
        std::vector<Kind> kinds;
        for (const auto& signal : signals) {
            kinds.push_back(signal.kind);
            // Cleared concerns the store as a whole and names no session, so it has no id to
            // compare.
            if (signal.kind != Kind::cleared) {
                EXPECT_EQ(signal.sessionID, id) << row.name;
            }
        }
        EXPECT_EQ(kinds, row.expected) << row.name;
    }
}

TEST_F(SessionStoreAnnounceTest, HiddenIntroAndUnadmittedSessionsStayQuiet) {
    Session hidden = session("claude:hidden");
    // The rule is in place before the session is added, so the session is hidden from the start.
    silence->hide(hidden, "Hidden");
    add(hidden);
    add(session("intro-demo"));
    // Without a terminal or title this session waits for proof. The finish sent below does not
    // supply it, as the last check shows.
    store->upsert(unproven("claude:new"), false, SessionStore::Admission::whenProven);
    signals.clear();
    send(CardEvent::reported(SessionStatus::needsPermission(request())), "claude:hidden");
    send(CardEvent::reported(SessionStatus::needsPermission(request())), "intro-demo");
    send(finished(), "claude:new");
    EXPECT_TRUE(signals.empty());
    // The revision counts too: a change that raises no alert must leave it at 0.
    EXPECT_EQ(store->alertRevision(), 0);
    EXPECT_FALSE(stored("claude:new").isAdmitted());
}

// The second failure follows with no clear in between and is still announced, because its key
// differs. It has no turn, so the key is the reason's name, "programError", where the first used
// its turn id, "t7".
TEST_F(SessionStoreAnnounceTest, AnnouncingAFailureRecordsItsKeyOnTheStoredCard) {
    add(session(id));
    send(failing("t7"), id);
    EXPECT_EQ(stored(id).card->announcedFailure, "t7");
    send(failing(std::nullopt, HostFailure::Reason::programError), id);
    EXPECT_EQ(stored(id).card->announcedFailure, "programError");
    EXPECT_EQ(signals.size(), 2u);
}

TEST_F(SessionStoreAnnounceTest, HiddenSessionsRaiseNothingEvenWhenRemoved) {
    add(session(id));
    signals.clear();
    // Neither asking nor being removed while hidden raises anything.
    silence->hide(session(id), "S");
    send(CardEvent::reported(SessionStatus::needsPermission(request())), id);
    EXPECT_TRUE(signals.empty());
    store->remove(id);
    EXPECT_EQ(store->alertRevision(), 0);
    // The contrast to the hidden case: the session is added quietly while asking, yet removing it
    // must still send cleared and move the revision from 0 to 1.
    add(session("claude:t", SessionStatus::needsPermission(request())));
    store->remove("claude:t");
    EXPECT_EQ(signals.back(), AlertSignal::cleared());
    EXPECT_EQ(store->alertRevision(), 1);
}

TEST_F(SessionStoreAnnounceTest, EverySignalFindsTheStoreInTheStateThatRaisedIt) {
    // Consumers look at the store when told (the attention coordinator asks
    // whether the session is already shown), so each signal must come after
    // the store holds what caused it.
    std::vector<std::string> faults;
    // This replaces the fixture's recorder, so it has to append to the signals itself. Problems
    // are collected as text and checked at the end, which shows all of them with their cause.
    store->onAlert = [&](const AlertSignal& signal) {
        signals.push_back(signal);
        const std::string name = caseName(signal.kind);
        if (signal.kind == Kind::cleared) {
            if (store->attentionSession())
                faults.push_back("cleared while a session still asks");
            return;
        }
        const auto it = store->sessions().find(*signal.sessionID);
        if (it == store->sessions().end()) {
            faults.push_back(name + " for a session not yet stored");
            return;
        }
        const Session& held = it->second;
        bool shown = false;
        for (const auto& one : store->displaySessions())
            shown = shown || one.id == held.id;
        // Each line reads as "if the signal is of this kind, the stored status must match it". For
        // a failed signal, the attention and flash lines hold automatically and just the last one
        // tests the status.
        const bool consistent =
            held.isAdmitted() && shown &&
            (signal.kind != Kind::attention || held.status.isAsking()) &&
            (signal.kind != Kind::doneFlash || held.status.is(SessionStatus::Case::done)) &&
            (signal.kind != Kind::failed || held.status.is(SessionStatus::Case::failed));
        if (!consistent)
            faults.push_back(name + " before the store held its cause");
    };
    const auto asking = SessionStatus::needsPermission(request());

    // The four ways in follow, each giving one start signal: immediate admission, proof present on
    // arrival, proof that comes later, and an explicit admit.
    store->upsert(session("claude:immediate"), false, SessionStore::Admission::immediate);
    store->upsert(session("claude:proven"), false, SessionStore::Admission::whenProven);
    store->upsert(unproven("claude:later"), false, SessionStore::Admission::whenProven);
    send(CardEvent::touched(), "claude:later", false);  // still unproven
    // The edit passed along gives the session a terminal. That is its proof, so the start signal
    // belongs to this event and not to the earlier upsert.
    store->send(CardEvent::touched(), "claude:later", false, currentDate(),
                [](Session& s) { s.terminal.tty = "pts/9"; });
    store->upsert(unproven("claude:admitted"), false, SessionStore::Admission::whenProven);
    store->admit("claude:admitted");
    send(CardEvent::reported(asking), "claude:immediate");
    send(CardEvent::reported(SessionStatus::working("Working")), "claude:immediate");
    send(finished(), "claude:proven");
    send(failing("t1"), "claude:later");
    send(CardEvent::reported(asking), "claude:admitted");
    store->remove("claude:admitted");

    std::vector<Kind> kinds;
    for (const auto& signal : signals)
        kinds.push_back(signal.kind);
    // Ten signals: four starts, then attention and cleared for the ask that goes back to working,
    // the flash, the failure, and attention and cleared for the ask that ends by removal.
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::sessionStarted, Kind::sessionStarted, Kind::sessionStarted,
                                 Kind::sessionStarted, Kind::attention, Kind::cleared,
                                 Kind::doneFlash, Kind::failed, Kind::attention, Kind::cleared}));
    EXPECT_EQ(faults, std::vector<std::string>{});
}
