/*
 * Drives the page transition alone, against a fake sheet that records each animation it is asked
 * for and runs none. A test changes the open conversation, lets the page report its height and
 * parts, moves the actor's clock past the waits, and then calls a recorded completion to end the
 * motion. Since time and completions are separate, a test can deliver a completion late, out of
 * turn or not at all. That is how the cases of interrupted and overlapping transitions are built.
 */
#include "UI/Morph/PageTransition.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using namespace std::chrono_literals;
using brimlatch::testing::ManualMainActor;
using Motion = PageTransition::Motion;

namespace {

/// The sheet around the transition: the store's open conversation, the
/// presence's recorded frames, and a shown progress that animations move
/// only when the test lets them finish.
class Sheet : public PageTransition::Host {
  public:
    // One request for progress. The completion is kept rather than called, so the morph stays in
    // flight until the test calls it; `at` is the time since the sheet was made.
    struct ProgressAnimation {
        double to;
        Motion motion;
        Duration at;
        std::function<void()> completion;
    };
    struct RevealAnimation {
        bool to;
        Motion motion;
        Duration at;
    };

    bool isCollapsed() const override { return shownPresentation == Presentation::collapsed; }
    bool isExpanded() const override { return shownPresentation == Presentation::expanded; }
    std::optional<std::string> openConversationID() const override { return open; }
    bool hasSession(const std::string& id) const override { return sessions.count(id) > 0; }
    bool reduceMotion() const override { return reduced; }
    bool hasPresence() const override { return presence; }
    bool hasCardFrame(const std::string& id) const override { return cardFrames.count(id) > 0; }
    // A card has either its full three parts or none, which is all the decision to travel is
    // tested with.
    int cardPartCount(const std::string& id) const override { return cardParts.count(id) ? 3 : 0; }
    int pagePartCount() const override { return pageParts; }
    void animateProgress(double to, Motion motion, std::function<void()> completion) override {
        // Requests are only appended, so an index keeps naming the same animation for the whole
        // test: after one opening and one close, 0 is the opening and 1 the close.
        progressAnimations.push_back({to, motion, actor.now() - start, std::move(completion)});
    }
    void animateRevealed(bool to, Motion motion) override {
        revealAnimations.push_back({to, motion, actor.now() - start});
    }

    // Held by reference, so the actor has to be declared before the sheet and outlive it.
    ManualMainActor& actor;
    Instant start;
    // Peeking answers false to both isCollapsed and isExpanded, so it tells apart code that asks
    // for "expanded" from code that asks for "not collapsed".
    enum class Presentation { collapsed, peeking, expanded };
    Presentation shownPresentation = Presentation::expanded;
    std::optional<std::string> open;
    std::set<std::string> sessions{"a", "b"};
    bool reduced = false;
    bool presence = true;
    std::set<std::string> cardFrames{"a", "b"};
    std::set<std::string> cardParts{"a", "b"};
    // Stays as set when another page mounts. After a first page has laid out, only the height
    // still tells whether the next one has been measured.
    int pageParts = 0;
    std::vector<ProgressAnimation> progressAnimations;
    std::vector<RevealAnimation> revealAnimations;

    explicit Sheet(ManualMainActor& actor) : actor(actor), start(actor.now()) {}
};

class PageTransitionTest : public ::testing::Test {
  protected:
    /// The store's open conversation changes, as the sheet's change handler
    /// sees it.
    void openConversation(std::optional<std::string> id) {
        // The sheet is updated first, so that if the transition asks for the open conversation
        // during the call it hears the new one.
        sheet.open = id;
        transition.morphPage(id);
    }
    /// The mounted page lays out: its height and its header's three parts.
    void pageLaysOut(double height = 420) {
        transition.reportPageHeight(height);
        sheet.pageParts = 3;
    }
    // Calling a completion does not remove it, and `at` throws on an index that was never
    // requested instead of reading past the end.
    void finish(std::size_t animation) { sheet.progressAnimations.at(animation).completion(); }
    /// Opens `id`'s page, measured at once, to the end of its first animation.
    void openFully(const std::string& id) {
        openConversation(id);
        pageLaysOut();
        actor.advance(16ms);
        // Index 0 makes this usable only for the first page a test opens; later animations are
        // finished by their own index.
        finish(0);
    }
    /// What a user sees once nothing moves: a mounted page is fully open
    /// over a list it hides, or no page covers the list at all.
    void expectSettled() {
        if (transition.pageID()) {
            EXPECT_EQ(transition.pageProgress(), 1) << "a mounted page at rest is fully open";
            EXPECT_TRUE(transition.revealed());
            EXPECT_FALSE(transition.travelling());
        }
    }

