/*
 * Checks the wording of answer receipts and how long one stays up for a session. The first two
 * tests call the static text functions directly. The fixture tests record receipts in one
 * AnswerFeedback and move a manual clock, so expiry, withdrawal and hand-over happen at exact
 * milliseconds with no real waiting.
 */
#include <gtest/gtest.h>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

TEST(AnswerReceipt, EachAnswerHasItsOwnWords) {
    struct Case {
        Control control;
        std::string words;
        AnswerReceipt::Kind kind;
    };
    const std::vector<Case> cases = {
        {Control::approve(Scope::once), "Allowed · Run make", AnswerReceipt::Kind::allowed},
        {Control::approve(Scope::session), "Allowed for this session · Run make",
         AnswerReceipt::Kind::allowed},
        {Control::approve(Scope::always), "Always allowed · Run make",
         AnswerReceipt::Kind::allowed},
        {Control::approvePlan("plan"), "Plan approved", AnswerReceipt::Kind::allowed},
        {Control::denyWithMessage("no"), "Feedback sent", AnswerReceipt::Kind::denied},
        {Control::answer({{0}}), "Answered · Run make", AnswerReceipt::Kind::allowed},
        {Control::deny(), "Denied · Run make", AnswerReceipt::Kind::denied},
    };
    for (const auto& c : cases) {
        // A feedback message counts as denied although its words don't say so. Plan and feedback
        // receipts also drop the "Run make" label, while the other cases keep it.
        EXPECT_EQ(AnswerReceipt::words(c.control, "Run make"), c.words);
        EXPECT_EQ(AnswerReceipt::kindOf(c.control), c.kind) << c.words;
    }
}

// The arguments after the control are the number answered, the number already gone and the session
// flag. With 2, 1 and true all three parts appear; a zero count of gone requests leaves its part
// out. The session suffix follows the flag, not the scope, which is "once" here.
TEST(AnswerReceipt, ABulkAnswerCountsWhatWasAnsweredAndWhatWasAlreadyGone) {
    EXPECT_EQ(AnswerReceipt::words(Control::approve(Scope::once), 2, 1, true),
              "Allowed 2 · 1 already answered · for this session");
    EXPECT_EQ(AnswerReceipt::words(Control::deny(), 3, 0, false), "Denied 3");
    EXPECT_EQ(AnswerReceipt::words(Control::denyWithMessage("x"), 1, 0, true),
              "Denied 1 · for this session");
}

class AnswerFeedbackTest : public ::testing::Test {
  protected:
    static AnswerReceipt receipt(std::chrono::milliseconds lifetime, bool handsOver) {
        AnswerReceipt made;
        made.id = UUID::random();
        made.text = "Allowed · Run make";
        made.lifetime = lifetime;
        made.handsOver = handsOver;
        return made;
    }

    // Declared before the feedback, so the clock is destroyed after the object whose timers it
    // drives.
    ManualMainActor actor;
    AnswerFeedback feedback;
};

TEST_F(AnswerFeedbackTest, ANewerReceiptOutlivesTheOlderOnesExpiry) {
    auto first = receipt(700ms, false);
    feedback.record(first, "claude:a");
    actor.advance(500ms);
    // Recorded at 500 ms, so it ends at 1200 ms. The check at 800 ms lies past the first receipt's
    // end at 700 ms, and the last advance lands exactly on 1200 ms.
    auto second = receipt(700ms, false);
    feedback.record(second, "claude:a");
    actor.advance(300ms);  // past the first one's end
    EXPECT_EQ(feedback.receipt("claude:a"), second);
    feedback.withdraw(first.id, "claude:a");  // not the current one
    EXPECT_EQ(feedback.receipt("claude:a"), second);
    actor.advance(400ms);
    EXPECT_EQ(feedback.receipt("claude:a"), std::nullopt);
    EXPECT_FALSE(feedback.isHandingOver("claude:a", actor.now()));
}

TEST_F(AnswerFeedbackTest, AHandOverLastsSixTenthsOfASecondFromTheExpiry) {
    std::vector<AnswerFeedback::Motion> motions;
    auto watching = feedback.changed().connect(
        [&](const std::string&, AnswerFeedback::Motion motion) { motions.push_back(motion); });
    feedback.record(receipt(700ms, true), "claude:a");
    actor.advance(700ms);
    EXPECT_EQ(feedback.receipt("claude:a"), std::nullopt);
    EXPECT_EQ(motions.back(), AnswerFeedback::Motion::handOver);
    // The receipt expired at 700 ms, so this is 1290 ms and still inside the hand-over. Ten
    // milliseconds later, at exactly 1300 ms, it is over: the end is exclusive.
    actor.advance(590ms);
    EXPECT_TRUE(feedback.isHandingOver("claude:a", actor.now()));
    actor.advance(10ms);
    EXPECT_FALSE(feedback.isHandingOver("claude:a", actor.now()));
    EXPECT_FALSE(feedback.isHandingOver("claude:b", actor.now()));
}

TEST_F(AnswerFeedbackTest, AWithdrawnReceiptNeverExpiresIntoAHandOver) {
    auto taken = receipt(700ms, true);
    feedback.record(taken, "claude:a");
    feedback.withdraw(taken.id, "claude:a");
    EXPECT_EQ(feedback.receipt("claude:a"), std::nullopt);
    // At 1000 ms a hand-over begun at 700 ms would still be running, so the next check would catch
    // one.
    actor.advance(1s);
    EXPECT_FALSE(feedback.isHandingOver("claude:a", actor.now()));
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

}  // namespace
}  // namespace brimlatch::testing
