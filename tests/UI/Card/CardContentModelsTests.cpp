// The working, finished, failed and earlier contents' words and buttons, and
// the jump and host-link notes, over a real store on the virtual clock.
#include <gtest/gtest.h>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/AccessibilityAsk.hpp"
#include "UI/Card/CardNotesModel.hpp"
#include "UI/Card/CardText.hpp"
#include "UI/Card/FinishedContentModel.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/TileKind.hpp"
#include "UI/Card/WorkContentModel.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using namespace std::chrono_literals;

namespace {

using Status = TaskPlan::Status;

// Takes the steps by value, so that their texts can be moved into the plan while the caller's list
// stays as it was; the plan test passes fifthRunning twice.
TaskPlan plan(std::vector<std::pair<Status, std::optional<std::string>>> steps, bool thisTurn) {
    TaskPlan made;
    made.source = TaskPlan::Source::todos;
    // The steps are optional in the plan. Filling them in even for an empty list makes "no steps"
    // another case than a session without a plan.
    made.todoSteps.emplace();
    for (auto& [status, content] : steps) {
        made.todoSteps->push_back(TaskPlan::Step{std::move(content), status});
    }
    made.belongsToTurn = thisTurn;
    return made;
}

// Builds a helper from the parts that the texts use. The name comes last with a default, as most
// callers care only about the job and the activity.
SubagentRun helper(std::string id, std::optional<std::string> job,
                   std::optional<std::string> activity, std::string name = "Explore") {
    SubagentRun run;
    run.id = std::move(id);
    run.name = std::move(name);
    run.job = std::move(job);
    run.activity = std::move(activity);
    return run;
}

// Adds one step to the shared fixture: making a model and pointing it at a session.
class CardContentModelsTest : public brimlatch::testing::CardPartsFixture {
  protected:
    template <class Model>
    std::unique_ptr<Model> follow(const std::string& id) {
        // The tests add the session to the store first and then follow it by id. The model is
        // handed out by pointer, so the test decides how long it lives.
        auto model = std::make_unique<Model>();
        model->setSessionID(QString::fromStdString(id));
        return model;
    }
};

// The ring, its label and the two foot lines count differently, so the steps are chosen to pull
// these numbers apart.
TEST_F(CardContentModelsTest, thePlanRingAndFootFollowTheStepsOfThisTurn) {
    using S = Status;
    const std::optional<std::string> none;
    // Three of seven steps are done and the fifth runs while the fourth still waits. So the
    // running step's position, 5, is neither the done count, 3, nor the one after it, 4.
    std::vector<std::pair<S, std::optional<std::string>>> fifthRunning{
        {S::completed, none},
        {S::completed, none},
        {S::completed, none},
        {S::pending, none},
        {S::inProgress, "Write the tests"},
        {S::pending, none},
        {S::pending, none}};
    auto fifthBare = fifthRunning;
    // The same plan with the running step's text removed, which leaves the words "Step 5 of 7"
    // without a colon.
    fifthBare[4].second.reset();
    auto noneRunning = fifthRunning;
    noneRunning[4] = {S::pending, none};
    std::vector<std::pair<S, std::optional<std::string>>> allDone(7, {S::completed, none});
    struct Case {
        const char* name;
        std::optional<TaskPlan> plan;
        std::optional<double> fraction;
        std::string label;
        std::optional<std::string> working;
        std::optional<std::string> finished;
    };
    // A running step counts as half in the ring: (3 + 0.5) / 7 = 0.5, while the label names its
    // position, 5/7. With none running it is 3/7 in both, and 7 - 3 = 4 are left. A plan of an
    // earlier turn, one without steps and none at all give no ring, an empty label and no foot.
    const Case cases[] = {
        {"fifth running", plan(fifthRunning, true), 0.5, "5/7", "Step 5 of 7: Write the tests",
         "3 of 7"},
        {"running step without text", plan(fifthBare, true), 0.5, "5/7", "Step 5 of 7", "3 of 7"},
        {"none running", plan(noneRunning, true), 3.0 / 7, "3/7", "3 of 7: 4 left", "3 of 7"},
        {"all done", plan(allDone, true), 1.0, "7/7", "7 of 7 done", "7 of 7 done"},
        {"an earlier turn's plan", plan(fifthRunning, false), std::nullopt, "", std::nullopt,
         std::nullopt},
        {"no steps", plan({}, true), std::nullopt, "", std::nullopt, std::nullopt},
        {"no plan", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Session made = session("claude:plan", SessionStatus::working("Editing"), "/w/api");
        made.plan = c.plan;
        const auto ring = WorkContentModel::ring(made);
        // Must stop on a mismatch, as the fraction is dereferenced next.
        ASSERT_EQ(ring.fraction.has_value(), c.fraction.has_value()) << c.name;
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(*ring.fraction, *c.fraction) << c.name;
        }
        EXPECT_EQ(ring.label, c.label) << c.name;
        EXPECT_EQ(WorkContentModel::planFoot(made, false), c.working) << c.name;
        // The flag selects the finished card's foot, which gives the done count and does not name
        // the running step: "3 of 7" where the working card says "Step 5 of 7".
        EXPECT_EQ(WorkContentModel::planFoot(made, true), c.finished) << c.name;
    }
}

// The two lines rank the same sources the other way round. The live line takes the activity, then
// the helpers, then "Working…"; the status line takes the helpers before the activity.
TEST_F(CardContentModelsTest, theLiveLinePrefersTheActivityAndTheStatusLineTheHelpers) {
    struct Case {
        const char* name;
        std::optional<std::string> activity;
        int helpers;
        const char* live;
        std::optional<std::string> helpersLine;
        const char* status;
    };
    // An empty activity tells the lines apart. The live line treats it as missing and says
    // "Working…", but the status line keeps the empty text and falls back only when there is no
    // activity at all.
    const Case cases[] = {
        {"activity and two helpers", "Reading src", 2, "Reading src", "2 helpers working",
         "2 helpers working"},
        {"one helper", std::nullopt, 1, "1 helper working", "1 helper working", "1 helper working"},
        {"nothing", std::nullopt, 0, "Working…", std::nullopt, "Working…"},
        {"empty activity", "", 0, "Working…", std::nullopt, ""},
        {"empty activity, a helper", "", 1, "1 helper working", "1 helper working",
         "1 helper working"},
    };
    for (const auto& c : cases) {
        Session made = session("claude:live", SessionStatus::working(c.activity), "/w/api");
        for (int i = 0; i < c.helpers; ++i) {
            // The ids differ, h0 and h1, so that two helpers are two entries.
            made.runningSubagents.push_back(helper("h" + std::to_string(i), std::nullopt, {}));
        }
        EXPECT_EQ(WorkContentModel::liveLine(made), c.live) << c.name;
        EXPECT_EQ(WorkContentModel::helpersLine(made), c.helpersLine) << c.name;
        EXPECT_EQ(FinishedContentModel::statusLine(made, made.status), c.status) << c.name;
    }
    // The helper is still listed as running here, so it is the idle status alone that silences the
    // line.
    Session resting = session("claude:rest", SessionStatus::idle(), "/w/api");
    resting.runningSubagents.push_back(helper("h", std::nullopt, {}));
    EXPECT_EQ(WorkContentModel::helpersLine(resting), std::nullopt) << "only while working";
}

// Each line starts with the helper's job, or with its name when it has none. The activity follows
// after a colon only if there is one, as the second helper shows.
TEST_F(CardContentModelsTest, theHelpersTooltipListsRunningThenFoldedHelpers) {
    Session made = session("claude:h", SessionStatus::working(), "/w/api");
    made.runningSubagents = {helper("a", "Review the diff", "Reading main.cpp"),
                             helper("b", std::nullopt, std::nullopt, "general-purpose")};
    made.foldedAgents = std::vector<SubagentRun>{helper("c", "Run tests", "Waiting")};
    EXPECT_EQ(WorkContentModel::helpersHelp(made),
              "Review the diff: Reading main.cpp\ngeneral-purpose\nRun tests: Waiting");
}

TEST_F(CardContentModelsTest, theClockStartsWithTheStatusOrElseTheLastUpdate) {
    Session made = session("claude:clock", SessionStatus::working(), "/w/api");
    made.updatedAt = Date{1000};
    // Emptied so that the fallback to the last update is really what gets read.
    made.statusSince.reset();
    EXPECT_EQ(WorkContentModel::clockStart(made), Date{1000});
    made.statusSince = Date{900};
    // 900 wins although it is earlier than the update at 1000: the status time is preferred
    // whenever it is there, not the later of the two.
    EXPECT_EQ(WorkContentModel::clockStart(made), Date{900});
}

// Three asks play different parts: "a" has a live one, "b" one that is no longer live, and "z" an
// answered one that is not among the session's pending asks.
TEST_F(CardContentModelsTest, theHelperListMarksWhoAsksAndLightsTheShownAsk) {
    Session made = session("claude:list", SessionStatus::needsPermission(request()), "/w/api");
    made.runningSubagents = {helper("a", std::nullopt, {})};
    made.foldedAgents = std::vector<SubagentRun>{helper("f", std::nullopt, {})};
    made.subagentsDone = 4;
    PendingAsk live = liveAsk("1");
    live.agentID = "a";
    PendingAsk gone = liveAsk("2");
    gone.agentID = "b";
    // Still in the pending list, but not live, so "b" must be missing from those who ask.
    gone.isLive = false;
    made.pendingAsks = std::vector<PendingAsk>{live, gone};
    PendingAsk answered = liveAsk("3");
    answered.agentID = "z";
    answered.status = brimlatch::testing::questionStatus();

    // The second argument is an ask already answered and the third the one now shown. Without an
    // answered one, the shown ask decides the lit helper and the signal.
    const auto shown = WorkContentModel::helperList(made, std::nullopt, live);
    // One running and one folded helper; the list takes both.
    EXPECT_EQ(shown.running.size(), 2u);
    EXPECT_EQ(shown.done, 4);
    EXPECT_EQ(shown.asking, (std::set<std::string>{"a"}));
    EXPECT_EQ(shown.lit, "a");
    EXPECT_EQ(shown.signal, dotColor(live.status));

    // Given both, the answered ask wins the light and the signal colour, while its helper joins
    // "a" in the set of those who ask.
    const auto receipt = WorkContentModel::helperList(made, answered, live);
    EXPECT_EQ(receipt.asking, (std::set<std::string>{"a", "z"}));
    EXPECT_EQ(receipt.lit, "z");
    EXPECT_EQ(receipt.signal, dotColor(answered.status));

    // With neither ask passed in, the signal falls back to the session's own colour, even though
    // the pending asks are still in the session.
    made.status = SessionStatus::working();
    EXPECT_EQ(WorkContentModel::helperList(made, std::nullopt, std::nullopt).signal,
              signalColor(made));
}

// Follows one failure from unread to read: opening the host leaves it unread, and only marking it
// read folds the card.
TEST_F(CardContentModelsTest, anUnreadFailureOffersBothButtonsAndFoldsOnceRead) {
    add(session("codex:f", SessionStatus::working(), "/w/api"));
    send(CardEvent::failureReported(failure("t1"), CardState::FailureSource::agent, true),
         "codex:f");
    std::vector<std::string> jumps;
    // Replaces the jump with a recorder, so that pressing the button opens nothing and the test
    // can see which session was meant.
    CardServices::jump() = [&](const Session& s) { jumps.push_back(s.id); };
    const auto model = follow<FinishedContentModel>("codex:f");
    EXPECT_TRUE(model->showsOpenInHost());
    EXPECT_EQ(model->openInHostLabel(), "Open in Codex");
    EXPECT_TRUE(model->showsFailureMarkRead());
    EXPECT_EQ(model->statusText(), "Codex couldn't finish this turn");
    EXPECT_EQ(tileKind(stored("codex:f")), TileKind::failed);

    model->openInHost();
    EXPECT_EQ(jumps, (std::vector<std::string>{"codex:f"}));
    EXPECT_EQ(stored("codex:f").readness(), Session::Readness::unread) << "opening marks nothing";

    latch::PanelPresence presence;
    // The tile is held as if someone were on it. Marking the failure read must release the hold
    // too, which is why markRead is given the presence.
    presence.setHeldTiles(QSet<QString>{"codex:f"});
    model->markRead(&presence);
    EXPECT_FALSE(presence.isHeld("codex:f"));
    EXPECT_EQ(stored("codex:f").readness(), Session::Readness::read);
    EXPECT_FALSE(model->showsFailureMarkRead());
    // Only the button for marking it read goes away; the host can still be opened from a failure
    // that has been read.
    EXPECT_TRUE(model->showsOpenInHost());
    EXPECT_EQ(tileKind(stored("codex:f")), TileKind::earlier) << "the card folds";
}

// Whether the finish reads as a question and whether it gets a card are separate decisions. An ask
// or a reply makes it a question, while an app action gives a card but leaves the word at "Done".
TEST_F(CardContentModelsTest, aFinishAsksThroughItsNextStepBoxInsteadOfMarkRead) {
    struct Case {
        const char* name;
        std::optional<NextStepBox> box;
        const char* word;
        bool markRead;
        bool card;
    };
    // The boxes are derived from one another, each with one thing changed: the full ask, then
    // replies without an ask, then an app action in place of the reply, then no action.
    NextStepBox asks;
    asks.id = "1";
    asks.recap = "Done";
    asks.ask = "Ship it?";
    NextStepBox replies = asks;
    replies.ask.reset();
    replies.actions = {NextStepBox::Action::reply("Yes", "yes please")};
    NextStepBox appOnly = replies;
    appOnly.actions = {NextStepBox::Action::app("commit")};
    NextStepBox empty = appOnly;
    // Still has its recap, yet a box with neither an ask nor an action counts as no box, and the
    // button for marking it read comes back.
    empty.actions.clear();
    const Case cases[] = {
        {"no box", std::nullopt, "Done", true, false},
        {"box asks", asks, "Question", false, true},
        {"box replies", replies, "Question", false, true},
        {"app action only", appOnly, "Done", false, true},
        {"empty box", empty, "Done", true, false},
    };
    for (const auto& c : cases) {
        Session made = session("claude:d", SessionStatus::done("All set"), "/w/api");
        made.nextStep = c.box;
        // Every round uses the same session id, so the new box takes the place of the last one,
        // and a fresh model then reads it.
        add(made);
        const auto model = follow<FinishedContentModel>("claude:d");
        EXPECT_EQ(model->doneWord(), c.word) << c.name;
        EXPECT_EQ(model->showsDoneMarkRead(), c.markRead) << c.name;
        EXPECT_EQ(model->showsNextStepCard(), c.card) << c.name;
        EXPECT_FALSE(model->showsOpenInHost()) << c.name;
        EXPECT_EQ(model->statusText(), "All set") << c.name;
    }
}

TEST_F(CardContentModelsTest, theStateWordsReadTheVirtualClockAndTheDiffItsFiles) {
    Session made = session("claude:w", SessionStatus::working(), "/w/api");
    add(made);
    finish("claude:w", "**Built** it");
    // 5 min 10 s after the finish reads as "5 min ago": the seconds left over are dropped.
    actor.advance(5min + 10s);
    // Starts from the stored session and not from `made`, which predates the finish; adding that
    // one back would lose the finished status.
    Session withFiles = stored("claude:w");
    withFiles.turnFiles = std::vector<FileChange>{{"a.cpp", 3, 1}, {"b.cpp", 0, 2}};
    add(withFiles);
    const auto model = follow<FinishedContentModel>("claude:w");
    EXPECT_EQ(model->stateDetail(), "5 min ago");
    EXPECT_EQ(model->stateText(), "Done · 5 min ago");
    EXPECT_EQ(model->statusStyled(), "<b>Built</b> it");
    EXPECT_EQ(model->turnFiles().size(), 2);
    // QML receives the files as plain maps. The 3 is the first number given for a.cpp, the added
    // lines.
    EXPECT_EQ(model->turnFiles()[0].toMap().value("added").toInt(), 3);
}

// Markup in the text comes out as entities, and only the tags made from Markdown remain: bold,
// underline for a link and a font for code. A link keeps its words but loses its address, so there
// is nothing to follow.
TEST_F(CardContentModelsTest, styledTextEscapesMarkupAndDropsLinkTargets) {
    EXPECT_EQ(CardText::styled("<img src=\"http://127.0.0.1:9/x\"> **ok**"),
              "&lt;img src=&quot;http://127.0.0.1:9/x&quot;&gt; <b>ok</b>");
    EXPECT_EQ(CardText::styled("see [the file](file:///etc/passwd) `a<b`"),
              "see <u>the file</u> <font face=\"DejaVu Sans Mono\">a&lt;b</font>");
}

// The ask hides the jump note but does not clear it, so the note must return if the ask moves to
// another card within the six seconds.
TEST_F(CardContentModelsTest,
       aJumpFailureShowsForSixSecondsUnlessTheAccessibilityAskTakesItsPlace) {
    JumpFeedback feedback;
    CardServices::jumpFeedback() = [&] { return &feedback; };
    // An ask of the test's own, never trusted, that jumps nowhere.
    AccessibilityAsk ask([] { return false; }, [] {}, [](const Session&) {});
    CardServices::accessibilityAsk() = [&] { return &ask; };
    add(session("claude:j", SessionStatus::working(), "/w/api"));
    add(session("claude:other", SessionStatus::working(), "/w/web"));
    // Declared after the feedback and the ask, so that it is destroyed before the two objects it
    // reads from.
    const auto notes = follow<CardNotesModel>("claude:j");
    EXPECT_FALSE(notes->hasJumpFailure());

    feedback.report(JumpFailure{JumpFailure::TerminalQuit{"iTerm"}}, "claude:j");
    EXPECT_TRUE(notes->showsJumpNote());
    EXPECT_EQ(notes->jumpFailure(), "iTerm is not running any more");

    ask.offer(stored("claude:j"));
    EXPECT_TRUE(notes->showsAccessibilityAsk());
    EXPECT_EQ(notes->askStage(), CardNotesModel::AskOffered);
    EXPECT_FALSE(notes->showsJumpNote()) << "hidden behind the ask";
    EXPECT_TRUE(notes->hasJumpFailure());
    // There is one ask for all cards. Offering it for another session takes it away from this one,
    // and the note from before comes back.
    ask.offer(stored("claude:other"));
    EXPECT_FALSE(notes->showsAccessibilityAsk());
    EXPECT_TRUE(notes->showsJumpNote());
    // Another card's ask is not this card's to answer.
    notes->dismissAsk();
    EXPECT_EQ(ask.sessionID(), "claude:other");
    // Taken down directly, as this card's model has just shown that it leaves the ask of another
    // card alone.
    ask.dismiss();

    // The virtual clock has stood still since the report, so this is 5.9 s after it. The next step
    // makes 6.1 s, which puts the end of the note between the two.
    actor.advance(5900ms);
    EXPECT_TRUE(notes->showsJumpNote());
    actor.advance(200ms);
    EXPECT_FALSE(notes->showsJumpNote());
    EXPECT_FALSE(notes->hasJumpFailure());
}

TEST_F(CardContentModelsTest, theHostLinkNoteFollowsTheStoresLinkState) {
    add(session("remote:box:1", SessionStatus::working(), "/w/api"));
    const auto notes = follow<CardNotesModel>("remote:box:1");
    // Counts how often the model says that it changed. The test asks only for at least one, so a
    // model that notifies twice for one change still passes.
    int notified = 0;
    QObject::connect(notes.get(), &CardSessionFeed::changed, [&] { ++notified; });
    EXPECT_FALSE(notes->showsHostLinkNote());
    store->setHostLink(HostLinkState::unverified(HostLinkProblem::machineReconnecting("box")),
                       "remote:box:1");
    EXPECT_GT(notified, 0);
    EXPECT_TRUE(notes->showsHostLinkNote());
    EXPECT_EQ(notes->hostLinkMessage(), "Reconnecting to box; this is what it last showed");
    EXPECT_EQ(notes->hostLinkHelp(),
              "Brimlatch reads this session on box over ssh. Until the link is back the card "
              "keeps what it last read; Settings > Machines says why it is down.");
    // A pending link is not yet a problem, so the note goes away; it shows only for a link
    // reported as unverified.
    store->setHostLink(HostLinkState::pending(), "remote:box:1");
    EXPECT_FALSE(notes->showsHostLinkNote());

    // Another problem on the same session brings other words: both the message and the help follow
    // the reported problem, not the session's id.
    store->setHostLink(HostLinkState::unverified(HostLinkProblem::unsupportedVersion()),
                       "remote:box:1");
    EXPECT_EQ(notes->hostLinkMessage(),
              "This ChatGPT version isn't supported yet, so its prompts can't be seen");
    EXPECT_EQ(notes->hostLinkHelp(),
              "Brimlatch reads ChatGPT's local session state on this Mac to tell when ChatGPT "
              "is waiting for you. Open the conversation in ChatGPT to check it yourself.");
}

}  // namespace
