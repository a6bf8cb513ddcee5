/*
 * Follows an announcement from session to bar: a session yields an event, the event is queued, and
 * next() drops stale events before returning either one event or a merged burst. Staleness is
 * judged against the fixture's session map, so tests change or erase a session after queueing it.
 * Time moves only when a test advances the actor, which sets the gaps that decide whether events
 * merge. Urgency decides the playing order, ahead of age.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/BarAnnouncementQueue.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using Kind = BarAnnouncementKind;

namespace {

class BarAnnouncementTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    std::map<std::string, Session> sessions;
    BarAnnouncementQueue queue;

    // Replaces any session with the same id. The returned reference points into the map and stays
    // valid while other sessions are added, until this one is erased.
    Session& put(const std::string& id, SessionStatus status, const std::string& cwd = "/w/app",
                 AgentKind agent = AgentKind::claudeCode) {
        Session session;
        session.id = id;
        session.agent = agent;
        session.cwd = cwd;
        session.status = std::move(status);
        sessions[id] = session;
        return sessions[id];
    }
    // Makes the session's event now and queues it.
    void queueNow(const std::string& id) {
        auto event = BarAnnouncementEvent::make(sessions.at(id), currentDate());
        // A session with nothing to announce, such as a working one, yields no event. The fatal
        // check leaves only this helper, not the calling test, and keeps the next line from
        // reading an empty optional.
        ASSERT_TRUE(event) << id;
        queue.add(*event);
    }
    std::optional<BarAnnouncement> next() {
        // The check looks at the sessions as they are during this call, not as they were when the
        // events were queued.
        return queue.next([&](const BarAnnouncementEvent& e) { return e.isCurrent(sessions); });
    }
    static SessionStatus asking() {
        PermissionRequest request;
        request.summary = "Run it";
        return SessionStatus::needsPermission(request);
    }
    static SessionStatus failed() {
        return SessionStatus::failed(
            HostFailure{"t", HostFailure::Reason::turnFailed, "Codex", {}});
    }
    // Builds one request per method in the given order; an empty list gives a prompt without
    // requests.
    static SessionStatus host(std::vector<std::string> methods) {
        HostPrompt prompt{{}, "Codex"};
        for (const auto& method : methods) {
            HostRequest request;
            request.id = method;
            request.method = method;
            prompt.requests.push_back(request);
        }
        return SessionStatus::waitingInHost(prompt);
    }
};

}  // namespace

TEST_F(BarAnnouncementTest, KindsOfSessions) {
    struct Case {
        SessionStatus status;
        std::optional<Kind> kind;
    };
    // One option picker is enough to make the whole prompt a question, even beside a command
    // approval. Prompts with no request or an unknown method count as an ask.
    const std::vector<Case> cases = {
        {asking(), Kind::ask},
        {SessionStatus::waitingForInput(AgentInquiry{}), Kind::question},
        {host({}), Kind::ask},
        {host({"item/unknown/method"}), Kind::ask},
        {host({"item/commandExecution/requestApproval"}), Kind::ask},
        {host({"item/tool/requestOptionPicker", "item/commandExecution/requestApproval"}),
         Kind::question},
        {failed(), Kind::failed},
        {SessionStatus::done(), Kind::done},
        {SessionStatus::working(), std::nullopt},
        {SessionStatus::idle(), std::nullopt},
        {SessionStatus::ended(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(barAnnouncementKind(put("s", c.status)), c.kind) << c.status.debugLabel();
    }
    EXPECT_EQ(barAnnouncementKind(0), Kind::ask);
    EXPECT_EQ(barAnnouncementKind(3), Kind::done);
    // The numbers just outside the range, 4 and -1, give no kind.
    EXPECT_FALSE(barAnnouncementKind(4));
    EXPECT_FALSE(barAnnouncementKind(-1));
    // Kinds compare by urgency, the smaller being the more urgent. The order in which events play
    // rests on this.
    EXPECT_LT(Kind::ask, Kind::done);
}

TEST_F(BarAnnouncementTest, EventsCarryTheSessionsFacts) {
    // A working directory of "unknown" is shown as "No folder". Below, "/w/x/" gives "x", so a
    // closing slash does not lead to an empty name.
    put("claude:1", asking(), "unknown");
    auto event = BarAnnouncementEvent::make(sessions.at("claude:1"), Date{5});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->folder, "No folder");
    EXPECT_EQ(event->brand, AgentBrand::claude);
    EXPECT_EQ(event->line, "Run it");
    EXPECT_EQ(event->at, Date{5});
    put("claude:2", SessionStatus::working(), "/w/x/");
    EXPECT_FALSE(BarAnnouncementEvent::make(sessions.at("claude:2"), Date{5}));
    put("claude:3", SessionStatus::done(), "/w/x/");
    EXPECT_EQ(BarAnnouncementEvent::make(sessions.at("claude:3"), Date{5})->folder, "x");
}

TEST_F(BarAnnouncementTest, EmptyAndStaleQueuesGiveNothing) {
    EXPECT_FALSE(next());
    put("a", asking());
    put("b", asking());
    put("c", SessionStatus::done());
    put("d", asking());
    queueNow("a");
    queueNow("b");
    queueNow("c");
    queueNow("d");
    // Each event goes stale in its own way. The last session still waits for the user, but its
    // event announced an ask and would now say the wrong thing.
    sessions.at("a").status = SessionStatus::working();                        // answered
    sessions.erase("b");                                                       // removed
    sessions.at("c").doneSeenAt = Date{1};                                     // read
    sessions.at("d").status = SessionStatus::waitingForInput(AgentInquiry{});  // kind changed
    EXPECT_FALSE(next());
    // Stale events are removed by next(), not merely skipped, so they cannot pile up in the queue.
    EXPECT_TRUE(queue.pending().empty());
}

TEST_F(BarAnnouncementTest, TwoEventsPlayOneAfterTheOtherMostUrgentFirst) {
    put("done", SessionStatus::done());
    put("ask", asking());
    // Two events half a second apart are too few to merge, so they play singly. The ask goes first
    // although the finish was queued before it.
    queueNow("done");
    actor.advance(500ms);
    queueNow("ask");
    auto first = next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->word(), "Needs you");
    EXPECT_EQ(first->sessionIDs(), std::vector<std::string>{"ask"});
    auto second = next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->word(), "Done");
    EXPECT_FALSE(next());
}

TEST_F(BarAnnouncementTest, FourEventsOverThreeSecondsMergeTheFirstThree) {
    put("done", SessionStatus::done(), "/w/site");
    put("failed", failed(), "/w/api");
    put("ask", asking(), "/w/site");
    put("later", SessionStatus::done(), "/w/late");
    // The events fall at 0, 1, 2 and 3 seconds. The first three lie within two seconds of the
    // oldest and merge; the fourth is outside and stays pending.
    queueNow("done");
    actor.advance(1s);
    queueNow("failed");
    actor.advance(1s);
    queueNow("ask");
    actor.advance(1s);
    queueNow("later");
    auto merged = next();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->word(), "3 new");
    // Inside a merged announcement the events are sorted by urgency, here the reverse of their
    // arrival.
    EXPECT_EQ(merged->sessionIDs(), (std::vector<std::string>{"ask", "failed", "done"}));
    // Folders follow the event order without repeats: site, api, site becomes "site, api". Brands
    // are reduced the same way, so three Claude sessions leave one.
    EXPECT_EQ(merged->folder(), "site, api");
    EXPECT_EQ(merged->brands(), std::vector<std::optional<AgentBrand>>{AgentBrand::claude});
    ASSERT_EQ(queue.pending().size(), 1u);
    EXPECT_EQ(queue.pending()[0].sessionID, "later");
    EXPECT_EQ(next()->word(), "Done");
}

TEST_F(BarAnnouncementTest, AnOldFinishWaitsBehindALaterAsk) {
    put("done", SessionStatus::done());
    put("ask", asking());
    queueNow("done");
    // Ten seconds of waiting do not lift a finish above an ask: urgency is compared before age.
    actor.advance(10s);
    queueNow("ask");
    EXPECT_EQ(next()->sessionIDs(), std::vector<std::string>{"ask"});
    EXPECT_EQ(next()->sessionIDs(), std::vector<std::string>{"done"});
}

TEST_F(BarAnnouncementTest, ARequeuedSessionMovesBackWithItsNewTime) {
    put("a", SessionStatus::done());
    put("b", SessionStatus::done());
    put("c", SessionStatus::done());
    queueNow("a");
    queueNow("b");
    queueNow("c");
    actor.advance(3s);
    queueNow("a");
    // Still three events and not four: queueing "a" again replaces its earlier entry and puts it
    // at the end with the new time.
    ASSERT_EQ(queue.pending().size(), 3u);
    EXPECT_EQ(queue.pending().back().sessionID, "a");
    // "a" now lies 3 s after the oldest pending event: no burst of three.
    auto first = next();
    EXPECT_EQ(first->events.size(), 1u);
    // All three are finishes, so age decides, and "b" is now the oldest.
    EXPECT_EQ(first->sessionIDs(), std::vector<std::string>{"b"});
}

TEST_F(BarAnnouncementTest, ExactlyTwoSecondsLaterStillBelongsToTheBurst) {
    put("a", SessionStatus::done());
    put("b", SessionStatus::done());
    put("c", SessionStatus::done());
    queueNow("a");
    queueNow("b");
    // The two-second limit is inclusive: events at 0, 0 and 2 seconds still form a burst of three.
    actor.advance(2s);
    queueNow("c");
    EXPECT_EQ(next()->events.size(), 3u);
}

TEST_F(BarAnnouncementTest, AMergedAnnouncementStaysCurrentWhileAnyEventIs) {
    put("a", asking(), "/w/one", AgentKind::claudeCode);
    put("b", SessionStatus::done(), "/w/two", AgentKind::codex);
    put("c", SessionStatus::done(), "/w/one", AgentKind::claudeCode);
    queueNow("a");
    queueNow("b");
    queueNow("c");
    auto merged = *next();
    EXPECT_EQ(merged.brands(),
              (std::vector<std::optional<AgentBrand>>{AgentBrand::claude, AgentBrand::codex}));
    EXPECT_TRUE(merged.isCurrent(sessions));
    // With "a" working again and "b" read, the unread finish of "c" alone keeps the announcement
    // current. It lapses once "c" is read too.
    sessions.at("a").status = SessionStatus::working();
    sessions.at("b").doneSeenAt = Date{1};
    EXPECT_TRUE(merged.isCurrent(sessions));
    sessions.at("c").doneSeenAt = Date{1};
    EXPECT_FALSE(merged.isCurrent(sessions));
    // A session missing from the map counts as no longer current, so an empty map ends the
    // announcement.
    EXPECT_FALSE(merged.isCurrent({}));
}

TEST_F(BarAnnouncementTest, EveryAnnouncementIsANewOne) {
    put("a", asking());
    auto event = *BarAnnouncementEvent::make(sessions.at("a"), Date{1});
    BarAnnouncement one({event});
    BarAnnouncement two({event});
    // Each construction gets a new id, and equality includes it. The same events announced twice
    // therefore compare as different announcements, although their event lists are equal.
    EXPECT_NE(one.id, two.id);
    EXPECT_NE(one, two);
    EXPECT_EQ(one.events, two.events);
}
