// The transition as the sheet's QML drives it: the progress follows the
// morph spring, and a conversation reopened while it closes opens again
// from where the close had got to.
#include "UI/Morph/PageTransitionDriver.hpp"

#include <gtest/gtest.h>

#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using namespace std::chrono_literals;

namespace {

// Joins a real driver to a hand-filled presence. Two clocks run here and neither moves the other:
// the actor's releases the waits before a morph, and the spring's moves the progress. A test that
// wants motion has to let the actor's 16 ms pass first and then step the spring.
class PageTransitionDriverTest : public ::testing::Test {
  protected:
    PageTransitionDriverTest() {
        driver.setProperty("collapsed", false);
        driver.setProperty("expanded", true);
        driver.setProperty("sessionIDs", QStringList{"a", "b"});
        driver.setProperty("presence", QVariant::fromValue(&presence));
        // Only "a" gets a frame and a part, which is what lets its card travel; "b" is a session
        // without a recorded card.
        presence.cardFrames.insert("a", QRectF(10, 100, 300, 60));
        presence.cardParts["a"].insert(PanelPresence::MorphPart::Title, QRectF(20, 110, 100, 16));
    }
    /// Moves the spring's clock on by `seconds`.
    void spring(double seconds) {
        // The spring is advanced to an absolute time, so the steps are summed: spring(0.1) and
        // then spring(5) hands it 0.1 and then 5.1.
        clock += seconds;
        driver.progressSpring().advance(clock);
    }
    void pageLaysOut() {
        driver.reportPageHeight(420);
        presence.pageParts.insert(PanelPresence::MorphPart::Title, QRectF(40, 12, 200, 20));
        presence.pageParts.insert(PanelPresence::MorphPart::Mark, QRectF(12, 12, 20, 20));
        presence.pageParts.insert(PanelPresence::MorphPart::State, QRectF(300, 12, 60, 20));
    }

    brimlatch::testing::ManualMainActor actor;
    // Declared before the driver, which holds a pointer to it, so that it is destroyed after the
    // driver.
    PanelPresence presence;
    PageTransitionDriver driver;
    double clock = 0;
};

TEST_F(PageTransitionDriverTest, aCardOpensIntoItsPageAlongTheMorphSpring) {
    driver.setOpenConversation("a");
    EXPECT_EQ(driver.pageID(), "a");
    EXPECT_TRUE(driver.travelling());
    EXPECT_FALSE(driver.revealed());
    pageLaysOut();
    actor.advance(16ms);
    spring(0.1);
    EXPECT_GT(driver.progress(), 0);
    EXPECT_LT(driver.progress(), 1);
    // One long step is enough to land: the completion runs within it, so the end state can be read
    // straight after.
    spring(5);
    EXPECT_EQ(driver.progress(), 1);
    EXPECT_FALSE(driver.travelling()) << "the parts landed";
    EXPECT_TRUE(driver.revealed());
    EXPECT_GT(driver.revealDuration(), 0) << "the header's elements rise in";
}

TEST_F(PageTransitionDriverTest, reopeningWhileItClosesOpensAgainFromWhereTheCloseGotTo) {
    driver.setOpenConversation("a");
    pageLaysOut();
    actor.advance(16ms);
    spring(5);
    // Lets the opening's delayed reveal run out, so that nothing left from it can fall into the
    // close.
    actor.advance(1s);

    driver.setOpenConversation("");
    spring(0.15);
    const double reached = driver.progress();
    // The close has to be caught in mid-flight. At either end the equality below would prove
    // little about where a reopened page starts.
    ASSERT_GT(reached, 0.05);
    ASSERT_LT(reached, 0.95);

    driver.setOpenConversation("a");
    EXPECT_EQ(driver.progress(), reached) << "not thrown back to 0";
    actor.advance(16ms);
    spring(5);
    actor.advance(1s);
    EXPECT_EQ(driver.pageID(), "a");
    EXPECT_EQ(driver.progress(), 1) << "the page is fully open again, the list behind it";
    EXPECT_TRUE(driver.revealed());
    EXPECT_FALSE(driver.travelling());
}

TEST_F(PageTransitionDriverTest, aClosedPageUnmountsAndCollapsingRemovesItAtOnce) {
    driver.setOpenConversation("a");
    pageLaysOut();
    actor.advance(16ms);
    spring(5);
    driver.setOpenConversation("");
    EXPECT_EQ(driver.pageID(), "a") << "mounted while it shrinks";
    spring(5);
    EXPECT_EQ(driver.pageID(), "");
    EXPECT_EQ(driver.progress(), 0);

    driver.setOpenConversation("a");
    actor.advance(16ms);
    spring(0.1);
    // The panel is collapsed before the conversation goes away, because the driver chooses between
    // shrinking and removing the page when the conversation changes.
    driver.setProperty("collapsed", true);
    driver.setProperty("expanded", false);
    driver.setOpenConversation("");
    EXPECT_EQ(driver.pageID(), "");
    EXPECT_EQ(driver.progress(), 0) << "no animation";
}

// The page goes, and the list takes clicks again, the frame the morph comes
// within half a point of its end: long before the spring is at rest. The
// travelling parts hand over to the card at that same frame.
TEST_F(PageTransitionDriverTest, aPageClosesOnTheFrameItsMotionLooksOver) {
    // With 600 points to cover, half a point is a progress of 0.5 / 600, about 0.00083.
    constexpr double extent = 600;
    driver.setProperty("extent", extent);
    driver.setOpenConversation("a");
    pageLaysOut();
    actor.advance(16ms);
    spring(5);
    actor.advance(1s);

    driver.setOpenConversation("");
    ASSERT_TRUE(driver.travelling());
    double closedAt = -1;
    // Steps single frames at 120 per second, for at most 300 / 120 = 2.5 s, and stops at the first
    // frame that finds the page gone.
    for (int frame = 1; frame <= 300 && closedAt < 0; ++frame) {
        // Taken before the step, so that the closing frame can be shown to be the first one under
        // the limit: the frame before it was still more than half a point away.
        const double before = driver.progress();
        spring(1.0 / 120);
        if (driver.pageID().isEmpty()) {
            closedAt = frame / 120.0;
            EXPECT_GT(before * extent, 0.5) << "it should have gone a frame earlier";
            EXPECT_TRUE(driver.progressSpring().running()) << "it waited for the spring's rest";
            EXPECT_FALSE(driver.travelling());
        } else {
            EXPECT_GT(driver.progress() * extent, 0.5)
                << "left mounted when the motion looked over";
            EXPECT_TRUE(driver.travelling());
        }
    }
    ASSERT_GT(closedAt, 0) << "the page never went";
    // The bound is tied to the spring's own response, so retuning the spring moves it too.
    EXPECT_LT(closedAt, driver.progressSpring().response() * 1.5);
}

}  // namespace
