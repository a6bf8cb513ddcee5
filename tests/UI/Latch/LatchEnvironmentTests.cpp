/*
 * Checks values that are set on one QML item and read by the items below it: lit tile, text scale
 * and panel measures. A reader takes the value from the nearest ancestor that sets one, or a
 * default if there is none. The tests build one nested scene, then change values or move items and
 * read bound colours again straight away, so updates must arrive without events being processed.
 * The last two tests cover the defaults and the width at which a panel counts as compact.
 */
#include "UI/Latch/LatchEnvironment.hpp"

#include <gtest/gtest.h>

#include "UI/Latch/Palette.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

namespace {

// Reads the colour that the QML binding has produced, so a binding that was not told of a change
// shows up as a stale colour.
QColor colourOf(QQuickItem* item) {
    return item->property("color").value<QColor>();
}

// An outer tile lit green holding a nested tile that ends the lit tile, a
// deeper one lit red, and items that are not tiles in between.
const QByteArray nested = R"(
Item {
    width: 100; height: 100
    Latch.textScale: 1.12
    Item {
        objectName: "green"
        Latch.litTile: LatchPalette.green
        Item {
            Rectangle { objectName: "onGreen"; color: Latch.text1 }
            Item {
                objectName: "dark"
                Latch.litTile: null
                Rectangle { objectName: "onDark"; color: Latch.text3 }
                Item {
                    Latch.litTile: LatchPalette.red
                    Rectangle { objectName: "onRed"; Latch.signalColour: LatchPalette.red; color: Latch.signalInk }
                }
            }
        }
    }
    Item {
        objectName: "elsewhere"
        Rectangle { objectName: "plain"; color: Latch.text1; property real scale: Latch.textScale }
    }
}
)";

}  // namespace

TEST(LatchEnvironment, ValuesReachDescendantsAndNestedTilesOverride) {
    QmlScene scene(nested);
    ASSERT_TRUE(scene.root());
    // The item between the tile and this reader sets nothing, and the value must pass through it.
    EXPECT_EQ(colourOf(scene.item("onGreen")), Palette::greenInk());
    // Setting the lit tile to null is a value in its own right: it stops the green from above, so
    // the reader gets the dark panel's text colour.
    EXPECT_EQ(colourOf(scene.item("onDark")), Palette::text3());
    EXPECT_EQ(colourOf(scene.item("onRed")), Palette::redInk());
    EXPECT_EQ(colourOf(scene.item("plain")), Palette::text1());
    EXPECT_DOUBLE_EQ(scene.item("plain")->property("scale").toDouble(), 1.12);
}

TEST(LatchEnvironment, ChangesReachReadersLive) {
    QmlScene scene(nested);
    ASSERT_TRUE(scene.root());
    // Changes the value on the tile itself; the reader two levels down has to follow through its
    // binding.
    LatchEnvironment::of(scene.item("green"))->setLitTile(QVariant::fromValue(Palette::iris()));
    EXPECT_EQ(colourOf(scene.item("onGreen")), Palette::irisInk());
    LatchEnvironment::of(scene.item("green"))->resetLitTile();
    // After the reset the tile has no value of its own, and as nothing above it is lit, the reader
    // falls back to the dark panel's text.
    EXPECT_EQ(colourOf(scene.item("onGreen")), Palette::text1());
    // The nested tile keeps its own red throughout.
    EXPECT_EQ(colourOf(scene.item("onRed")), Palette::redInk());

    LatchEnvironment::of(scene.root())->setTextScale(1.24);
    // The scale is set on the root and read two levels down, in a branch that has no lit tile.
    EXPECT_DOUBLE_EQ(scene.item("plain")->property("scale").toDouble(), 1.24);
}

TEST(LatchEnvironment, FollowsReparenting) {
    QmlScene scene(nested);
    ASSERT_TRUE(scene.root());
    QQuickItem* plain = scene.item("plain");
    // Into the green tile, straight and through an item without values.
    plain->setParentItem(scene.item("green"));
    // The direct parent is now the lit tile, so the binding must switch to the new ancestor's
    // value as soon as the item is moved.
    EXPECT_EQ(colourOf(plain), Palette::greenInk());
    plain->setParentItem(scene.item("elsewhere"));
    EXPECT_EQ(colourOf(plain), Palette::text1());
    // Moving an ancestor carries the readers below it along.
    scene.item("elsewhere")->setParentItem(scene.item("dark"));
    // The new ancestor sets its lit tile to null, so the colour stays the same although the chain
    // above has changed.
    EXPECT_EQ(colourOf(plain), Palette::text1());
    LatchEnvironment::of(scene.item("dark"))->setLitTile(QVariant::fromValue(Palette::amber()));
    // The same colour could also mean that the move went unnoticed. Lighting the new ancestor
    // settles it, since the reader must now turn amber through the item that was moved.
    EXPECT_EQ(colourOf(plain), Palette::amberInk());
    // Out of every tree: the defaults.
    plain->setParentItem(nullptr);
    EXPECT_EQ(colourOf(plain), Palette::text1());
    // The 1.12 came from the root, so a detached item goes back to the default of 1.0.
    EXPECT_DOUBLE_EQ(plain->property("scale").toDouble(), 1.0);
    // Returns the item to the scene. setParentItem changes only the visual parent, not which
    // object owns the item.
    plain->setParentItem(scene.root());
}

TEST(LatchEnvironment, DefaultsAndWidthClass) {
    QmlScene scene("Item { width: 10; height: 10 }");
    ASSERT_TRUE(scene.root());
    LatchEnvironment* environment = LatchEnvironment::of(scene.root());
    // Nothing is set in this scene, so every value read here is a default.
    EXPECT_FALSE(environment->isLit());
    EXPECT_DOUBLE_EQ(environment->textScale(), 1.0);
    EXPECT_DOUBLE_EQ(environment->panelContentWidth(), 760);
    EXPECT_DOUBLE_EQ(environment->panelListCeiling(), 560);
    EXPECT_DOUBLE_EQ(environment->glassSolidity(), 0.5);
    EXPECT_TRUE(environment->panelGlass().isEmpty());
    EXPECT_EQ(environment->panelWidthClass(), PanelWidthClass::Kind::Regular);
    // The default of 760 is regular; half a point below 560 is enough to change the class, which
    // follows the width without being set itself.
    environment->setPanelContentWidth(559.5);
    EXPECT_EQ(environment->panelWidthClass(), PanelWidthClass::Kind::Compact);
}

TEST(PanelWidthClass, ClassifiesAtFiveHundredSixty) {
    // The limit of 560 itself belongs to Regular. NaN compares false with every number, so a test
    // such as width < 560 does not hold for it, and the last row fixes the outcome as Regular.
    const std::pair<double, PanelWidthClass::Kind> rows[] = {
        {559.5, PanelWidthClass::Kind::Compact},
        {0, PanelWidthClass::Kind::Compact},
        {560, PanelWidthClass::Kind::Regular},
        {760, PanelWidthClass::Kind::Regular},
        {std::numeric_limits<double>::quiet_NaN(), PanelWidthClass::Kind::Regular},
    };
    for (const auto& [width, kind] : rows) {
        EXPECT_EQ(PanelWidthClass::classify(width), kind) << width;
    }
}
