// The receipt chip, the asked-again pill, the pager dots, the arming bar and
// the hand-over, drawn offscreen on a held animation clock.
#include <gtest/gtest.h>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QVariantMap>

#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using latch::Ink;
using latch::Palette;

namespace {

/// The items named `name` anywhere below `root` in the item tree (views made
/// by repeaters and loaders are not QObject children of their parents).
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    // Depth first: a match is added before its own descendants, and the walk goes on below it, so
    // nested items of one name are all found. The order follows the item tree, not the position on
    // screen.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        found.append(itemsNamed(child, name));
    }
    return found;
}

[[maybe_unused]] QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    const auto found = itemsNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

/// An attached property such as "Accessible.name", read in the item's context.
[[maybe_unused]] QVariant attached(QObject* item, const char* name) {
    // The context is needed because the attaching type, such as Accessible, is looked up through
    // the imports that the item's own QML document sees.
    return QQmlProperty::read(item, QString::fromLatin1(name), qmlContext(item));
}

class RequestViews : public ::testing::Test {
  protected:
    // The font has to be there before a test makes its scene, since several checks measure widths
    // that come from laid-out text.
    RequestViews() { latch::Figtree::load(figtreeTestFolder()); }

    static QColor colourOf(QQuickItem* item, const char* property = "color") {
        // Most items call the property "color", but the receipt symbol calls it "colour", hence
        // the argument. A name the item lacks gives an invalid QColor, not an error.
        return item->property(property).value<QColor>();
    }

    // Animation time goes on by still.move(milliseconds). As a fixture member it is made before
    // the test body runs and outlives the scenes, which are locals of the tests.
    brimlatch::testing::StillAnimationClock still;
};

