// The panels with the demo sessions on the test desktop, photographed: the
// picture is written beside the build for people to look at, and the test
// reads its pixels where each screen's collapsed bar must be.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>

#include <filesystem>
#include <iostream>
#include <memory>

#include "Core/Store/MockData.hpp"
#include "UI/Latch/Palette.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Windows/Manager/PanelDesktop.hpp"

namespace brimlatch {
namespace {

class PanelScreenshotTest : public testing::PanelDesktopTest {
  protected:
    /// Writes the picture beside the build for people to look at.
    static std::filesystem::path save(const QImage& image, const char* name) {
        auto folder = testing::bundlePath().parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        auto file = folder / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
        std::cout << "the panels' picture: " << file.string() << "\n";
        return file;
    }

    static QImage grab() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    /// The demo sessions' panels under a compositor, so that their transparent
    /// parts show the desktop beneath them (its grey) as on a user's desktop;
    /// gives the colour of the desktop far from any panel, which tells what
    /// "nothing drawn" looks like.
    QColor showDemoSessions() {
        compositor = std::make_unique<testing::X11Peer>(testing::panelDisplay(), "xcompmgr");
        MockData::populate(store);
        startManager();
        QImage shot;
        EXPECT_TRUE(until([&] {
            shot = grab();
            return !shot.isNull();
        }));
        return shot.isNull() ? QColor() : shot.pixelColor(10, 700);
    }

    std::unique_ptr<testing::X11Peer> compositor;
};

TEST_F(PanelScreenshotTest, theDemoSessionsShowTheCollapsedBarAtTheTopCentreOfEachScreen) {
    ASSERT_TRUE(showDemoSessions().isValid());
    QColor bar = latch::Palette::sheet();
    auto isBar = [&](const QImage& image, int x, int y) {
        QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.red() - bar.red()) <= 2 &&
               std::abs(pixel.green() - bar.green()) <= 2 &&
               std::abs(pixel.blue() - bar.blue()) <= 2;
    };
    QImage shot;
    // The panels draw on a later frame than they are shown.
    bool drawn = until([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return !shot.isNull() && isBar(shot, 640, 16) && isBar(shot, 1280 + 640, 16);
    });
    auto file = save(shot, "panels.png");
    ASSERT_TRUE(drawn) << "no bar at the top centre of each screen; see " << file;

