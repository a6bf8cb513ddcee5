// The notch column offscreen over a real view model, store and coordinator on
// the virtual clock: the collapsed bar's marks and menu, the press swell, what
// the sheet shows, and the halo drawn over the bar. With BRIMLATCH_SHOT_DIR
// set, the pictures are also written there for people to look at.
#include <gtest/gtest.h>
#include <QAbstractItemModel>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Shell/AppServices.hpp"
#include "UI/Halo/BarHaloView.hpp"
#include "UI/Latch/SpringDriver.hpp"
#include "UI/Notch/BarHaloSlot.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/UI/Notch/NotchContainerScene.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

// Spring settings as a driver exposes them: the response in seconds and the damping fraction,
// where 1 is critically damped and less than 1 overshoots.
struct Motion {
    double response;
    double damping;
};

/// The spring a driver of the column was last moved with, and where to.
struct Moved {
    Motion spring;
    double target;
};

// Finds the driver by object name and reads the spring and target it holds now, not how far it has
// moved, so the result does not depend on real time. A name that matches nothing is recorded as a
// failure and gives zeros; the test then goes on, and a comparison with a target of 0 would still
// pass beside the recorded failure.
Moved movedOf(NotchContainerScene& scene, const char* driver) {
    auto* spring = scene.find<QObject>(driver);
    if (!spring) {
        ADD_FAILURE() << driver;
        return {};
    }
    return {
        {spring->property("response").toDouble(), spring->property("dampingFraction").toDouble()},
        spring->property("target").toDouble()};
}

// Reads where the swell is heading rather than its present scale, so a test need not wait for the
// spring. The axis must be the name of an object in the scene.
double swellTarget(NotchContainerScene& scene, const char* axis) {
    return scene.find<QObject>(axis)->property("target").toDouble();
}

}  // namespace

// Runs the same closed column at three bar heights. The desk has a Claude and a Codex session,
// which gives two marks, and both must take the size paired with the height: 32 gives 20, 24 gives
// 18 and 15 gives 13.
TEST(NotchContainer, theCollapsedBarsMarksFollowTheBarHeight) {
    for (const auto& [bar, size] : {std::pair{32.0, 20.0}, {24.0, 18.0}, {15.0, 13.0}}) {
        // The bar height goes into the model when it is made, so a new height needs a new desk.
        // The desk is declared before the scene so that the scene is destroyed first, while the
        // bridge it displays is still alive.
        Desk desk(bar);
        NotchContainerScene scene(*desk.bridge);
        const auto marks = scene.all("mark");
        ASSERT_EQ(marks.size(), 2) << bar;
        for (auto* mark : marks) {
            EXPECT_EQ(mark->width(), size) << bar;
            EXPECT_EQ(mark->height(), size) << bar;
        }
        // Only the asking session's group shows a badge.
        EXPECT_EQ(scene.all("waitingBadge").size(), 1) << bar;
        // Closed, the column is as wide as the model says the resting bar is, and the sheet takes
        // no height under it.
        EXPECT_EQ(scene.find("column")->width(), desk.model->collapsedWidth());
        EXPECT_EQ(scene.find("sheetFrame")->height(), 0);
    }
}

// Goes through the menu twice, because the same entry changes its text and its effect: the first
// choice starts a snooze in the coordinator, the second ends it.
TEST(NotchContainer, theBarMenuStopsASnoozeOnlyWhileOneRuns) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    auto* bar = scene.find("collapsedBar");
    EXPECT_FALSE(scene.find("snoozeMoon")->isVisible());

    scene.mouse(QEvent::MouseButtonPress, centreOf(bar), Qt::RightButton);
    scene.mouse(QEvent::MouseButtonRelease, centreOf(bar), Qt::RightButton);
    // The menu's entries are made as it opens.
    auto* item = scene.all("snoozeItem").value(0);
    // On an empty list value(0) gives null, so a menu that did not open fails here instead of
    // being dereferenced below.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), "Snooze for 15 Minutes");
    // Emits the entry's signal directly, so the test does not depend on where the menu places the
    // entry.
    QMetaObject::invokeMethod(item, "triggered");
    settle();
    ASSERT_TRUE(desk.world.coordinator.snoozedUntil().has_value());
    EXPECT_TRUE(scene.find("snoozeMoon")->isVisible());
    // Closes the menu so that the next right click opens it anew, with the entry made for a snooze
    // that is now running.
    scene.find<QObject>("barMenu")->setProperty("visible", false);
    settle();

    scene.mouse(QEvent::MouseButtonPress, centreOf(bar), Qt::RightButton);
    scene.mouse(QEvent::MouseButtonRelease, centreOf(bar), Qt::RightButton);
    item = scene.all("snoozeItem").value(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), "Stop Snoozing");
    ASSERT_EQ(scene.all("settingsItem").size(), 1);
    EXPECT_EQ(scene.all("settingsItem")[0]->property("text").toString(), "Settings…");
    QMetaObject::invokeMethod(item, "triggered");
    settle();
    // No end time at all is what "not snoozing" means to the coordinator; an end time in the past
    // would fail here.
    EXPECT_EQ(desk.world.coordinator.snoozedUntil(), std::nullopt);
    EXPECT_FALSE(scene.find("barMenu")->isVisible());
}

