// The filter bar's views offscreen: its counts and selection, the variant
// it picks for the width it is given, the receipt's words by variant, and
// the signals its controls send.
#include <gtest/gtest.h>

#include "tests/UI/Latch/QmlScene.hpp"

namespace {

// A missing item gives an empty string, so the comparison fails with a readable message instead of
// a crash.
QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

// Searches inside the bar's row alone, so an item of the same name elsewhere in the scene is not
// returned. The row itself must exist, as it is used without a check.
QQuickItem* liveItem(QmlScene& scene, const char* name) {
    return scene.item("filterBarRow")->findChild<QQuickItem*>(QString::fromLatin1(name));
}

}  // namespace

TEST(SessionFilterBar, narrowerBarsDropTheReceiptsWordsFirst) {
    QmlScene scene("Brimlatch.List", R"(
SessionFilterBar {
    width: 600
    allCount: 5
    unreadCount: 0
    markedCount: 3
}
)");
    auto* bar = scene.root();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->property("chosen").toInt(), 0);
    EXPECT_EQ(textOf(liveItem(scene, "receiptText")), "3 marked read·");
    EXPECT_EQ(bar->property("variants").toList().size(), 3);

    // One point less than the bar's implicit width is enough to give up the widest variant. The
    // layout has to settle before the choice is read.
    bar->setWidth(bar->implicitWidth() - 1);
    QmlScene::settle();
    EXPECT_EQ(bar->property("chosen").toInt(), 1);
    EXPECT_EQ(textOf(liveItem(scene, "receiptText")), "3 read·");
    // Nothing fits into 10 points, so the last variant is used, where the receipt keeps just its
    // dot.
    bar->setWidth(10);
    QmlScene::settle();
    EXPECT_EQ(bar->property("chosen").toInt(), 2);
    EXPECT_EQ(textOf(liveItem(scene, "receiptText")), "·");
}

TEST(SessionFilterBar, segmentsCountAndSendTheirChoice) {
    QmlScene scene("Brimlatch.List", R"(
SessionFilterBar {
    width: 600
    allCount: 3
    unreadCount: 1
    unreadLit: "#ff9900"
    showsUnread: true
    canMarkRead: true
    markedCount: 2
    property string lastFilter
    property int marks: 0
    onChooseFilter: filter => lastFilter = filter
    onMarkAllRead: marks += 1
}
)");
    auto* bar = scene.root();
    ASSERT_TRUE(bar);
    auto* all = liveItem(scene, "allSegment");
    auto* unread = liveItem(scene, "unreadSegment");
    ASSERT_TRUE(all && unread);
    EXPECT_FALSE(all->property("isSelected").toBool());
    EXPECT_TRUE(unread->property("isSelected").toBool());
    EXPECT_EQ(all->property("count").toInt(), 3);
    // Mark all read replaces the receipt while something can be marked.
    EXPECT_TRUE(liveItem(scene, "markAllRead")->isVisible());
    EXPECT_FALSE(liveItem(scene, "markedReadReceipt")->isVisible());
    EXPECT_FALSE(liveItem(scene, "machineButton")->isVisible());

    // The signals are invoked by name, without mouse events. The handlers run within the call, so
    // the recorded filter and count can be read straight after.
    QMetaObject::invokeMethod(all, "activated");
    QMetaObject::invokeMethod(liveItem(scene, "markAllRead"), "activated");
    EXPECT_EQ(bar->property("lastFilter").toString(), "all");
    EXPECT_EQ(bar->property("marks").toInt(), 1);
}

TEST(SessionFilterBar, theMachineButtonShortensItsTitleInNarrowerVariants) {
    QmlScene scene("Brimlatch.List", R"(
SessionFilterBar {
    width: 900
    allCount: 3
    hasMenu: true
    machineSelection: ""
}
)");
    auto* bar = scene.root();
    ASSERT_TRUE(bar);
    // With a menu there are twice as many variants as without, because the machine button's title
    // can shrink too.
    EXPECT_EQ(bar->property("variants").toList().size(), 6);
    auto* button = liveItem(scene, "machineButton");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("title").toString(), "All machines");
    bar->setWidth(10);
    QmlScene::settle();
    EXPECT_EQ(bar->property("chosen").toInt(), 5);
    // The button is looked up again after the change of width, so the check reads the one in the
    // current row. In the last variant its title is empty.
    EXPECT_EQ(liveItem(scene, "machineButton")->property("title").toString(), "");
}