TEST_F(RequestViews, receiptChips) {
    QmlScene scene("Brimlatch.Requests", R"(
Item {
    width: 400; height: 200
    AnswerReceiptChip { objectName: "allowed"; kind: RequestMarks.Allowed; text: "Allowed · Run ls" }
    AnswerReceiptChip { objectName: "denied"; y: 40; kind: RequestMarks.Denied; text: "Denied · Run ls" }
    AnswerReceiptChip {
        objectName: "long"; y: 80; width: 200; kind: RequestMarks.Allowed
        text: "Allowed for this session · " + "a very long summary of a request ".repeat(20)
    }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* allowed = scene.item("allowed");
    QQuickItem* symbol = allowed->findChild<QQuickItem*>("receiptSymbol");
    EXPECT_EQ(symbol->property("name").toString(), "checkmark");
    EXPECT_EQ(colourOf(symbol, "colour"), Palette::green());
    EXPECT_EQ(allowed->height(), 30);
    QQuickItem* text = allowed->findChild<QQuickItem*>("receiptText");
    EXPECT_FALSE(text->property("truncated").toBool());
    // Without a width of its own the chip is sized from its text: 12 + 11 + 6 + 12 = 41 more than
    // the text's implicit width, so nothing needs cutting.
    EXPECT_DOUBLE_EQ(allowed->width(), 12 + 11 + 6 + text->implicitWidth() + 12);

    QQuickItem* denied = scene.item("denied")->findChild<QQuickItem*>("receiptSymbol");
    EXPECT_EQ(denied->property("name").toString(), "xmark");
    EXPECT_EQ(colourOf(denied, "colour"), Ink::onDark(Ink::Role::Text2));

    QQuickItem* longChip = scene.item("long");
    EXPECT_EQ(longChip->height(), 30);
    QQuickItem* longText = longChip->findChild<QQuickItem*>("receiptText");
    // At 200 wide the repeated text cannot fit; it has to be cut on its one line, not wrapped, or
    // the height of 30 would not hold.
    EXPECT_TRUE(longText->property("truncated").toBool());
    EXPECT_EQ(longText->property("lineCount").toInt(), 1);
    // The text's right edge may reach 188 at most, which keeps the same 12 free at the end as in
    // the short chip.
    EXPECT_LE(longText->x() + longText->width(), 200 - 12);
}

TEST_F(RequestViews, theAskedAgainPillAndThePagerDots) {
    QmlScene scene("Brimlatch.Requests", R"(
Item {
    width: 400; height: 200
    AskedAgainPill { objectName: "pill" }
    AskPips { objectName: "none"; y: 40; index: 0; count: 0; color: LatchPalette.amber }
    AskPips { objectName: "outside"; y: 60; index: 3; count: 3; color: LatchPalette.amber }
    AskPips { objectName: "second"; y: 80; index: 1; count: 3; color: LatchPalette.amber }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* pill = scene.item("pill");
    EXPECT_EQ(pill->findChild<QQuickItem*>("askedAgain")->property("text").toString(),
              "Asked again");
    EXPECT_EQ(pill->width(), pill->implicitWidth());
    EXPECT_GT(pill->width(), 10 + 4);

    auto pips = [&](const char* name) {
        QList<QQuickItem*> found = itemsNamed(scene.item(name), "pip");
        // The tree order need not be the order on screen, so the dots are sorted by x; that makes
        // second[1] the middle one.
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return found;
    };
    EXPECT_TRUE(pips("none").isEmpty());
    EXPECT_EQ(scene.item("none")->width(), 0);
    for (QQuickItem* pip : pips("outside")) {
        EXPECT_EQ(colourOf(pip).alpha(), 0) << "none filled";
        // A dotted name reaches into the grouped border property, which QObject::property cannot
        // do.
        EXPECT_EQ(QQmlProperty::read(pip, "border.color").value<QColor>(),
                  Ink::onDark(Ink::Role::Text4));
    }
    const auto second = pips("second");
    // Stops the test here if a dot is missing, as the lines below index into the list.
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(colourOf(second[1]), Palette::amber());
    EXPECT_EQ(colourOf(second[0]).alpha(), 0);
    // Each dot is 6 wide with a gap of 4, so left edges lie 10 apart.
    EXPECT_EQ(second[1]->x() - second[0]->x(), 6 + 4);
    EXPECT_EQ(second[0]->width(), 6);
}

TEST_F(RequestViews, theArmBarStartsEmptyAndLetsPressesThrough) {
    // The bar covers y 19 to 21 of the 40-high MouseArea and, declared later, is stacked above it,
    // so a click on the bar tests whether presses pass through. The Loader starts inactive so that
    // the bar is made during the test and its progress can be read from the very start.
    QmlScene scene("Brimlatch.Requests", R"(
Item {
    width: 300; height: 100
    property int presses: 0
    MouseArea { objectName: "beneath"; width: 300; height: 40; onClicked: parent.presses += 1 }
    Loader { objectName: "loader"; active: false; y: 19; width: 300; sourceComponent: ArmBar { objectName: "bar"; width: 300; color: LatchPalette.amber } }
}
)");
    ASSERT_TRUE(scene.root());
    scene.item("loader")->setProperty("active", true);
    scene.settle();
    QQuickItem* bar = itemNamed(scene.root(), "bar");
    ASSERT_TRUE(bar);
    auto progress = [&] { return bar->property("progress").toDouble(); };
    EXPECT_EQ(progress(), 0) << "empty when shown";
    EXPECT_EQ(bar->height(), 2);
    // Still for 0.19 s, then filling evenly over 0.45 s: full at 0.64 s.
    struct Step {
        int by;
        double progress;
    };
    // The steps add up: at 190 ms nothing is filled, at 415 ms (415 - 190) / 450 = 0.5, at 640 ms
    // it is full, and at 1140 ms it stays full. The tolerance of 0.02 equals 9 ms of filling.
    for (const Step& step : {Step{190, 0}, Step{225, 0.5}, Step{225, 1}, Step{500, 1}}) {
        still.move(step.by);
        scene.settle();
        EXPECT_NEAR(progress(), step.progress, 0.02) << "after another " << step.by << " ms";
    }

    scene.click(bar);
    EXPECT_EQ(scene.root()->property("presses").toInt(), 1) << "the press reached beneath";
}

/// A hand-over of views that show their value's "text".
constexpr const char* handOverScene = R"(
Item {
    width: 300; height: 100
    HandOver {
        objectName: "handOver"; width: 300
        value: ({ key: "first", text: "First" })
        content: Text { property var value; text: value.text }
    }
}
)";

// The key tells requests apart: the same key updates the view in place, another key brings a new
// view. With another key, handsOver chooses between the animated change and an immediate one. No
// strength is set here, which counts as full.
QVariantMap handOverValue(const char* key, const char* text, bool handsOver) {
    return {{"key", key}, {"text", text}, {"handsOver", handsOver}};
}

TEST_F(RequestViews, inAHandOverTheAnsweredViewKeepsItsWordsAndTheSuccessorStartsAt019s) {
    QmlScene scene("Brimlatch.Requests", handOverScene);
    ASSERT_TRUE(scene.root());
    auto* stack = scene.item("handOver");
    QQuickItem* first = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("text").toString(), "First");
    stack->setProperty("value", handOverValue("second", "Second", true));
    scene.settle();
    QQuickItem* second = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->property("text").toString(), "First") << "the answered view keeps its words";
    EXPECT_EQ(second->property("text").toString(), "Second");
    // The height follows the successor from the start, although the answered view is still on its
    // way out.
    EXPECT_EQ(stack->implicitHeight(), second->implicitHeight());
    // A QPointer turns null when its item is deleted, so the last check can ask whether the view
    // is gone without touching freed memory.
    QPointer<QQuickItem> leaving(first);
    still.move(100);
    scene.settle();
    EXPECT_LT(first->x(), 0) << "the answered one is leaving to the left";
    EXPECT_EQ(second->x(), 26);
    EXPECT_EQ(second->opacity(), 0);
    // This makes 185 ms, 5 short of the successor's start. The next 40 lead to 225 ms, 35 into its
    // entrance, and the last 400 to 625 ms, when it has come to rest.
    still.move(85);
    scene.settle();
    EXPECT_EQ(second->x(), 26) << "not before 0.19 s";
    still.move(40);
    scene.settle();
    EXPECT_LT(second->x(), 26);
    EXPECT_GT(second->opacity(), 0);
    still.move(400);
    scene.settle();
    EXPECT_EQ(second->x(), 0);
    EXPECT_EQ(second->opacity(), 1);
    // An object given to deleteLater goes when its DeferredDelete event is delivered, and the test
    // body is not running inside an event loop that would do so. Sending these events by hand
    // makes the deletion happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull()) << "the answered view is gone once it has left";
}

TEST_F(RequestViews, anAnsweredViewLeavesAsDimAsItStoodAndItsSuccessorComesInAtFullStrength) {
    QmlScene scene("Brimlatch.Requests", handOverScene);
    ASSERT_TRUE(scene.root());
    auto* stack = scene.item("handOver");
    QVariantMap answered = handOverValue("first", "First", false);
    // The key is still "first", so this dims the view already shown instead of making another.
    answered["strength"] = 0.38;
    stack->setProperty("value", answered);
    scene.settle();
    QPointer<QQuickItem> first = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->opacity(), 0.38) << "the answered request is dimmed";

    // Its receipt ends: the next request hands over, at full strength.
    stack->setProperty("value", handOverValue("second", "Second", true));
    scene.settle();
    QQuickItem* second = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(second, first.data());
    // Follows the first 240 ms in steps of 20, ending early if the view is deleted and the
    // QPointer turns null. An exit animation that began at full opacity instead of the view's own
    // 0.38 would be caught here; 1e-9 allows for rounding.
    for (int step = 0; step < 12 && first; ++step) {
        EXPECT_LE(first->opacity(), 0.38 + 1e-9) << "lit up again " << step * 20 << " ms in";
        still.move(20);
        scene.settle();
    }
    still.move(600);
    scene.settle();
    EXPECT_EQ(second->opacity(), 1);

    // The same request dimmed in place, and lit again.
    QVariantMap dimmed = handOverValue("second", "Second", false);
    dimmed["strength"] = 0.38;
    stack->setProperty("value", dimmed);
    // The clock is not moved between setting the value and reading the opacity, so dimming and
    // lighting in place have to take effect without an animation.
    scene.settle();
    EXPECT_DOUBLE_EQ(second->opacity(), 0.38);
    stack->setProperty("value", handOverValue("second", "Second", false));
    scene.settle();
    EXPECT_EQ(second->opacity(), 1);
}

