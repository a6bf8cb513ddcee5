// The companion's mood: the base mood of the displayed sessions, and the
// director's celebration over it after a finished turn, on the virtual clock
// with a real session store.
#include <gtest/gtest.h>

#include <chrono>

#include "Characters/Companions/CharacterDirector.hpp"
#include "Characters/Companions/MoodResolver.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Companions/CharacterDirectorModel.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::addSession;
using testing::permissionStatus;
using testing::questionStatus;

// Takes pairs of method and tool, in the order the host would ask. The tool matters for a blocked
// program, where "permission" means alert and "disk" means question.
SessionStatus host(std::vector<std::pair<std::string, std::optional<std::string>>> requests) {
    HostPrompt prompt;
    prompt.hostName = "Codex";
    for (const auto& [method, tool] : requests) {
        HostRequest request;
        request.id = method;
        request.method = method;
        request.tool = tool;
        prompt.requests.push_back(request);
    }
    return SessionStatus::waitingInHost(prompt);
}

// The sessions share one id, which does no harm because they go to the resolver as a plain list
// and not into the store.
Session session(SessionStatus status) {
    Session made;
    made.id = "s";
    made.status = std::move(status);
    return made;
}

SessionStatus failedStatus() {
    return SessionStatus::failed(HostFailure{});
}

// Sent to the store to turn a working session into a failed one while a celebration runs.
CardEvent failing() {
    return CardEvent::failureReported(HostFailure{}, CardState::FailureSource::agent, true);
}

TEST(MoodResolver, theFirstPassThatFindsSomethingDecides) {
    struct Case {
        const char* name;
        std::vector<SessionStatus> statuses;
        CharacterMood expected;
    };
    // A waiting session outranks a working one, a working one outranks a failed one, and the rest
    // means resting. Rank decides and not place in the list: a failed session listed before a
    // working one still gives active. Within a host prompt the first request decides, so an option
    // picker ahead of a command approval is a question. Unknown requests, or none, count as alert.
    const std::vector<Case> cases{
        {"permission and working",
         {permissionStatus(), SessionStatus::working()},
         CharacterMood::alert},
        {"question and failed", {questionStatus(), failedStatus()}, CharacterMood::question},
        {"host command approval",
         {host({{"item/commandExecution/requestApproval", {}}})},
         CharacterMood::alert},
        {"host file change",
         {host({{"item/fileChange/requestApproval", {}}})},
         CharacterMood::alert},
        {"host permissions",
         {host({{"item/permissions/requestApproval", {}}})},
         CharacterMood::alert},
        {"herdr blocked on a permission",
         {host({{"herdr/program-blocked", "permission"}})},
         CharacterMood::alert},
        {"unknown host request", {host({{"item/other", {}}})}, CharacterMood::alert},
        {"host without requests", {host({})}, CharacterMood::alert},
        {"host option picker",
         {host({{"item/tool/requestOptionPicker", {}}})},
         CharacterMood::question},
        {"host user input", {host({{"item/tool/requestUserInput", {}}})}, CharacterMood::question},
        {"host plan", {host({{"item/plan/requestImplementation", {}}})}, CharacterMood::question},
        {"herdr blocked otherwise",
         {host({{"herdr/program-blocked", "disk"}})},
         CharacterMood::question},
        {"first host request decides",
         {host({{"item/tool/requestOptionPicker", {}},
                {"item/commandExecution/requestApproval", {}}})},
         CharacterMood::question},
        {"working and failed", {failedStatus(), SessionStatus::working()}, CharacterMood::active},
        {"failed alone", {failedStatus(), SessionStatus::done()}, CharacterMood::failed},
        {"done and idle",
         {SessionStatus::done(), SessionStatus::idle(), SessionStatus::ended()},
         CharacterMood::resting},
        {"nothing", {}, CharacterMood::resting},
    };
    for (const auto& c : cases) {
        std::vector<Session> sessions;
        for (const auto& status : c.statuses) {
            sessions.push_back(session(status));
        }
        EXPECT_EQ(MoodResolver::base(sessions), c.expected) << c.name;
    }
}

// Members are destroyed in reverse order, so the store goes before the actor with the virtual
// clock. A director made inside a test is a local and goes before both.
class CharacterDirectorTest : public ::testing::Test {
  protected:
    testing::ManualMainActor actor;
    testing::TempFolder folder;
    SessionStore store{folder / "sessions.json"};
    int revision = 0;

    void alert(CharacterDirector& director, std::optional<AlertSignal> signal) {
        // The number rises before the call, so each alert sent this way is new to the director,
        // which ignores a repeated revision.
        director.handleAlert(++revision, signal);
    }
};