// Supplies the tray's choices through the shared AppServices hook, checks how the bar's menu lists
// and runs them, then has the hook return nothing, as when a tray shows them itself.
TEST(NotchContainer, withoutATrayTheBarMenuOffersTheTrayChoicesAndDisablesWhatCannotAct) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    auto* bar = scene.find("collapsedBar");
    std::vector<std::string> chosen;
    bool trayShown = false;
    // The hook reads trayShown and writes to chosen by reference, so the test can change its
    // answer later without installing it again.
    AppServices::trayChoices() = [&] {
        std::vector<MenuChoice> choices;
        // With a tray shown the list comes back empty, and the menu is left with its own entries.
        if (!trayShown) {
            for (const auto& [title, checked] : {std::pair{"Install Claude Code Hooks…", false},
                                                 {"Privacy Mode", true},
                                                 {"Quit Brimlatch", false}}) {
                // The title is captured by copy because the loop's variable ends with its pass,
                // while the action runs later, when the entry is chosen. The list of chosen titles
                // outlives the menu's use of it and is captured by reference.
                choices.push_back(
                    {title, true, checked, [&chosen, title] { chosen.push_back(title); }});
            }
        }
        return choices;
    };
    auto openMenu = [&] {
        scene.mouse(QEvent::MouseButtonPress, centreOf(bar), Qt::RightButton);
        scene.mouse(QEvent::MouseButtonRelease, centreOf(bar), Qt::RightButton);
    };
    struct Entry {
        std::string text;
        bool enabled;
        bool checked;
    };
    // Collects what the menu shows now as plain values, which stay readable after the menu closes.
    // The settings entry is put first, so it has index 0 and the tray's choices follow from index
    // 1.
    auto entries = [&] {
        std::vector<Entry> shown;
        for (auto* item : scene.all("settingsItem") + scene.all("trayItem")) {
            shown.push_back({item->property("text").toString().toStdString(),
                             item->property("enabled").toBool(),
                             item->property("checked").toBool()});
        }
        return shown;
    };

    openMenu();
    auto shown = entries();
    // One settings entry and three choices from the hook. The assertion also guards the fixed
    // indices used below.
    ASSERT_EQ(shown.size(), 4u);
    // No settings window is registered: its item cannot act.
    EXPECT_EQ(shown[0].text, "Settings…");
    EXPECT_FALSE(shown[0].enabled);
    EXPECT_EQ(shown[1].text, "Install Claude Code Hooks…");
    EXPECT_EQ(shown[2].text, "Privacy Mode");
    EXPECT_TRUE(shown[2].checked);
    EXPECT_EQ(shown[3].text, "Quit Brimlatch");
    // Starts at the second entry, since the settings entry is the one expected to be disabled.
    for (const auto& entry : std::vector(shown.begin() + 1, shown.end())) {
        EXPECT_TRUE(entry.enabled) << entry.text;
    }
    // The menu is as wide as its widest choice.
    EXPECT_GE(scene.find("barMenu")->width(), scene.all("trayItem")[0]->implicitWidth());
    // Index 1 among the tray's entries alone is "Privacy Mode"; the same entry has index 2 in the
    // list above, which counts the settings entry too.
    QMetaObject::invokeMethod(scene.all("trayItem")[1], "triggered");
    settle();
    // Compares the whole list, so it also shows that the choice ran once and that no other choice
    // ran with it.
    EXPECT_EQ(chosen, (std::vector<std::string>{"Privacy Mode"}));
    EXPECT_FALSE(scene.find("barMenu")->isVisible());

    // Once a tray shows them, the bar's menu is its own again.
    trayShown = true;
    // Opening the menu again asks the hook again. A menu that kept the choices from its first
    // opening would still show three of them here.
    openMenu();
    EXPECT_TRUE(scene.all("trayItem").isEmpty());
    EXPECT_EQ(scene.all("settingsItem").size(), 1);
    scene.find<QObject>("barMenu")->setProperty("visible", false);
    settle();
    // The hook outlives this test and captures its local variables by reference, so it has to be
    // cleared before they go out of scope.
    AppServices::trayChoices() = nullptr;
}

