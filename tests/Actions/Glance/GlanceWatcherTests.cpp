// The glance watcher on the virtual clock, over a desktop of fakes: which
// application is in front, which sessions it hosts, what the multiplexers
// show and what one look at the application sees.
#include "Actions/Glance/GlanceWatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using GlanceMatch::Observation;

/// Activations told by the test.
class FakeActivation : public ApplicationActivation {
  public:
    // The callback is kept until stopWatching, so activate() can fire it many times, and a second
    // startWatching replaces the first.
    void startWatching(std::function<void()> onActivate) override {
        onActivate_ = std::move(onActivate);
    }
    // An empty function is what isWatching reports as false and what turns a later activate() into
    // a no-op, so a test can tell from outside that the watcher let go.
    void stopWatching() override { onActivate_ = nullptr; }
    bool isWatching() const { return static_cast<bool>(onActivate_); }
    void activate() {
        if (onActivate_) {
            onActivate_();
        }
    }

  private:
    std::function<void()> onActivate_;
};

/// A pane reading that takes `takes` of the virtual clock, unless cancelled.
MainTask<MultiplexerView::Reading> slowReading(MultiplexerView::Reading reading, Duration takes) {
    // A zero `takes` skips sleepFor, so a reading that costs nothing adds no timer to the virtual
    // clock and leaves activeTimerCount() alone.
    if (takes > Duration::zero()) {
        co_await sleepFor(takes);
    }
    co_return reading;
}

// Holds the faked desktop as plain members that the environment's lambdas read through `this`. A
// test can therefore change `front`, `locked` or `readingOf` in the middle of a run, and the next
// call sees the new value.
class GlanceWatcherTest : public ::testing::Test {
  protected:
    // The store's notice of an unread finish is passed on to reevaluate(), which is how finish()
    // starts a run. The callback is installed before makeWatcher() has run, hence the null check.
    GlanceWatcherTest() {
        store.onDoneUnread = [this] {
            if (watcher) {
                watcher->reevaluate();
            }
        };
    }

    // The lambdas capture the fixture by pointer, so the watcher built from this environment must
    // be gone before the members below are.
    GlanceWatcher::Environment environment() {
        GlanceWatcher::Environment made;
        made.frontmost = [this] { return front; };
        made.applications = [this] { return std::vector<RunningApplication>{terminal, browser}; };
        // Read on background work while the test thread waits for it.
        made.hostedBy = [this](const std::vector<Session>& sessions, const RunningApplication& app,
                               const std::vector<RunningApplication>&) {
            // With the gate set, the background thread blocks here. The test must open it before
            // it drains background work, or the two would wait for each other.
            if (gate) {
                gate->wait();
            }
            std::vector<Session> hosted;
            for (const Session& session : sessions) {
                auto owner = session.terminal.ownerPID;
                // Hosted means outside tmux, with a known owner that the table assigns to this
                // application. Owner 500 maps to 100, the terminal; owner 600 maps to 200, the
                // browser; a session carrying TMUX_PANE is left to resolveHost.
                if (!session.terminal.env.contains("TMUX_PANE") && owner &&
                    hostOf.contains(*owner) && hostOf.at(*owner) == app.pid) {
                    hosted.push_back(session);
                }
            }
            return hosted;
        };
        made.resolveHost = [this](const Session& session, const std::vector<RunningApplication>&) {
            ++resolutions;
            // A session that the test did not enter in `multiplexed` comes back unresolved, so
            // forgetting the entry looks the same as a host that cannot be found.
            auto found = multiplexed.find(session.id);
            return found == multiplexed.end() ? HostResolution::unresolved()
                                              : HostResolution::host(found->second);
        };
        made.readPanes = [this](std::vector<MultiplexerHop> hops, std::optional<std::int64_t>,
                                std::optional<std::string> sessionID) {
            // Counted when a reading begins, before its delay, so a reading that is cancelled
            // halfway is still in the number.
            ++readings;
            readSessionIDs.push_back(sessionID.value_or(""));
            // Readings are looked up by the first hop's pane, so `hops` must not be empty. A pane
            // without an entry gives a default Reading.
            auto reading = readingOf.contains(hops.front().pane.paneID.value_or(""))
                               ? readingOf.at(hops.front().pane.paneID.value_or(""))
                               : MultiplexerView::Reading{};
            return slowReading(reading, readingTakes);
        };
        made.observe = [this](const RunningApplication& app, bool allowingAppleScript,
                              bool readingScreen) {
            // The virtual time goes into the record, which lets tests check the exact gap between
            // two looks.
            looks.push_back({app.pid, allowingAppleScript, readingScreen, actor.now()});
            return seen;
        };
        made.screenLocked = [this] { return locked; };
        made.activations = activation;
        return made;
    }