TEST_F(CharacterDirectorTest, startsOnTheBaseMoodAndFollowsItWhenAskedToRecompute) {
    addSession(store, "a", SessionStatus::working(), "/tmp/a");
    CharacterDirector director(store);
    EXPECT_EQ(director.mood(), CharacterMood::active);
    int told = 0;
    auto watch = director.moodChanged().connect([&] { ++told; });
    addSession(store, "b", permissionStatus(), "/tmp/b");
    // The store now holds a permission request, but this director was not told to look again.
    // Whoever owns it has to call recompute after the sessions change.
    EXPECT_EQ(director.mood(), CharacterMood::active) << "only a recompute moves it";
    director.recompute();
    // The second call finds the same mood and tells nobody, hence a single notification below.
    director.recompute();
    EXPECT_EQ(director.mood(), CharacterMood::alert);
    EXPECT_EQ(told, 1);
}

TEST_F(CharacterDirectorTest, theSameRevisionTwiceIsIgnoredWhateverItsSignal) {
    addSession(store, "a", SessionStatus::working(), "/tmp/a");
    CharacterDirector director(store);
    // Revisions are passed by hand because the helper could not send the same one twice.
    director.handleAlert(4, AlertSignal::doneFlash("a"));
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    // An attention alert would normally end the celebration, but revision 4 was already handled.
    // The same signal as revision 5 does end it, and the mood returns to active because the
    // session is still working.
    director.handleAlert(4, AlertSignal::attention("a"));
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    director.handleAlert(5, AlertSignal::attention("a"));
    EXPECT_EQ(director.mood(), CharacterMood::active);
}

TEST_F(CharacterDirectorTest, aSecondFinishedTurnRestartsTheThreeSeconds) {
    addSession(store, "a", SessionStatus::done(), "/tmp/a");
    CharacterDirector director(store);
    alert(director, AlertSignal::doneFlash("a"));
    actor.advance(2s);
    alert(director, AlertSignal::doneFlash("a"));
    // 2 s plus 2.999 s is 4.999 s, well past the 3 s at which the first celebration would have
    // ended. The second alert has moved the end to 5 s.
    actor.advance(2999ms);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating) << "at 4.999 s";
    actor.advance(1ms);
    EXPECT_EQ(director.mood(), CharacterMood::resting) << "at 5 s";
    // The first timer was replaced and not left running beside the second.
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(CharacterDirectorTest, anAttentionAlertCutsTheCelebrationShortAtOnce) {
    addSession(store, "a", SessionStatus::done(), "/tmp/a");
    CharacterDirector director(store);
    alert(director, AlertSignal::doneFlash("a"));
    actor.advance(1s);
    // The question is in the store before the alert arrives, so the base mood taken when the
    // celebration is cut short already finds it.
    addSession(store, "b", questionStatus(), "/tmp/b");
    alert(director, AlertSignal::attention("b"));
    EXPECT_EQ(director.mood(), CharacterMood::question);
    EXPECT_FALSE(director.isCelebrating());
    // Passes the moment the celebration would have ended by itself; its old timer changes nothing.
    actor.advance(5s);
    EXPECT_EQ(director.mood(), CharacterMood::question);
}

TEST_F(CharacterDirectorTest, aFailureDuringACelebrationShowsOnlyWhenTheCelebrationEnds) {
    addSession(store, "a", SessionStatus::working(), "/tmp/a");
    CharacterDirector director(store);
    alert(director, AlertSignal::doneFlash("a"));
    store.send(failing(), "a", true, currentDate());
    // Makes sure the base mood has really changed, so that the celebrating mood below is being
    // held over a failure.
    ASSERT_EQ(MoodResolver::base(store.displaySessions()), CharacterMood::failed);
    // Neither a failure alert nor an empty signal ends a celebration, though both carry new
    // revisions. The failure shows when the three seconds are up.
    alert(director, AlertSignal::failed("a"));
    alert(director, std::nullopt);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    actor.advance(3s);
    EXPECT_EQ(director.mood(), CharacterMood::failed);
}

TEST_F(CharacterDirectorTest, aDirectorGoneBeforeItsCelebrationEndsLeavesNoTimer) {
    {
        CharacterDirector director(store);
        alert(director, AlertSignal::doneFlash("a"));
        // The celebration holds one timer, and the director is destroyed at the end of this block
        // while it is still pending.
        EXPECT_EQ(actor.activeTimerCount(), 1u);
    }
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    // Runs past the three seconds: a callback left behind would now act on a destroyed director.
    actor.advance(4s);
}

