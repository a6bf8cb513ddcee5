// Rings that show keyboard focus only: which input turns them on and off,
// and the ring a picture tile draws, offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

#include "UI/Latch/FocusVisibility.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch::latch {
namespace {

// Sends the press and the release, as a real keystroke does, straight to the window, so the window
// needs no focus.
void key(QWindow& window, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

void mouse(QWindow& window, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF point(5, 5);
    // A move carries no held buttons. A press lists its own button as held, which is how Qt
    // reports one.
    const Qt::MouseButtons held =
        type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, point, point, window.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

TEST(FocusVisibility, aKeyPressTurnsRingsOnAndAClickOrAWindowComingToTheFrontTurnsThemOff) {
    QWindow window;
    window.resize(20, 20);
    window.show();
    QmlScene::settle();
    // Passing true makes this instance watch the application's input. It is created once the
    // window has settled, so the changes counted come from the steps below.
    FocusVisibility visibility(true);
    int changes = 0;
    QObject::connect(&visibility, &FocusVisibility::fromKeyboardChanged, [&] { ++changes; });
    EXPECT_FALSE(visibility.fromKeyboard());

    struct Step {
        const char* what;
        std::function<void()> input;
        bool fromKeyboard;
    };
    // The order matters, because each step starts from the state the one before it left. Shift
    // follows a click and must leave the flag off; Control follows typing and must leave it on.
    // Together they show that a modifier alone changes nothing in either direction.
    const Step steps[] = {
        {"Tab", [&] { key(window, Qt::Key_Tab); }, true},
        {"a left click", [&] { mouse(window, QEvent::MouseButtonPress); }, false},
        {"Shift alone", [&] { key(window, Qt::Key_Shift); }, false},
        {"a letter", [&] { key(window, Qt::Key_A); }, true},
        {"another letter", [&] { key(window, Qt::Key_B); }, true},
        {"a pointer move", [&] { mouse(window, QEvent::MouseMove, Qt::NoButton); }, true},
        {"scrolling",
         [&] {
             QWheelEvent wheel(QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&window, &wheel);
         },
         true},
        {"Control alone", [&] { key(window, Qt::Key_Control); }, true},
        {"a right click", [&] { mouse(window, QEvent::MouseButtonPress, Qt::RightButton); }, false},
        {"Escape", [&] { key(window, Qt::Key_Escape); }, true},
        {"a middle click", [&] { mouse(window, QEvent::MouseButtonPress, Qt::MiddleButton); },
         false},
        {"Return", [&] { key(window, Qt::Key_Return); }, true},
    };
    for (const auto& step : steps) {
        step.input();
        EXPECT_EQ(visibility.fromKeyboard(), step.fromKeyboard) << "after " << step.what;
    }
    // From off, the flag flips at Tab, the left click, the first letter, the right click, Escape,
    // the middle click and Return, which makes 7. The other steps must not notify.
    EXPECT_EQ(changes, 7) << "notified only on a change";

    // Another window of the application comes to the front.
    QWindow other;
    other.resize(20, 20);
    other.show();
    other.requestActivate();
    // Activation arrives asynchronously, so events are processed for up to 100 rounds until the
    // focus has moved. The assertion after the loop catches the case where it never does.
    for (int i = 0; i < 100 && QGuiApplication::focusWindow() != &other; ++i) {
        QmlScene::settle();
    }
    ASSERT_EQ(QGuiApplication::focusWindow(), &other);
    // Return had left the flag on, so the change of window is what turned it off.
    EXPECT_FALSE(visibility.fromKeyboard());
    key(other, Qt::Key_Space);
    EXPECT_TRUE(visibility.fromKeyboard());
}

TEST(FocusVisibility, anInstanceThatDoesNotWatchOnlyHoldsItsFlag) {
    QWindow window;
    FocusVisibility visibility(false);
    key(window, Qt::Key_Tab);
    EXPECT_FALSE(visibility.fromKeyboard());
    // Neither the Tab before this nor the click after it may touch the flag; only the setter does.
    visibility.setFromKeyboard(true);
    mouse(window, QEvent::MouseButtonPress);
    EXPECT_TRUE(visibility.fromKeyboard());
}

TEST(TileFocusRing, growsThePicture8PointsWithItsCornersAndStrokes3PointsInside) {
    QmlScene scene(R"(
Item {
    width: 120; height: 100
    Item {
        objectName: "picture"
        x: 30; y: 20; width: 54; height: 42
        TileFocusRing { pictureRadius: 9 }
    }
})");
    auto* ring = scene.item("tileFocusRing");
    ASSERT_TRUE(ring);
    // The 54 × 42 picture at (30, 20) grows by 8 on every side: the origin moves to (22, 12) and
    // the size becomes 54 + 16 = 70 by 42 + 16 = 58.
    EXPECT_EQ(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())),
              QRectF(22, 12, 70, 58));
    // The corner radius grows by the same 8, from 9 to 17, so the ring's curve stays concentric
    // with the picture's.
    EXPECT_DOUBLE_EQ(ring->property("radius").toDouble(), 17);
    auto* border = ring->property("border").value<QObject*>();
    EXPECT_DOUBLE_EQ(border->property("width").toDouble(), 3);
    EXPECT_EQ(border->property("color").value<QColor>(), FocusVisibility::indicator());
}

}  // namespace
}  // namespace brimlatch::latch