    for (std::size_t i = 0; i < 2; ++i) {
        const NotchScreenController& panel = controller(i);
        int centre = static_cast<int>(1280 * i + 640);
        int half = static_cast<int>(panel.model().collapsedWidth() / 2);
        int height = static_cast<int>(panel.geometry().barHeight);
        EXPECT_GT(half, 28) << "the demo sessions widen the bar beyond its centre";
        // Inside the bar near each end (below the marks on the left) and its
        // bottom row.
        EXPECT_TRUE(isBar(shot, centre - half + half / 2, height - 2)) << i;
        EXPECT_TRUE(isBar(shot, centre + half - half / 2, height / 2)) << i;
        EXPECT_TRUE(isBar(shot, centre, height - 1)) << i;
        // The bar stops at its height and its width: the desktop shows there.
        EXPECT_FALSE(isBar(shot, centre, height + 4)) << i;
        EXPECT_FALSE(isBar(shot, centre - half - 4, height / 2)) << i;
    }
}

TEST_F(PanelScreenshotTest, aClickedBarOpensItsSheetUnderItOnItsOwnScreen) {
    const QColor desktop = showDemoSessions();
    ASSERT_TRUE(desktop.isValid());
    QImage shot;
    auto drawnAt = [&](const QImage& image, int x, int y) {
        return image.pixelColor(x, y) != desktop;
    };
    const int barHeight = static_cast<int>(controller(0).geometry().barHeight);

    // A click on the first screen's bar opens its sheet under the bar.
    controller(0).model().handleCollapsedClick();
    bool opened = until([&] {
        shot = grab();
        return drawnAt(shot, 640, barHeight + 60);
    });
    auto openFile = save(shot, "panels-open.png");
    EXPECT_TRUE(opened) << "no open sheet under the first bar; see " << openFile;
    EXPECT_FALSE(drawnAt(shot, 1280 + 640, barHeight + 60)) << "the second screen opened too";
}

TEST_F(PanelScreenshotTest, anAnnouncementPlaysItsHaloAroundTheBarOnTheActorsClock) {
    const QColor desktop = showDemoSessions();
    ASSERT_TRUE(desktop.isValid());
    QImage shot = grab();
    const int barHeight = static_cast<int>(controller(0).geometry().barHeight);
    // Below the bar's middle: the desktop until the halo's body drops there
    // to show the announcement's words.
    auto belowBar = [&](std::size_t screen) {
        return QPoint(static_cast<int>(1280 * screen + 640), barHeight + 8);
    };
    // The compositor takes the panels over a moment after it starts.
    ASSERT_TRUE(until([&] {
        shot = grab();
        return shot.pixelColor(belowBar(0)) == desktop;
    }));

    manager->announceOnBar("mock-auth");
    // The announcement gathers others first; the halo then plays on the main
    // actor's clock, and every step of it must reach the screen by itself:
    // nothing here asks the panels to draw again.
    actor.advance(NotchViewModel::gatheringDelay);
    actor.drainBackground();
    ASSERT_NE(controller(0).model().announcementPhase().current(), nullptr);
    bool dropped = false;
    for (int step = 0; step < 8; ++step) {
        actor.advance(std::chrono::milliseconds(100));
        actor.drainBackground();
        dropped = until(
            [&] {
                shot = grab();
                return shot.pixelColor(belowBar(0)) != desktop &&
                       shot.pixelColor(belowBar(1)) != desktop;
            },
            std::chrono::milliseconds(step < 7 ? 200 : 3000));
    }
    auto file = save(shot, "panels-halo.png");
    EXPECT_TRUE(dropped) << "no halo below each bar 0.8 s into the announcement; see " << file;
}

TEST_F(PanelScreenshotTest, aClickedCardOpensIntoItsConversationPageInTheOpenSheet) {
    const QColor desktop = showDemoSessions();
    ASSERT_TRUE(desktop.isValid());
    controller(0).model().setHoldOpen(true);
    QQuickItem* root = controller(0).root();
    QQuickItem* card = nullptr;
    // The sheet's content fades in with the opening column.
    ASSERT_TRUE(until([&] {
        card = testing::findItem(root, "sessionRow", testing::ItemVisibility::shownOnly);
        return card && card->window() && card->opacity() > 0 &&
               testing::findItem(root, "sheetBody")->opacity() == 1;
    })) << "no card in the open sheet";
    const QString id = card->property("entry").toMap().value("id").toString();
    ASSERT_FALSE(id.isEmpty());

    // A real click on the card, through the panel's input region.
    const QPointF at = card->mapToGlobal(QPointF(card->width() / 2, card->height() / 2));
    ASSERT_EQ(tool("xdotool", {"mousemove", std::to_string(int(at.x())),
                               std::to_string(int(at.y())), "click", "1"})
                  .exitCode,
              0);
    ASSERT_TRUE(until([&] { return store.openConversationID() == id.toStdString(); }))
        << "the click did not reach the card";
    // The opening waits for the page to be measured on the main actor's
    // clock; the morph then runs on the panel's own animation clock.
    QQuickItem* page = nullptr;
    EXPECT_TRUE(until([&] {
        actor.advance(std::chrono::milliseconds(8));
        page = testing::findItem(root, "cardMorph", testing::ItemVisibility::shownOnly);
        return page && page->property("progress").toDouble() == 1;
    })) << "the page did not open fully";
    QImage shot;
    EXPECT_TRUE(until([&] {
        shot = grab();
        const QPointF inside = page->mapToGlobal(QPointF(page->width() / 2, 20));
        return shot.pixelColor(inside.toPoint()) != desktop;
    }));
    auto file = save(shot, "panels-page.png");
    EXPECT_FALSE(testing::findItem(root, "morphTravellers", testing::ItemVisibility::shownOnly))
        << "the travellers land and hide; see " << file;
}

}  // namespace
}  // namespace brimlatch
