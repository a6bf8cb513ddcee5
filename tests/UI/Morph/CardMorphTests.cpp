// The card-to-page morph's views offscreen: what each layer shows at a
// progress, the travellers between the card's and the header's parts, the
// sheet height, the reveal of the header's secondary elements, and the part
// reports that record frames in the sheet's space.
#include <gtest/gtest.h>

#include <QImage>

#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/Morph/MorphFigures.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

namespace {

// A card and a page of 400 by 300 with the frames of their shared parts, opened halfway. Both
// views follow the root's progress, so a test moves them together by setting one property. The
// frames are chosen so that the midpoints are whole numbers.
constexpr const char* cardAndPage = R"(
Item {
    width: 400; height: 300
    property real progress: 0.5
    property var card: Qt.rect(20, 100, 360, 60)
    property var from: ({ title: Qt.rect(50, 110, 120, 18), mark: Qt.rect(30, 112, 18, 18),
                          state: Qt.rect(360, 116, 8, 8) })
    property var to: ({ title: Qt.rect(46, 10, 200, 24), mark: Qt.rect(14, 12, 22, 22),
                        state: Qt.rect(376, 18, 8, 8) })
    CardMorph {
        objectName: "morph"
        width: 400; height: 300
        progress: parent.progress
        card: parent.card
        fill: "#3a7755"
        Item { objectName: "pageContent"; width: 400; height: 300 }
    }
    MorphTravellers {
        objectName: "travellers"
        width: 400; height: 300
        progress: parent.progress
        title: "brimlatch"
        from: parent.from
        to: parent.to
        mark: Rectangle { objectName: "markArt" }
        stateChip: Rectangle { width: 8; height: 8 }
        headerState: Rectangle { width: 8; height: 8 }
    }
}
)";

// The frame is in the coordinates of the item's parent, not of the scene, so a moved parent does
// not show in it.
QRectF frameOf(QQuickItem* item) {
    return {item->x(), item->y(), item->width(), item->height()};
}

}  // namespace

TEST(CardMorph, halfwayTheOutlineStaysTheStateCrossFadesAndTheFillDissolves) {
    QmlScene scene("Brimlatch.Morph", cardAndPage);
    ASSERT_TRUE(scene.root());
    EXPECT_DOUBLE_EQ(scene.item("morphOutline")->opacity(), 1);
    EXPECT_TRUE(scene.item("morphOutline")->isVisible());
    // The two state marks fade against each other and add up to 1, 0.216 + 0.784. That keeps the
    // state readable at this point of the way.
    EXPECT_NEAR(scene.item("headerStateTraveller")->opacity(), 0.216, 1e-12);
    EXPECT_NEAR(scene.item("stateChipTraveller")->opacity(), 0.784, 1e-12);
    EXPECT_NEAR(scene.item("morphCardFill")->opacity(), 0.593, 5e-4);
    // The fill runs on its own part of the progress: halfway through the morph it has come 0.4375
    // of its way. Smoothed, 3t² - 2t³ gives 0.407, so 0.593 is left.
    EXPECT_DOUBLE_EQ(scene.item("morphCardFill")->opacity(), 1 - MorphFigures::smoothStep(0.4375));
    EXPECT_DOUBLE_EQ(scene.item("morphSurface")->opacity(), 1) << "opaque from a quarter";
    EXPECT_TRUE(scene.item("morphTile")->isVisible()) << "a solid panel grows the tile colour";
    EXPECT_FALSE(scene.item("morphGlass")->isVisible());

    // The page is clipped to the shape halfway between the card and its bounds.
    auto* clip = scene.item("morphPage");
    EXPECT_TRUE(clip->clip());
    // From the card at (20, 100, 360, 60) to the bounds (0, 0, 400, 300), halfway is (10, 50, 380,
    // 180). The clip's origin moves, so the page inside must be shifted by the opposite amount to
    // stay at the scene's origin, as checked below.
    EXPECT_EQ(frameOf(clip), QRectF(10, 50, 380, 180));
    // The corner radius shrinks with the progress as well, from the card's 18 to 9 at the
    // midpoint.
    EXPECT_DOUBLE_EQ(scene.item("morphOutline")->property("radius").toDouble(), 9);
    // The page itself stays where it is while its clip grows.
    EXPECT_EQ(scene.item("pageContent")->mapToScene({0, 0}), QPointF(0, 0));

    // Each traveller sits halfway between its two frames.
    EXPECT_EQ(frameOf(scene.item("titleTraveller")), QRectF(48, 60, 160, 21));
    // For the mark, x goes from 30 to 14, y from 112 to 12 and the size from 18 to 22, so halfway
    // it is at (22, 62) with a size of 20.
    EXPECT_EQ(frameOf(scene.item("markTraveller")), QRectF(22, 62, 20, 20));
    EXPECT_EQ(frameOf(scene.item("stateTraveller")), QRectF(368, 67, 8, 8));

    // Past halfway the outline fades; at the end only the page remains.
    scene.root()->setProperty("progress", 1.0);
    EXPECT_DOUBLE_EQ(scene.item("morphOutline")->opacity(), 0);
    EXPECT_DOUBLE_EQ(scene.item("headerStateTraveller")->opacity(), 1);
    EXPECT_DOUBLE_EQ(scene.item("morphCardFill")->opacity(), 0);
    EXPECT_EQ(frameOf(clip), QRectF(0, 0, 400, 300));
    // Going back to the start shows that the views depend on the progress alone and not on its
    // direction: the clip returns to the card's frame and the surface is transparent again.
    scene.root()->setProperty("progress", 0.0);
    EXPECT_EQ(frameOf(clip), QRectF(20, 100, 360, 60)) << "the card itself";
    EXPECT_DOUBLE_EQ(scene.item("morphSurface")->opacity(), 0);
}

