/*
 * Checks the wrapping layout at two levels. The pure function ChipFlowLayout::place is given
 * sizes, a width, an item gap, a line gap and optionally a height callback, and its frames, line
 * count and total size are compared with sums worked out by hand. The later tests build QML scenes
 * and read lineCount, implicit sizes and child positions from live items, where text measurement
 * also takes part. Those scenes need pending events run between building and reading.
 */
#include "UI/Latch/ChipFlowLayout.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "UI/Latch/Figtree.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

TEST(ChipFlowPlace, WrapsCentresAndReports) {
    // 40 + 8 + 50 = 98 fits in 100; the third goes to a new line.
    const auto placed = ChipFlowLayout::place({{40, 20}, {50, 30}, {30, 10}}, 100, 8, 6);
    // The first line is 30 high, from its tallest item, so the 20-high item is centred at (30 -
    // 20) / 2 = 5. The third item starts below the line and its gap, at 30 + 6 = 36. The total is
    // the widest line, 98, by 30 + 6 + 10 = 46.
    ASSERT_EQ(placed.lines, 2);
    EXPECT_EQ(placed.frames[0], QRectF(0, 5, 40, 20));
    EXPECT_EQ(placed.frames[1], QRectF(48, 0, 50, 30));
    EXPECT_EQ(placed.frames[2], QRectF(0, 36, 30, 10));
    EXPECT_EQ(placed.size, QSizeF(98, 46));
}

TEST(ChipFlowPlace, ExactFitStaysOnTheLine) {
    // 46 + 8 + 46 is exactly the 100 available, so the limit is inclusive and no gap is counted
    // after the last item.
    const auto placed = ChipFlowLayout::place({{46, 10}, {46, 10}}, 100, 8, 8);
    EXPECT_EQ(placed.lines, 1);
    EXPECT_EQ(placed.size, QSizeF(100, 10));
}

TEST(ChipFlowPlace, UnboundedIsOneLineAndEmptyIsZero) {
    const double unbounded = std::numeric_limits<double>::infinity();
    // With an infinite width nothing wraps: 400 + 8 + 500 = 908 wide, and as high as the taller
    // item, 12.
    const auto placed = ChipFlowLayout::place({{400, 10}, {500, 12}}, unbounded, 8, 8);
    EXPECT_EQ(placed.lines, 1);
    EXPECT_EQ(placed.size, QSizeF(908, 12));
    // No items means no line at all, so neither gap leaks into the size.
    const auto empty = ChipFlowLayout::place({}, 100, 8, 8);
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.size, QSizeF(0, 0));
}

TEST(ChipFlowPlace, TooWideItemIsNarrowedOnALineOfItsOwn) {
    // The callback answers 40 for widths under 250 and 20 otherwise, so a height of 40 shows that
    // it was asked at the narrowed width of 100. The lines then start at 0, 20 + 4 = 24 and 24 +
    // 40 + 4 = 68, and end at 68 + 20 = 88.
    const auto placed =
        ChipFlowLayout::place({{30, 20}, {250, 20}, {30, 20}}, 100, 8, 4,
                              [](size_t, double width) { return width < 250 ? 40.0 : 20.0; });
    ASSERT_EQ(placed.lines, 3);
    EXPECT_EQ(placed.frames[1], QRectF(0, 24, 100, 40));
    EXPECT_EQ(placed.frames[2], QRectF(0, 68, 30, 20));
    EXPECT_EQ(placed.size, QSizeF(100, 88));
}

