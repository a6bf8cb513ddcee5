/*
 * Checks the sentence each kind of jump failure gives the user, and how long JumpFeedback keeps
 * such a failure for a session. Reports are keyed by a session identifier, and a record goes away
 * when its timer runs out, when it is cleared, or together with the whole object. ManualMainActor
 * supplies the clock, so the tests create it before the feedback and move time by hand instead of
 * sleeping.
 */
#include "Actions/Jump/JumpFeedback.hpp"

#include <gtest/gtest.h>

#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::ManualMainActor;

TEST(JumpFailure, eachCaseSaysItsOwnSentence) {
    using F = JumpFailure;
    // The wording of PaneNotFound depends on whether the application's name equals the
    // multiplexer's: equal names give "it", so the same name is not said twice. The comparison
    // minds letter case, which is why "herdr" in front still gets "but Herdr did not show".
    struct Case {
        JumpFailure failure;
        const char* message;
    } cases[] = {
        {{F::TerminalQuit{"Konsole"}}, "Konsole is not running any more"},
        {{F::DidNotActivate{"kitty"}}, "kitty would not come to the front"},
        {{F::NeedsAccessibility{"kitty"}},
         "kitty is in front, but picking its tab needs Accessibility"},
        {{F::SurfaceNotFound{"kitty"}}, "kitty is in front, but this session's tab was not found"},
        {{F::PaneNotFound{"kitty", MultiplexerKind::tmux}},
         "kitty is in front, but tmux did not show this session's pane"},
        {{F::PaneNotFound{"tmux", MultiplexerKind::tmux}},
         "tmux is in front, but it did not show this session's pane"},
        {{F::PaneNotFound{"Herdr", MultiplexerKind::herdrCore}},
         "Herdr is in front, but it did not show this session's pane"},
        {{F::PaneNotFound{"herdr", MultiplexerKind::herdrCore}},
         "herdr is in front, but Herdr did not show this session's pane"},
        {{F::NotShownInHerdr{}}, "No Herdr window is showing this session"},
        {{F::NotShownInHerdr{"w1:p2"}}, "No Herdr window is showing this session (w1:p2)"},
        {F::requestMovedToHost("Konsole"), "This request moved to Konsole"},
        {{F::RunsOnAnotherMachine{"build-box"}},
         "This session runs on build-box; its terminal is there, not on this Mac"},
        {{F::NoTerminalAttached{}}, "No terminal window is showing this session"},
        {{F::ServerClientUnknown{}}, "Codex did not say which terminal shows this session"},
        {{F::MultiplexerNotAnswering{MultiplexerKind::tmux}}, "tmux is not answering"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.message(), c.message);
    }
}

TEST(JumpFeedback, aRecordStaysSixSecondsFromItsLatestReport) {
    ManualMainActor actor;
    JumpFeedback feedback;
    int changes = 0;
    Connection watch = feedback.changed.connect([&] { ++changes; });
    feedback.report(JumpFailure{JumpFailure::TerminalQuit{"Konsole"}}, "a");
    actor.advance(4s);
    feedback.report(JumpFailure::requestMovedToHost("Konsole"), "a");
    feedback.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "b");
    actor.advance(5s);  // 9 s after the first report, 5 s after the second
    EXPECT_EQ(feedback.failure("a"), JumpFailure::requestMovedToHost("Konsole"));
    // Ten seconds in, six have passed since the second report for a and the report for b, both
    // made at second 4.
    actor.advance(1s);
    EXPECT_EQ(feedback.failure("a"), std::nullopt);
    EXPECT_EQ(feedback.failure("b"), std::nullopt);  // each expires by its own clock
    // Three reports and two expiries make five. The first report's own deadline, at second 6, adds
    // no change because the later report for a replaced it.
    EXPECT_EQ(changes, 5);
}

TEST(JumpFeedback, aLandedJumpClearsAtOnceAndAClearOfNothingChangesNoRecord) {
    ManualMainActor actor;
    JumpFeedback feedback;
    feedback.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "a");
    feedback.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "b");
    feedback.clear("a");
    feedback.clear("nobody");
    EXPECT_EQ(feedback.failure("a"), std::nullopt);
    EXPECT_EQ(feedback.failures().size(), 1u);
    // The timer left is b's: clearing a record also cancels its expiry.
    EXPECT_EQ(actor.activeTimerCount(), 1u);
}

TEST(JumpFeedback, aPendingExpiryOfAFeedbackThatIsGoneDoesNothing) {
    ManualMainActor actor;
    {
        JumpFeedback feedback;
        feedback.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "a");
    }
    // Destroying the feedback has to cancel the timer, since a callback firing later would reach
    // into a dead object. The advance below passes the six seconds to show that none does.
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    actor.advance(10s);
}

}  // namespace
}  // namespace brimlatch