TEST_F(RequestViews, aHandOverFollowsItsRequestAndReplacesItAtOnceWithoutAnAnswer) {
    QmlScene scene("Brimlatch.Requests", handOverScene);
    ASSERT_TRUE(scene.root());
    auto* stack = scene.item("handOver");
    QPointer<QQuickItem> first = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(first);

    // The same request with new words: the same view, following them.
    stack->setProperty("value", handOverValue("first", "First, again", false));
    scene.settle();
    // An equal key has to keep the very same item; a new one with the right words would fail here.
    EXPECT_EQ(stack->property("currentItem").value<QQuickItem*>(), first.data());
    EXPECT_EQ(first->property("text").toString(), "First, again");

    // Another request shown without an answer handing over: in place at once.
    stack->setProperty("value", handOverValue("second", "Second", false));
    scene.settle();
    // No animation time has passed since the value was set, so the old view must already have been
    // given up for deletion, not be waiting for an exit to end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old view went at once";
    QQuickItem* second = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->x(), 0);
    EXPECT_EQ(second->opacity(), 1);
    EXPECT_EQ(second->property("text").toString(), "Second");

    // A second hand-over while the first still runs: the entering view
    // turns round and leaves; only the newest stays.
    stack->setProperty("value", handOverValue("third", "Third", true));
    scene.settle();
    // At 250 ms the third view is 60 ms past its start at 190 and still coming in when the fourth
    // takes over.
    still.move(250);
    scene.settle();
    // Kept as a plain pointer because it is just compared later, not followed: the third view may
    // be deleted by then.
    QQuickItem* third = stack->property("currentItem").value<QQuickItem*>();
    stack->setProperty("value", handOverValue("fourth", "Fourth", true));
    scene.settle();
    still.move(1000);
    scene.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QQuickItem* fourth = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(fourth);
    EXPECT_NE(fourth, third);
    EXPECT_EQ(fourth->x(), 0);
    EXPECT_EQ(fourth->opacity(), 1);
    int views = 0;
    for (QQuickItem* child : stack->childItems()) {
        // Views are told from other children of the stack by their "value" property; an item
        // without one answers an invalid QVariant and adds 0.
        views += child->property("value").isValid() ? 1 : 0;
    }
    EXPECT_EQ(views, 1) << "every older view is gone";

    // Nothing to show: no view, and no complaint.
    stack->setProperty("value", QVariant());
    // An invalid QVariant reaches QML as undefined. The content binds to value.text, so there must
    // be no view left to evaluate it.
    scene.settle();
    EXPECT_EQ(stack->property("currentItem").value<QQuickItem*>(), nullptr);
    EXPECT_EQ(stack->implicitHeight(), 0);
}

}  // namespace