    // The intervals are set before start(). With 1 s between polls and a dwell of 2 s, an
    // undisturbed run looks at 0, 1 and 2 s, and the third look marks the session.
    void makeWatcher() {
        watcher = std::make_unique<GlanceWatcher>(store, environment());
        watcher->pollInterval = 1s;
        watcher->dwell = 2s;
    }

    /// A session whose terminal's owner is `owner`, finished and unread.
    void finish(const std::string& id, std::int64_t owner,
                std::map<std::string, std::string> env = {}) {
        Session made;
        made.id = id;
        made.cwd = "/work/" + id;
        made.terminal.ownerPID = owner;
        made.terminal.tty = "pts/4";
        made.terminal.env = std::move(env);
        made.startedAt = currentDate();
        made.updatedAt = currentDate();
        // The session enters as working and is then ended by an event, so it becomes finished
        // through the store's own transition and not by a status written from here.
        made.status = SessionStatus::working();
        store.upsert(made, true, SessionStore::Admission::immediate);
        store.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                        CardEvent::Evidence::reported()),
                   id, true, currentDate());
    }

    bool isRead(const std::string& id) const {
        // at() throws for an unknown id, so a mistyped one fails the test and is not taken for an
        // unread session.
        return store.sessions().at(id).readness() == Session::Readness::read;
    }

    /// Moves the clock on, letting background reads come back as they go.
    void run(Duration total) {
        // Draining first lets work that is already queued finish at the present instant. After
        // that time moves in steps of 10 ms, which is the finest difference a test can see; a
        // total that is no multiple of 10 ms is rounded up.
        actor.drainBackground();
        for (Duration passed{}; passed < total; passed += 10ms) {
            actor.advance(10ms);
            actor.drainBackground();
        }
    }

    struct Look {
        std::int32_t pid;
        bool allowingAppleScript;
        bool readingScreen;
        Instant at;
    };

    // Declared first, so the clock exists before the other members and outlives them all.
    testing::ManualMainActor actor;
    testing::TempFolder folder;
    SessionStore store{folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json")};
    RunningApplication terminal{100, "XTerm", "xterm",
                                RunningApplication::ActivationPolicy::regular};
    RunningApplication browser{200, "Firefox", "Firefox",
                               RunningApplication::ActivationPolicy::regular};
    // Copied from `terminal`, which must therefore be declared above it.
    std::optional<RunningApplication> front = terminal;
    std::map<std::int64_t, std::int32_t> hostOf{{500, 100}, {600, 200}};
    std::map<std::string, TerminalHost> multiplexed;
    std::map<std::string, MultiplexerView::Reading> readingOf;
    Duration readingTakes{};
    // Atomic so that resolveHost can count on another thread than the one on which the test reads
    // the number.
    std::atomic<int> resolutions{0};
    /// While set, finding the hosted sessions waits for it.
    std::optional<std::shared_future<void>> gate;
    int readings = 0;
    std::vector<std::string> readSessionIDs;
    /// What every look sees: one window of an application running one
    /// terminal and nothing else, so the one candidate there is matches.
    Observation seen = [] {
        Observation one;
        one.windowCount = 1;
        one.terminalCount = 1;
        return one;
    }();
    std::vector<Look> looks;
    bool locked = false;
    // Shared with the watcher through the environment, so the test keeps a handle for sending
    // activations and asking isWatching().
    std::shared_ptr<FakeActivation> activation = std::make_shared<FakeActivation>();
    // Declared last and so destroyed first, while the state its lambdas point to is still there.
    std::unique_ptr<GlanceWatcher> watcher;
};

