/*
 * Drives the strip on a screen edge through its states: idle, dwelling under the pointer, pressed,
 * dragging and open. pressStrip() sets the starting point, moveStrip() can turn the press into a
 * drag, and endStripGesture() or pointerReleased() finishes it; of these two, the first opens the
 * panel when no drag began. A drag moves the live edge position at once, while the stored position
 * follows on release. Further tests cover closing after a grace time, refreshing the edge, and the
 * frames built from sessions and settings.
 */
#include <gtest/gtest.h>

#include "Core/Settings/AppSettings.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

// On the laptop's right edge at position 0.5 the strip's centre line is at
// screen y 472 and the window's top at 982: window y 510 is the centre line.
constexpr double centreLineY = 510;

// The threshold is 8 points in either direction: -7.5 is still a click and -8 is a drag. On a
// locked strip even 300 points end as a click that opens it.
TEST(NotchViewModelStrip, ASmallMoveIsStillAClickAndEightPointsDrag) {
    struct Case {
        double moved;
        bool locked;
        bool opens;
    };
    for (const auto& c : std::vector<Case>{{0, false, true},
                                           {7, false, true},
                                           {-7.5, false, true},
                                           {8, false, false},
                                           {-8, false, false},
                                           {8, true, true},
                                           {300, true, true}}) {
        ViewModelWorld world;
        world.defaults.setBoolean("edgeLocked", c.locked);
        auto model = world.edge();
        // With the pointer on the strip, a finished drag falls back to dwelling rather than to
        // idle.
        model->setHovering(true);
        model->pressStrip(centreLineY);
        model->moveStrip(centreLineY + c.moved);
        // Pressed or dragged, the strip never shows its panel.
        EXPECT_EQ(model->presentation(), PanelPresentation::collapsed);
        model->endStripGesture();
        EXPECT_EQ(model->strip().is<StripInteraction::open>(), c.opens)
            << c.moved << (c.locked ? " locked" : "");
        EXPECT_EQ(model->presentation(),
                  c.opens ? PanelPresentation::expanded : PanelPresentation::collapsed);
        if (!c.opens) {
            EXPECT_TRUE(model->strip().is<StripInteraction::dwelling>());
        }
    }
}

// Position 0 is the top of the band and 1 the bottom. A drag keeps the distance between the grab
// point and the centre line, so the strip does not jump to the pointer: 520 to 614.4 shifts the
// line by 94.4, just as 510 to 604.4 does. Beyond either end the position is clamped.
TEST(NotchViewModelStrip, TheDragFollowsThePointerAlongTheBand) {
    struct Case {
        double pressY;
        double moveY;
        double position;
    };
    const std::vector<Case> cases = {
        // Centre line to 377.6: (944 − 377.6) ÷ 944.
        {centreLineY, centreLineY + 94.4, 0.6},
        // Grabbed 10 points under the centre line: the same move of the line.
        {centreLineY + 10, centreLineY + 104.4, 0.6},
        {centreLineY, -100, 0},
        {centreLineY, 2000, 1},
    };
    for (const auto& c : cases) {
        ViewModelWorld world;
        auto model = world.edge();
        model->pressStrip(c.pressY);
        model->moveStrip(c.moveY);
        ASSERT_TRUE(model->strip().is<StripInteraction::dragging>()) << c.moveY;
        EXPECT_NEAR(model->edge()->position, c.position, 1e-9) << c.moveY;
        EXPECT_DOUBLE_EQ(model->storedStripPosition(), 0.5);
    }

    // This band has no height, so there is no length to divide a pointer position by. The drag
    // then gives the middle, 0.5, and not the 0.2 that the edge began with.
    ViewModelWorld world;
    auto flat =
        world.edge("flat", {ScreenSide::left, {0, 500, 1512, 0}, 0.2, Rect{0, 0, 1512, 982}});
    flat->pressStrip(0);
    flat->moveStrip(100);
    EXPECT_DOUBLE_EQ(flat->edge()->position, 0.5);
}

