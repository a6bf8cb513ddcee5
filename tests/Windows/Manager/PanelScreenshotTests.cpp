// The panels with the demo sessions on the test desktop, photographed: the
// picture is written beside the build for people to look at, and the test
// reads its pixels where each screen's collapsed bar must be.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>

#include <filesystem>
#include <iostream>
#include <memory>

#include "Core/Store/MockData.hpp"
#include "UI/Card/AgentIcon.hpp"
#include "UI/Card/AgentIconStyle.hpp"
#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Latch/BarSwapDriver.hpp"
#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/PanelWidthClass.hpp"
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

    /// Lets `milliseconds` of real time pass with events running.
    void pass(int milliseconds) {
        until([] { return false; }, std::chrono::milliseconds(milliseconds));
    }

    /// Whether some pixel of the item's frame on the screen is within
    /// `tolerance` of `wanted` in each channel.
    static bool shows(const QImage& shot, QQuickItem* item, const QColor& wanted,
                      int tolerance = 10) {
        const QRect frame = QRectF(item->mapToGlobal(QPointF(0, 0)), item->size())
                                .toAlignedRect()
                                .intersected(shot.rect());
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (std::abs(pixel.red() - wanted.red()) <= tolerance &&
                    std::abs(pixel.green() - wanted.green()) <= tolerance &&
                    std::abs(pixel.blue() - wanted.blue()) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<testing::X11Peer> compositor;
};

TEST_F(PanelScreenshotTest, theDemoSessionsShowTheCollapsedBarAtTheTopCentreOfEachScreen) {
    // No companion: the bar shows the working ring in its place.
    defaults.setString("selectedCharacterId", "none");
    ASSERT_TRUE(showDemoSessions().isValid());
    QColor bar = latch::Palette::sheet();
    auto isBar = [&](const QImage& image, int x, int y) {
        QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.red() - bar.red()) <= 2 &&
               std::abs(pixel.green() - bar.green()) <= 2 &&
               std::abs(pixel.blue() - bar.blue()) <= 2;
    };
    // The bar's shape and the two colours the checks below read, on both screens.
    auto settled = [&](const QImage& image) {
        for (std::size_t i = 0; i < 2; ++i) {
            const NotchScreenController& panel = controller(i);
            const int centre = static_cast<int>(1280 * i + 640);
            const int half = static_cast<int>(panel.model().collapsedWidth() / 2);
            const int height = static_cast<int>(panel.geometry().barHeight);
            if (!isBar(image, centre, height - 1) || isBar(image, centre, height + 4) ||
                isBar(image, centre - half - 4, height / 2)) {
                return false;
            }
        }
        QQuickItem* root = controller(0).root();
        for (QQuickItem* mark : testing::shownItems(root, "mark")) {
            if (mark->property("brand").toString() == "claude" &&
                !shows(image, mark, AgentIconStyle::of(AgentBrand::claude).tint)) {
                return false;
            }
        }
        for (QQuickItem* badge : testing::shownItems(root, "waitingBadge")) {
            const QColor amber = latch::Palette::amber();
            const QColor seen =
                image.pixelColor(badge->mapToGlobal(QPointF(3, badge->height() / 2)).toPoint());
            if (badge->property("kind").toInt() == 3 &&
                std::abs(seen.red() - amber.red()) + std::abs(seen.green() - amber.green()) +
                        std::abs(seen.blue() - amber.blue()) >
                    12) {
                return false;
            }
        }
        return true;
    };
    QImage shot;
    // The panels draw on a later frame than they are shown, and a loaded
    // machine may photograph the bar while its contents still arrive.
    bool drawn = until([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return !shot.isNull() && isBar(shot, 640, 16) && isBar(shot, 1280 + 640, 16) &&
               settled(shot);
    });
    auto file = save(shot, "panels.png");
    ASSERT_TRUE(isBar(shot, 640, 16) && isBar(shot, 1280 + 640, 16))
        << "no bar at the top centre of each screen; see " << file;
    EXPECT_TRUE(drawn) << "the bar did not settle; see " << file;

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

    // The marks are the brands' own (no initial on a disc): Claude's in its tint.
    QQuickItem* root = controller(0).root();
    const auto marks = testing::shownItems(root, "mark");
    ASSERT_FALSE(marks.isEmpty()) << file;
    for (QQuickItem* mark : marks) {
        EXPECT_NE(qobject_cast<AgentIcon*>(mark), nullptr) << file;
    }
    QQuickItem* claude = nullptr;
    for (QQuickItem* mark : marks) {
        if (mark->property("brand").toString() == "claude") {
            claude = mark;
        }
    }
    ASSERT_NE(claude, nullptr);
    EXPECT_TRUE(shows(shot, claude, AgentIconStyle::of(AgentBrand::claude).tint)) << file;
    // Claude's sessions wait for permissions: an amber count with its symbol,
    // whose capsule is amber beside its figures.
    QQuickItem* count = nullptr;
    for (QQuickItem* badge : testing::shownItems(root, "waitingBadge")) {
        if (badge->property("kind").toInt() == 3) {
            count = badge;
        }
    }
    ASSERT_NE(count, nullptr) << file;
    EXPECT_EQ(count->width(), 29);
    EXPECT_TRUE(testing::findItem(count, "waitingSymbol", testing::ItemVisibility::shownOnly));
    const QPointF capsule = count->mapToGlobal(QPointF(3, count->height() / 2));
    const QColor amber = latch::Palette::amber();
    const QColor seen = shot.pixelColor(capsule.toPoint());
    EXPECT_LE(std::abs(seen.red() - amber.red()) + std::abs(seen.green() - amber.green()) +
                  std::abs(seen.blue() - amber.blue()),
              12)
        << seen.name().toStdString() << "; see " << file;
    EXPECT_TRUE(testing::findItem(root, "workingRing", testing::ItemVisibility::shownOnly)) << file;
}