TEST(CardMorph, onGlassTheGrowingSurfaceIsThePagesGlass) {
    QmlScene scene("Brimlatch.Morph", R"(
Item {
    width: 200; height: 100
    Latch.panelGlass: "liquid"
    CardMorph { width: 200; height: 100; progress: 0.5; card: Qt.rect(10, 10, 80, 30) }
}
)");
    ASSERT_TRUE(scene.root());
    // Glass and tile exclude each other. The glass set on the root reaches the morph below it,
    // which shows the glass and hides the tile.
    EXPECT_TRUE(scene.item("morphGlass")->isVisible());
    EXPECT_FALSE(scene.item("morphTile")->isVisible());
    EXPECT_FALSE(scene.item("morphCardFill")->isVisible()) << "no fill given";
}

TEST(CardMorph, withoutACardThePageOnlyFades) {
    QmlScene scene("Brimlatch.Morph", R"(
Item {
    width: 400; height: 300
    CardMorph {
        width: 400; height: 300
        progress: 0.3
        fill: "#3a7755"
        Item { objectName: "pageContent"; width: 400; height: 300 }
    }
}
)");
    ASSERT_TRUE(scene.root());
    auto* page = scene.item("morphPage");
    // Without a card there is no shape to grow from, so the page's opacity is the progress itself,
    // and the page fills its bounds unclipped.
    EXPECT_DOUBLE_EQ(page->opacity(), 0.3);
    EXPECT_FALSE(page->clip());
    EXPECT_EQ(frameOf(page), QRectF(0, 0, 400, 300));
    // The surface and the outline belong to the growing shape, so they are hidden altogether and
    // not just transparent.
    EXPECT_FALSE(scene.item("morphSurface")->isVisible());
    EXPECT_FALSE(scene.item("morphOutline")->isVisible());
}

TEST(MorphTravellers, onlyPartsKnownAtBothEndsTravel) {
    QmlScene scene("Brimlatch.Morph", cardAndPage);
    ASSERT_TRUE(scene.root());
    auto* travellers = scene.item("travellers");
    // A card without a state chip.
    travellers->setProperty("from", QVariantMap{{"title", QRectF(50, 110, 120, 18)},
                                                {"mark", QRectF(30, 112, 18, 18)}});
    // The header still has a frame for the state, but the card has none, so there is no start to
    // travel from. The other parts are not affected.
    EXPECT_FALSE(scene.item("stateTraveller")->isVisible());
    EXPECT_TRUE(scene.item("titleTraveller")->isVisible());
    EXPECT_TRUE(scene.item("markTraveller")->isVisible());
    EXPECT_EQ(frameOf(scene.item("titleTraveller")), QRectF(48, 60, 160, 21));

    // A header whose title was never laid out.
    travellers->setProperty(
        "to", QVariantMap{{"mark", QRectF(14, 12, 22, 22)}, {"state", QRectF(376, 18, 8, 8)}});
    // The header now lacks the title, while the card's map still lacks the state from the step
    // before. Only the mark is known at both ends, so it alone is visible.
    EXPECT_FALSE(scene.item("titleTraveller")->isVisible());
    EXPECT_TRUE(scene.item("markTraveller")->isVisible());
    EXPECT_FALSE(scene.item("stateTraveller")->isVisible());
}