// Follows the swell's target through rest, hover, press and release: 1, then 1.2 on both axes,
// then 0.94 by 0.85, then 1 again.
TEST(NotchContainer, theBarGivesWayWhenPressedAndSwellsUnderThePointer) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    auto* bar = scene.find("collapsedBar");
    EXPECT_EQ(swellTarget(scene, "swellX"), 1);

    // Hovering is set on the model and the virtual clock is not advanced, so the swell has to
    // answer at once, without waiting for the hover delay that opens the panel.
    desk.model->setHovering(true);
    settle();
    EXPECT_EQ(swellTarget(scene, "swellX"), 1.2);
    EXPECT_EQ(swellTarget(scene, "swellY"), 1.2);
    EXPECT_NEAR(scene.find<QObject>("swellY")->property("response").toDouble(), 0.68, 1e-9);

    // The model still counts as hovered, so the press has to win over the hover's 1.2. The bar
    // gives way more in height than in width, and the response drops from 0.68 s to 0.216 s, about
    // a third.
    scene.mouse(QEvent::MouseButtonPress, centreOf(bar));
    EXPECT_EQ(swellTarget(scene, "swellX"), 0.94);
    EXPECT_EQ(swellTarget(scene, "swellY"), 0.85);
    EXPECT_EQ(scene.find<QObject>("swellY")->property("response").toDouble(), 0.216);
    // The click opens the panel, and an open bar does not swell.
    scene.mouse(QEvent::MouseButtonRelease, centreOf(bar));
    EXPECT_EQ(desk.model->presentation(), PanelPresentation::expanded);
    EXPECT_EQ(swellTarget(scene, "swellX"), 1);
}

// Applies hover and press together, which would otherwise ask for 1.2 and 0.94. A target of 1
// shows that no swell was requested, and a value of 1 that none was under way.
TEST(NotchContainer, underReduceMotionTheBarNeverSwells) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    scene.setReduceMotion(true);
    auto* bar = scene.find("collapsedBar");
    auto* swellX = scene.find<QObject>("swellX");
    desk.model->setHovering(true);
    scene.mouse(QEvent::MouseButtonPress, centreOf(bar));
    EXPECT_EQ(swellX->property("value").toDouble(), 1);
    EXPECT_EQ(swellX->property("target").toDouble(), 1);
    EXPECT_EQ(scene.find<QObject>("swellY")->property("value").toDouble(), 1);
    scene.mouse(QEvent::MouseButtonRelease, centreOf(bar));
    scene.setReduceMotion(false);
}

// Raises a usage warning while the desk's Claude session is asking, so both have a claim on the
// one peek.
TEST(NotchContainer, aUsageNoticeTakesThePeekBeforeTheAskingSession) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    QuotaWindow window;
    window.id = "weekly";
    window.displayName = "weekly";
    window.usagePercent = 91;
    desk.world.coordinator.announceUsageWarning(UsageProvider::claude, window);
    // The warning reaches the model through work queued on the actor; it has to run before the
    // views can settle on the result.
    desk.world.actor.runPending();
    settle();
    ASSERT_EQ(desk.model->presentation(), PanelPresentation::peeking);
    // Proves that a session still calls for the user. Without this, the notice could be showing
    // merely because nothing competed with it.
    ASSERT_TRUE(desk.world.store.attentionSession().has_value());
    EXPECT_TRUE(scene.find("usageNotice")->isVisible());
    EXPECT_FALSE(scene.find("attentionPeek")->isVisible());
}

