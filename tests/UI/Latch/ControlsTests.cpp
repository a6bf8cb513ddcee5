// The controls drawn offscreen: geometry, colours, texts and how they take
// clicks.
#include <gtest/gtest.h>
#include <QAccessible>

#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

namespace {

// A property that does not exist gives an invalid colour, which then fails the comparison with a
// palette colour.
QColor colour(QQuickItem* item, const char* property) {
    return item->property(property).value<QColor>();
}

// Searches the whole subtree by objectName. ASSERT_NE cannot be used in a function that returns a
// value, so a missing child is reported by name and null is returned to the caller.
QQuickItem* child(QQuickItem* item, const char* name) {
    auto* found = item->findChild<QQuickItem*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class Controls : public ::testing::Test {
  protected:
    // Runs before each test body, so the font is there before a scene measures any text.
    void SetUp() override { Figtree::load(figtreeTestFolder()); }
};

}  // namespace

TEST_F(Controls, DisabledSecondaryDrawsFaintInkAndIgnoresClicks) {
    QmlScene scene(R"(
Item {
    width: 300; height: 100
    property int clicks: 0
    SecondaryButton { objectName: "off"; label: "Deny"; enabled: false; onClicked: parent.clicks++ }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* button = scene.item("off");
    EXPECT_EQ(colour(button, "fill"), Palette::tile2());
    EXPECT_EQ(colour(button, "foreground"), Palette::text4());
    // A disabled button must not take up the hover, otherwise its fill would change under the
    // pointer. The fill is therefore read again after the move.
    scene.mouse(QEvent::MouseMove, button);
    EXPECT_FALSE(button->property("hovered").toBool());
    EXPECT_EQ(colour(button, "fill"), Palette::tile2());
    scene.click(button);
    // The handler counts on the root item, so a click that got through would show here as 1.
    EXPECT_EQ(scene.root()->property("clicks").toInt(), 0);
}

TEST_F(Controls, SizesAndInsets) {
    QmlScene scene(R"(
Item {
    width: 400; height: 100
    SecondaryButton { objectName: "compact"; label: "Allow once"; compact: true }
    SecondaryButton { objectName: "regular"; y: 40; label: "Allow once"; icon: "checkmark" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* compact = scene.item("compact");
    QQuickItem* regular = scene.item("regular");
    EXPECT_EQ(compact->height(), 24);
    EXPECT_EQ(regular->height(), 30);
    QQuickItem* compactLabel = child(compact, "label");
    // The compact button insets its label by 10 on each side, hence the label's width + 20. The
    // regular one insets by 14.
    EXPECT_NEAR(compactLabel->x(), 10, 0.01);
    EXPECT_NEAR(compact->width(), compactLabel->width() + 20, 0.01);
    EXPECT_NEAR(child(regular, "label")->x(), 14, 0.01);
    // Callout when compact, body otherwise; the label is semibold.
    EXPECT_NEAR(child(compact, "buttonText")->property("pixelSize").toDouble(), 12.5, 1e-9);
    // The regular text is half a point larger than the compact 12.5, so a tolerance as small as
    // 1e-9 still tells them apart while allowing for floating point.
    EXPECT_NEAR(child(regular, "buttonText")->property("pixelSize").toDouble(), 13, 1e-9);
    QQuickItem* icon = child(regular, "buttonIcon");
    EXPECT_EQ(icon->width(), 11.5);
    // The compact button is given no icon, so the size property is read here instead of a drawn
    // width.
    EXPECT_EQ(child(compact, "buttonIcon")->property("size").toDouble(), 10.5);
    // The gap runs from the icon's right edge to the text's left edge. Comparing the two x values
    // directly relies on both items sharing a parent.
    EXPECT_NEAR(child(regular, "buttonText")->x() - (icon->x() + icon->width()), 6, 0.01);
}

TEST_F(Controls, PressedAmberPrimaryDarkensAndClicks) {
    QmlScene scene(R"(
Item {
    width: 300; height: 100
    property int clicks: 0
    PrimaryButton { objectName: "allow"; label: "Allow"; signalColour: LatchPalette.amber; onClicked: parent.clicks++ }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* button = scene.item("allow");
    EXPECT_EQ(colour(button, "foreground"), Palette::amberInk());
    EXPECT_EQ(colour(button, "fill"), Palette::amber());
    // Press and release are sent separately so that the pressed fill can be read while the button
    // is held down.
    scene.mouse(QEvent::MouseButtonPress, button);
    EXPECT_TRUE(button->property("pressed").toBool());
    const QColor pressed = colour(button, "fill");
    // 18 % toward black in OKLab: linear light × 0.82³ (checked in the style tests).
    EXPECT_LT(pressed.redF(), Palette::amber().redF());
    // The expected values are unrounded, on a scale of 255. The tolerance of 0.6 is just over half
    // a step, which lets a channel rounded to 8 bits pass but not one that is a whole step off.
    EXPECT_NEAR(pressed.redF(), 195.898 / 255, 0.6 / 255);
    EXPECT_NEAR(pressed.greenF(), 138.194 / 255, 0.6 / 255);
    scene.mouse(QEvent::MouseButtonRelease, button);
    // The press and release together count as one click.
    EXPECT_EQ(scene.root()->property("clicks").toInt(), 1);
}

TEST_F(Controls, PrimaryInsideADisabledContainer) {
    QmlScene scene(R"(
Item {
    width: 300; height: 100
    Item { enabled: false; PrimaryButton { objectName: "dark"; label: "Allow"; signalColour: LatchPalette.amber } }
    Rectangle {
        y: 40; width: 200; height: 50
        Latch.litTile: LatchPalette.green
        enabled: false
        PrimaryButton { objectName: "lit"; label: "Allow"; signalColour: LatchPalette.amber }
    }
}
)");
    ASSERT_TRUE(scene.root());
    // The button sets no enabled flag itself. It inherits the disabled state from its container
    // and must draw as if it were disabled directly, with the amber signal gone.
    EXPECT_EQ(colour(scene.item("dark"), "fill"), Palette::tile2());
    EXPECT_EQ(colour(scene.item("dark"), "foreground"), Palette::text4());
    const QColor litFill = colour(scene.item("lit"), "fill");
    // Masking off the alpha byte compares red, green and blue alone; the alpha is checked
    // separately because 8-bit storage rounds it. For example, 0.12 × 255 = 30.6 is stored as 31,
    // which reads back as 0.1216, within the 0.003 allowed.
    EXPECT_EQ(litFill.rgb() & 0xffffff, 0u);
    EXPECT_NEAR(litFill.alphaF(), 0.12, 0.003);
    const QColor litText = colour(scene.item("lit"), "foreground");
    // The faded text uses the ink of the green tile, not that of the button's own amber signal.
    EXPECT_EQ(litText.rgb() & 0xffffff, Palette::greenInk().rgb() & 0xffffff);
    EXPECT_NEAR(litText.alphaF(), 0.42, 0.003);
}

TEST_F(Controls, IconOnlyQuietButtonKeepsItsAccessibleLabel) {
    QmlScene scene(R"(
Item {
    width: 300; height: 100
    QuietButton { objectName: "stop"; label: "Stop"; icon: "stop.fill"; showsLabel: false }
    QuietButton { objectName: "noIcon"; y: 40; label: "More"; showsLabel: false }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* stop = scene.item("stop");
    EXPECT_FALSE(child(stop, "buttonText")->isVisible());
    EXPECT_TRUE(child(stop, "buttonIcon")->isVisible());
    // Only the 11.5 icon and the two 14 insets remain: 11.5 + 28 = 39.5. The hidden label must
    // leave neither its width nor the gap of 6 behind.
    EXPECT_NEAR(stop->width(), 11.5 + 28, 0.01);
    // A screen reader has only this name to go by once the text is hidden, so the label must still
    // reach it, along with the button role.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stop);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Stop");
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // Without an icon the text always shows.
    EXPECT_TRUE(child(scene.item("noIcon"), "buttonText")->isVisible());
}

TEST_F(Controls, ChoiceMarksMetaPillAndKeyHint) {
    QmlScene scene(R"(
Item {
    width: 300; height: 100
    Rectangle {
        width: 200; height: 60
        color: LatchPalette.green
        Latch.litTile: LatchPalette.green
        ChoiceMark { objectName: "box"; selected: true; multiSelect: true; signalColour: LatchPalette.green }
        ChoiceMark { objectName: "radio"; x: 20; selected: false; signalColour: LatchPalette.green }
        MetaPill { objectName: "pill"; x: 40; text: "3 files" }
    }
    KeyHint { objectName: "one"; y: 70; key: "1" }
    KeyHint { objectName: "long"; x: 40; y: 70; key: "Return" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* box = scene.item("box");
    EXPECT_EQ(box->width(), 16);
    EXPECT_EQ(box->height(), 16);
    // The mark's signal is the same green as the tile, so a green box would not show. The box
    // takes the tile's ink and the check takes the green.
    EXPECT_EQ(colour(child(box, "box"), "color"), Palette::greenInk());
    EXPECT_EQ(colour(child(box, "check"), "colour"), Palette::green());
    // In QML border is a grouped property, an object with its own colour and width, so it is
    // fetched as a QObject first and its colour is read from that.
    auto* pen = child(scene.item("radio"), "edge")->property("border").value<QObject*>();
    ASSERT_NE(pen, nullptr);
    const QColor ring = pen->property("color").value<QColor>();
    EXPECT_EQ(ring.rgb() & 0xffffff, Palette::greenInk().rgb() & 0xffffff);
    EXPECT_NEAR(ring.alphaF(), 0.84, 0.003);
    EXPECT_FALSE(child(scene.item("radio"), "dot")->isVisible());
    // The pill is filled with the same ink as the unselected ring, at the same 0.84 opacity.
    const QColor pill = colour(scene.item("pill"), "color");
    EXPECT_EQ(pill.rgb() & 0xffffff, Palette::greenInk().rgb() & 0xffffff);
    EXPECT_NEAR(pill.alphaF(), 0.84, 0.003);
    // 18 is the least width a hint may have, which keeps a single character from being narrower
    // than it is high. A longer key name widens the hint and leaves the height alone.
    EXPECT_GE(scene.item("one")->width(), 18);
    EXPECT_EQ(scene.item("one")->height(), 18);
    EXPECT_GT(scene.item("long")->width(), 18);
}

TEST_F(Controls, UnknownSymbolDrawsNothing) {
    QmlScene scene(R"(
Rectangle {
    width: 100; height: 100
    color: "black"
    LatchSymbol { objectName: "known"; name: "chevron.left"; size: 12; colour: "white" }
    LatchSymbol { objectName: "unknown"; x: 50; name: "no.such.symbol"; size: 12; colour: "white" }
}
)");
    ASSERT_TRUE(scene.root());
    EXPECT_TRUE(scene.item("known")->property("known").toBool());
    EXPECT_FALSE(scene.item("unknown")->property("known").toBool());
    // The known property alone would not show what is painted, so the window is rendered and its
    // pixels are counted.
    const QImage frame = scene.window().grabWindow();
    ASSERT_FALSE(frame.isNull());
    // Counts the bright pixels within an item's bounds. Symbols are white on black, so a grey
    // above 64 is ink, and the faintest edge pixels are left out.
    auto inked = [&](QQuickItem* item) {
        // The bounds are widened to whole pixels and then clipped to the image, because reading a
        // pixel outside it is not valid.
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                               .toAlignedRect()
                               .intersected(frame.rect());
        int count = 0;
        // QRect's bottom and right are the last row and column inside it, so both loops include
        // them. An empty intersection runs neither loop and gives 0.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += qGray(frame.pixel(x, y)) > 64;
            }
        }
        return count;
    };
    // A loose lower bound is enough to tell drawn from empty without depending on the exact
    // outline.
    EXPECT_GT(inked(scene.item("known")), 5);
    EXPECT_EQ(inked(scene.item("unknown")), 0);
}

TEST_F(Controls, AToolTipOnALitTileIsTheDesignSystemsDarkTile) {
    QmlScene scene(R"(
Rectangle {
    width: 400; height: 200
    color: LatchPalette.amber
    Latch.litTile: LatchPalette.amber
    Item {
        objectName: "anchor"; x: 100; y: 120; width: 60; height: 20
        LatchToolTip { objectName: "tip"; visible: true; delay: 0; text: "Copy path" }
    }
}
)");
    ASSERT_TRUE(scene.root());
    QmlScene::settle();
    // The tip is looked up as a plain QObject because a Qt Quick popup is not itself an item. Its
    // background and contentItem are, and they carry the colours and the geometry.
    auto* tip = scene.root()->findChild<QObject*>("tip");
    ASSERT_TRUE(tip);
    auto* box = tip->property("background").value<QQuickItem*>();
    auto* text = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(box && text);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(colour(box, "color"), Palette::tile2());
    // Its words are in the dark panel's ink, not the lit tile's it opened over.
    EXPECT_EQ(colour(text, "color"), Palette::text2());
    EXPECT_EQ(text->property("text").toString(), "Copy path");
    // The anchor's top edge is at y = 120, so the tip's bottom edge must lie above 121, which
    // leaves one point for rounding.
    EXPECT_LT(box->mapToScene({0, box->height()}).y(), 120 + 1) << "above what it explains";
}