TEST(MorphSheetHeight, followsTheProgressOnlyWhenBothHeightsAreMeasured) {
    QmlScene scene("Brimlatch.Morph", R"(
Item {
    width: 10; height: 10
    MorphSheetHeight { objectName: "height"; natural: 120 }
}
)");
    ASSERT_TRUE(scene.root());
    QObject* height = scene.object("height");
    ASSERT_NE(height, nullptr);
    struct Case {
        const char* name;
        double progress, list, page;
        bool hasPage;
        double expected;
    };
    // Halfway between 100 and 300 is 200. A height of 0 means not measured, and then, as without a
    // page, the natural height of 120 is used. Otherwise the sheet would shrink towards nothing
    // before the layout is known.
    for (const auto& c : {
             Case{"halfway", 0.5, 100, 300, true, 200},
             Case{"at the page", 1, 100, 300, true, 300},
             Case{"page not measured yet", 0.5, 100, 0, true, 120},
             Case{"list not measured", 0.5, 0, 300, true, 120},
             Case{"no page mounted", 0.5, 100, 300, false, 120},
         }) {
        // One object serves all the cases, so every input is set each time. A value left out would
        // carry over from the case before.
        height->setProperty("progress", c.progress);
        height->setProperty("list", c.list);
        height->setProperty("page", c.page);
        height->setProperty("hasPage", c.hasPage);
        EXPECT_DOUBLE_EQ(height->property("height").toDouble(), c.expected) << c.name;
    }
}

TEST(MorphShape, strokesAndFillsTheCardStretchingToItsBounds) {
    QmlScene scene("Brimlatch.Morph", R"(
Rectangle {
    width: 200; height: 120
    color: "black"
    MorphShape {
        objectName: "shape"
        anchors.fill: parent
        card: Qt.rect(40, 40, 120, 40)
        progress: 0
        fill: "#ff0000"
    }
    MorphShape {
        objectName: "outline"
        anchors.fill: parent
        card: Qt.rect(40, 40, 120, 40)
        progress: 0
        stroke: "white"
        strokeWidth: 1
    }
}
)");
    ASSERT_TRUE(scene.root());
    // The window gets the size of the root item, so that the pixels read below correspond to the
    // coordinates in the scene.
    scene.window().resize(200, 120);
    QmlScene::settle();
    QImage frame = scene.window().grabWindow();
    ASSERT_FALSE(frame.isNull());
    // The limits are loose on purpose of rendering, which need not give pure red. The frame is
    // captured by reference, so after the second grab the same helper reads the new image.
    const auto red = [&](int x, int y) {
        return qRed(frame.pixel(x, y)) > 200 && qGreen(frame.pixel(x, y)) < 60;
    };
    EXPECT_TRUE(red(100, 60)) << "inside the card";
    EXPECT_FALSE(red(20, 20)) << "outside the card";
    // The point is inside the card's rectangle but outside its rounded corner: the corner's centre
    // is at (58, 58), about 24 points away, which is more than 18.
    EXPECT_FALSE(red(41, 41)) << "the 18-point corner is rounded off";
    EXPECT_GT(qGray(frame.pixel(100, 40)), 100) << "the outline runs along the card's top";

    // Halfway the shape has grown half way to the bounds.
    for (const char* name : {"shape", "outline"}) {
        scene.item(name)->setProperty("progress", 0.5);
    }
    // The card at (40, 40, 120, 40) and the bounds (0, 0, 200, 120) meet halfway at (20, 20, 160,
    // 80).
    EXPECT_EQ(scene.item("shape")->property("shapeRect").toRectF(), QRectF(20, 20, 160, 80));
    QmlScene::settle();
    frame = scene.window().grabWindow();
    // x 30 was left of the card before and is inside the grown shape now. The outline has moved
    // with it, from y 40 up to y 20.
    EXPECT_TRUE(red(30, 60));
    EXPECT_GT(qGray(frame.pixel(100, 20)), 100);
}