TEST_F(PanelScreenshotTest, theEdgeStripShowsTheBrandsMarksInWhiteOrGrey) {
    defaults.setString("panelHome", "edge");
    defaults.setString("edgeSide", "right");
    ASSERT_TRUE(showDemoSessions().isValid());
    QQuickItem* root = controller(0).root();
    pass(300);
    ASSERT_TRUE(until([&] { return !testing::shownItems(root, "icon").isEmpty(); }));
    pass(300);
    const QImage shot = grab();
    auto file = save(shot, "panels-strip.png");
    const auto icons = testing::shownItems(root, "icon");
    ASSERT_FALSE(icons.isEmpty()) << file;
    for (QQuickItem* icon : icons) {
        const QColor tone = icon->property("tone").value<QColor>();
        const bool white = tone == QColor(Qt::white);
        EXPECT_TRUE(white || tone == QColor::fromRgb(196, 196, 198)) << file;
        EXPECT_TRUE(shows(shot, icon, tone, 12))
            << icon->property("brand").toString().toStdString() << "; see " << file;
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
    // Clicks land on what is drawn: the column first opens under the card.
    QQuickItem* column = testing::findItem(root, "column");
    ASSERT_TRUE(column);
    ASSERT_TRUE(until([&] {
        return column->height() >=
               controller(0).geometry().barHeight + controller(0).model().sheetHeight() - 1;
    })) << "the column did not open";
    pass(1000);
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
    pass(1500);
    shot = grab();
    auto file = save(shot, "panels-page.png");
    EXPECT_FALSE(testing::findItem(root, "morphTravellers", testing::ItemVisibility::shownOnly))
        << "the travellers land and hide; see " << file;
}

// The first frames of an opening: the bar's left wing swaps its marks for
// the open panel's content, the one shrinking and fading while the other
// grows in from its leading edge a moment later, on the open spring.
TEST_F(PanelScreenshotTest, theFirstFramesOfAnOpeningShowTheBarSwap) {
    const QColor desktop = showDemoSessions();
    ASSERT_TRUE(desktop.isValid());
    QQuickItem* root = controller(0).root();
    auto* marks = root->findChild<latch::BarSwapDriver*>("marksSwap");
    QQuickItem* bar = testing::findItem(root, "collapsedBar");
    ASSERT_TRUE(marks && bar);
    // The marks fade on their own clock. On a busy machine frames come so
    // seldom that the whole fade can pass between two of them, so what
    // tells a fade from leaving at once is that the clock runs while the
    // marks go, not that some frame caught them half gone.
    auto* clock = marks->findChild<QAbstractAnimation*>();
    ASSERT_TRUE(clock);
    bool faded = false;
    QObject::connect(marks, &latch::BarSwapDriver::changed, marks, [&] {
        faded = faded || (marks->property("opacity").toDouble() < 1 &&
                          clock->state() == QAbstractAnimation::Running);
    });
    pass(300);
    const int barHeight = static_cast<int>(controller(0).geometry().barHeight);
    const QRect strip(640 - 380, 0, 760, barHeight + 8);
    std::vector<QImage> frames;
    controller(0).model().handleCollapsedClick();
    const auto start = std::chrono::steady_clock::now();
    // A loaded machine grabs and draws slowly: the recording goes on until
    // it holds a few pictures and the opened bar is drawn, however long they
    // take.
    const auto recording = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return spent < std::chrono::milliseconds(700) ||
               ((frames.size() < 3 || frames.front() == frames.back()) &&
                spent < std::chrono::seconds(10));
    };
    while (recording()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        actor.runPending();
        // Only the strip: a whole screen's picture takes long enough on a
        // busy machine for the swap to pass between two of them.
        frames.push_back(QGuiApplication::primaryScreen()
                             ->grabWindow(0, strip.x(), strip.y(), strip.width(), strip.height())
                             .toImage());
    }
    ASSERT_GE(frames.size(), 3u);
    QImage montage(strip.width(), strip.height() * static_cast<int>(frames.size()),
                   QImage::Format_ARGB32);
    montage.fill(Qt::black);
    QPainter painter(&montage);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        painter.drawImage(0, static_cast<int>(i) * strip.height(), frames[i]);
    }
    painter.end();
    auto file = save(montage, "bar-swap-montage.png");
    EXPECT_TRUE(faded) << "the marks left at once; see " << file;
    EXPECT_NE(frames.front(), frames.back()) << "the bar never changed; see " << file;
}