// Reads the peek's content from the item itself while the panel is closed, then changes the
// session in the store and reads the same item again.
TEST(NotchContainer, thePeekIsOfTheSessionThatCallsForTheUserAndSpansTheSheet) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    // The sheet is made on the panel's first opening and kept once closed.
    EXPECT_FALSE(scene.find("attentionPeek"));
    desk.model->setHoldOpen(true);
    settle();
    desk.model->setHoldOpen(false);
    settle();
    ASSERT_EQ(desk.model->presentation(), PanelPresentation::collapsed);
    auto* peek = scene.find("attentionPeek");
    ASSERT_TRUE(peek);
    const QVariantMap content = peek->property("content").toMap();
    EXPECT_EQ(content.value("folder"), "brim");
    EXPECT_EQ(content.value("headline"), "Run ls");
    EXPECT_EQ(content.value("badgeWord"), "Needs you");
    EXPECT_TRUE(content.value("isLit").toBool());

    // The session's request changes: so does its peek.
    desk.world.add("brim", ViewModelWorld::question());
    settle();
    EXPECT_EQ(peek->property("content").toMap().value("headline"), "Which one?");
    EXPECT_EQ(peek->property("content").toMap().value("badgeWord"), "Question");
    auto* sheet = scene.find("NotchSheet");
    ASSERT_TRUE(sheet);
    // The sheet is set in from the column by its x on either side, and the peek takes both insets
    // back. With an inset of 12, for instance, a sheet 736 wide goes with a peek of 736 + 24 =
    // 760.
    EXPECT_DOUBLE_EQ(peek->width(), sheet->width() + 2 * sheet->x());
}

// Adds three questions to the desk's two sessions, which makes four asking and one working. Three
// get cards, and the row must account for the two left over while its label counts all five.
TEST(NotchContainer, aSpotlightOfFourShowsThreeCardsAndTheRowToTheRest) {
    Desk desk;
    for (const auto* id : {"c", "d", "e"}) {
        desk.world.add(id, ViewModelWorld::question());
    }
    NotchContainerScene scene(*desk.bridge);
    for (const auto* id : {"brim", "c", "d", "e"}) {
        desk.model->announce(desk.world.eventOf(id));
    }
    // Announcements made before the gathering delay runs out are collected together, so opening
    // now shows the four as one spotlight.
    desk.world.advance(NotchViewModel::gatheringDelay);
    desk.model->openAnnouncement();
    settle();
    ASSERT_EQ(desk.model->presentation(), PanelPresentation::expanded);
    EXPECT_EQ(scene.all("spotlightCard").size(), 3);
    auto* row = scene.find("showAllRow");
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->property("label").toString(), "Show all 5 sessions");
    // The fourth asking session waits; the Codex one works.
    auto* tally = row->property("tally").value<QAbstractItemModel*>();
    ASSERT_TRUE(tally);
    ASSERT_EQ(tally->rowCount(), 2);
    // The tally numbers its roles itself, so the number is looked up from the name that QML uses.
    const auto counter = [&](int at, const QByteArray& role) {
        return tally->data(tally->index(at, 0), tally->roleNames().key(role));
    };
    EXPECT_EQ(counter(0, "word").toString(), "waiting");
    EXPECT_EQ(counter(0, "count").toInt(), 1);
    EXPECT_EQ(counter(1, "word").toString(), "working");
    EXPECT_TRUE(scene.find("countsWorded")->isVisible());
    EXPECT_GT(scene.find("sheetFrame")->height(), 0);
    scene.grab("notch-spotlight");

    // Too narrow for the words: the numbers stand beside their dots.
    row->setWidth(260);
    settle();
    EXPECT_FALSE(scene.find("countsWorded")->isVisible());
    EXPECT_TRUE(scene.find("countsNumbers")->isVisible());
}

// Plays a halo for one session and clicks it at a place the resting bar does not cover, so the
// click has to be taken by the halo.
TEST(NotchContainer, aClickOnThePlayingHaloOpensASpotlightOfItsSessions) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    desk.model->announce(desk.world.eventOf("brim"));
    desk.world.advance(NotchViewModel::gatheringDelay);
    // The halo's plan is worked out in the background and has to be drained first; the 500 ms that
    // follow then bring the halo into its play.
    desk.world.actor.drainBackground();
    desk.world.advance(std::chrono::milliseconds(500));
    settle();
    auto* view = scene.find<halo::BarHaloSlot>("haloSlot")->view();
    ASSERT_NE(view, nullptr);
    // Beside the resting bar, on the opened body: the halo's own.
    const QPointF body = view->mapToScene({view->width() / 2 - 185 / 2 - 120, 10});
    // In the line above, 185 / 2 is whole-number division and gives 92. In a view 533 points wide
    // the point is at 266.5 − 92 − 120 = 54.5 across and 10 down.
    scene.mouse(QEvent::MouseButtonPress, body);
    scene.mouse(QEvent::MouseButtonRelease, body);
    EXPECT_EQ(desk.model->presentation(), PanelPresentation::expanded);
    // The spotlight holds just the announced session; the working Codex one was not announced and
    // stays out.
    EXPECT_EQ(desk.model->sheetContent(), (SheetContent{SheetContent::spotlight{{"brim"}}}));
}

