/*
 * Checks what a host can report about a session: failures, open requests, a scheduled turn and the
 * state of its link. Setup stores one session before the tests begin and counts the change notices
 * that follow. Many tests make the same report twice and compare that count, since a repeated
 * report must change nothing. Reports about sessions the store does not hold must leave no trace.
 */
#include <gtest/gtest.h>

#include "tests/Core/Store/SessionStoreFixture.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

class SessionStoreHostTest : public brimlatch::testing::SessionStoreFixture {
  protected:
    const std::string id = "codex:1";
    int sessionChanges = 0;
    Connection counting;

    void SetUp() override {
        add(session(id));
        signals.clear();
        // Connected after the session is added, so the count starts with the test's own changes.
        // Notices about other properties are ignored.
        counting = store->changed().connect([this](SessionStore::Property property) {
            if (property == SessionStore::Property::sessions)
                ++sessionChanges;
        });
    }
    std::optional<CardState::Failure> shownFailure() { return stored(id).card->failure; }
};

}  // namespace

TEST_F(SessionStoreHostTest, TheSameHostFailureTwiceSendsOneEventAndNoSave) {
    store->setHostFailure(failure("t1"), id, false);
    EXPECT_EQ(signals, std::vector<AlertSignal>{AlertSignal::failed(id)});
    int changes = sessionChanges;
    // Moves the clock so that a save still due can finish before the file is deleted. If the
    // repeated report then caused a save, the file would reappear after the next two seconds.
    actor.advance(2s);
    std::filesystem::remove(folder / "sessions.json");
    store->setHostFailure(failure("t1"), id, false);
    EXPECT_EQ(sessionChanges, changes);
    actor.advance(2s);
    EXPECT_FALSE(std::filesystem::exists(folder / "sessions.json"));
    EXPECT_EQ(store->hostFailure(id), failure("t1"));
}

TEST_F(SessionStoreHostTest, HostClearsAnyFailureButAnAgentOnlyItsOwn) {
    store->reportFailure(failure("a"), id, true, false);
    // An empty host failure clears the card even though the failure shown came from the agent. The
    // other direction, tried next, must leave the host's failure in place.
    store->setHostFailure(std::nullopt, id, false);
    EXPECT_FALSE(shownFailure());

    store->setHostFailure(failure("h"), id, false);
    store->clearFailure(CardState::FailureSource::agent, id);
    ASSERT_TRUE(shownFailure());
    EXPECT_EQ(shownFailure()->source, CardState::FailureSource::host);
    store->clearFailure(CardState::FailureSource::host, id);
    EXPECT_FALSE(shownFailure());
    // Clearing as the host removes both the failure on the card and the one the store keeps for
    // the host.
    EXPECT_FALSE(store->hostFailure(id));
}

TEST_F(SessionStoreHostTest, AnAgentFailureReplacesOnlyWhenAsked) {
    // The first flag decides whether a shown failure may be replaced: with false "b" is dropped
    // and "a" stays, with true "b" takes over.
    store->reportFailure(failure("a"), id, false, false);
    store->reportFailure(failure("b"), id, false, false);
    EXPECT_EQ(shownFailure()->value, failure("a"));
    store->reportFailure(failure("b"), id, true, false);
    EXPECT_EQ(shownFailure()->value, failure("b"));
}

TEST_F(SessionStoreHostTest, AQuietFailureIsNeverAnnouncedLater) {
    // Staying quiet still records the key, so the same failure reported aloud after a clear counts
    // as already announced.
    store->reportFailure(failure("q"), id, true, true);
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(stored(id).card->announcedFailure, "q");
    store->clearFailure(CardState::FailureSource::agent, id);
    store->reportFailure(failure("q"), id, true, false);
    EXPECT_TRUE(signals.empty());

    // The same rule holds when the failure comes from the host.
    store->setHostFailure(failure("h"), id, true);
    EXPECT_TRUE(signals.empty());
    store->setHostFailure(std::nullopt, id, true);
    store->setHostFailure(failure("h"), id, false);
    EXPECT_TRUE(signals.empty());
}