// An edge panel's content grows out from beyond the screen's edge: early in
// the opening it is smaller and nearer that edge than where it comes to rest.
TEST_F(PanelScreenshotTest, anEdgeOpeningGrowsItsContentFromBeyondTheEdge) {
    defaults.setString("panelHome", "edge");
    defaults.setString("edgeSide", "right");
    const QColor desktop = showDemoSessions();
    ASSERT_TRUE(desktop.isValid());
    NotchScreenController& panel = controller(0);
    ASSERT_TRUE(panel.model().isEdge());
    pass(300);
    QQuickItem* root = panel.root();
    panel.model().openStrip();
    QQuickItem* reveal = nullptr;
    ASSERT_TRUE(until([&] {
        reveal = testing::findItem(root, "edgeReveal");
        return reveal != nullptr;
    }));
    // The left screen's right edge meets the right screen: its strip is on
    // its left edge.
    const bool left = panel.strip()->property("left").toBool();
    std::vector<QImage> frames;
    std::vector<double> lefts;
    const QRect band(left ? 0 : 1280 - 440, 0, 440, 800);
    const auto start = std::chrono::steady_clock::now();
    // A loaded machine grabs the screen slowly: the opening is followed until
    // a second picture came, whatever the clock says by then.
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    while ((elapsed() < std::chrono::milliseconds(900) || frames.size() < 2) &&
           elapsed() < std::chrono::seconds(10)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        actor.runPending();
        if (reveal->opacity() > 0.05) {
            lefts.push_back(reveal->mapToScene(QPointF(0, 0)).x());
            frames.push_back(grab().copy(band).scaled(band.width() / 2, band.height() / 2));
        }
    }
    ASSERT_GE(frames.size(), 2u) << "the content never showed";
    QImage montage(frames.front().width() * static_cast<int>(frames.size()),
                   frames.front().height(), QImage::Format_ARGB32);
    montage.fill(Qt::black);
    QPainter painter(&montage);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        painter.drawImage(static_cast<int>(i) * frames.front().width(), 0, frames[i]);
    }
    painter.end();
    auto file = save(montage, "edge-opening-montage.png");
    pass(800);
    const double rest = reveal->mapToScene(QPointF(0, 0)).x();
    // Nearer the edge it comes from than where it rests.
    EXPECT_GT(left ? rest - lefts.front() : lefts.front() - rest, 1)
        << "the content did not come from the edge; see " << file;
    EXPECT_NE(frames.front(), frames.back()) << file;
}