TEST(MorphPartReport, recordsFramesInTheSheetSpaceAndHidesWhileItsCopyFlies) {
    QmlScene scene("Brimlatch.Morph", R"(
Item {
    width: 400; height: 300
    PanelPresence { id: presence; objectName: "presence" }
    Latch.presence: presence
    Item {
        objectName: "NotchSheet"
        x: 12; y: 30; width: 376; height: 260
        Column {
            objectName: "cards"
            y: 20
            Rectangle {
                width: 376; height: 44
                CardFrameReport { cardID: "a" }
                MorphPartReport {
                    objectName: "cardTitle"
                    x: 40; y: 10
                    part: PanelPresence.Title; owner: MorphPartReport.Card; cardID: "a"
                    Rectangle { implicitWidth: 90; implicitHeight: 16 }
                }
            }
        }
        MorphPartReport {
            objectName: "pageTitle"
            x: 46; y: 14
            part: PanelPresence.Title; owner: MorphPartReport.Page
            Text { text: "brimlatch" }
        }
        MorphPartReport {
            objectName: "unowned"
            part: PanelPresence.Mark
            Rectangle { width: 5; height: 5 }
        }
    }
    MorphPartReport {
        objectName: "outsideTheSheet"
        part: PanelPresence.Mark; owner: MorphPartReport.Page
        Rectangle { width: 5; height: 5 }
    }
}
)");
    ASSERT_TRUE(scene.root());
    auto* presence = qobject_cast<PanelPresence*>(scene.object("presence"));
    ASSERT_NE(presence, nullptr);
    using Part = PanelPresence::MorphPart;
    // The sheet itself stands at (12, 30) in the scene, and this offset must not appear here. The
    // column's y of 20 is all that is added to the card.
    EXPECT_EQ(presence->cardFrames.value("a"), QRectF(0, 20, 376, 44));
    // The title is 10 below the card's top, so its y is 20 + 10 = 30. Its size comes from the
    // implicit size of the rectangle inside it.
    EXPECT_EQ(presence->cardParts.value("a").value(Part::Title), QRectF(40, 30, 90, 16));
    auto* pageTitle = scene.item("pageTitle");
    EXPECT_GT(pageTitle->width(), 0) << "takes its text's size";
    EXPECT_EQ(presence->pageParts.value(Part::Title),
              QRectF(46, 14, pageTitle->width(), pageTitle->height()));
    EXPECT_FALSE(presence->pageParts.contains(Part::Mark))
        << "neither an unowned part nor one outside the sheet is recorded";

    // An ancestor moving moves the recorded frames.
    scene.item("cards")->setY(60);
    // The column has moved by 40, and both the card and the title in it follow: 20 becomes 60 and
    // 30 becomes 70. Neither report was touched itself, so they have to follow their ancestors'
    // positions.
    EXPECT_EQ(presence->cardFrames.value("a"), QRectF(0, 60, 376, 44));
    EXPECT_EQ(presence->cardParts.value("a").value(Part::Title), QRectF(40, 70, 90, 16));

    auto* sheet = scene.item("NotchSheet");
    auto* cardTitle = scene.item("cardTitle");
    auto* environment = LatchEnvironment::of(sheet);
    // A part hides when its own card travels, since a copy is drawn in its place. With b
    // travelling, the title of card a has to stay visible.
    environment->setTravellingCard("b");
    EXPECT_EQ(cardTitle->opacity(), 1) << "another card travels";
    environment->setTravellingCard("a");
    EXPECT_EQ(cardTitle->opacity(), 0);
    EXPECT_EQ(pageTitle->opacity(), 1);
    // The header's parts have a switch of their own: the page title ignored the travelling card
    // above and hides now. The part without an owner follows neither of them.
    environment->setHeaderTravelling(true);
    EXPECT_EQ(pageTitle->opacity(), 0);
    EXPECT_EQ(scene.item("unowned")->opacity(), 1);
    // Resetting takes back the values set on the sheet, and both titles must be visible again, or
    // a finished morph would leave holes in the card and the header.
    environment->resetTravellingCard();
    environment->resetHeaderTravelling();
    EXPECT_EQ(cardTitle->opacity(), 1);
    EXPECT_EQ(pageTitle->opacity(), 1);
}

TEST(PageReveal, theSecondaryElementsWaitLoweredUntilThePageIsRevealed) {
    QmlScene scene("Brimlatch.Morph", R"(
Item {
    width: 100; height: 100
    PageReveal { objectName: "reveal"; rise: 6; Rectangle { width: 20; height: 10 } }
}
)");
    ASSERT_TRUE(scene.root());
    auto* reveal = scene.item("reveal");
    // The lowering is a separate object with its own y, so it is looked up by name. The reveal's
    // own frame does not tell whether its content is lowered.
    QObject* offset = scene.object("pageRevealOffset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(reveal->implicitWidth(), 20);
    EXPECT_EQ(reveal->opacity(), 1);
    EXPECT_EQ(offset->property("y").toDouble(), 0);
    // Before this the page counts as revealed, as the first checks show. Now the content becomes
    // invisible and waits 6 points lower, the value given as its rise.
    LatchEnvironment::of(scene.root())->setPageRevealed(false);
    EXPECT_EQ(reveal->opacity(), 0);
    EXPECT_EQ(offset->property("y").toDouble(), 6);
    // Revealing again must restore both values, or the elements would stay lowered on the open
    // page.
    LatchEnvironment::of(scene.root())->setPageRevealed(true);
    EXPECT_EQ(reveal->opacity(), 1);
    EXPECT_EQ(offset->property("y").toDouble(), 0);
}