TEST(AnswerFlowView, FitsOnOneLineOrNarrowsAWideButton) {
    // Label widths decide where the buttons wrap, so the font is loaded before the scene is built.
    Figtree::load(figtreeTestFolder());
    QmlScene scene(R"(
Item {
    width: 600; height: 300
    AnswerFlow {
        objectName: "wide"; width: 600; spacing: 8
        SecondaryButton { label: "Allow once" }
        SecondaryButton { label: "Deny" }
    }
    AnswerFlow {
        objectName: "narrow"; y: 100; width: 120; spacing: 8
        SecondaryButton { label: "Deny" }
        SecondaryButton { objectName: "long"; label: "Allow for the rest of this session in every folder" }
    }
    FitProbe { objectName: "probe"; y: 250; name: "row"; kind: "row"; Rectangle { objectName: "probed"; implicitWidth: 40; implicitHeight: 12 } }
}
)");
    ASSERT_TRUE(scene.root());
    // Runs pending events before any geometry is read.
    QCoreApplication::processEvents();
    QQuickItem* wide = scene.item("wide");
    EXPECT_EQ(wide->property("lineCount").toInt(), 1);
    EXPECT_DOUBLE_EQ(wide->implicitHeight(), 30);
    QQuickItem* narrow = scene.item("narrow");
    EXPECT_EQ(narrow->property("lineCount").toInt(), 2);
    QQuickItem* longButton = scene.item("long");
    EXPECT_DOUBLE_EQ(longButton->width(), 120);
    EXPECT_DOUBLE_EQ(longButton->x(), 0);
    // The button still reports its natural width, so the narrowing is applied from outside and its
    // text is cut short to fit 120.
    EXPECT_GT(longButton->implicitWidth(), 120);
    EXPECT_TRUE(longButton->findChild<QQuickItem*>("buttonText")->property("truncated").toBool());
    // Two 30-high lines with a gap of 8: the one spacing value also separates the lines.
    EXPECT_DOUBLE_EQ(narrow->implicitHeight(), 30 + 8 + 30);

    QQuickItem* probe = scene.item("probe");
    QQuickItem* probed = scene.item("probed");
    // The probe takes its size from the implicit size of its child, which then fills it from the
    // origin.
    EXPECT_EQ(probe->width(), 40);
    EXPECT_EQ(probe->height(), 12);
    EXPECT_EQ(probed->position(), QPointF(0, 0));
    EXPECT_EQ(probed->size(), QSizeF(40, 12));
}

TEST(ChipFlowLayoutItem, exactFitNarrowedHeightAndCentring) {
    QmlScene scene(R"(
Item {
    width: 400; height: 400
    ChipFlowLayout {
        objectName: "exact"; width: 100; spacing: 8; lineSpacing: 4
        Rectangle { objectName: "short"; implicitWidth: 46; implicitHeight: 10 }
        Rectangle { objectName: "tall"; implicitWidth: 46; implicitHeight: 20 }
    }
    ChipFlowLayout {
        objectName: "wide"; y: 100; width: 120; spacing: 8; lineSpacing: 4
        Rectangle { implicitWidth: 30; implicitHeight: 10 }
        Text {
            objectName: "wrapping"
            wrapMode: Text.Wrap
            text: "a sentence far too long for one line of a hundred and twenty points"
        }
    }
}
)");
    ASSERT_TRUE(scene.root());
    QCoreApplication::processEvents();
    QQuickItem* exact = scene.item("exact");
    EXPECT_EQ(exact->property("lineCount").toInt(), 1) << "46 + 8 + 46 = 100 stays on the line";
    EXPECT_EQ(exact->implicitWidth(), 100);
    // The line is as high as its tallest item, 20, which leaves (20 - 10) / 2 = 5 above the
    // shorter one.
    EXPECT_EQ(scene.item("short")->y(), 5) << "centred in its line";
    EXPECT_EQ(scene.item("tall")->y(), 0);
    EXPECT_EQ(scene.item("tall")->x(), 54);

    QQuickItem* wide = scene.item("wide");
    QQuickItem* wrapping = scene.item("wrapping");
    EXPECT_EQ(wide->property("lineCount").toInt(), 2);
    EXPECT_EQ(wrapping->width(), 120);
    EXPECT_GT(wrapping->property("lineCount").toInt(), 1);
    EXPECT_DOUBLE_EQ(wrapping->height(), wrapping->implicitHeight())
        << "the height it gives at the width it was narrowed to";
    // The wrapped text's height depends on the font, so it is read back from the item instead of
    // being written as a number.
    EXPECT_DOUBLE_EQ(wide->implicitHeight(), 10 + 4 + wrapping->height());
}