// Takes three pictures from one scene and samples single pixels in them, so the checks run whether
// or not the pictures are written out.
TEST(NotchContainer, picturesOfTheBarTheOpenSheetAndAHaloMidPlay) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    const auto collapsed = scene.grab("notch-collapsed");
    auto* column = scene.find("column");
    const QPointF barMiddle = column->mapToScene({column->width() / 2, 16});
    // The bar is the sheet's near-black; the window around it is not.
    EXPECT_LT(qGray(collapsed.pixel(barMiddle.toPoint())), 40);
    // The window's colour of 90, 110, 140 has a grey value of 107, so the two limits of 40 and 80
    // keep bar and background well apart.
    EXPECT_GT(qGray(collapsed.pixel(5, 5)), 80);

    desk.model->setHoldOpen(true);
    settle();
    EXPECT_EQ(scene.all("sessionRow").size(), 2);
    const auto open = scene.grab("notch-open");
    // The working card's tile is dark, clear of its mark and words (the
    // asking card's tile is lit).
    QQuickItem* working = nullptr;
    // Finds the row by its session's id, so the check does not depend on the order in which the
    // list sorts its rows.
    for (auto* row : scene.all("sessionRow")) {
        if (row->property("entry").toMap()["id"].toString() == "latch") {
            working = row;
        }
    }
    ASSERT_TRUE(working);
    EXPECT_LT(qGray(open.pixel(
                  working->mapToScene({working->width() / 2, working->height() - 6}).toPoint())),
              60);
    // The panel is closed again because the halo plays over the resting bar.
    desk.model->setHoldOpen(false);
    settle();

    desk.model->announce(desk.world.eventOf("brim"));
    desk.world.advance(NotchViewModel::gatheringDelay);
    settle();
    auto* slot = scene.find<halo::BarHaloSlot>("haloSlot");
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(slot->showsHalo());
    // Without its plan the halo would have nothing to draw; once it has one, 1200 ms on the
    // virtual clock bring it to its opened body.
    desk.world.actor.drainBackground();
    desk.world.advance(std::chrono::milliseconds(1200));
    const auto halo = scene.grab("notch-halo");
    // The opened body reaches 150 points beyond the housing on each side,
    // past the resting bar's ends, and drops below the bar.
    const QPointF opened = column->mapToScene({column->width() / 2 - 185 / 2 - 110, 40});
    // Makes sure the sampled point is really outside the resting bar: it lies 92 + 110 = 202
    // points from the middle, so half the bar must be less than that. Otherwise the bar itself
    // could supply the dark pixel.
    ASSERT_LT(column->width() / 2, 185 / 2 + 110);
    EXPECT_LT(qGray(halo.pixel(opened.toPoint())), 40);
}

// Opens and closes an animated column with Reduce Motion off and on. Width, sheet height and
// outline must be moved with the same spring in a given direction, or the parts of the column
// would drift apart.
TEST(NotchContainer, theColumnOpensAndClosesWithTheSpringOfEachWay) {
    // Open: response 0.68 s, damping 0.64; closed: 0.54 s, critically damped;
    // under Reduce Motion both ways take the short calm spring.
    struct Case {
        bool reduceMotion;
        Motion opening;
        Motion closing;
    };
    for (const auto& c :
         {Case{false, {0.68, 0.64}, {0.54, 1.0}}, Case{true, {0.2, 1.0}, {0.2, 1.0}}}) {
        SCOPED_TRACE(c.reduceMotion);
        Desk desk;
        // The last argument turns animation on. The scene's default makes the column jump, and the
        // drivers would not be moved with the springs compared here.
        NotchContainerScene scene(*desk.bridge, 900, 420, true);
        scene.setReduceMotion(c.reduceMotion);
        // Taken while the column is closed, as the width it has to return to.
        const double collapsedWidth = desk.model->collapsedWidth();

        desk.model->setHoldOpen(true);
        settle();
        ASSERT_NE(desk.model->presentation(), PanelPresentation::collapsed);
        ASSERT_GT(desk.model->sheetHeight(), 0);
        for (const auto* driver : {"widthSpring", "sheetSpring", "outlineSpring"}) {
            const auto moved = movedOf(scene, driver);
            EXPECT_NEAR(moved.spring.response, c.opening.response, 1e-9) << driver;
            EXPECT_NEAR(moved.spring.damping, c.opening.damping, 1e-9) << driver;
        }
        // 2 × 257 + 185 is narrower than the open column's least width.
        EXPECT_EQ(movedOf(scene, "widthSpring").target, 760);
        EXPECT_EQ(movedOf(scene, "sheetSpring").target, desk.model->sheetHeight());
        // The outline's target is not a length but a state: 1 for the open shape and 0 for the
        // bar's.
        EXPECT_EQ(movedOf(scene, "outlineSpring").target, 1);

        desk.model->setHoldOpen(false);
        settle();
        ASSERT_EQ(desk.model->presentation(), PanelPresentation::collapsed);
        for (const auto* driver : {"widthSpring", "sheetSpring", "outlineSpring"}) {
            const auto moved = movedOf(scene, driver);
            EXPECT_NEAR(moved.spring.response, c.closing.response, 1e-9) << driver;
            EXPECT_NEAR(moved.spring.damping, c.closing.damping, 1e-9) << driver;
        }
        EXPECT_EQ(movedOf(scene, "widthSpring").target, collapsedWidth);
        EXPECT_EQ(movedOf(scene, "sheetSpring").target, 0);
        EXPECT_EQ(movedOf(scene, "outlineSpring").target, 0);
        scene.setReduceMotion(false);
    }
}

