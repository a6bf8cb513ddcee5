/*
 * Checks how sessions are sorted and which lists the store derives from them. Some tests hand a
 * plain vector to the static ordering function with update and attention times chosen by hand; the
 * others feed a live store through upserts, card events, silence rules and the intro flag, then
 * read the displayed, hidden, admitted and attention results. Time moves only when a test advances
 * the actor, so waits are exact. The last two tests change one input at a time and read again,
 * which exposes any result left over from before the change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/Core/Store/SessionStoreFixture.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// Adds a builder for sessions with fixed times, so the ordering can be tested on vectors without
// going through the store's events or clock.
class SessionStoreOrderTest : public brimlatch::testing::SessionStoreFixture {
  protected:
    Session at(const std::string& id, SessionStatus status, double updated,
               std::optional<double> attention = std::nullopt,
               const std::string& cwd = "/work/project") {
        Session made = session(id, std::move(status), cwd);
        made.updatedAt = Date{updated};
        // Left alone when no time is given: the tests below depend on such a session sorting by
        // its update time.
        if (attention)
            made.attentionSince = Date{*attention};
        return made;
    }
};

}  // namespace

// The group outranks any time: "failed" was updated at 10 and still precedes "working" at 700.
// Only inside one group do the times count.
TEST_F(SessionStoreOrderTest, OrderedGroupsThenAttentionThenUpdate) {
    const auto asking = SessionStatus::needsPermission(request());
    std::vector<Session> input = {
        at("ended", SessionStatus::ended(), 900),
        at("idle", SessionStatus::idle(), 800),
        at("done-old", SessionStatus::done(), 100),
        at("working", SessionStatus::working(), 700),
        at("failed", SessionStatus::failed(failure("t")), 10),
        at("done-new", SessionStatus::done(), 200),
        at("ask-early", asking, 500, 50),
        at("ask-late", SessionStatus::waitingForInput(closingQuestion("?")), 400, 60),
        at("ask-host", SessionStatus::waitingInHost(HostPrompt{{}, "Codex"}), 600),
        at("done-tie-a", SessionStatus::done(), 150),
        at("done-tie-b", SessionStatus::done(), 150),
    };
    // Sort keys in the asking group are 600 for ask-host (its update), 60 for ask-late and 50 for
    // ask-early, although ask-early has the later update. The two done-tie sessions share 150 and
    // keep their input order, so the sort has to be stable.
    std::vector<std::string> ids;
    for (const auto& one : SessionStore::ordered(input))
        ids.push_back(one.id);
    // ask-host has no attention time, so the asking group falls back to updates
    // against it; ask-late and ask-early compare by attention.
    EXPECT_EQ(ids, (std::vector<std::string>{"ask-host", "ask-late", "ask-early", "failed",
                                             "working", "done-new", "done-tie-a", "done-tie-b",
                                             "done-old", "idle", "ended"}));
}

TEST_F(SessionStoreOrderTest, EachSessionSortsByItsAttentionTimeElseItsUpdate) {
    const auto asking = SessionStatus::needsPermission(request());
    // Only one has an attention time: it meets the other's update time.
    std::vector<Session> input = {at("a", asking, 100, 900), at("b", asking, 200)};
    // The key of a is its attention time, 900, against b's update time of 200.
    EXPECT_EQ(SessionStore::ordered(input).front().id, "a");
    input = {at("a", asking, 100, 150), at("b", asking, 200)};
    // Now a's key is 150, below b's 200, even though its attention time is the only one present.
    EXPECT_EQ(SessionStore::ordered(input).front().id, "b");
    // Equal attention times: the later update first.
    input = {at("a", asking, 100, 50), at("b", asking, 200, 50)};
    // Both keys are 50, so the updates break the tie: 200 beats 100.
    EXPECT_EQ(SessionStore::ordered(input).front().id, "b");
}

// A comparison that can form a cycle is no strict weak ordering, and sorting with one is
// undefined. One key for each session rules that out.
TEST_F(SessionStoreOrderTest, ThreeAskingSessionsComeOutTheSameFromAnyInputOrder) {
    // Comparing attention when both have one and updates otherwise would make
    // a cycle here: c before a, a before b, b before c.
    const auto asking = SessionStatus::needsPermission(request());
    // The keys are a = 10, b = 50 (its update) and c = 20, which gives b, c, a.
    std::vector<Session> input = {at("a", asking, 100, 10), at("b", asking, 50),
                                  at("c", asking, 30, 20)};
    // next_permutation reaches all six arrangements only when it starts from the sorted one, and
    // it must be given the same comparison as this sort.
    std::sort(input.begin(), input.end(),
              [](const Session& x, const Session& y) { return x.id < y.id; });
    do {
        std::vector<std::string> ids;
        for (const auto& one : SessionStore::ordered(input))
            ids.push_back(one.id);
        EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}))
            << "from " << input[0].id << input[1].id << input[2].id;
    } while (std::next_permutation(input.begin(), input.end(),
                                   [](const Session& x, const Session& y) { return x.id < y.id; }));
}

// Neither session left out of the display counts as hidden: that list is for sessions a silence
// rule or a hand hide keeps away. The ended one also drops out of the admitted list, which holds
// one entry.
TEST_F(SessionStoreOrderTest, ListsSkipUnadmittedAndEndedSessions) {
    add(session("claude:a"));
    store->upsert(unproven("claude:u"), false, SessionStore::Admission::whenProven);
    add(session("claude:e"));
    send(CardEvent::ended(), "claude:e");
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"claude:a"});
    EXPECT_EQ(store->admittedSessions().size(), 1u);
    EXPECT_TRUE(store->hiddenSessions().empty());
}

TEST_F(SessionStoreOrderTest, TheLaterAskerComesFirstAndIsTheAttention) {
    add(session("claude:1"));
    add(session("claude:2"));
    send(CardEvent::reported(SessionStatus::needsPermission(request())), "claude:1");
    // Separates the two attention times by five seconds; without it the sessions would have equal
    // times and the order would prove nothing.
    actor.advance(5s);
    send(CardEvent::reported(SessionStatus::needsPermission(request())), "claude:2");
    EXPECT_EQ(displayIDs(), (std::vector<std::string>{"claude:2", "claude:1"}));
    EXPECT_EQ(store->attentionSession()->id, "claude:2");
}

TEST_F(SessionStoreOrderTest, TheIntroShowsOnlyItsOwnSessionsAndHidesNothing) {
    add(session("claude:real"));
    Session hidden = session("claude:hidden");
    // The hide is recorded before the store knows the session, so the store has to consult it when
    // the session arrives.
    silence->hide(hidden, "x");
    add(hidden);
    add(session("intro-one"));
    // While the flag is on, only the intro session is displayed and the hidden list reads empty,
    // though claude:hidden is still stored. Clearing the flag brings it back without another add.
    store->setIntroIsRunning(true);
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"intro-one"});
    EXPECT_TRUE(store->hiddenSessions().empty());
    store->setIntroIsRunning(false);
    EXPECT_EQ(store->hiddenSessions().size(), 1u);
    EXPECT_EQ(store->hiddenSessions().front().id, "claude:hidden");
}

// Ten sessions are hidden and seven are counted, as 3 + 3 + 1. The plain done one, the working one
// and the one already read wait for nothing.
TEST_F(SessionStoreOrderTest, HiddenSessionsAreCountedByWhatTheyWaitFor) {
    // Places each session under /hidden, where the one prefix rule below catches it. The optional
    // shape runs before the add, so the store sees the finished session.
    auto hiddenAs = [&](const std::string& id, SessionStatus status,
                        std::function<void(Session&)> shape = {}) {
        Session made = session(id, std::move(status), "/hidden/" + id);
        if (shape)
            shape(made);
        add(made);
    };
    SilenceRule rule{UUID::random(),
                     SilenceRule::Field::directory,
                     SilenceRule::Match::prefix,
                     "/hidden",
                     true,
                     {},
                     {}};
    silence->add(rule);
    hiddenAs("perm", SessionStatus::needsPermission(request()));
    hiddenAs("question", SessionStatus::waitingForInput(closingQuestion("?")));
    // The method of a host request picks the bucket: a plan request counts as a question, a file
    // change as needing the user, and a prompt with no requests also as needing the user.
    hiddenAs("host-plan", SessionStatus::waitingInHost(HostPrompt{
                              {hostRequest("p", "item/plan/requestImplementation")}, "Codex"}));
    hiddenAs("host-file", SessionStatus::waitingInHost(HostPrompt{
                              {hostRequest("f", "item/fileChange/requestApproval")}, "Codex"}));
    hiddenAs("host-empty", SessionStatus::waitingInHost(HostPrompt{{}, "Codex"}));
    hiddenAs("failed", SessionStatus::failed(failure("t")));
    hiddenAs("done-plain", SessionStatus::done("ok"));
    // An ask in the next step turns a done session into a question; without one, done-plain is not
    // counted.
    NextStepBox box;
    box.recap = "Did it";
    box.ask = "Open a PR?";
    hiddenAs("done-asks", SessionStatus::done("ok"), [&](Session& s) { s.nextStep = box; });
    hiddenAs("working", SessionStatus::working());
    hiddenAs("done-read", SessionStatus::done("ok"), [&](Session& s) { s.nextStep = box; });
    // Same box as done-asks, but the read event takes the session out of the count.
    send(CardEvent::read(), "done-read");

    auto counts = store->hiddenAsking();
    EXPECT_EQ(counts.needsYou, 3);  // perm, host-file, host-empty
    EXPECT_EQ(counts.question, 3);  // question, host-plan, done-asks
    EXPECT_EQ(counts.failed, 1);
    EXPECT_TRUE(store->displaySessions().empty());
}

// The name is the last part of the folder. "app" comes from two different folders and "tool" twice
// from the same one; both count as shared. "lib" does not, because its second holder is hidden.
TEST_F(SessionStoreOrderTest, ProjectNamesSharedByDisplayedSessionsAreAmbiguous) {
    add(session("claude:1", SessionStatus::working(), "/a/app"));
    add(session("claude:2", SessionStatus::working(), "/b/app"));
    add(session("claude:3", SessionStatus::working(), "/c/lib"));
    add(session("claude:4", SessionStatus::working(), "/d/tool"));
    add(session("claude:5", SessionStatus::working(), "/d/tool"));
    // An unknown folder is named "No folder", and two of those clash like any other name.
    add(session("claude:6", SessionStatus::working(), "unknown"));
    add(session("claude:7", SessionStatus::working(), "unknown"));
    Session hidden = session("claude:8", SessionStatus::working(), "/z/lib");
    silence->hide(hidden, "x");
    add(hidden);
    EXPECT_EQ(store->ambiguousProjectNames(), (std::set<std::string>{"app", "tool", "No folder"}));
}

TEST_F(SessionStoreOrderTest, RealSessionWaitingIgnoresTheIntroAndNeedsAttentionTime) {
    EXPECT_FALSE(store->realSessionHasBeenWaiting(0s));
    add(session("intro-1", SessionStatus::needsPermission(request())));
    EXPECT_FALSE(store->realSessionHasBeenWaiting(0s));
    add(session("claude:1"));
    // The event stamps the attention time with the current moment, so zero seconds have passed and
    // a threshold of zero is already met.
    send(CardEvent::reported(SessionStatus::needsPermission(request())), "claude:1");
    EXPECT_TRUE(store->realSessionHasBeenWaiting(0s));
    EXPECT_FALSE(store->realSessionHasBeenWaiting(30s));
    // Exactly 30 seconds is enough: the threshold is inclusive.
    actor.advance(30s);
    EXPECT_TRUE(store->realSessionHasBeenWaiting(30s));
    // Without an attention time only a threshold of zero or less counts.
    Session quiet = session("claude:2", SessionStatus::needsPermission(request()));
    // A plain upsert stores the asking status without stamping an attention time, unlike the event
    // above.
    store->upsert(quiet, true, SessionStore::Admission::whenProven);
    // Otherwise claude:1, which has waited 30 seconds, would answer for the quiet session.
    store->remove("claude:1");
    ASSERT_FALSE(stored("claude:2").attentionSince);
    EXPECT_TRUE(store->realSessionHasBeenWaiting(0s));
    EXPECT_FALSE(store->realSessionHasBeenWaiting(1s));
}

TEST_F(SessionStoreOrderTest, DerivedListsFollowEveryKindOfChange) {
    const auto asking = SessionStatus::needsPermission(request());
    add(session("claude:a", SessionStatus::working(), "/work/app"));
    add(session("claude:b", SessionStatus::working(), "/work/tool"));
    // Called after each change so that the next one has to invalidate results that were already
    // computed.
    auto read = [&] {
        // Read everything a view reads, so that each change meets a warm cache.
        (void)store->displaySessions();
        (void)store->hiddenSessions();
        (void)store->attentionSession();
        (void)store->hiddenAsking();
        (void)store->ambiguousProjectNames();
        (void)store->admittedSessions();
    };
    read();

    send(CardEvent::reported(asking), "claude:b");  // a card event
    ASSERT_TRUE(store->attentionSession());
    EXPECT_EQ(store->attentionSession()->id, "claude:b");
    EXPECT_EQ(displayIDs(), (std::vector<std::string>{"claude:b", "claude:a"}));
    read();

    SilenceRule rule{UUID::random(),
                     SilenceRule::Field::directory,
                     SilenceRule::Match::prefix,
                     "/work/tool",
                     true,
                     {},
                     {}};
    // The rule hides claude:b while it is asking, so the attention goes away and the hidden count
    // takes it over.
    silence->add(rule);  // a rule change
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"claude:a"});
    EXPECT_FALSE(store->attentionSession());
    EXPECT_EQ(store->hiddenAsking().needsYou, 1);
    read();

    // The same identifier is replaced with a new folder and status. Both sessions now sit in
    // /work/app, which makes "app" ambiguous.
    store->upsert(session("claude:b", SessionStatus::working(), "/work/app"), true,
                  SessionStore::Admission::immediate);  // its folder leaves the rule
    EXPECT_EQ(store->hiddenSessions().size(), 0u);
    EXPECT_EQ(store->ambiguousProjectNames(), std::set<std::string>{"app"});
    read();

    silence->hide(stored("claude:a"), "A");  // a hand hide
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"claude:b"});
    read();

    store->setIntroIsRunning(true);  // the show flag
    add(session("intro-1"));
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"intro-1"});
    EXPECT_TRUE(store->hiddenSessions().empty());
    store->setIntroIsRunning(false);
    read();

    // Leaves claude:a, hidden by hand but still admitted, and intro-1, which is displayed even
    // with the flag off. Hence one displayed session and two admitted.
    store->remove("claude:b");  // a removal
    EXPECT_EQ(displayIDs(), std::vector<std::string>{"intro-1"});
    EXPECT_EQ(store->admittedSessions().size(), 2u);
}

// The sessions are added once, before any rule exists, and never touched again; only the rules
// change. What was prepared for matching must therefore serve every later pattern.
TEST_F(SessionStoreOrderTest, EveryRuleEditIsMetByTheSessionsPreparedOnce) {
    add(session("claude:a", SessionStatus::working(), "/work/App"));
    Session prompted = session("claude:p", SessionStatus::working(), "/srv/tool");
    // The spaces, capital letters and newline matter: the later prefix "run the" matches only if
    // case and leading space are ignored.
    prompted.firstPrompt = "  Run the nightly Build\n";
    add(prompted);
    SilenceRule folder{UUID::random(),
                       SilenceRule::Field::directory,
                       SilenceRule::Match::prefix,
                       "/work/other",
                       true,
                       {},
                       {}};
    SilenceRule text{UUID::random(),
                     SilenceRule::Field::prompt,
                     SilenceRule::Match::contains,
                     "deploy",
                     true,
                     {},
                     {}};
    silence->add(folder);
    silence->add(text);
    EXPECT_EQ(store->hiddenSessions().size(), 0u);

    struct Step {
        const char* name;
        std::function<void()> edit;
        std::set<std::string> hidden;
    };
    // Steps build on each other. The prefix step drops claude:p because its prompt starts with
    // "Run", not "nightly"; the last step hides claude:a again because a disabled rule keeps its
    // edited pattern.
    const Step steps[] = {
        {"a folder pattern edited to match, case and slash aside",
         [&] { silence->update(folder.id, " /WORK/app/ "); },
         {"claude:a"}},
        {"a prompt pattern edited to match",
         [&] { silence->update(text.id, "NIGHTLY build"); },
         {"claude:a", "claude:p"}},
        {"a match kind changed",
         [&] { silence->replace(text.id, SilenceRule::Match::prefix); },
         {"claude:a"}},
        {"a prompt pattern edited to match again",
         [&] { silence->update(text.id, "run the"); },
         {"claude:a", "claude:p"}},
        {"a rule switched off", [&] { silence->setEnabled(false, folder.id); }, {"claude:p"}},
        {"a rule deleted", [&] { silence->remove(text.id); }, {}},
        {"a rule switched back on", [&] { silence->setEnabled(true, folder.id); }, {"claude:a"}},
    };
    for (const auto& step : steps) {
        step.edit();
        std::set<std::string> hidden;
        for (const auto& session : store->hiddenSessions())
            hidden.insert(session.id);
        EXPECT_EQ(hidden, step.hidden) << step.name;
    }
}
