// The panel sheet's card-to-page morph in the notch column offscreen, over a
// real view model and store: a clicked row's card grows into its page and
// shrinks back, with the list fading under it, and a conversation reopened
// while it closes opens again and leaves a list that still takes clicks.
// The animation clock stands still; the tests move the morph's spring and
// the main actor's virtual clock themselves. With BRIMLATCH_SHOT_DIR set, a
// picture of the morph on its way is written there.
#include <gtest/gtest.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "UI/Morph/MorphFigures.hpp"
#include "UI/Morph/PageTransitionDriver.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Notch/NotchContainerScene.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;

namespace {

// The fixture builds the whole column over a world with two sessions, "brim" and "latch", and
// opens the panel before the test body runs. No animation moves unless a test calls spring(),
// still.move() or the actor's advance(), so a morph can be stopped partway and its values compared
// exactly.
class SheetMorph : public ::testing::Test {
  protected:
    SheetMorph() {
        desk.model->setHoldOpen(true);
        settle();
        // The opened column's content fades in before anything is clicked.
        still.move(2000);
        settle();
    }

    // The lookup uses EXPECT because an ASSERT cannot return from a function that yields a
    // reference.
    latch::PageTransitionDriver& transition() {
        auto* found = scene.find<latch::PageTransitionDriver>("pageTransition");
        EXPECT_NE(found, nullptr);
        return *found;
    }
    /// Moves the morph's spring on by `seconds`.
    void spring(double seconds) {
        // The spring is handed a running total, not the step: spring(0.12) followed by spring(5)
        // passes 0.12 and then 5.12. It reads nothing else here, so progress stays put between
        // calls.
        clock += seconds;
        transition().progressSpring().advance(clock);
    }
    /// The page measures itself and the opening waits its settling pause.
    void pageLaysOut() {
        settle();
        // The pause runs on the actor's virtual clock and is crossed in five steps of 8 ms, 40 ms
        // in all, rather than one jump. This must come before the first spring() of an opening, or
        // the page has neither its height nor its start.
        for (int step = 0; step < 5; ++step) {
            desk.world.advance(8ms);
        }
    }
    QQuickItem* row(const std::string& id) {
        // All rows share one object name, so the session is told apart by the id in the row's
        // entry map. An id without a row fails the test and gives null.
        for (auto* item : scene.all("sessionRow")) {
            if (item->property("entry").toMap()["id"].toString().toStdString() == id) {
                return item;
            }
        }
        ADD_FAILURE() << "no row " << id;
        return nullptr;
    }
    void click(QQuickItem* item) {
        // Aimed where the row is drawn, not where it was made.
        scene.layOut();
        // The point is taken after the layout pass, since a row that has moved would otherwise be
        // clicked at its old place. Press and release share it, which makes the pair a click and
        // not a drag.
        const QPointF at = centreOf(item);
        scene.mouse(QEvent::MouseButtonPress, at);
        scene.mouse(QEvent::MouseButtonRelease, at);
    }
    QQuickItem* one(const char* name) {
        const auto found = scene.all(name);
        EXPECT_EQ(found.size(), 1) << name;
        // With several matches the failure is recorded and the first is still returned; with none
        // the result is null.
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem* list() { return scene.find("sheetBody"); }
    QQuickItem* travellers() { return scene.find("morphTravellers"); }
    /// A named item of the mounted page.
    QQuickItem* inPage(const char* name) {
        // The page is looked up afresh on each call, because it is mounted and unmounted as
        // conversations open and close.
        auto* page = one("cardMorph");
        auto* found = page ? page->findChild<QQuickItem*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    /// A named part inside the row of `id`.
    QQuickItem* partOf(const std::string& id, const char* name) {
        auto* card = row(id);
        // Unlike inPage(), a part missing from an existing row gives null without recording a
        // failure.
        return card ? card->findChild<QQuickItem*>(name) : nullptr;
    }
    const std::optional<std::string>& open() const { return desk.world.store.openConversationID(); }

    // The order of these members matters: the animation clock is stilled before anything that
    // could animate exists, and the scene is built on the desk's bridge, so it comes after the
    // desk and is destroyed before it.
    StillAnimationClock still;
    Desk desk;
    NotchContainerScene scene{*desk.bridge};
    // Seconds the spring has been moved on in total since the test began.
    double clock = 0;
};

}  // namespace

TEST_F(SheetMorph, aClickedRowGrowsIntoItsPageAndShrinksBackIntoTheList) {
    ASSERT_EQ(scene.all("sessionRow").size(), 2);
    click(row("brim"));
    EXPECT_EQ(open(), "brim");
    EXPECT_EQ(transition().pageID(), "brim");
    EXPECT_EQ(scene.all("cardMorph").size(), 1) << "mounted at once";
    EXPECT_TRUE(transition().travelling()) << "the row's frame and parts were recorded";
    // Mounting and recording happen within the click itself, while progress waits at 0 for the
    // page to be measured.
    EXPECT_EQ(transition().progress(), 0);

    pageLaysOut();
    const double pageHeight = inPage("conversationPage")->height();
    EXPECT_GT(pageHeight, 160);
    EXPECT_EQ(transition().pageHeight(), pageHeight);
    spring(0.12);
    const double p = transition().progress();
    // The checks that follow only mean something partway, so a spring already at either end stops
    // the test here.
    ASSERT_GT(p, 0.05);
    ASSERT_LT(p, 0.95);
    EXPECT_TRUE(travellers()->isVisible());
    EXPECT_EQ(partOf("brim", "cardTitle")->opacity(), 0) << "its copy is in flight";
    EXPECT_EQ(partOf("latch", "cardTitle")->opacity(), 1);
    EXPECT_EQ(inPage("pageTitle")->opacity(), 0);
    EXPECT_TRUE(inPage("morphOutline")->isVisible());
    EXPECT_DOUBLE_EQ(inPage("morphOutline")->opacity(), latch::MorphFigures::outlineOpacity(p));
    // The page grows out of the row: its clip started at the row's frame.
    const QRectF card = row("brim")->mapRectToItem(
        scene.find("NotchSheet"), QRectF(0, 0, row("brim")->width(), row("brim")->height()));
    // The row is mapped into the sheet's coordinates first, because the outline keeps its card
    // rectangle in those.
    EXPECT_EQ(inPage("morphOutline")->property("card").toRectF(), card);
    // The sheet's height moves from the list's to the page's.
    const double listHeight = list()->implicitHeight();
    // The height is a straight blend by progress. With a list of 200, a page of 400 and p at 0.25
    // it would be 200 + 200 * 0.25 = 250.
    EXPECT_NEAR(scene.find("NotchSheet")->height(), listHeight + (pageHeight - listHeight) * p,
                1e-9);
    EXPECT_FALSE(list()->isEnabled());
    scene.grab("notch-card-to-page");

    // Five more seconds take the spring to rest, where progress is exactly 1 and not merely near
    // it.
    spring(5);
    EXPECT_EQ(transition().progress(), 1);
    EXPECT_FALSE(transition().travelling()) << "the parts landed";
    EXPECT_FALSE(travellers()->isVisible());
    EXPECT_EQ(inPage("pageTitle")->opacity(), 1);
    EXPECT_EQ(partOf("brim", "cardTitle")->opacity(), 1);
    EXPECT_EQ(list()->opacity(), 0);
    EXPECT_EQ(scene.find("NotchSheet")->height(), pageHeight);

    desk.world.store.setOpenConversationID(std::nullopt);
    // The store no longer names an open conversation, yet the driver keeps its page id until the
    // spring is back at 0; only then is the page unmounted and the list enabled again.
    EXPECT_EQ(transition().pageID(), "brim") << "mounted while it shrinks";
    spring(0.1);
    EXPECT_GT(transition().progress(), 0);
    EXPECT_LT(transition().progress(), 1);
    spring(5);
    EXPECT_EQ(transition().pageID(), "");
    EXPECT_TRUE(scene.all("cardMorph").isEmpty()) << "unmounted";
    EXPECT_EQ(list()->opacity(), 1);
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_EQ(scene.find("NotchSheet")->height(), listHeight);
}

TEST_F(SheetMorph, theListIsOpaqueUpToATenthAndGoneFromSixTenths) {
    click(row("latch"));
    pageLaysOut();
    bool sawOpaque = false, sawGone = false;
    // Steps of 0.01 s are fine enough to land in each of the three ranges. The cap of 40 steps,
    // 0.4 s in all, ends the loop even if progress never gets to 1.
    for (int step = 0; step < 40 && transition().progress() < 1; ++step) {
        spring(0.01);
        const double p = transition().progress();
        const double opacity = list()->opacity();
        if (p <= 0.1) {
            EXPECT_EQ(opacity, 1) << p;
            // A progress still at 0 does not count, so the flag proves the list was opaque after
            // the morph had really begun.
            sawOpaque = sawOpaque || p > 0;
        } else if (p >= 0.6) {
            EXPECT_EQ(opacity, 0) << p;
            sawGone = true;
        } else {
            // Between the two limits the opacity must follow the shared curve and stay strictly
            // inside 0 and 1.
            EXPECT_DOUBLE_EQ(opacity, latch::MorphFigures::listOpacity(p)) << p;
            EXPECT_GT(opacity, 0);
            EXPECT_LT(opacity, 1);
        }
    }
    EXPECT_TRUE(sawOpaque);
    EXPECT_TRUE(sawGone);
}

TEST_F(SheetMorph, underReduceMotionThePageFadesWithoutSurfaceOutlineOrTravellers) {
    // Set before the click, so the opening starts out under reduced motion and records no parts to
    // fly.
    scene.setReduceMotion(true);
    click(row("brim"));
    EXPECT_FALSE(transition().travelling());
    pageLaysOut();
    // No spring() has run yet, so the reveal comes with the start of the fade and not with its
    // end.
    EXPECT_TRUE(transition().revealed()) << "revealed as the fade starts";
    auto* page = inPage("morphPage");
    EXPECT_DOUBLE_EQ(page->opacity(), transition().progress());
    EXPECT_FALSE(page->clip());
    EXPECT_FALSE(inPage("morphSurface")->isVisible());
    EXPECT_FALSE(inPage("morphOutline")->isVisible());
    EXPECT_FALSE(travellers()->isVisible());
    EXPECT_EQ(partOf("brim", "cardTitle")->opacity(), 1) << "nothing of the card flies";
    EXPECT_EQ(inPage("pageTitle")->opacity(), 1);
}

TEST_F(SheetMorph, reopenedWhileClosingItOpensAgainAndTheListStillTakesClicksAfterwards) {
    click(row("brim"));
    pageLaysOut();
    spring(5);
    // Lets whatever the opening still has waiting on the actor run out before the close begins.
    desk.world.advance(1s);

    desk.world.store.setOpenConversationID(std::nullopt);
    spring(0.15);
    const double reached = transition().progress();
    ASSERT_GT(reached, 0.05);
    ASSERT_LT(reached, 0.95);

    desk.world.store.setOpenConversationID("brim");
    // Exact equality holds because reopening alone does not move the spring; a restart from 0 or a
    // jump to 1 would show here.
    EXPECT_EQ(transition().progress(), reached) << "restarts from where the close got to";
    // The second opening goes through the same layout and pause as the first.
    pageLaysOut();
    spring(5);
    desk.world.advance(1s);
    EXPECT_EQ(transition().progress(), 1);
    EXPECT_EQ(list()->opacity(), 0);

    desk.world.store.setOpenConversationID(std::nullopt);
    spring(5);
    EXPECT_TRUE(scene.all("cardMorph").isEmpty());
    ASSERT_TRUE(list()->isEnabled()) << "the list is not frozen";
    // The other row is clicked, so the new page id cannot be left over from the conversation just
    // closed.
    click(row("latch"));
    EXPECT_EQ(open(), "latch");
    EXPECT_EQ(transition().pageID(), "latch");
}

TEST_F(SheetMorph, aTitleOtherSessionsShareTravelsWithItsBranch) {
    Session other;
    other.id = "other";
    // The folder ends in "brim" like the title of the session already listed, so the title alone
    // would not tell the two apart and the branch is added: "brim" with "fix" gives the wording
    // checked below.
    other.cwd = "/elsewhere/brim";
    other.gitBranch = "fix";
    other.status = SessionStatus::working();
    other.terminal.tty = "pts/2";
    other.startedAt = other.updatedAt = currentDate();
    desk.world.store.upsert(std::move(other), true, SessionStore::Admission::immediate);
    settle();
    // The sheet grows to take the new row on the actor's clock; until then
    // the row lies below the sheet's edge. The row fades in on the
    // animation clock.
    desk.world.advance(1s);
    still.move(1000);
    settle();

    click(row("other"));
    pageLaysOut();
    // A short step leaves the morph on its way, as the travellers are hidden once they land.
    spring(0.1);
    ASSERT_TRUE(travellers()->isVisible());
    EXPECT_EQ(travellers()->property("title").toString(), QString::fromUtf8("brim \u00b7 fix"));
    // The flying copy and the page's own title carry the same words, so the text does not change
    // on landing.
    EXPECT_EQ(inPage("pageTitleText")->property("text"), travellers()->property("title"));
}

TEST_F(SheetMorph, aClickedSpotlightCardOpensItsPageOverTheFullList) {
    // The fixture holds the panel open on the full list. That hold is dropped first, so that the
    // announcement can open the panel on its spotlight card instead.
    desk.model->setHoldOpen(false);
    desk.model->announce(desk.world.eventOf("brim"));
    desk.world.advance(NotchViewModel::gatheringDelay);
    desk.model->openAnnouncement();
    settle();
    const auto cards = scene.all("spotlightCard");
    ASSERT_EQ(cards.size(), 1);
    click(cards.first());
    EXPECT_EQ(open(), "brim");
    EXPECT_TRUE(scene.all("spotlightCard").isEmpty()) << "the full list shows";
    EXPECT_EQ(transition().pageID(), "brim");
    EXPECT_EQ(scene.all("cardMorph").size(), 1);
}

// This one does without the fixture, which builds its scene before the test body runs; here the
// conversation has to be open before the scene exists.
TEST(SheetMorphAdoption, aSheetBuiltOverAnOpenConversationShowsItsPageFullyOpenAtOnce) {
    StillAnimationClock still;
    Desk desk;
    desk.model->setHoldOpen(true);
    desk.world.store.setOpenConversationID("brim");
    NotchContainerScene scene(*desk.bridge);
    auto* transition = scene.find<latch::PageTransitionDriver>("pageTransition");
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->pageID(), "brim");
    EXPECT_EQ(transition->progress(), 1) << "no transition runs";
    EXPECT_FALSE(transition->travelling());
    EXPECT_TRUE(transition->revealed());
    EXPECT_EQ(scene.find("sheetBody")->opacity(), 0);
}

TEST_F(SheetMorph, collapsingThePanelRemovesAnOpenPageAtOnce) {
    click(row("brim"));
    pageLaysOut();
    spring(5);
    ASSERT_EQ(transition().progress(), 1);
    // Dropping the hold collapses the panel, which also clears the store's open conversation. No
    // spring() follows, so the page must go within this call, unlike a close made through the
    // store.
    desk.model->setHoldOpen(false);
    ASSERT_EQ(desk.model->presentation(), PanelPresentation::collapsed);
    EXPECT_EQ(open(), std::nullopt);
    EXPECT_EQ(transition().pageID(), "") << "without a closing animation";
    EXPECT_EQ(transition().progress(), 0);
    EXPECT_TRUE(scene.all("cardMorph").isEmpty());
}