// Reports two new heights for a sheet that is already open, one while the model has a spring in
// force and one after it has lapsed. The first has to be animated, the second has to land at once.
TEST(NotchContainer, theOpenSheetsHeightMovesWithTheModelsSpringOrJumps) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge, 900, 420, true);
    desk.model->setHoldOpen(true);
    settle();
    // Lets the opening's own movement run out on the virtual clock, so that the springs seen below
    // come from movesSheet and not from the opening.
    desk.world.advance(std::chrono::seconds(3));
    settle();
    auto* sheet = scene.find<QObject>("sheetSpring");
    const double before = desk.model->sheetHeight();

    // While the model grows the sheet, a new height takes its spring.
    desk.model->movesSheet({0.3, 0.9}, 1);
    desk.model->reportSheetHeight(before + 20);
    settle();
    ASSERT_EQ(desk.model->sheetHeight(), before + 20);
    auto moved = movedOf(scene, "sheetSpring");
    EXPECT_NEAR(moved.spring.response, 0.3, 1e-9);
    EXPECT_NEAR(moved.spring.damping, 0.9, 1e-9);
    EXPECT_EQ(moved.target, before + 20);
    EXPECT_TRUE(sheet->property("running").toBool());

    // Afterwards a change of height is a jump: the frame is there at once.
    desk.world.advance(std::chrono::seconds(2));
    desk.model->reportSheetHeight(before - 20);
    settle();
    ASSERT_EQ(desk.model->sheetHeight(), before - 20);
    EXPECT_EQ(sheet->property("target").toDouble(), before - 20);
    // The target alone would look the same for an animated change. A value already equal to it,
    // with the driver not running, is what tells a jump from a movement.
    EXPECT_EQ(sheet->property("value").toDouble(), before - 20);
    EXPECT_FALSE(sheet->property("running").toBool());
    EXPECT_EQ(scene.find("sheetFrame")->height(), before - 20);
}

// Builds its own world with a session that works and none that asks, which is idle enough for
// hidesWhenIdle to conceal the column.
TEST(NotchContainer, anIdleColumnHidesAndComesBackWithTheOpenSpring) {
    ViewModelWorld world;
    world.add("latch", SessionStatus::working(), AgentKind::codex);
    auto model = world.notch({true, 185, 32, 257, 944});
    NotchViewModelBridge bridge(*model);
    // Set before the scene is made, so the column's first state is already the concealed one and
    // there is no fade to wait for.
    world.defaults.setBoolean("hidesWhenIdle", true);
    NotchContainerScene scene(bridge, 900, 420, true);
    auto* column = scene.find("column");
    // Concealed from the start: placed at once, and clicks go through.
    EXPECT_EQ(column->opacity(), 0);
    EXPECT_FALSE(column->isEnabled());

    // The pointer rests on the bar: the column shows again.
    model->setHovering(true);
    // The hover delay passes on the virtual clock, so the test does not wait in real time.
    world.advance(NotchViewModel::hoverDelay);
    settle();
    const auto moved = movedOf(scene, "concealSpring");
    EXPECT_EQ(moved.target, 1);
    EXPECT_NEAR(moved.spring.response, 0.68, 1e-9);
    EXPECT_NEAR(moved.spring.damping, 0.64, 1e-9);
    // Clicks are accepted again as soon as the column is on its way back, without waiting for the
    // spring to finish.
    EXPECT_TRUE(column->isEnabled());
    world.defaults.setBoolean("hidesWhenIdle", false);
}

