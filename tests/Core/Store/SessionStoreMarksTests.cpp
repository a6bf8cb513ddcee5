/*
 * Checks how finishes, failures and questions are marked as read, one at a time or all together,
 * and how marking all is undone. Tests bring sessions to a finish quietly, then mark them and look
 * at the readness the stored session reports. The clock is advanced between steps because read
 * times and finishes are told apart by when they happened.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/MachineFilter.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

class SessionStoreMarksTest : public brimlatch::testing::SessionStoreFixture {
  protected:
    // Ends the turn quietly. The summary can be varied to tell a second finish from the first.
    void finish(const std::string& id, const std::string& summary = "Finished") {
        send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished(summary),
                                  CardEvent::Evidence::reported()),
             id, true);
    }
    bool unread(const std::string& id) {
        return stored(id).readness() == Session::Readness::unread;
    }
    // The predicate that leaves nothing out, for tests in which the store alone decides what gets
    // marked.
    auto everything() {
        return [](const Session&) { return true; };
    }
};

}  // namespace

TEST_F(SessionStoreMarksTest, MarkDoneReadLeavesFailuresAndReadFinishesAlone) {
    add(session("claude:f"));
    send(CardEvent::failureReported(failure("t"), CardState::FailureSource::agent, true),
         "claude:f");
    // A failure has its own call for this, so marking a finish as read must leave it unread.
    store->markDoneRead("claude:f", "test");
    EXPECT_TRUE(unread("claude:f"));

    add(session("claude:d"));
    finish("claude:d");
    store->markDoneRead("claude:d", "test");
    EXPECT_FALSE(unread("claude:d"));
    // The first read time must stand. The clock moves five seconds before the second call, so a
    // rewritten time would show up as a difference.
    Date seen = *stored("claude:d").doneSeenAt;
    actor.advance(5s);
    store->markDoneRead("claude:d", "test");
    EXPECT_EQ(stored("claude:d").doneSeenAt, seen);
    // An unknown id has to be accepted without effect.
    store->markDoneRead("claude:none", "test");
}

TEST_F(SessionStoreMarksTest, MarkDoneReadDropsAHeldQuestionOfAWorkingSession) {
    add(session("claude:h"));
    send(CardEvent::turnClosedOnQuestion("More?"), "claude:h", true);
    // Starting this turn puts the question on hold; the assertion below confirms it before the
    // mark is tested.
    send(CardEvent::turnStarted(true, false), "claude:h", true);
    ASSERT_TRUE(stored("claude:h").card->heldQuestion);
    store->markDoneRead("claude:h", "test");
    EXPECT_FALSE(stored("claude:h").card->heldQuestion);
}

TEST_F(SessionStoreMarksTest, MarkDoneReadTurnsATurnClosingQuestionIntoAReadFinish) {
    add(session("claude:q"));
    send(CardEvent::turnClosedOnQuestion("Deploy now?"), "claude:q", true);
    // The question closed the turn, so marking it read amounts to dismissing it: the session
    // becomes a finish instead of waiting for input.
    store->markDoneRead("claude:q", "test");
    EXPECT_TRUE(stored("claude:q").status.is(SessionStatus::Case::done));
    EXPECT_FALSE(unread("claude:q"));
}

TEST_F(SessionStoreMarksTest, MarkFailureReadMarksOnlyUnreadFailures) {
    add(session("claude:f"));
    send(CardEvent::failureReported(failure("t"), CardState::FailureSource::agent, true),
         "claude:f");
    store->markFailureRead("claude:f", "test");
    EXPECT_FALSE(unread("claude:f"));
    add(session("claude:d"));
    finish("claude:d");
    store->markFailureRead("claude:d", "test");
    EXPECT_TRUE(unread("claude:d"));
}

TEST_F(SessionStoreMarksTest, AShownFinishIsMarkedOnlyWhileItIsTheSameFinish) {
    add(session("claude:d"));
    finish("claude:d");
    auto shown = *stored("claude:d").finishMark();
    store->markShownFinishRead("claude:d", shown);
    EXPECT_FALSE(unread("claude:d"));

    add(session("claude:e"));
    finish("claude:e");
    // This mark belongs to the first finish. The session then works and finishes again five
    // seconds later, so the old mark no longer fits and the second finish, which the user has not
    // seen, must stay unread.
    auto shownE = *stored("claude:e").finishMark();
    actor.advance(5s);
    send(CardEvent::turnStarted(false, false), "claude:e", true);
    finish("claude:e", "Again");
    store->markShownFinishRead("claude:e", shownE);
    EXPECT_TRUE(unread("claude:e"));
}

TEST_F(SessionStoreMarksTest, MarkAllReadsDisplayedFinishesWithOneTimeAndUndoes) {
    // With nothing to mark there is no result, so callers have to check before using it.
    EXPECT_FALSE(store->markAllDoneRead(everything()));
    add(session("claude:1"));
    add(session("claude:2"));
    add(session("claude:3"));
    add(session("claude:4"));
    finish("claude:1");
    actor.advance(1s);
    send(CardEvent::failureReported(failure("t"), CardState::FailureSource::agent, true),
         "claude:2");
    actor.advance(1s);
    send(CardEvent::turnClosedOnQuestion("Proceed?"), "claude:3", true);
    Session hidden = session("claude:hidden");
    silence->hide(hidden, "x");
    add(hidden);
    finish("claude:hidden");

    auto marked = store->markAllDoneRead(everything());
    ASSERT_TRUE(marked);
    // The latest comes first: the question at two seconds, the failure at one, the finish at zero.
    // The session still working and the hidden one are left out.
    EXPECT_EQ(marked->ids, (std::vector<std::string>{"claude:3", "claude:2", "claude:1"}));
    EXPECT_EQ(marked->at, currentDate());
    ASSERT_EQ(marked->questions.size(), 1u);
    // The question's content is carried in the result, because marking turns that session into a
    // plain finish and undo needs it to bring the question back.
    EXPECT_EQ(marked->questions.at("claude:3").questions.front().question, "Proceed?");
    EXPECT_EQ(stored("claude:1").doneSeenAt, marked->at);
    EXPECT_FALSE(unread("claude:2"));
    EXPECT_TRUE(stored("claude:3").status.is(SessionStatus::Case::done));
    EXPECT_TRUE(unread("claude:hidden"));
    EXPECT_FALSE(store->markAllDoneRead(everything()));

    actor.advance(5s);
    // Undo works from the saved result even though the clock has moved on. The session that was
    // working throughout must not be touched.
    store->undo(*marked);
    EXPECT_TRUE(unread("claude:1"));
    EXPECT_TRUE(unread("claude:2"));
    EXPECT_TRUE(stored("claude:3").status.is(SessionStatus::Case::waitingForInput));
    EXPECT_TRUE(stored("claude:4").status.is(SessionStatus::Case::working));
}

TEST_F(SessionStoreMarksTest, UndoLeavesASessionThatFinishedAndWasReadAgain) {
    add(session("claude:1"));
    finish("claude:1");
    auto marked = store->markAllDoneRead(everything());
    ASSERT_TRUE(marked);
    actor.advance(5s);
    send(CardEvent::turnStarted(false, false), "claude:1", true);
    finish("claude:1", "Second");
    // The second finish is read five seconds after the time saved in the result. Undo must
    // therefore leave it alone, or a finish the user has read would turn unread.
    store->markDoneRead("claude:1", "test");
    store->undo(*marked);
    EXPECT_FALSE(unread("claude:1"));
}

TEST_F(SessionStoreMarksTest, MarkAllTakesTheMachineFilterAsItsPredicate) {
    Session remote = session("remote:1");
    remote.machine = "Mini";
    add(remote);
    add(session("claude:1"));
    finish("remote:1");
    finish("claude:1");
    auto filter = MachineFilter::machine("mini");
    // The filter decides which sessions are marked: "mini" matches the stored "Mini" despite the
    // case, while the session without a machine stays unread.
    auto marked = store->markAllDoneRead([&](const Session& s) { return filter.matches(s); });
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->ids, std::vector<std::string>{"remote:1"});
    EXPECT_TRUE(unread("claude:1"));
}