// The edge panel is far narrower than a notch panel: its views must lay
// themselves out at the width its window gives, one card per line inside it.
TEST_F(PanelScreenshotTest, anOpenEdgePanelLaysItsCardsOutAtTheWidthOfItsWindow) {
    actor.setWallNow(std::chrono::system_clock::now());
    defaults.setString("panelHome", "edge");
    defaults.setString("edgeSide", "right");
    ASSERT_TRUE(showDemoSessions().isValid());
    NotchScreenController& panel = controller(0);
    ASSERT_TRUE(panel.model().isEdge());
    pass(300);
    QQuickItem* root = panel.root();
    panel.model().openStrip();
    QQuickItem* sheet = nullptr;
    QList<QQuickItem*> rows;
    ASSERT_TRUE(until([&] {
        sheet = testing::findItem(root, "sheet", testing::ItemVisibility::shownOnly);
        rows = testing::shownItems(root, "sessionRow");
        return sheet && rows.size() >= 2 && testing::findItem(root, "sheetBody")->opacity() == 1;
    })) << "the edge panel did not open; see "
        << save(grab(), "edge-open-panel.png");
    pass(1200);
    const auto file = save(grab(), "edge-open-panel.png");
    rows = testing::shownItems(root, "sessionRow");

    // The sheet is what the window gives it, and says so to its views.
    EXPECT_LE(sheet->width(), root->width());
    auto* environment = latch::LatchEnvironment::of(rows.front());
    ASSERT_TRUE(environment);
    EXPECT_LE(environment->panelContentWidth(), sheet->width());
    EXPECT_EQ(environment->panelWidthClass(), latch::PanelWidthClass::Kind::Compact);
    const QRectF within(sheet->mapToGlobal(QPointF(0, 0)), sheet->size());
    for (QQuickItem* row : rows) {
        const QRectF card(row->mapToGlobal(QPointF(0, 0)), row->size());
        SCOPED_TRACE(row->property("entry").toMap()["id"].toString().toStdString());
        EXPECT_GE(card.left(), within.left() - 0.5) << file;
        EXPECT_LE(card.right(), within.right() + 0.5) << file;
        // One card per line.
        EXPECT_GT(card.width(), within.width() / 2) << file;
    }
}

