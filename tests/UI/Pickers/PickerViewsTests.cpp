// The in-notch picker views drawn offscreen: the pill by state, the list
// popup's check marks, highlight and scroll rule, the grid's height.
#include <gtest/gtest.h>

#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "UI/Pickers/NotchPickers.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

namespace {

// Searches whatever the visibility, so parts that are currently not shown can be found and checked
// too.
QQuickItem* find(QQuickItem* item, const QString& name) {
    return brimlatch::testing::findItem(item, name, brimlatch::testing::ItemVisibility::any);
}

class PickerViews : public ::testing::Test {
  protected:
    void SetUp() override { Figtree::load(figtreeTestFolder()); }
};

// Builds the QML source of a popup inside a fixed-size Item. maxHeight is text and goes into the
// source as written; a selected index outside the rows, such as -1, leaves each row unselected.
// The wrapper's first line is cut off again by the click test below, so the two must be changed
// together.
QByteArray popup(int rows, const char* maxHeight, int selected) {
    QByteArray body = "NotchPickerPopup { objectName: \"popup\"; maxHeight: ";
    body += maxHeight;
    body += "; rows: [";
    for (int index = 0; index < rows; ++index) {
        body += QByteArray("{ id: \"r") + QByteArray::number(index) + "\", title: \"Choice " +
                QByteArray::number(index) +
                "\", isSelected: " + (index == selected ? "true" : "false") + " },";
    }
    // The loop leaves a comma after the last row. A JavaScript array literal ignores one trailing
    // comma, so the number of rows stays right.
    body += "] }";
    return "Item { width: 300; height: 400\n" + body + "\n}";
}

TEST_F(PickerViews, aListWithinHalfAPointOfItsMaximumShowsWholeAndOneRowMoreScrollsAtTheMaximum) {
    // Three rows: 3 × 24 + 2 × 1 between rows + 4 + 4 of padding = 82.
    struct Case {
        int rows;
        const char* maxHeight;
        bool scrolls;
        double height;
    };
    // With a maximum of 81.6 the limit is 81.6 + 0.5 = 82.1, so three rows at 82 are shown whole,
    // slightly above the maximum. A fourth row makes 4 × 24 + 3 × 1 + 8 = 107, which scrolls, and
    // the popup is then exactly 81.6 high.
    const Case cases[] = {{3, "200", false, 82}, {3, "81.6", false, 82}, {4, "81.6", true, 81.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows within " << c.maxHeight);
        QmlScene scene("Brimlatch.Pickers", popup(c.rows, c.maxHeight, 0));
        ASSERT_TRUE(scene.root());
        QQuickItem* shown = scene.item("popup");
        EXPECT_DOUBLE_EQ(shown->height(), c.height);
        EXPECT_EQ(scene.item("scroller")->property("interactive").toBool(), c.scrolls);
        EXPECT_EQ(scene.item("topFade")->isVisible(), c.scrolls);
        EXPECT_EQ(scene.item("bottomFade")->isVisible(), c.scrolls);
    }
}

TEST_F(PickerViews, aNewMaximumKeepsTheRowsMeasuredSize) {
    // Four rows measure 107 once; the rows never measure again by
    // themselves, so a popup given another maximum must not forget them.
    QmlScene scene("Brimlatch.Pickers", popup(4, "200", 0));
    ASSERT_TRUE(scene.root());
    QQuickItem* shown = scene.item("popup");
    ASSERT_DOUBLE_EQ(shown->height(), 107);
    // The remembered 107 is above 81.6 + 0.5, so the popup must start to scroll without a new
    // measurement.
    shown->setProperty("maxHeight", 81.6);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(shown->height(), 81.6);
    EXPECT_TRUE(scene.item("scroller")->property("interactive").toBool());
    // Back to whole: 107 fits within 300. Had the popup kept the 81.6 it was last drawn at as its
    // natural height, it would stay too short here.
    shown->setProperty("maxHeight", 300);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(shown->height(), 107);
    EXPECT_FALSE(scene.item("scroller")->property("interactive").toBool());
}

TEST_F(PickerViews, onlyTheSelectedRowCarriesACheckMarkAndNoneWithoutAMatch) {
    // Index 1 checks the middle row, and -1 equals none of the loop's indexes, so each mark is
    // then expected to be clear.
    for (int selected : {1, -1}) {
        QmlScene scene("Brimlatch.Pickers", popup(3, "200", selected));
        ASSERT_TRUE(scene.root());
        for (int index = 0; index < 3; ++index) {
            auto* row = find(scene.root(), "row:r" + QString::number(index));
            ASSERT_TRUE(row);
            auto* check = find(row, "check");
            ASSERT_TRUE(check);
            // The mark is hidden by its opacity, which leaves its geometry alone, so a row is laid
            // out the same with and without a check.
            EXPECT_EQ(check->opacity(), index == selected ? 1.0 : 0.0) << index;
            EXPECT_EQ(check->width(), 12) << "the mark keeps its width";
        }
    }
}

TEST_F(PickerViews, theRowUnderThePointerIsHighlightedAndAClickChoosesIt) {
    // Reuses the source from popup() with another root: mid() drops the wrapper's opening line,
    // and the closing brace left at the end closes the new Item instead. The replace adds a
    // handler that stores the chosen index in the root's property, where the test can read it.
    QmlScene scene("Brimlatch.Pickers",
                   "Item { width: 300; height: 400\n property int chosen: -1\n" +
                       popup(3, "200", 0)
                           .mid(QByteArray("Item { width: 300; height: 400\n").size())
                           .replace("objectName: \"popup\";",
                                    "objectName: \"popup\"; onChoose: i => parent.chosen = i;"));
    ASSERT_TRUE(scene.root());
    QQuickItem* second = find(scene.root(), "row:r1");
    ASSERT_TRUE(second);
    // The highlight follows the pointer, so a move has to be delivered before the colours are
    // read.
    scene.mouse(QEvent::MouseMove, second);
    EXPECT_EQ(find(second, "highlight")->property("color").value<QColor>(),
              Ink::onDark(Ink::Role::Raised2));
    EXPECT_EQ(
        find(find(scene.root(), "row:r0"), "highlight")->property("color").value<QColor>().alpha(),
        0);
    // chosen starts at -1, so a 1 shows that the click arrived and that it carried the index of
    // row r1.
    scene.click(second);
    EXPECT_EQ(scene.root()->property("chosen").toInt(), 1);
}

TEST_F(PickerViews, thePillShowsItsStateAndTogglesOnAClick) {
    // The second pill sits at y 30, below the first one's height of 24, so a click or move aimed
    // at one does not reach the other.
    QmlScene scene("Brimlatch.Pickers", R"(
Item {
    width: 200; height: 60
    property int presses: 0
    NotchPickerControl { objectName: "closed"; label: "Account"; value: "Codex"; onActivated: parent.presses++ }
    NotchPickerControl { objectName: "open"; y: 30; pickerID: "account"; label: "Account"; value: "-" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* closed = scene.item("closed");
    QQuickItem* open = scene.item("open");
    brimlatch::NotchPickerState state;
    // An empty list is enough to count as open. The id must equal the second pill's pickerID, as
    // that is how the pill knows that the open popup is its own.
    state.toggle("account", brimlatch::NotchPickerState::list{});
    brimlatch::NotchPickers pickers;
    pickers.setState(state);
    // The variant is made to hold the base pointer type NotchPickerLink*, not the NotchPickers*
    // that is passed in.
    open->setProperty("pickers", QVariant::fromValue<NotchPickerLink*>(&pickers));
    QmlScene::settle();
    ASSERT_TRUE(open->property("isOpen").toBool());
    EXPECT_EQ(closed->height(), 24);
    // The resting look is read before the click and the move below, because hovering changes the
    // fill from fully transparent to Raised.
    EXPECT_EQ(closed->findChild<QQuickItem*>("pill")->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(closed->findChild<QQuickItem*>("chevron")->rotation(), 0);
    EXPECT_EQ(open->findChild<QQuickItem*>("value")->property("text").toString(), "-");
    scene.click(closed);
    EXPECT_EQ(scene.root()->property("presses").toInt(), 1);
    scene.mouse(QEvent::MouseMove, closed);
    EXPECT_TRUE(closed->property("isHovering").toBool());
    EXPECT_EQ(closed->property("fillColour").value<QColor>(), Ink::onDark(Ink::Role::Raised));
    // The pointer is over the other pill, so this fill comes from being open alone.
    EXPECT_EQ(open->property("fillColour").value<QColor>(), Ink::onDark(Ink::Role::Raised2));
}

TEST_F(PickerViews, theGridIsAsTallAsItsRowsOfTiles) {
    // The tiles are 56 high to match the row height that the popup's height rule counts with. The
    // empty grid still has the height of one row.
    QmlScene scene("Brimlatch.Pickers", R"(
Item {
    width: 300; height: 300
    component Tile: Rectangle { width: 54; height: 56 }
    CompanionGridPopup { objectName: "none"; columns: 3; choices: []; tile: Tile {} }
    CompanionGridPopup { objectName: "four"; columns: 3; choices: [1, 2, 3, 4]; tile: Tile {} }
    CompanionGridPopup { objectName: "seven"; columns: 3; choices: [1, 2, 3, 4, 5, 6, 7]; tile: Tile {} }
}
)");
    ASSERT_TRUE(scene.root());
    EXPECT_EQ(scene.item("none")->height(), 66);
    EXPECT_EQ(scene.item("four")->height(), 124);
    EXPECT_EQ(scene.item("seven")->height(), 182);
    // The width follows the columns, not the number of choices: 3 tiles of 54, 2 gaps of 2 and 10
    // of padding make 176.
    EXPECT_EQ(scene.item("seven")->width(), 3 * 54 + 2 * 2 + 10);
}

}  // namespace