TEST_F(CharacterDirectorTest, whileCoveredTheMoodHoldsAndACelebrationWaitsToBeSeenWhole) {
    addSession(store, "a", SessionStatus::working(), "/tmp/a");
    CharacterDirector director(store);
    director.setOnScreen(false);
    // A finished turn behind the cover: no cheer yet, and no timer runs.
    alert(director, AlertSignal::doneFlash("a"));
    EXPECT_EQ(director.mood(), CharacterMood::active);
    EXPECT_TRUE(director.isCelebrationDue());
    EXPECT_FALSE(director.isCelebrating());
    // Time behind the cover does not use up the waiting celebration.
    actor.advance(10s);
    // A new mood behind the cover holds too: its intro plays once seen.
    addSession(store, "b", permissionStatus(), "/tmp/b");
    director.recompute();
    EXPECT_EQ(director.mood(), CharacterMood::active);

    // Coming into view starts the celebration that was due, with its full three seconds from here.
    // Only after it does the permission request that arrived behind the cover show as alert.
    director.setOnScreen(true);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    EXPECT_EQ(director.playCount(), 0) << "the mood changed: the clip starts anyway";
    actor.advance(2999ms);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    actor.advance(1ms);
    EXPECT_EQ(director.mood(), CharacterMood::alert);

    // Cut off by a cover after 0.02 s, the cheer plays whole once seen.
    alert(director, AlertSignal::doneFlash("a"));
    actor.advance(20ms);
    director.setOnScreen(false);
    // With the 20 ms before the cover this makes 3.37 s, more than a whole celebration, yet the
    // mood holds because covered time is not counted.
    actor.advance(3350ms);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating) << "held";
    director.setOnScreen(true);
    // The mood was celebrating before and after, so no change of mood would restart the clip. The
    // play count rises to signal it instead.
    EXPECT_EQ(director.playCount(), 1) << "replayed from its first frame";
    actor.advance(2999ms);
    EXPECT_EQ(director.mood(), CharacterMood::celebrating);
    actor.advance(1ms);
    EXPECT_EQ(director.mood(), CharacterMood::alert);

    // An attention alert behind the cover drops the waiting cheer.
    director.setOnScreen(false);
    alert(director, AlertSignal::doneFlash("a"));
    alert(director, AlertSignal::attention("b"));
    // The cheer was due until the attention alert came. Dropping it here means that showing the
    // companion again goes straight to the base mood.
    EXPECT_FALSE(director.isCelebrationDue());
    director.setOnScreen(true);
    EXPECT_EQ(director.mood(), CharacterMood::alert);
    EXPECT_FALSE(director.isCelebrating());
}

TEST_F(CharacterDirectorTest, theViewsDirectorFollowsTheStoresSessionsAndAlerts) {
    addSession(store, "a", SessionStatus::working(), "/tmp/a");
    // The model follows the store by itself: this test makes no call to recompute or handleAlert.
    CharacterDirectorModel model(store);
    EXPECT_EQ(model.mood(), "active");
    // Records the mood at each notification, so the test checks their order and that none is
    // repeated.
    std::vector<QString> told;
    QObject::connect(&model, &CharacterDirectorModel::moodChanged,
                     [&] { told.push_back(model.mood()); });

    // The turn ends loudly: the store raises a finished alert.
    store.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                    CardEvent::Evidence::reported()),
               "a", false, currentDate());
    // The celebration depends on this kind of alert, so the test stops here if the store raised
    // another.
    ASSERT_EQ(store.alertSignal()->kind, AlertSignal::Kind::doneFlash);
    EXPECT_EQ(model.mood(), "celebrating");
    actor.advance(3s);
    EXPECT_EQ(model.mood(), "resting");

    store.send(CardEvent::reported(permissionStatus()), "a", false, currentDate());
    EXPECT_EQ(model.mood(), "alert");
    // The store tells of the finished session before its alert: the base
    // mood comes first, within the same turn of the event loop.
    EXPECT_EQ(told, (std::vector<QString>{"resting", "celebrating", "resting", "alert"}));

    // One more session changes what is displayed, not the mood: nothing is told.
    addSession(store, "b", SessionStatus::working(), "/tmp/b");
    // Confirms that the new session is displayed, so the silence checked below is not due to an
    // unchanged list. A working session ranks below the permission request and the mood stays
    // alert.
    ASSERT_EQ(store.displaySessions().size(), 2u);
    EXPECT_EQ(model.mood(), "alert");
    EXPECT_EQ(told.size(), 4u);
}

}  // namespace
}  // namespace brimlatch
