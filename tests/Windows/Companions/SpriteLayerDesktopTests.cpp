// The sprite layer on the tests' desktop with a window manager: a settings
// window's companion pauses while another window is in front and moves
// again when it comes back, while a notch panel's companion never pauses;
// an unmapped window freezes its companion with no timer armed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>

#include <chrono>
#include <functional>

#include "UI/Companions/SpriteLayer.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Turns the Qt event loop until the condition holds or 30 seconds have passed. The condition runs
// first and again after each round of events of at most about 20 ms, so callers can repeat a
// request inside it, and one that already holds returns without handling an event.
bool settles(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The frames differ in their red, 10, 20 and 30, and their key times are 0, 1/3 and 2/3. Only the
// main part is filled, so the layer has no intro frames to play after it resumes.
SpriteRequest threeFrames() {
    SpriteRequest request;
    for (int i = 0; i < 3; ++i) {
        QImage frame(4, 4, QImage::Format_RGBA8888_Premultiplied);
        frame.fill(QColor(10 * (i + 1), 0, 0));
        request.main.frames.push_back(frame);
        request.main.keyTimes.push_back(i / 3.0);
    }
    request.main.duration = 0.75;
    request.token = "three";
    return request;
}

TEST(SpriteLayerOnADesktop, aBackgroundSettingsWindowPausesItsCompanionAndAPanelNever) {
    if (testing::panelDisplay().empty()) {
        GTEST_SKIP() << testing::panelDisplayFailure();
    }
    auto manager = testing::startWindowManager(testing::panelDisplay());
    ASSERT_TRUE(manager) << "openbox did not start";
    testing::ManualMainActor actor;

    QQuickWindow settings;
    settings.setGeometry(100, 200, 200, 150);
    auto* inSettings = new SpriteLayer(settings.contentItem());
    inSettings->setSize({32, 32});
    inSettings->setRequest(threeFrames());
    // Declared before the panel, so it is destroyed after the panel that was given it.
    NoPanelWindowHints hints;
    NotchPanel panel(hints);
    panel.place({600, 0, 200, 100});
    auto* inPanel = new SpriteLayer(panel.contentItem());
    inPanel->setSize({32, 32});
    inPanel->setRequest(threeFrames());
    QQuickWindow other;
    other.setGeometry(400, 300, 200, 150);

    EXPECT_FALSE(inSettings->isLive()) << "not shown yet";
    settings.show();
    settings.requestActivate();
    panel.present();
    // Asked again while the window manager may still be starting, which
    // drops an early request.
    ASSERT_TRUE(settles([&] {
        if (!settings.isActive()) {
            settings.requestActivate();
        }
        return inSettings->isLive() && inPanel->isLive();
    })) << "settings active "
        << settings.isActive() << ", exposed " << settings.isExposed() << ", live "
        << inSettings->isLive() << "; panel exposed " << panel.isExposed() << ", live "
        << inPanel->isLive();
    EXPECT_TRUE(inSettings->hasTimer());

    other.show();
    other.requestActivate();
    // Activation is confirmed before the pause is looked for, so a timeout here points to the
    // window manager and one in the next wait to the sprite layer.
    ASSERT_TRUE(settles([&] {
        if (!other.isActive()) {
            other.requestActivate();
        }
        return other.isActive();
    }));
    ASSERT_TRUE(settles([&] { return !inSettings->isLive(); }));
    EXPECT_FALSE(inSettings->hasTimer());
    EXPECT_EQ(inSettings->currentFrame(), 0);
    // Checked only after the settings layer has paused. Any earlier, the check could pass simply
    // because the change of active window had not been handled yet.
    EXPECT_TRUE(inPanel->isLive()) << "a panel keeps moving";
    EXPECT_TRUE(inPanel->hasTimer());

    // The settings window was never hidden, so becoming active again must be enough to restart its
    // companion.
    ASSERT_TRUE(settles([&] {
        if (!settings.isActive()) {
            settings.requestActivate();
        }
        return inSettings->isLive();
    }));
    EXPECT_TRUE(inSettings->hasTimer());
    EXPECT_FALSE(inSettings->inIntro());

    // Losing activation does not stop the panel's companion, but taking the panel off the screen
    // does, and the layer then rests on frame 0.
    panel.withdraw();
    ASSERT_TRUE(settles([&] { return !inPanel->isLive(); }));
    EXPECT_FALSE(inPanel->hasTimer());
    EXPECT_EQ(inPanel->currentFrame(), 0);
}

}  // namespace
}  // namespace brimlatch