// The position is saved under the screen's key. A new model for "screen-A" therefore starts at
// 0.6, while one for "screen-B" keeps 0.5.
TEST(NotchViewModelStrip, ThePositionIsStoredForTheScreenOnlyWhenPutDown) {
    ViewModelWorld world;
    auto model = world.edge("screen-A");
    model->pressStrip(centreLineY);
    model->moveStrip(centreLineY + 94.4);
    EXPECT_FALSE(AppSettings::edgePosition("screen-A", world.defaults));
    EXPECT_DOUBLE_EQ(model->storedStripPosition(), 0.5);

    // Released away from the strip.
    model->pointerReleased();
    EXPECT_TRUE(model->strip().is<StripInteraction::idle>());
    ASSERT_TRUE(AppSettings::edgePosition("screen-A", world.defaults));
    EXPECT_NEAR(*AppSettings::edgePosition("screen-A", world.defaults), 0.6, 1e-9);
    EXPECT_NEAR(model->storedStripPosition(), 0.6, 1e-9);
    EXPECT_NEAR(model->edge()->position, 0.6, 1e-9);
    EXPECT_FALSE(AppSettings::edgePosition("screen-B", world.defaults));

    EXPECT_NEAR(world.edge("screen-A")->storedStripPosition(), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(world.edge("screen-B")->storedStripPosition(), 0.5);

    // Without a screen key the model still remembers the new position for itself, and the value
    // saved for "screen-A" is left as it was.
    auto keyless = world.edge(std::nullopt);
    keyless->setHovering(true);
    keyless->pressStrip(centreLineY);
    keyless->moveStrip(2000);
    keyless->pointerReleased();
    EXPECT_TRUE(keyless->strip().is<StripInteraction::dwelling>());
    EXPECT_DOUBLE_EQ(keyless->storedStripPosition(), 1);
    EXPECT_NEAR(*AppSettings::edgePosition("screen-A", world.defaults), 0.6, 1e-9);
}

// pointerReleased() drops the press and goes to dwelling or idle, depending on whether the pointer
// is inside. An endStripGesture() that follows must not take the finished press for a click.
TEST(NotchViewModelStrip, APressReleasedAwayOpensNothing) {
    for (const bool inside : {false, true}) {
        ViewModelWorld world;
        auto model = world.edge();
        model->setHovering(inside);
        model->pressStrip(centreLineY);
        model->pointerReleased();
        EXPECT_EQ(model->strip().is<StripInteraction::dwelling>(), inside);
        EXPECT_EQ(model->strip().is<StripInteraction::idle>(), !inside);
        EXPECT_EQ(model->presentation(), PanelPresentation::collapsed);
        // The gesture's own end finds nothing left to do.
        model->endStripGesture();
        EXPECT_EQ(model->presentation(), PanelPresentation::collapsed);
    }
}

TEST(NotchViewModelStrip, PressesOnAnOpenOrAlreadyPressedStripAreIgnored) {
    ViewModelWorld world;
    auto model = world.edge();
    model->handleCollapsedClick();
    model->pressStrip(centreLineY);
    EXPECT_TRUE(model->strip().is<StripInteraction::open>());

    model->closeStrip("test");
    model->pressStrip(centreLineY);
    // The first press point stays the anchor. If the second replaced it, the drag distance would
    // be measured from the wrong place.
    model->pressStrip(centreLineY + 50);
    EXPECT_EQ(model->strip(), (StripInteraction{StripInteraction::pressed{centreLineY}}));
}

// Leaving starts a grace time of 250 ms, and coming back within it cancels the close: after 240 ms
// away, a full second inside leaves the strip open.
TEST(NotchViewModelStrip, AnOpenStripClosesOnlyWhenThePointerStaysAway) {
    ViewModelWorld world;
    auto model = world.edge();
    model->setHovering(true);
    EXPECT_TRUE(model->strip().is<StripInteraction::dwelling>());
    model->handleCollapsedClick();
    EXPECT_EQ(model->presentation(), PanelPresentation::expanded);

    model->setHovering(false);
    world.advance(ms(240));
    model->setHovering(true);
    world.advance(ms(1000));
    EXPECT_TRUE(model->strip().is<StripInteraction::open>());

    // An open picker does not keep the strip open once the pointer has gone, and closing the strip
    // closes the picker too.
    world.pickers.toggle("machine", NotchPickerState::list{});
    model->setHovering(false);
    world.advance(ms(249));
    EXPECT_TRUE(model->strip().is<StripInteraction::open>());
    world.advance(ms(1));
    EXPECT_TRUE(model->strip().is<StripInteraction::idle>());
    EXPECT_FALSE(world.pickers.openID());
    EXPECT_EQ(model->presentation(), PanelPresentation::collapsed);
}

TEST(NotchViewModelStrip, TheHoveredBrandNotifiesOnlyOnChangeAndClearsOnLeaving) {
    ViewModelWorld world;
    auto model = world.edge();
    int told = 0;
    auto watch = model->changed().connect([&](NotchViewModel::Property property) {
        told += property == NotchViewModel::Property::hoveredStripBrand;
    });
    model->setHovering(true);
    // The outer optional tells whether a mark is hovered, the inner one gives its brand.
    // std::in_place fills the outer and leaves the inner empty, which means a mark without a
    // brand; leaving the strip empties the outer.
    const std::optional<std::optional<AgentBrand>> unbranded{std::in_place};
    model->setHoveredStripBrand(unbranded);
    model->setHoveredStripBrand(unbranded);
    EXPECT_EQ(told, 1);
    model->setHoveredStripBrand(std::optional<AgentBrand>(AgentBrand::codex));
    EXPECT_EQ(told, 2);
    model->setHovering(false);
    EXPECT_FALSE(model->hoveredStripBrand());
    EXPECT_EQ(told, 3);
}

// With nothing stored, the refresh takes the default it is given, 0.25. A stored 0.8 then wins
// over that same default, and the refresh picks it up although it was written after the model was
// made. On a notch model the call leaves the edge unset.
TEST(NotchViewModelStrip, RefreshingTheEdgeKeepsAStoredPositionOverTheDefault) {
    ViewModelWorld world;
    auto model = world.edge("screen-A");
    const Rect band = laptopRightEdge().band;
    model->refreshEdge(band, 0.25);
    EXPECT_EQ(model->edgeBase()->band, band);
    EXPECT_DOUBLE_EQ(model->storedStripPosition(), 0.25);

    AppSettings::setEdgePosition(0.8, "screen-A", world.defaults);
    const Rect lower{0, 0, 1512, 900};
    model->refreshEdge(lower, 0.25);
    EXPECT_EQ(model->edgeBase()->band, lower);
    EXPECT_DOUBLE_EQ(model->storedStripPosition(), 0.8);

    auto notch = world.notch();
    notch->refreshEdge(lower, 0.25);
    EXPECT_FALSE(notch->edgeBase());
}

}  // namespace