TEST_F(PanelScreenshotTest, theOpenDemoPanelShowsItsRequestsWithTheirDetails) {
    ASSERT_TRUE(showDemoSessions().isValid());
    // The two demo requests are held under request ids, as a hook helper's
    // are, so that the notch can answer them.
    for (const auto& [id, session] : std::map(store.sessions())) {
        if (id.ends_with("mock-auth") || id.ends_with("mock-mcp")) {
            store.send(CardEvent::asked(session.status, "held-" + id), id, true, currentDate());
        }
    }
    controller(0).model().handleCollapsedClick();
    QQuickItem* root = controller(0).root();
    auto cardOf = [&](const QString& id) -> QQuickItem* {
        for (QQuickItem* row : testing::shownItems(root, "sessionRow")) {
            if (row->property("entry").toMap()["id"].toString().endsWith(id)) {
                return row;
            }
        }
        return nullptr;
    };
    // The demo has three asks: the list keeps one unfolded at a time, the
    // one the user unfolded last.
    auto unfolded = [&](const QString& id, const char* detail) {
        QQuickItem* card = cardOf(id);
        if (card && card->property("compactAsk").toBool()) {
            QMetaObject::invokeMethod(card, "expandAsk");
        }
        return card && !card->property("compactAsk").toBool() &&
               testing::findItem(card, detail, testing::ItemVisibility::shownOnly);
    };
    ASSERT_TRUE(until([&] { return unfolded("mock-mcp", "detailChip"); }))
        << "the MCP request shows no details; see " << save(grab(), "panels-ask.png");
    QQuickItem* mcp = cardOf("mock-mcp");
    EXPECT_TRUE(testing::findItem(mcp, "detailParameters", testing::ItemVisibility::shownOnly));
    ASSERT_TRUE(until([&] { return unfolded("mock-auth", "detailDiff"); }))
        << "the edit request shows no details; see " << save(grab(), "panels-ask.png");
    EXPECT_TRUE(cardOf("mock-mcp")->property("compactAsk").toBool())
        << "two of three asks were unfolded at once";
    QQuickItem* edit = cardOf("mock-auth");
    // The pointer on the edit request's "Allow" lights it.
    QQuickItem* allow = testing::findItem(edit, "allowButton", testing::ItemVisibility::shownOnly);
    ASSERT_TRUE(allow);
    const QPointF at = allow->mapToGlobal(QPointF(allow->width() / 2, allow->height() / 2));
    tool("xdotool", {"mousemove", std::to_string(int(at.x())), std::to_string(int(at.y()))});
    pass(600);
    const QImage shot = grab();
    const auto file = save(shot, "panels-ask.png");
    EXPECT_TRUE(controller(0).model().presentation() == PanelPresentation::expanded) << file;
}

// The open demo panel with cards of several kinds: a question, working cards
// with their clocks and rings, an unread finish with its green disc, and an
// earlier line for the finish marked read.
TEST_F(PanelScreenshotTest, theOpenDemoPanelShowsWorkingDoneAndEarlierCards) {
    // The cards' clocks read the wall clock the demo sessions were dated by.
    actor.setWallNow(std::chrono::system_clock::now());
    ASSERT_TRUE(showDemoSessions().isValid());
    for (const auto& [id, session] : std::map(store.sessions())) {
        // The two permission requests would fill the sheet by themselves.
        if (id.ends_with("mock-auth") || id.ends_with("mock-mcp")) {
            store.remove(id);
        }
        if (id.ends_with("mock-gemini-site")) {
            store.markDoneRead(id, "Mark read");
        }
    }
    actor.runPending();
    controller(0).model().setHoldOpen(true);
    QQuickItem* root = controller(0).root();
    auto cardOf = [&](const QString& id) -> QQuickItem* {
        for (QQuickItem* row : testing::shownItems(root, "sessionRow")) {
            if (row->property("entry").toMap()["id"].toString().endsWith(id)) {
                return row;
            }
        }
        return nullptr;
    };
    QQuickItem* working = nullptr;
    QQuickItem* done = nullptr;
    QQuickItem* earlier = nullptr;
    QQuickItem* disc = nullptr;
    ASSERT_TRUE(until([&] {
        working = cardOf("mock-brimlatch");
        done = cardOf("mock-mobile");
        earlier = cardOf("mock-gemini-site");
        disc = done ? testing::findItem(done, "doneDisc", testing::ItemVisibility::shownOnly)
                    : nullptr;
        return working && done && earlier && disc &&
               testing::findItem(root, "sheetBody")->opacity() == 1;
    })) << "the demo cards did not show; see "
        << save(grab(), "panels-cards.png");
    EXPECT_TRUE(testing::findItem(working, "workContentSlot", testing::ItemVisibility::shownOnly));
    EXPECT_TRUE(
        testing::findItem(earlier, "earlierContentSlot", testing::ItemVisibility::shownOnly));
    // Let the opening settle, then photograph.
    pass(1200);
    QImage shot;
    EXPECT_TRUE(until([&] {
        shot = grab();
        return shows(shot, disc, latch::Palette::green(), 16);
    })) << "no green in the done disc";
    const auto file = save(shot, "panels-cards.png");
    EXPECT_TRUE(shows(shot, disc, latch::Palette::green(), 16)) << file;
}

}  // namespace
}  // namespace brimlatch