TEST_F(SessionStoreHostTest, HostRequestsInAnotherOrderAreANewPrompt) {
    auto a = hostRequest("a", "item/commandExecution/requestApproval");
    auto b = hostRequest("b", "item/fileChange/requestApproval");
    // The list is compared in order and together with the host's name: swapping a and b makes a
    // new prompt, and so does the same list under another name.
    store->setHostRequests({a, b}, "Codex", id);
    EXPECT_TRUE(stored(id).status.is(SessionStatus::Case::waitingInHost));
    int changes = sessionChanges;
    store->setHostRequests({a, b}, "Codex", id);
    EXPECT_EQ(sessionChanges, changes);
    store->setHostRequests({b, a}, "Codex", id);
    EXPECT_EQ(stored(id).card->hostPrompt->requests.front().id, "b");
    store->setHostRequests({b, a}, "ChatGPT", id);
    EXPECT_EQ(stored(id).card->hostPrompt->hostName, "ChatGPT");
    // An empty list removes the prompt. Doing it again finds nothing to remove and must send no
    // change.
    store->setHostRequests({}, "Codex", id);
    EXPECT_FALSE(stored(id).card->hostPrompt);
    changes = sessionChanges;
    store->setHostRequests({}, "Codex", id);
    EXPECT_EQ(sessionChanges, changes);
}

TEST_F(SessionStoreHostTest, ScheduledTurnSendsOnlyOnChangeAndMarksWhatIsShown) {
    // The finish has to be unread first, so that the change to read can be put down to the
    // scheduled turn alone.
    send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("ok"),
                              CardEvent::Evidence::reported()),
         id, true);
    ASSERT_EQ(stored(id).readness(), Session::Readness::unread);
    store->setHostScheduledTurn(true, id);
    EXPECT_TRUE(stored(id).card->scheduledTurn);
    EXPECT_EQ(stored(id).readness(), Session::Readness::read);
    int changes = sessionChanges;
    store->setHostScheduledTurn(true, id);
    EXPECT_EQ(sessionChanges, changes);
    store->setHostScheduledTurn(false, id);
    EXPECT_FALSE(stored(id).card->scheduledTurn);
}

TEST_F(SessionStoreHostTest, LinkStatesExistOnlyForStoredSessions) {
    // A link is kept just while its session is stored: this one is dropped at once, and removing
    // the session later takes its link along.
    store->setHostLink(HostLinkState::pending(), "codex:none");
    EXPECT_TRUE(store->hostLinks().empty());
    store->setHostLink(HostLinkState::unverified(HostLinkProblem::machineReconnecting("mini")), id);
    EXPECT_EQ(store->hostLinks().at(id),
              HostLinkState::unverified(HostLinkProblem::machineReconnecting("mini")));
    store->setHostLink(HostLinkState::verified(), id);
    EXPECT_EQ(store->hostLinks().at(id), HostLinkState::verified());
    store->remove(id);
    EXPECT_TRUE(store->hostLinks().empty());
    // Clearing the link of a session that is gone must be accepted without effect.
    store->setHostLink(std::nullopt, id);
    EXPECT_TRUE(store->hostLinks().empty());
}

TEST_F(SessionStoreHostTest, ReportsForUnknownSessionsAreDropped) {
    store->reportFailure(failure("x"), "codex:none", true, false);
    store->setHostFailure(failure("x"), "codex:none", false);
    store->setHostRequests({hostRequest("a", "m")}, "Codex", "codex:none");
    store->setHostScheduledTurn(true, "codex:none");
    EXPECT_FALSE(store->hostFailure("codex:none"));
    // The one session is the one from setup; a report must not create another.
    EXPECT_EQ(store->sessions().size(), 1u);
    EXPECT_TRUE(signals.empty());
}
