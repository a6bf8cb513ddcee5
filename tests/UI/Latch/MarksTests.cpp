// The activity spinner and the product mark.
#include <gtest/gtest.h>
#include <QPropertyAnimation>

#include <functional>
#include <utility>
#include <vector>

#include "UI/Latch/ActivitySpinner.hpp"
#include "UI/Latch/BrimlatchMark.hpp"
#include "UI/Latch/LatchEnvironment.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

namespace {

// A null rectangle is neutral in QRectF::united, so starting from one does not pull the origin
// into the result. An empty list gives the null rectangle back.
QRectF bounds(const std::vector<QRectF>& rects) {
    QRectF united;
    for (const QRectF& rect : rects) {
        united = united.united(rect);
    }
    return united;
}

}  // namespace

TEST(BrimlatchMark, FitsCentresAndLandsOnHalfPoints) {
    // At 28 × 24 the mark fits with nothing to spare, so one unit is one point and the rectangles
    // below can be read straight off its grid.
    const auto exact = BrimlatchMark::rects(QRectF(0, 0, 28, 24));
    ASSERT_EQ(exact.size(), 6u);
    EXPECT_EQ(bounds(exact), QRectF(0, 0, 28, 24));
    // The two ears on the top row, in y-down coordinates.
    EXPECT_EQ(exact[0], QRectF(4, 0, 4, 4));
    EXPECT_EQ(exact[1], QRectF(20, 0, 4, 4));
    EXPECT_EQ(exact[5], QRectF(4, 20, 20, 4));
    // Wider: unit 1, centred horizontally at x 14.
    EXPECT_EQ(bounds(BrimlatchMark::rects(QRectF(0, 0, 56, 24))), QRectF(14, 0, 28, 24));
    // Taller by 1.5: the 0.75 offset from the bottom is lowered to 0.5.
    const QRectF tall = bounds(BrimlatchMark::rects(QRectF(0, 0, 28, 25.5)));
    // The gap is measured from the lower edge because y grows downward. Of the spare 1.5 points,
    // 0.5 ends up below the mark and 1 above it, so both edges stay on half points.
    EXPECT_DOUBLE_EQ(25.5 - tall.bottom(), 0.5);
    EXPECT_EQ(tall.size(), QSizeF(28, 24));
}

TEST(BrimlatchMark, MenuBarImage) {
    const auto plain = BrimlatchMark::menuBarImage(15, std::nullopt);
    EXPECT_TRUE(plain.isTemplate);
    // The width follows from the height: 15 × 28 / 24 = 17.5, taken up to 18.
    EXPECT_EQ(plain.image.size(), QSize(18, 15));
    // Drawn in black: the middle of the body is opaque black.
    EXPECT_EQ(plain.image.pixelColor(9, 8), QColor(Qt::black));
    // At scale 2 the picture is twice the rounded 18 × 15; doubling the unrounded 17.5 would give
    // 35 instead of 36. Passing a colour also turns the template flag off.
    const auto red = BrimlatchMark::menuBarImage(15, QColor(Qt::red), 2);
    EXPECT_FALSE(red.isTemplate);
    EXPECT_EQ(red.image.size(), QSize(36, 30));
    EXPECT_EQ(red.image.pixelColor(18, 16), QColor(Qt::red));
    // The ears start four units in from the left, so the corner pixel stays transparent.
    EXPECT_EQ(red.image.pixelColor(0, 0).alpha(), 0);
}

TEST(ActivitySpinner, OneTurnForRepeatedUpdatesAndStillUnderReduceMotion) {
    QmlScene scene(R"(
Item {
    width: 100; height: 100
    ActivitySpinner { objectName: "spinner"; size: 14; colour: "white"; width: 60; height: 40 }
}
)");
    ASSERT_TRUE(scene.root());
    auto* spinner = qobject_cast<ActivitySpinner*>(scene.item("spinner"));
    ASSERT_NE(spinner, nullptr);
    // Offered 60 × 40, it keeps its 14-point square.
    EXPECT_EQ(spinner->size(), 14);
    EXPECT_EQ(spinner->width(), 14);
    EXPECT_EQ(spinner->height(), 14);
    auto* turn = spinner->findChild<QPropertyAnimation*>();
    ASSERT_NE(turn, nullptr);
    // Starts are counted from here on. The spinner is already turning by now, so its first start
    // is not in the count.
    int starts = 0;
    QObject::connect(turn, &QAbstractAnimation::stateChanged,
                     [&](auto state, auto) { starts += state == QAbstractAnimation::Running; });
    EXPECT_TRUE(spinner->spinning());
    EXPECT_EQ(turn->state(), QAbstractAnimation::Running);
    // Neither setting the state it already has nor changing the colour may restart the turn, so
    // the count must stay at 0.
    spinner->setAnimating(true);
    spinner->setColour(Qt::red);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(turn->state(), QAbstractAnimation::Running);

    LatchEnvironment::of(scene.root())->setReduceMotion(true);
    EXPECT_FALSE(spinner->spinning());
    EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped);
    // Read while the turn is stopped, so that the restart can be compared with the angle at which
    // the spinner came to rest.
    const double restingAngle = spinner->rotation();
    LatchEnvironment::of(scene.root())->setReduceMotion(false);
    EXPECT_TRUE(spinner->spinning());
    EXPECT_EQ(starts, 1);
    EXPECT_DOUBLE_EQ(turn->startValue().toDouble(), restingAngle);
    spinner->setAnimating(false);
    EXPECT_FALSE(spinner->spinning());
    // Clicks pass through.
    EXPECT_EQ(spinner->acceptedMouseButtons(), Qt::NoButton);
}

TEST(ActivitySpinner, TurnsOnlyWhileItCanBeSeen) {
    QmlScene scene(R"(
Item {
    width: 100; height: 100
    Item {
        objectName: "holder"
        ActivitySpinner { objectName: "spinner"; size: 14 }
    }
}
)");
    ASSERT_TRUE(scene.root());
    auto* spinner = qobject_cast<ActivitySpinner*>(scene.item("spinner"));
    auto* holder = scene.item("holder");
    ASSERT_NE(spinner, nullptr);
    auto* turn = spinner->findChild<QPropertyAnimation*>();
    ASSERT_NE(turn, nullptr);
    EXPECT_TRUE(spinner->spinning());

    // Each way out of sight stops the turn, and coming back starts it:
    // hidden itself, hidden with its parent, and its window hidden.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> sights = {
        {"itself", [&](bool shown) { spinner->setVisible(shown); }},
        {"its parent", [&](bool shown) { holder->setVisible(shown); }},
        {"its window", [&](bool shown) { scene.window().setVisible(shown); }},
    };
    // Each round ends with the spinner shown and turning, which is the state the next round starts
    // from. The pending events are run between a change and its checks.
    for (const auto& [what, show] : sights) {
        show(false);
        QmlScene::settle();
        EXPECT_FALSE(spinner->spinning()) << what;
        EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped) << what;
        show(true);
        QmlScene::settle();
        EXPECT_TRUE(spinner->spinning()) << what;
        EXPECT_EQ(turn->state(), QAbstractAnimation::Running) << what;
    }

    // Taken out of its window it stands still.
    spinner->setParentItem(nullptr);
    // setParentItem changes the visual parent and not the QObject owner, so the pointer stays
    // valid while the spinner has no window.
    EXPECT_FALSE(spinner->spinning());
    spinner->setParentItem(holder);
    EXPECT_TRUE(spinner->spinning());
}