namespace {

TEST(NotchViewModelStrip, TheFramesShowTheShownSessionsMarksAndSettings) {
    ViewModelWorld world;
    auto model = world.edge();
    auto empty = *model->edgeFrames();
    EXPECT_TRUE(empty.content.marks.empty());
    EXPECT_FALSE(empty.hasHeader);
    EXPECT_FALSE(empty.content.hasCompanion);

    world.add("quiet", SessionStatus::working(), AgentKind::claudeCode);
    world.add("asks", ViewModelWorld::permission(), AgentKind::gemini);
    world.add("asks too", ViewModelWorld::question(), AgentKind::gemini);
    world.defaults.setBoolean("edgeCompact", true);
    world.coordinator.snooze();
    const auto frames = *model->edgeFrames();
    using Mark = EdgeStripLayout::Mark;
    // Marks are grouped by brand: the two gemini sessions share one mark with 2 waiting, and its
    // kind is the approval rather than the question. It comes before the working claude mark,
    // although "quiet" was added first.
    EXPECT_EQ(frames.content.marks,
              (std::vector<Mark>{{AgentBrand::gemini, 2, WaitingKind::approval},
                                 {AgentBrand::claude, 0, std::nullopt}}));
    EXPECT_EQ(frames.content.sessionCount, 3);
    EXPECT_TRUE(frames.content.isSnoozed);
    EXPECT_TRUE(frames.content.hasCompanion);
    EXPECT_TRUE(frames.isCompact);
    EXPECT_TRUE(frames.hasHeader);
    EXPECT_EQ(frames.edge, *model->edge());
}

// The argument permits concealing, and the strip's state decides. Hovering reveals the strip at
// once, without the delay that the notch bar has.
TEST(NotchViewModelStrip, AnIdleStripIsConcealedOnlyWhileNothingGoesOn) {
    ViewModelWorld world;
    auto model = world.edge();
    EXPECT_TRUE(model->isBarConcealed(true));
    model->setHovering(true);
    EXPECT_FALSE(model->isBarConcealed(true));
    model->setHovering(false);
    EXPECT_TRUE(model->isBarConcealed(true));
    model->pressStrip(centreLineY);
    EXPECT_FALSE(model->isBarConcealed(true));
}

}  // namespace