    // The order matters: the sheet refers to the actor and the transition to the sheet, so they
    // are built in this order and destroyed in reverse.
    ManualMainActor actor;
    Sheet sheet{actor};
    PageTransition transition{sheet};
};

TEST_F(PageTransitionTest, aPageMeasuredAtItsFirstLayoutOpensAfterTheSettlingPauseAlone) {
    openConversation("a");
    EXPECT_EQ(transition.pageID(), "a");
    EXPECT_EQ(transition.pageProgress(), 0);
    EXPECT_TRUE(transition.travelling());
    EXPECT_FALSE(transition.revealed());
    pageLaysOut();

    // Stopping at 15 ms and then adding one pins the pause to exactly 16 ms; a single step of 16
    // would also accept a shorter one.
    actor.advance(15ms);
    EXPECT_TRUE(sheet.progressAnimations.empty());
    actor.advance(1ms);
    ASSERT_EQ(sheet.progressAnimations.size(), 1u);
    EXPECT_EQ(sheet.progressAnimations[0].to, 1);
    EXPECT_EQ(sheet.progressAnimations[0].motion, Motion::morph);

    // The parts land: the card's and the header's own copies come back and
    // the header's secondary elements rise in.
    actor.advance(200ms);
    finish(0);
    EXPECT_FALSE(transition.travelling());
    ASSERT_EQ(sheet.revealAnimations.size(), 1u);
    EXPECT_TRUE(sheet.revealAnimations[0].to);
    EXPECT_EQ(sheet.revealAnimations[0].motion, Motion::reveal);
    // Runs past the 0.38 s fallback, which must not ask for a second reveal when the landing has
    // already brought one.
    actor.advance(1s);
    EXPECT_EQ(sheet.revealAnimations.size(), 1u) << "the fallback finds it revealed";
    expectSettled();
}

TEST_F(PageTransitionTest, aPageThatNeverMeasuresOpensAfterFortyChecksAndTheSettlingPause) {
    openConversation("a");
    // 40 checks 8 ms apart, the pause after the last, then 16 ms.
    actor.advance(40 * 8ms + 16ms - 1ms);
    EXPECT_TRUE(sheet.progressAnimations.empty());
    actor.advance(1ms);
    ASSERT_EQ(sheet.progressAnimations.size(), 1u);
    EXPECT_TRUE(transition.travelling()) << "it goes on whether or not the page became ready";

    // No completion arrives: the page's header is revealed 0.38 s later all
    // the same, while the parts still travel until the animation completes.
    actor.advance(379ms);
    EXPECT_TRUE(sheet.revealAnimations.empty());
    actor.advance(1ms);
    ASSERT_EQ(sheet.revealAnimations.size(), 1u);
    EXPECT_TRUE(transition.revealed());
    EXPECT_TRUE(transition.travelling());
}

TEST_F(PageTransitionTest, aTravellingCardWaitsForTheHeadersThreeParts) {
    openConversation("a");
    transition.reportPageHeight(420);
    sheet.pageParts = 2;
    // Long enough for a dozen checks but far from the limit of 40, so the missing third part is
    // the only thing holding the morph back.
    actor.advance(100ms);
    EXPECT_TRUE(sheet.progressAnimations.empty());
    sheet.pageParts = 3;
    // At most 8 ms pass until the next check sees the third part, and the settling pause takes the
    // other 16.
    actor.advance(8ms + 16ms);
    EXPECT_EQ(sheet.progressAnimations.size(), 1u);
}

TEST_F(PageTransitionTest, whetherTheCardTravels) {
    // The card travels only when all four conditions hold together, so each later row breaks just
    // one of them. The motion depends on Reduce Motion alone: a card that cannot travel still
    // opens with the morph.
    struct Case {
        const char* name;
        bool reduced, presence, cardFrame, cardParts, travels;
        Motion motion;
    };
    const Case cases[] = {
        {"card laid out", false, true, true, true, true, Motion::morph},
        {"Reduce Motion", true, true, true, true, false, Motion::content},
        {"no presence", false, false, true, true, false, Motion::morph},
        {"card never laid out", false, true, false, true, false, Motion::morph},
        {"card without parts", false, true, true, false, false, Motion::morph},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own actor, sheet and transition, so the indexes and times start from
        // zero and no page is left mounted from the row before.
        ManualMainActor caseActor;
        Sheet caseSheet{caseActor};
        caseSheet.reduced = c.reduced;
        caseSheet.presence = c.presence;
        if (!c.cardFrame) {
            caseSheet.cardFrames.clear();
        }
        if (!c.cardParts) {
            caseSheet.cardParts.clear();
        }
        PageTransition caseTransition{caseSheet};
        caseSheet.open = "a";
        caseTransition.morphPage("a");
        EXPECT_EQ(caseTransition.travelling(), c.travels);
        caseTransition.reportPageHeight(300);
        caseSheet.pageParts = 3;
        caseActor.advance(16ms);
        ASSERT_EQ(caseSheet.progressAnimations.size(), 1u);
        EXPECT_EQ(caseSheet.progressAnimations[0].motion, c.motion);
        if (c.reduced) {
            // Revealed right after the progress animation starts.
            ASSERT_EQ(caseSheet.revealAnimations.size(), 1u);
            // The same 16 ms at which the progress animation was requested: with Reduce Motion the
            // reveal waits for neither the completion nor the fallback.
            EXPECT_EQ(caseSheet.revealAnimations[0].at, 16ms);
        }
    }
}

TEST_F(PageTransitionTest, closingShrinksThePageBackAndUnmountsItWhenDone) {
    openFully("a");
    actor.advance(1s);

    openConversation(std::nullopt);
    EXPECT_TRUE(transition.isClosing());
    EXPECT_TRUE(transition.travelling()) << "the parts fly back to the card";
    // The close is requested within the call itself, with no time passed: the page is already laid
    // out, so there is nothing to wait for.
    ASSERT_EQ(sheet.progressAnimations.size(), 2u);
    EXPECT_EQ(sheet.progressAnimations[1].to, 0);
    EXPECT_FALSE(sheet.revealAnimations.back().to);
    EXPECT_EQ(sheet.revealAnimations.back().motion, Motion::conceal);
    EXPECT_EQ(transition.pageID(), "a") << "mounted while it shrinks";

    finish(1);
    EXPECT_FALSE(transition.pageID());
    EXPECT_FALSE(transition.travelling());
    // Without a page the flags return to their resting values, revealed and not travelling, rather
    // than staying concealed from the close.
    EXPECT_TRUE(transition.revealed());
    EXPECT_FALSE(transition.isClosing());
}

TEST_F(PageTransitionTest, reopeningTheSamePageWhileItClosesOpensItAgainFromWhereItIs) {
    openFully("a");
    actor.advance(1s);
    openConversation(std::nullopt);

    // Halfway down the user opens the same card again.
    int unanimatedProgress = 0;
    auto watch = transition.changed().connect([&](PageTransition::Property property) {
        // The comparison adds 1 for each direct change of the progress. Animated moves go through
        // the host instead, so a reset to 0 would be the one to show up here.
        unanimatedProgress += property == PageTransition::Property::pageProgress;
    });
    openConversation("a");
    EXPECT_EQ(unanimatedProgress, 0) << "the progress is not thrown back to 0";
    EXPECT_FALSE(transition.isClosing());
    actor.advance(16ms) /* already measured: no wait for the page */;
    ASSERT_EQ(sheet.progressAnimations.size(), 3u);
    EXPECT_EQ(sheet.progressAnimations[2].to, 1);

    // Delivered after the reopening on purpose. The completion belongs to a transition that has
    // been replaced, and acting on it would unmount the page the user has just opened again.
    finish(1);  // the close's late completion
    EXPECT_EQ(transition.pageID(), "a") << "a stale close never unmounts the reopened page";
    finish(2);
    actor.advance(1s);
    expectSettled();
}

TEST_F(PageTransitionTest, openingAnotherPageWhileOneClosesOpensThatOneFromWhereItIs) {
    openFully("a");
    openConversation(std::nullopt);

    openConversation("b");
    EXPECT_EQ(transition.pageID(), "b");
    EXPECT_EQ(transition.pageHeight(), 0) << "the new page measures itself";
    // The parts already count 3 from the first page, so it is the new height that releases the
    // wait.
    pageLaysOut(380);
    actor.advance(16ms);
    ASSERT_EQ(sheet.progressAnimations.size(), 3u);
    EXPECT_EQ(sheet.progressAnimations[2].to, 1);
    finish(1);
    finish(2);
    actor.advance(1s);
    EXPECT_EQ(transition.pageID(), "b");
    expectSettled();
}

TEST_F(PageTransitionTest, aNewerTransitionSilencesTheLateStepsOfAnOlderOne) {
    openConversation("a");
    pageLaysOut();
    openConversation(std::nullopt);  // closed before it ever animated
    // Covers the settling pause, all 40 checks and the reveal fallback, so a step of the cancelled
    // opening would have had time to show itself.
    actor.advance(1s);
    EXPECT_EQ(sheet.progressAnimations.size(), 1u) << "only the close animates";
    EXPECT_TRUE(sheet.revealAnimations.empty() || !sheet.revealAnimations.back().to);
    // The opening never reached its animation, so index 0 is the close here.
    finish(0);
    EXPECT_FALSE(transition.pageID());
    expectSettled();
}

TEST_F(PageTransitionTest, anotherSessionReplacesAnOpenPageAtOnce) {
    openFully("a");
    actor.advance(1s);
    const auto asked = sheet.progressAnimations.size();

    openConversation("b");
    EXPECT_EQ(transition.pageID(), "b");
    EXPECT_TRUE(transition.revealed());
    EXPECT_FALSE(transition.travelling());
    // The new page never reports a height, but even an unmeasured one would begin to morph after
    // 336 ms, so a second without a new request shows that none was started.
    actor.advance(1s);
    EXPECT_EQ(sheet.progressAnimations.size(), asked) << "no morph";
    expectSettled();
}

TEST_F(PageTransitionTest, collapsingThePanelRemovesThePageWithoutAnimation) {
    openFully("a");
    // Set before the conversation closes, since the same change in an expanded panel would shrink
    // the page with an animation.
    sheet.shownPresentation = Sheet::Presentation::collapsed;
    openConversation(std::nullopt);
    EXPECT_FALSE(transition.pageID());
    EXPECT_EQ(transition.pageProgress(), 0);
    EXPECT_TRUE(transition.revealed());
    // The one request is the opening's; the removal adds none.
    EXPECT_EQ(sheet.progressAnimations.size(), 1u);
    actor.advance(1s);
    EXPECT_FALSE(transition.pageID());
}

TEST_F(PageTransitionTest, anOpenConversationIsAdoptedFullyOpenOnlyIntoAnExpandedPanel) {
    sheet.open = "a";
    sheet.shownPresentation = Sheet::Presentation::peeking;
    transition.adoptOpenConversation();
    EXPECT_FALSE(transition.pageID());

    sheet.shownPresentation = Sheet::Presentation::expanded;
    sheet.open = "gone";
    transition.adoptOpenConversation();
    EXPECT_FALSE(transition.pageID()) << "no session under it";

    sheet.open = "a";
    const auto generation = transition.morphGeneration();
    transition.adoptOpenConversation();
    EXPECT_EQ(transition.pageID(), "a");
    // Adopting mounts the page at its end state without beginning a transition, so the generation
    // that tells newer transitions from older ones stays the same.
    EXPECT_EQ(transition.morphGeneration(), generation);
    expectSettled();

    sheet.open = "b";
    transition.adoptOpenConversation();
    EXPECT_EQ(transition.pageID(), "a") << "not while a page is mounted";
    EXPECT_TRUE(sheet.progressAnimations.empty());
}

}  // namespace