// Compares pixels under the column's bottom edge with the window's own colour, first closed and
// then open.
TEST(NotchContainer, theOpenColumnCastsAShadowBelowItAndTheBarAloneNone) {
    Desk desk;
    // Tall enough for the open list with its footer and the ground below it.
    NotchContainerScene scene(*desk.bridge, 900, 700);
    auto* column = scene.find("column");
    auto* shadow = scene.find("shadow");
    // Has to be the colour that NotchContainerScene gives its window, because the shadow's
    // strength is worked out from how much this colour is darkened.
    const QColor ground(90, 110, 140);
    // Just under the column's bottom edge, and far below it.
    auto under = [&](double below) {
        return column->mapToScene({column->width() / 2, column->height() + below}).toPoint();
    };
    const auto collapsed = scene.grab("notch-collapsed-shadow");
    EXPECT_EQ(collapsed.pixelColor(under(2)), ground);
    EXPECT_EQ(shadow->property("shadowOpacity").toDouble(), 0);

    desk.model->setHoldOpen(true);
    settle();
    EXPECT_NEAR(shadow->property("shadowOpacity").toDouble(), 0.55, 1e-9);
    EXPECT_NEAR(shadow->property("blurRadius").toDouble(), 16, 1e-9);
    EXPECT_EQ(shadow->property("offsetY").toDouble(), 7);
    const auto open = scene.grab("notch-open-shadow");
    // Black at 0.55 moved 7 down and blurred with a deviation of 8: one point
    // under the edge lies 6 inside the moved shape, where a Gaussian edge
    // covers Φ(6/8) ≈ 0.77 of it; 45 points down nothing is left.
    const double expected = 0.55 * 0.7734;
    // The expected cover is 0.55 × 0.7734 ≈ 0.425, which should take the ground's red from 90 to
    // about 52, green from 110 to 63 and blue from 140 to 80.
    const QColor shaded = open.pixelColor(under(1));
    for (const auto& [seen, bare] :
         {std::pair{shaded.red(), ground.red()}, std::pair{shaded.green(), ground.green()},
          std::pair{shaded.blue(), ground.blue()}}) {
        // Black drawn with opacity a leaves bare × (1 − a) of a channel, so 1 − seen / bare gives
        // a back, the same for the three channels. The margin of 0.06 leaves room for rounding to
        // whole colour steps, each about 0.01 in red.
        EXPECT_NEAR(1 - double(seen) / bare, expected, 0.06);
    }
    // The shadow's edge is moved down by 7, so this point lies 38 beyond it, 4.75 deviations of 8,
    // where what is left rounds to no change in colour.
    EXPECT_EQ(open.pixelColor(under(45)), ground);
}

// Looks at the playing halo as a screen reader would, through Qt's accessibility interface, and
// then presses it there instead of with the mouse.
TEST(NotchContainer, aPlayingHaloIsOneButtonNamedByItsWordAndFolder) {
    Desk desk;
    NotchContainerScene scene(*desk.bridge);
    auto* slot = scene.find<halo::BarHaloSlot>("haloSlot");
    ASSERT_NE(slot, nullptr);
    // With no halo playing there is nothing to announce, so the name is empty.
    EXPECT_EQ(slot->property("accessibleName").toString(), "");

    const auto event = desk.world.eventOf("brim");
    desk.model->announce(event);
    desk.world.advance(NotchViewModel::gatheringDelay);
    desk.world.actor.drainBackground();
    settle();
    ASSERT_TRUE(slot->showsHalo());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slot);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name),
              "Needs you, " + QString::fromStdString(event.folder));
    // The halo's own drawing is not a second element.
    EXPECT_EQ(element->childCount(), 0);

    auto* action = element->actionInterface();
    ASSERT_NE(action, nullptr);
    // The press has to lead to the same place as a click on the halo: the open panel.
    action->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(desk.model->presentation(), PanelPresentation::expanded);
}