TEST_F(GlanceWatcherTest, marksTheSessionInFrontAfterTwoSecondsAndThenSleeps) {
    makeWatcher();
    watcher->start();
    EXPECT_TRUE(activation->isWatching());
    EXPECT_FALSE(watcher->isPolling()) << "nothing unread: no look at all";
    EXPECT_EQ(actor.activeTimerCount(), 0u);

    finish("claude:one", 500);
    EXPECT_TRUE(watcher->isPolling()) << "the finish started a run";
    // Stops 10 ms short of the look at 2 s: those at 0 and 1 s have happened, and the dwell is not
    // yet full.
    run(1990ms);
    EXPECT_FALSE(isRead("claude:one"));
    run(10ms);
    EXPECT_TRUE(isRead("claude:one"));
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[2].at - looks[0].at, 2s);
    EXPECT_TRUE(looks[0].allowingAppleScript);
    EXPECT_FALSE(looks[0].readingScreen) << "no client surfaces, no screen";

    // Passes one more poll interval. The count staying at 3 shows that the run ends without
    // looking at the application again.
    run(1s);
    EXPECT_FALSE(watcher->isPolling()) << "nothing unread is left: the run ended";
    EXPECT_EQ(looks.size(), 3u);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(GlanceWatcherTest, aLockedScreenIsNeverLookedAtAndItsTimeNeverCounts) {
    makeWatcher();
    watcher->start();
    locked = true;
    // The session belongs to the terminal in front, so the lock is the one thing that keeps it
    // from being marked.
    finish("claude:one", 500);
    run(5s);
    EXPECT_FALSE(isRead("claude:one"));
    EXPECT_TRUE(looks.empty()) << "the window a locker leaves active shows nothing";
    EXPECT_TRUE(watcher->isPolling()) << "the run waits for the screen to come back";

    // Unlocked for 1.5 s, locked again, then unlocked: the two seconds count
    // from the last unlocking.
    locked = false;
    run(1500ms);
    locked = true;
    run(1s);
    EXPECT_FALSE(isRead("claude:one"));
    locked = false;
    run(1990ms);
    EXPECT_FALSE(isRead("claude:one"));
    // The unlocking came at 7.5 s, between two polls, so the check allows an extra interval. With
    // polls on whole seconds the looks fall at 8, 9 and 10 s and the last one marks. Had the look
    // at 6 s still counted, the session would have been read at 8 s, before the check at 9.49 s.
    run(1s);
    EXPECT_TRUE(isRead("claude:one"));
}

TEST_F(GlanceWatcherTest, aTurnClosingQuestionIsAFinishToo) {
    makeWatcher();
    watcher->start();
    // Built by hand because finish() closes the turn with turnEnded, while this test needs the
    // turn to close on a question.
    Session made;
    made.id = "claude:q";
    made.cwd = "/work/q";
    made.terminal.ownerPID = 500;
    made.status = SessionStatus::working();
    store.upsert(made, true, SessionStore::Admission::immediate);
    store.send(CardEvent::turnClosedOnQuestion("Shall I go on?"), "claude:q", true, currentDate());
    ASSERT_TRUE(watcher->isPolling());
    run(2s);
    EXPECT_FALSE(GlanceWatcher::isUnreadFinish(store.sessions().at("claude:q")));
}

