/*
 * Drives an AttentionCoordinator through simulated desktops and checks three results: the sounds
 * played, the ids announced on the bar, and the sessions handed back. A table test crosses each
 * kind of signal with snooze, lock, privacy, Focus and what is in view. The tests after it take up
 * what a single alert cannot show, such as choosing the sound, the end of a snooze or of privacy
 * mode, change notifications and absent collaborators. Sessions and scene have to be in place
 * before handleAlert(), because the outcome depends on the state at that moment. Time moves
 * through the fixture's actor.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Core/Runtime/CurrentDate.hpp"
#include "tests/UI/Attention/AttentionWorld.hpp"

using namespace brimlatch;
using brimlatch::testing::AttentionWorld;
using Sound = SoundEvent;

namespace {

// The actor and the home are fixture members, while each AttentionWorld is a local of a test body.
// The worlds are therefore built after both and destroyed before them, so a world never outlives
// the actor that moves its time.
class AttentionCoordinatorTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::TempHome home;
};

/// The desktop around one signal.
struct Scene {
    // The rows fill this struct with designated initializers, which C++ accepts only in
    // declaration order. Moving a field here can stop rows from compiling, for instance the one
    // that sets paneShows, openInNotch and sheetShowing together.
    bool snoozed = false;
    bool locked = false;
    bool privateMode = false;
    bool focusOn = false;
    // The one flag that starts out true, so a row that writes {} or only .focusOn = true describes
    // a user whose Focus setting is honoured.
    bool respectsFocus = true;
    /// The frontmost application shows this session.
    std::optional<std::string> frontmostShows = std::nullopt;
    /// This session's multiplexer pane is on screen.
    std::optional<std::string> paneShows = std::nullopt;
    /// This session's conversation is open in the notch; whether a sheet
    /// is on screen is `sheetShowing`.
    std::optional<std::string> openInNotch = std::nullopt;
    bool sheetShowing = false;
};

// Rows are written positionally, so the field order is part of the table. The bar and handedBack
// have the same type, and swapping them would still compile while reversing the meaning of every
// row that expects one of them.
struct Row {
    std::string name;
    /// Sessions added in order, each later than the one before.
    std::vector<std::pair<std::string, SessionStatus>> sessions;
    Scene scene;
    AlertSignal signal;
    std::vector<Sound> sounds;
    std::vector<std::string> bar;
    // Ids expected back when the user already has the waiting session in view in its terminal or
    // pane. It stays empty for finishes, failures and starts, even when those sessions are in
    // view.
    std::vector<std::string> handedBack;
};

}  // namespace

// Each row gets its own world, so sounds, snoozes and preferences cannot leak from one row to the
// next. The actor is shared by all rows, and its time simply keeps running forward.
TEST_F(AttentionCoordinatorTest, WhatEachSignalDoesInEachScene) {
    const auto permission = AttentionWorld::permission();
    // The part of the id before the colon is the session's namespace. The gemini row depends on
    // it: it has the same status and a pane on screen like a cursor row, yet expects no hand-back
    // because that namespace has no resolver.
    const std::pair<std::string, SessionStatus> asking{"cursor:a", permission};
    const std::pair<std::string, SessionStatus> working{"claude:w", SessionStatus::working()};
    const std::pair<std::string, SessionStatus> finished{"claude:d", SessionStatus::done("ok")};
    const std::pair<std::string, SessionStatus> failing{"claude:f", AttentionWorld::failure()};
    // A signal carries only an id, and the status comes from the store. That is why a row can pair
    // an attention signal with a session that is merely working, as happens when the user answers
    // before the alert is handled.
    const auto attention = AlertSignal::attention("cursor:a");
    const auto doneFlash = AlertSignal::doneFlash("claude:d");
    const auto failed = AlertSignal::failed("claude:f");
    const auto started = AlertSignal::sessionStarted("claude:w");
    const std::vector<std::string> none;

    // For a waiting session the rows fix an order of precedence. Snooze and a visible notch sheet
    // come first and suppress everything, including the hand-back. Being in view comes next, and
    // hands the session back even under lock, privacy mode or Focus. Only then do those three
    // silence the alert. So privateMode alone yields three empty lists, privateMode with
    // frontmostShows "cursor:a" yields handedBack {"cursor:a"}, and snoozed with the same
    // frontmostShows yields nothing. The other signals differ: a waiting session mutes a finish
    // but not a failure, and a snooze does not mute a start.
    const std::vector<Row> rows = {
        // A session asking for permission.
        {"permission: sound then bar",
         {asking},
         {},
         attention,
         {Sound::permission},
         {"cursor:a"},
         none},
        {"snoozed", {asking}, {.snoozed = true}, attention, {}, none, none},
        {"snoozed while looking in its terminal: the snooze wins, nothing handed back",
         {asking},
         {.snoozed = true, .frontmostShows = "cursor:a"},
         attention,
         {},
         none,
         none},
        {"looking at its terminal: silent and handed back",
         {asking},
         {.frontmostShows = "cursor:a"},
         attention,
         {},
         none,
         {"cursor:a"}},
        {"its pane on screen: silent and handed back",
         {asking},
         {.paneShows = "cursor:a"},
         attention,
         {},
         none,
         {"cursor:a"}},
        {"another session in view is not looking at this one",
         {asking, working},
         {.frontmostShows = "claude:w"},
         attention,
         {Sound::permission},
         {"cursor:a"},
         none},
        {"open in a visible notch sheet: silent, nothing handed back",
         {asking},
         {.openInNotch = "cursor:a", .sheetShowing = true},
         attention,
         {},
         none,
         none},
        {"open in the notch but no sheet on screen",
         {asking},
         {.openInNotch = "cursor:a"},
         attention,
         {Sound::permission},
         {"cursor:a"},
         none},
        {"open in a sheet and its pane on screen: the notch wins",
         {asking},
         {.paneShows = "cursor:a", .openInNotch = "cursor:a", .sheetShowing = true},
         attention,
         {},
         none,
         none},
        {"locked", {asking}, {.locked = true}, attention, {}, none, none},
        {"locked while its pane shows: handed back",
         {asking},
         {.locked = true, .paneShows = "cursor:a"},
         attention,
         {},
         none,
         {"cursor:a"}},
        {"privacy mode", {asking}, {.privateMode = true}, attention, {}, none, none},
        {"privacy mode while looking at it: handed back",
         {asking},
         {.privateMode = true, .frontmostShows = "cursor:a"},
         attention,
         {},
         none,
         {"cursor:a"}},
        {"Focus on", {asking}, {.focusOn = true}, attention, {}, none, none},
        {"Focus on while its pane shows: still handed back",
         {asking},
         {.focusOn = true, .paneShows = "cursor:a"},
         attention,
         {},
         none,
         {"cursor:a"}},
        {"Focus on but not respected",
         {asking},
         {.focusOn = true, .respectsFocus = false},
         attention,
         {Sound::permission},
         {"cursor:a"},
         none},
        {"looking at a session that no longer waits: nothing handed back",
         {asking, working},
         {.frontmostShows = "claude:w"},
         AlertSignal::attention("claude:w"),
         {},
         none,
         none},
        {"a namespace without resolver: nothing to tell",
         {{"gemini:g", permission}},
         {.paneShows = "gemini:g"},
         AlertSignal::attention("gemini:g"),
         {},
         none,
         none},
        {"raised while nobody waits any more: bar only",
         {working},
         {},
         AlertSignal::attention("claude:w"),
         {},
         {"claude:w"},
         none},

        // A finish.
        {"done: sound then bar", {finished}, {}, doneFlash, {Sound::done}, {"claude:d"}, none},
        {"done while another session waits", {finished, asking}, {}, doneFlash, {}, none, none},
        {"done while snoozed", {finished}, {.snoozed = true}, doneFlash, {}, none, none},
        {"done while locked", {finished}, {.locked = true}, doneFlash, {}, none, none},
        {"done in privacy mode", {finished}, {.privateMode = true}, doneFlash, {}, none, none},
        {"done during Focus", {finished}, {.focusOn = true}, doneFlash, {}, none, none},
        {"done while looking at it",
         {finished},
         {.frontmostShows = "claude:d"},
         doneFlash,
         {},
         none,
         none},

        // A failure.
        {"failed: sound then bar", {failing}, {}, failed, {Sound::failed}, {"claude:f"}, none},
        {"failed while another session waits is still told",
         {failing, asking},
         {},
         failed,
         {Sound::failed},
         {"claude:f"},
         none},
        {"failed while snoozed", {failing}, {.snoozed = true}, failed, {}, none, none},
        {"failed while locked", {failing}, {.locked = true}, failed, {}, none, none},
        {"failed in privacy mode", {failing}, {.privateMode = true}, failed, {}, none, none},
        {"failed during Focus", {failing}, {.focusOn = true}, failed, {}, none, none},
        {"failed while its pane shows",
         {failing},
         {.paneShows = "claude:f"},
         failed,
         {},
         none,
         none},

        // A new session.
        {"start: sound only", {working}, {}, started, {Sound::start}, none, none},
        {"start while snoozed still chimes",
         {working},
         {.snoozed = true},
         started,
         {Sound::start},
         none,
         none},
        {"start while locked", {working}, {.locked = true}, started, {}, none, none},
        {"start in privacy mode", {working}, {.privateMode = true}, started, {}, none, none},
        {"start during Focus", {working}, {.focusOn = true}, started, {}, none, none},
        {"start while looking at it",
         {working},
         {.frontmostShows = "claude:w"},
         started,
         {},
         none,
         none},

        {"cleared", {asking}, {}, AlertSignal::cleared(), {}, none, none},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AttentionWorld world;
        for (const auto& [id, status] : row.sessions) {
            world.add(id, status);
            // Moving the time on after each add gives the sessions distinct times. In {finished,
            // asking} the asking session is therefore the later one, and no row depends on how a
            // tie would be broken.
            actor.advance(std::chrono::seconds(1));
        }
        const Scene& scene = row.scene;
        if (scene.snoozed) {
            world.coordinator->snooze();
        }
        world.locked = scene.locked;
        world.privacy->setActive(scene.privateMode);
        world.focusOn = scene.focusOn;
        // The preference is written only to turn it off. The other rows leave it as the world made
        // it, so the plain Focus rows also check that Focus is respected without this write.
        if (!scene.respectsFocus) {
            world.defaults.setBoolean("respectsFocus", false);
        }
        world.frontmostShows = scene.frontmostShows;
        // An unset optional must not be dereferenced, so a row without a pane leaves the set of
        // visible panes empty.
        if (scene.paneShows) {
            world.paneOnScreen.insert(*scene.paneShows);
        }
        world.store.setOpenConversationID(scene.openInNotch);
        world.sheetShowing = scene.sheetShowing;

        world.coordinator->handleAlert(row.signal);
        // Runs the work queued on the actor before the results are read. Other tests here check
        // sounds and bar straight after handleAlert(), without this step, whereas handedBack() is
        // read only here, after it.
        actor.runPending();

        // Whole lists are compared, so a repeated sound or a second bar entry fails a row just as
        // a missing one does.
        EXPECT_EQ(world.sounds->played, row.sounds);
        EXPECT_EQ(world.bar, row.bar);
        EXPECT_EQ(world.handedBack(), row.handedBack);
    }
}

// A session is waiting on purpose: the quiet has to come from the absent signal and not from an
// empty store.
TEST_F(AttentionCoordinatorTest, NoSignalDoesNothing) {
    AttentionWorld world;
    world.add("cursor:a", AttentionWorld::permission());
    world.coordinator->handleAlert(std::nullopt);
    EXPECT_TRUE(world.sounds->played.empty());
    EXPECT_TRUE(world.bar.empty());
}

// The same attention signal is sent for every case and only the session's status changes, so the
// status alone accounts for the sound. The bar entry is the same whichever sound is chosen.
TEST_F(AttentionCoordinatorTest, TheSoundIsChosenForTheFirstWaitingSession) {
    struct Case {
        std::string name;
        SessionStatus status;
        std::vector<Sound> sounds;
    };
    // For a prompt in the host, the first request string decides. With
    // "item/tool/requestUserInput" followed by "item/fileChange/requestApproval" the sound is
    // question, although the second entry on its own gives permission. An empty list and an
    // unknown request both fall back to permission, so a new kind of request still rings. The
    // blocked-program entries are told apart by what follows the bar character: "permission" gives
    // permission, "edit" gives question.
    const std::vector<Case> cases = {
        {"permission", AttentionWorld::permission(), {Sound::permission}},
        {"question", AttentionWorld::question(), {Sound::question}},
        {"host prompt without requests", AttentionWorld::inHost({}), {Sound::permission}},
        {"command approval",
         AttentionWorld::inHost({"item/commandExecution/requestApproval"}),
         {Sound::permission}},
        {"file change approval",
         AttentionWorld::inHost({"item/fileChange/requestApproval"}),
         {Sound::permission}},
        {"permissions approval",
         AttentionWorld::inHost({"item/permissions/requestApproval"}),
         {Sound::permission}},
        {"Herdr blocked on a permission",
         AttentionWorld::inHost({"herdr/program-blocked|permission"}),
         {Sound::permission}},
        {"an unrecognised request",
         AttentionWorld::inHost({"item/somethingNew"}),
         {Sound::permission}},
        {"user input", AttentionWorld::inHost({"item/tool/requestUserInput"}), {Sound::question}},
        {"option picker",
         AttentionWorld::inHost({"item/tool/requestOptionPicker"}),
         {Sound::question}},
        {"MCP elicitation",
         AttentionWorld::inHost({"mcpServer/elicitation/request"}),
         {Sound::question}},
        {"plan implementation",
         AttentionWorld::inHost({"item/plan/requestImplementation"}),
         {Sound::question}},
        {"wrap-up", AttentionWorld::inHost({"mcp__ccd_turn__wrap_up"}), {Sound::question}},
        {"Herdr blocked otherwise",
         AttentionWorld::inHost({"herdr/program-blocked|edit"}),
         {Sound::question}},
        {"only the first request counts",
         AttentionWorld::inHost({"item/tool/requestUserInput", "item/fileChange/requestApproval"}),
         {Sound::question}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        AttentionWorld world;
        world.add("codex:t", one.status);
        world.coordinator->handleAlert(AlertSignal::attention("codex:t"));
        EXPECT_EQ(world.sounds->played, one.sounds);
        EXPECT_EQ(world.bar, std::vector<std::string>{"codex:t"});
    }
}

// Sound and bar may refer to different sessions. The sound follows the store's attentionSession(),
// here the newer one with a question, while the bar shows the id carried by the signal, here the
// older one with a permission.
TEST_F(AttentionCoordinatorTest, TwoWaitingSessionsRingForTheOneShownFirst) {
    AttentionWorld world;
    world.add("claude:older", AttentionWorld::permission());
    actor.advance(std::chrono::seconds(5));
    world.add("claude:newer", AttentionWorld::question());
    // The expectations below only mean something if the store ranks the newer session first, so a
    // change in that ranking stops the test here.
    ASSERT_EQ(world.store.attentionSession()->id, "claude:newer");

    world.coordinator->handleAlert(AlertSignal::attention("claude:older"));
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::question});
    EXPECT_EQ(world.bar, std::vector<std::string>{"claude:older"});
}

TEST_F(AttentionCoordinatorTest, CancellingARunningSnoozeAnnouncesAtOnce) {
    AttentionWorld world;
    world.add("cursor:a", AttentionWorld::permission());
    world.coordinator->snooze();
    // A snooze lasts 900 seconds, so at 899 it still has one second to run and the alert that
    // follows must be swallowed.
    actor.advance(std::chrono::seconds(899));
    world.coordinator->handleAlert(AlertSignal::attention("cursor:a"));
    EXPECT_TRUE(world.sounds->played.empty());

    // No second alert is sent after this call. The sound and the bar entry come from
    // cancelSnooze() itself, which announces the session still waiting, before it returns.
    world.coordinator->cancelSnooze();
    EXPECT_EQ(world.coordinator->snoozedUntil(), std::nullopt);
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::permission});
    EXPECT_EQ(world.bar, std::vector<std::string>{"cursor:a"});
}

// Together with the test before it, this pins the boundary: a snooze holds at 899 seconds and is
// over at exactly 900.
TEST_F(AttentionCoordinatorTest, ASnoozeThatRanOutAnnouncesNothingAndStaysStored) {
    AttentionWorld world;
    world.add("cursor:a", AttentionWorld::permission());
    // Read before snooze() so the end can be compared exactly. This relies on time standing still
    // between the two calls and moving only through the actor.
    const Date start = currentDate();
    world.coordinator->snooze();
    ASSERT_EQ(world.coordinator->snoozedUntil(), start.adding(900));

    actor.advance(std::chrono::seconds(900));
    EXPECT_TRUE(world.sounds->played.empty()) << "the end of a snooze announces nothing";
    world.coordinator->cancelSnooze();
    EXPECT_TRUE(world.sounds->played.empty());
    // Cancelling after the end changes nothing, so the old date stays. A value in snoozedUntil()
    // therefore does not mean a snooze is running; it has to be compared with the current time, as
    // the alert below shows by ringing with the date still stored.
    EXPECT_EQ(world.coordinator->snoozedUntil(), start.adding(900));

    // It no longer counts.
    world.coordinator->handleAlert(AlertSignal::attention("cursor:a"));
    EXPECT_EQ(world.sounds->played, std::vector<Sound>{Sound::permission});
}

// A session exists but is working, so cancelling clears the date and has nothing to announce.
TEST_F(AttentionCoordinatorTest, CancellingASnoozeWithNobodyWaitingOnlyEndsIt) {
    AttentionWorld world;
    world.add("claude:w", SessionStatus::working());
    world.coordinator->snooze();
    world.coordinator->cancelSnooze();
    EXPECT_EQ(world.coordinator->snoozedUntil(), std::nullopt);
    EXPECT_TRUE(world.sounds->played.empty());
    EXPECT_TRUE(world.bar.empty());
}

// An alert raised in privacy mode is dropped rather than queued. When the mode ends, the
// coordinator looks at who is waiting at that point, so the third case stays quiet although an
// alert was raised for its session.
TEST_F(AttentionCoordinatorTest, EndingPrivacyModeAnnouncesWhatWaitedUnlessSnoozed) {
    struct Case {
        std::string name;
        bool snoozed;
        bool waiting;
        std::vector<Sound> sounds;
    };
    for (const auto& one : std::vector<Case>{
             {"waiting", false, true, {Sound::permission}},
             {"snoozed", true, true, {}},
             {"nobody waiting", false, false, {}},
         }) {
        SCOPED_TRACE(one.name);
        AttentionWorld world;
        world.add("cursor:a",
                  one.waiting ? AttentionWorld::permission() : SessionStatus::working());
        world.privacy->setActive(true);
        world.coordinator->handleAlert(AlertSignal::attention("cursor:a"));
        if (one.snoozed) {
            // The snooze starts while privacy mode is still on, so it is already running when the
            // mode ends and keeps the waiting session quiet.
            world.coordinator->snooze();
        }
        // The flag is cleared before the coordinator is told, so that the announcement is judged
        // with privacy mode already off.
        world.privacy->setActive(false);
        world.coordinator->privacyModeDidTurnOff();
        EXPECT_EQ(world.sounds->played, one.sounds);
        // Each case expects either one sound or none, and the bar must match: one entry for the
        // waiting case, none for the other two.
        EXPECT_EQ(world.bar.size(), one.sounds.size());
    }
}

// A look is an event, so each one is reported even when nothing else differs. The snooze date is
// state, and is reported only when its value changes.
TEST_F(AttentionCoordinatorTest, ObserversHearEveryLookAndOnlyRealChanges) {
    AttentionWorld world;
    std::vector<AttentionCoordinator::Property> heard;
    auto connection = world.coordinator->changed().connect(
        [&](AttentionCoordinator::Property property) { heard.push_back(property); });
    using P = AttentionCoordinator::Property;

    world.coordinator->noteUserLooked();
    world.coordinator->noteUserLooked();
    EXPECT_EQ(world.coordinator->looks(), 2);
    world.coordinator->snooze();
    world.coordinator->cancelSnooze();
    world.coordinator->cancelSnooze();
    // Five calls give four notifications: two looks, the date being set and the date being
    // cleared. The second cancel finds no date and reports nothing. The extra parentheses keep the
    // commas inside the braces from being taken as macro arguments.
    EXPECT_EQ(heard, (std::vector<P>{P::looks, P::looks, P::snoozedUntil, P::snoozedUntil}));
}

// Builds the coordinator directly rather than through AttentionWorld, and gives it neither a sound
// player nor a privacy object. Each callback it may consult has to be checked for emptiness before
// use, since calling an empty std::function throws.
TEST_F(AttentionCoordinatorTest, WithoutCollaboratorsItStaysQuietAndSafe) {
    brimlatch::testing::TempFolder folder;
    SessionStore store(folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json"));
    UserDefaults defaults;
    AttentionCoordinator coordinator(store, defaults);
    // Assigned explicitly because a newly built coordinator can bring checks of its own; nullptr
    // removes those as well.
    coordinator.isDoNotDisturbOn = nullptr;
    coordinator.screenLocked = nullptr;
    coordinator.hostShows = nullptr;
    coordinator.sessionInView = nullptr;
    coordinator.isPanelShowingSheet = nullptr;
    Session made;
    made.id = "cursor:a";
    made.status = AttentionWorld::permission();
    made.terminal.tty = "pts/1";
    store.upsert(made, true, SessionStore::Admission::immediate);
    int announced = 0;
    coordinator.onBarAnnouncement = [&](const std::string&) { ++announced; };
    coordinator.handleAlert(AlertSignal::attention("cursor:a"));
    coordinator.handleAlert(AlertSignal::sessionStarted("cursor:a"));
    // The single announcement belongs to the attention signal. A start never reaches the bar, so
    // the second alert only exercises its path without a player.
    EXPECT_EQ(announced, 1) << "no sound player means silence, not silence of the bar";
}