// Moves the springs by hand and checks that the drawn column follows them between start and end,
// which tests that look at targets alone cannot show.
TEST(NotchContainer, theColumnFollowsItsSpringsThroughTheMiddleOfAMove) {
    // The springs' own clock stands still here: each step moves it by hand
    // and reads the column at once. Opening (damping 0.64) overshoots the
    // sheet's height before it settles; closing (critically damped) never
    // passes the bar.
    Desk desk;
    NotchContainerScene scene(*desk.bridge, 900, 420, true);
    auto* column = scene.find("column");
    auto* sheetFrame = scene.find("sheetFrame");
    auto* sheet = scene.find<latch::SpringDriver>("sheetSpring");
    auto* width = scene.find<latch::SpringDriver>("widthSpring");
    ASSERT_TRUE(column && sheetFrame && sheet && width);
    const double barWidth = column->width();

    desk.model->setHoldOpen(true);
    settle();
    const double target = sheet->target();
    ASSERT_GT(target, 0);
    // The argument is a time on the driver's clock, not a step: later calls pass ever larger
    // times. At 0.1 s, both height and width must be strictly between their start and their
    // target.
    sheet->advance(0.1);
    width->advance(0.1);
    EXPECT_GT(sheetFrame->height(), 0);
    EXPECT_LT(sheetFrame->height(), target);
    EXPECT_GT(column->width(), barWidth);
    EXPECT_LT(column->width(), width->target());
    double highest = 0;
    // Goes on in frames of a sixtieth of a second, fine enough to catch the peak, and keeps the
    // greatest height the frame really had.
    for (double t = 0.1; t <= 3; t += 1.0 / 60) {
        sheet->advance(t);
        highest = std::max(highest, sheetFrame->height());
    }
    // A spring with damping 0.64 that starts from rest passes its target by about 7 %, some 22
    // points for a sheet 300 high, so a margin of one point is easily exceeded.
    EXPECT_GT(highest, target + 1) << "the opening spring overshoots";
    EXPECT_NEAR(sheetFrame->height(), target, 0.5) << "and settles";
    // Brings the width to the same time as the sheet, so the column is fully open before it is
    // told to close.
    width->advance(3);

    desk.model->setHoldOpen(false);
    settle();
    ASSERT_EQ(sheet->target(), 0);
    // The driver's clock carries on from where the opening left it.
    double lowest = target;
    for (double t = 3 + 1.0 / 60; t <= 6; t += 1.0 / 60) {
        sheet->advance(t);
        // Watches the spring's own value and not the frame's height, so that a dip below 0 is
        // noticed even if the frame does not show it.
        lowest = std::min(lowest, sheet->value());
        // For roughly the first tenth of a second of closing the sheet must still have some
        // height; a jump to the bar would fail here.
        if (t < 3.1) {
            EXPECT_GT(sheetFrame->height(), 0) << t;
        }
    }
    EXPECT_GE(lowest, -0.01) << "closing never passes the bar";
    EXPECT_EQ(sheetFrame->height(), 0);
}

// Calls the filter bar's actions by name, as its buttons would, and checks the result both in the
// model and in the counts the bar shows.
TEST(NotchContainer, theOpenBarCarriesTheFilterBarAndItsActionsReachTheViewModel) {
    Desk desk;
    desk.world.add("fin", SessionStatus::done());
    NotchContainerScene scene(*desk.bridge);
    desk.model->handleCollapsedClick();
    settle();
    ASSERT_EQ(desk.model->presentation(), PanelPresentation::expanded);
    auto* bar = scene.find("filterBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The desk's two sessions and the finished one added above.
    EXPECT_EQ(bar->property("allCount").toInt(), 3);
    // The permission request and the unread finish.
    EXPECT_EQ(bar->property("unreadCount").toInt(), 2);
    EXPECT_TRUE(bar->property("canMarkRead").toBool());
    EXPECT_FALSE(bar->property("hasMenu").toBool());

    QMetaObject::invokeMethod(bar, "chooseFilter", Q_ARG(QString, "unread"));
    settle();
    EXPECT_TRUE(bar->property("showsUnread").toBool());
    QMetaObject::invokeMethod(bar, "markAllRead");
    settle();
    ASSERT_TRUE(desk.model->markedRead());
    // Marking read takes in the finished session but not the permission request, which still needs
    // an answer. The unread count therefore falls from 2 to 1, and nothing is left that could be
    // marked, although one session is still unread.
    EXPECT_EQ(desk.model->markedRead()->ids, std::vector<std::string>{"fin"});
    EXPECT_EQ(bar->property("markedCount").toInt(), 1);
    EXPECT_FALSE(bar->property("canMarkRead").toBool());
    EXPECT_EQ(bar->property("unreadCount").toInt(), 1);
    QMetaObject::invokeMethod(bar, "undo");
    settle();
    // Undo also clears the record of what was marked, so the bar has nothing left to undo, and the
    // finished session counts as unread again.
    EXPECT_FALSE(desk.model->markedRead());
    EXPECT_EQ(bar->property("unreadCount").toInt(), 2);
    QMetaObject::invokeMethod(bar, "chooseFilter", Q_ARG(QString, "all"));
    settle();
}