TEST_F(GlanceWatcherTest, switchingAwayBeforeTheDwellMarksNothing) {
    makeWatcher();
    watcher->start();
    finish("claude:one", 500);
    // Long enough for the looks at 0 and 1 s and too short for the one at 2 s that would mark.
    run(1500ms);
    front = browser;
    activation->activate();
    EXPECT_TRUE(watcher->isPolling()) << "the activation finds the run still going";
    run(2500ms);
    EXPECT_FALSE(isRead("claude:one"));
    EXPECT_FALSE(watcher->isPolling()) << "the browser hosts nothing unread";
    EXPECT_EQ(actor.activeTimerCount(), 0u);

    // Coming back starts a new run, whose two seconds start anew.
    front = terminal;
    // The earlier run has ended, so without this activation nothing would look at the terminal
    // again.
    activation->activate();
    run(1900ms);
    EXPECT_FALSE(isRead("claude:one"));
    run(100ms);
    EXPECT_TRUE(isRead("claude:one"));
}

TEST_F(GlanceWatcherTest, leavesAloneWhatItIsToldTo) {
    makeWatcher();
    // Set before start(). The session sits in the terminal in front and would otherwise be marked
    // after 2 s, so the untouched result comes from this predicate.
    watcher->leavesAlone = [](const std::string& id) { return id == "herdr:one"; };
    watcher->start();
    finish("herdr:one", 500);
    EXPECT_FALSE(watcher->isPolling());
    run(5s);
    EXPECT_FALSE(isRead("herdr:one"));
    EXPECT_TRUE(looks.empty());
}

TEST_F(GlanceWatcherTest, aFinishInAnotherApplicationEndsTheRunAtItsFirstLook) {
    makeWatcher();
    watcher->start();
    // Owner 600 belongs to the browser while the terminal is in front, so hostedBy returns an
    // empty list and the run has no candidate to look for.
    finish("claude:elsewhere", 600);
    run(5s);
    EXPECT_FALSE(isRead("claude:elsewhere"));
    EXPECT_FALSE(watcher->isPolling());
    EXPECT_TRUE(looks.empty()) << "the terminal in front hosts nothing unread";
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(GlanceWatcherTest, aFinishArrivingWhileALookFindsNothingIsLookedAtAgain) {
    makeWatcher();
    watcher->start();
    std::promise<void> opened;
    // A shared future can be waited on repeatedly: once the promise is set, later calls of
    // hostedBy pass straight through.
    gate = opened.get_future().share();
    finish("claude:elsewhere", 600);
    actor.runPending();  // the look starts, and waits in the gate
    ASSERT_TRUE(watcher->isPolling());
    // Arrives after the blocked look was started, so that look does not know about it.
    finish("claude:here", 500);
    opened.set_value();
    // Exactly the dwell, with nothing to spare: the repeated look has to begin at once. If it
    // waited for the next poll at 1 s, the mark would not come before 3 s.
    run(2s);
    EXPECT_TRUE(isRead("claude:here")) << "the look that missed it looked again";
    EXPECT_FALSE(isRead("claude:elsewhere"));
}

TEST_F(GlanceWatcherTest, aZeroIntervalStillSleepsFiftyMilliseconds) {
    seen.windowCount = 2;  // never a match, so the run goes on
    makeWatcher();
    // Must follow makeWatcher(), which sets the interval to 1 s.
    watcher->pollInterval = 0s;
    watcher->start();
    finish("claude:one", 500);
    run(1s);
    // One look at the start and 1000 / 50 = 20 more within the second make 21.
    ASSERT_EQ(looks.size(), 21u);
    for (std::size_t i = 1; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i].at - looks[i - 1].at, 50ms);
    }
}

/// A session in tmux pane `pane`, whose client the terminal in front shows.
TerminalHost tmuxHost(const std::string& pane, std::int64_t clientPID) {
    TerminalHost host;
    // The pid equals that of the fixture's terminal, which is how the resolved host counts as the
    // application in front.
    host.app =
        RunningApplication{100, "XTerm", "xterm", RunningApplication::ActivationPolicy::regular};
    MultiplexerHop hop;
    hop.pane = MultiplexerPane{MultiplexerKind::tmux, 42, pane, "/tmp/tmux-test"};
    hop.client = MultiplexerClient{clientPID, "pts/9", std::nullopt};
    hop.clientCount = 1;
    host.hops = {hop};
    // The surface has the same terminal and pid as the hop's client, so the two describe one and
    // the same tmux client.
    host.surface = TerminalSurface{"pts/9", clientPID, {}, "/home/user"};
    return host;
}

