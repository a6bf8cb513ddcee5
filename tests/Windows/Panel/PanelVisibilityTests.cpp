// Whether a view's panel is on screen, on the tests' desktop: a real panel
// window shown and hidden, beside a window that is no panel.
#include "UI/Latch/PanelVisibility.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>

#include <chrono>

#include "Windows/Panel/NotchPanel.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using latch::PanelVisibility;

// The condition is tested before any event runs, so one that already holds returns at once.
// Otherwise events are processed in slices of up to 20 ms, and the answer is false once 30 seconds
// have gone by.
bool settles(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(PanelVisibility, eachViewFollowsOnlyItsOwnPanel) {
    if (testing::panelDisplay().empty()) {
        GTEST_SKIP() << testing::panelDisplayFailure();
    }
    NoPanelWindowHints hints;
    NotchPanel panel(hints);
    panel.place({0, 0, 200, 100});
    QQuickWindow other;
    other.setGeometry(300, 300, 200, 100);

    // Two views are built from an item inside a window; `alone` gets no item, so it has no window
    // to follow and counts as visible throughout.
    PanelVisibility inPanel(panel.contentItem());
    PanelVisibility inOther(other.contentItem());
    PanelVisibility alone;
    int panelChanges = 0;
    int otherChanges = 0;
    // Connected before anything is shown, so the counts start at the first present().
    QObject::connect(&inPanel, &PanelVisibility::isVisibleChanged, [&] { ++panelChanges; });
    QObject::connect(&inOther, &PanelVisibility::isVisibleChanged, [&] { ++otherChanges; });

    EXPECT_EQ(inPanel.panel(), &panel);
    EXPECT_EQ(inOther.panel(), nullptr) << "a window that is no panel";
    EXPECT_TRUE(alone.isVisible()) << "outside any window";
    EXPECT_TRUE(inOther.isVisible());
    EXPECT_FALSE(inPanel.isVisible()) << "the panel is not shown yet";

    panel.present();
    ASSERT_TRUE(settles([&] { return inPanel.isVisible(); }));
    EXPECT_EQ(panelChanges, 1);

    other.show();
    other.hide();
    // One pass of the event loop lets a queued signal from the show and hide arrive before the
    // counts are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(inOther.isVisible()) << "another window's changes are not this view's";
    EXPECT_EQ(otherChanges, 0);
    EXPECT_TRUE(inPanel.isVisible());

    panel.withdraw();
    ASSERT_TRUE(settles([&] { return !inPanel.isVisible(); }));
    // One change for present() and one for withdraw(); the other window in between added none.
    EXPECT_EQ(panelChanges, 2);
    EXPECT_TRUE(alone.isVisible());
}

}  // namespace
}  // namespace brimlatch
