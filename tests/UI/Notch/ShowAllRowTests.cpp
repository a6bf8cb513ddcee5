// The spotlight's last row words its counts only when they fit beside the
// chevron and the title, with the row's padding, its spacer and all three
// of its 12-point gaps counted.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "tests/UI/Latch/QmlScene.hpp"

namespace {

TEST(ShowAllRow, theCountsAreWordedOnlyWhereTheyFitWithEveryGap) {
    QmlScene scene("Brimlatch.Notch", R"(
ShowAllRow {
    objectName: "row"
    width: 600
    label: "Show all sessions"
    tally: ListModel {
        ListElement { count: 2; word: "waiting"; colour: "orange" }
        ListElement { count: 1; word: "failed"; colour: "red" }
    }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* row = scene.root();
    QQuickItem* worded = scene.item("countsWorded");
    QQuickItem* title = scene.item("showAllLabel");
    ASSERT_TRUE(worded && title);
    // Padding 28 + 28, the chevron's 20, the spacer's 8, three gaps of 12.
    const double needed = worded->implicitWidth() + title->implicitWidth() + 56 + 20 + 8 + 3 * 12;
    struct Case {
        double width;
        bool wordsFit;
    };
    for (const Case& check :
         {Case{needed, true}, Case{needed + 40, true}, Case{needed - 6, false}}) {
        row->setWidth(check.width);
        EXPECT_EQ(row->property("wordsFit").toBool(), check.wordsFit) << check.width;
        EXPECT_EQ(worded->isVisible(), check.wordsFit) << check.width;
    }
}

}  // namespace