TEST_F(GlanceWatcherTest, readsPanesAndTheScreenForSessionsInMultiplexers) {
    // Both texts have four lines and enough characters to be compared, 48 and 46 without blanks,
    // and no line in common, so a screen showing one cannot pass for the other.
    const std::string paneOne = "make all\nbuilding module one\nbuilding module two\nall done\n";
    const std::string paneTwo = "cargo test\nrunning 12 tests\ntest parse ok\ntest result ok\n";
    multiplexed["claude:one"] = tmuxHost("%1", 700);
    multiplexed["claude:two"] = tmuxHost("%2", 700);
    // The first value says whether tmux displays the pane at the moment: at first it shows %1 and
    // hides %2, both behind the same client.
    readingOf["%1"] = {true, "shell", paneOne};
    readingOf["%2"] = {false, "shell", paneTwo};
    // The pane's text sits one row down, below a status line, and has to be found there.
    seen.focusedScreen = "status line\n" + paneOne;
    makeWatcher();
    watcher->start();
    // Owners 800 and 801 are not in `hostOf`, and TMUX_PANE keeps both sessions out of hostedBy,
    // so they can become candidates through resolveHost alone.
    finish("claude:one", 800, {{"TMUX_PANE", "%1"}});
    finish("claude:two", 801, {{"TMUX_PANE", "%2"}});
    run(2s);
    EXPECT_TRUE(isRead("claude:one"));
    EXPECT_FALSE(isRead("claude:two"));
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(looks[0].readingScreen);
    EXPECT_EQ(readSessionIDs.front(), "one") << "the agent's own identifier";

    // tmux shows the other pane now, and its text cannot be read: the
    // screen decides nothing and the one client in front gives it.
    readingOf["%2"] = {true, "shell", std::nullopt};
    // The second session has to fill a dwell of its own from here. The first is already read, so
    // it no longer competes although its reading still says it is shown.
    run(5s);
    EXPECT_TRUE(isRead("claude:two"));
}

TEST_F(GlanceWatcherTest, stoppingDuringAPaneReadingMarksNothing) {
    multiplexed["claude:one"] = tmuxHost("%1", 700);
    readingOf["%1"] = {true, "shell", std::nullopt};
    // The delay comes on top of the poll interval, so the rounds are 1.3 s apart and not 1 s.
    readingTakes = 300ms;
    makeWatcher();
    watcher->start();
    finish("claude:one", 800, {{"TMUX_PANE", "%1"}});
    // Readings run 0–0.3 s, 1.3–1.6 s and from 2.6 s; the third would mark.
    run(2700ms);
    ASSERT_EQ(readings, 3);
    // The look follows the reading: two happened, at 0.3 and 1.6 s. The third would come at 2.9 s,
    // which is 2.6 s after the first and past the dwell, so stopping at 2.7 s is what prevents the
    // mark.
    ASSERT_EQ(looks.size(), 2u);
    watcher->stop();
    EXPECT_FALSE(watcher->isPolling());
    EXPECT_FALSE(activation->isWatching());
    run(5s);
    EXPECT_FALSE(isRead("claude:one"));
    EXPECT_EQ(looks.size(), 2u);
    // No timer is left, so the sleep inside the interrupted reading was cancelled too and did not
    // merely have its result ignored.
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(GlanceWatcherTest, aSessionWhoseHostCannotBeResolvedIsNoCandidate) {
    makeWatcher();
    watcher->start();
    // No entry in `multiplexed` exists for this id, so resolveHost answers unresolved. The run
    // then ends before any pane is read or the application is looked at.
    finish("claude:lost", 800, {{"TMUX_PANE", "%5"}});
    run(3s);
    EXPECT_GE(resolutions.load(), 1);
    EXPECT_EQ(readings, 0);
    EXPECT_TRUE(looks.empty());
    EXPECT_FALSE(watcher->isPolling());
}

}  // namespace
}  // namespace brimlatch
