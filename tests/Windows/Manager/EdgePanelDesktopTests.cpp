// Edge panels on a real desktop: the strip the running panel shows, widening
// under the pointer, opening on a click and moving with a drag, and its menu
// sending the panels back to the notch, with xdotool acting as the user.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>

#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Latch/NotchMotion.hpp"
#include "Windows/Geometry/ServerScreens.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Windows/Manager/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using testing::PanelDesktopTest;

QQuickItem* find(QQuickItem* item, const QString& name) {
    return brimlatch::testing::findItem(item, name, brimlatch::testing::ItemVisibility::shownOnly);
}

QList<QQuickItem*> all(QQuickItem* item, const QString& name) {
    return brimlatch::testing::shownItems(item, name);
}

class EdgePanelDesktopTest : public PanelDesktopTest {
  protected:
    void SetUp() override {
        PanelDesktopTest::SetUp();
        defaults.setString("panelHome", "edge");
        defaults.setString("edgeSide", "right");
    }

    /// One screen, so that both of its edges are free for the strip.
    void start() { startManager({testing::sideBySide().front()}); }

    NotchViewModel& model() { return controller(0).model(); }
    QQuickItem* root() { return controller(0).root(); }
    QQuickItem* surface() { return root() ? find(root(), "surface") : nullptr; }

    /// The left screen's strip in server pixels, as the model places it.
    ServerRect strip(bool detailed) {
        auto frames = model().edgeFrames();
        EXPECT_TRUE(frames);
        return ServerScreens::serverRect(frames ? frames->strip(detailed) : Rect{}, screens->list);
    }
    static std::vector<std::string> centre(const ServerRect& rect) {
        return {std::to_string(rect.x + rect.width / 2), std::to_string(rect.y + rect.height / 2)};
    }
    /// Moves the pointer as a device does: a warp, then a small move.
    void pointAt(const ServerRect& rect) {
        auto at = centre(rect);
        ASSERT_EQ(tool("xdotool", {"mousemove", at[0], at[1], "mousemove_relative", "--", "0", "1"})
                      .exitCode,
                  0);
    }
    void pointAt(QQuickItem* item) {
        const QPointF global = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        ASSERT_EQ(
            tool("xdotool", {"mousemove", std::to_string(int(global.x())),
                             std::to_string(int(global.y())), "mousemove_relative", "--", "1", "0"})
                .exitCode,
            0);
    }
    void press(int button, const std::string& action = "click") {
        ASSERT_EQ(tool("xdotool", {action, std::to_string(button)}).exitCode, 0);
    }
    /// Lets `milliseconds` of real time pass with events running.
    void pass(int milliseconds) {
        until([] { return false; }, std::chrono::milliseconds(milliseconds));
    }
    QQuickItem* menuItem(const QString& title) {
        QQuickItem* menu = find(root(), "menu");
        if (!menu) {
            return nullptr;
        }
        for (QQuickItem* item : all(menu, "menuItem")) {
            if (item->property("title").toString() == title) {
                return item;
            }
        }
        return nullptr;
    }
};

TEST_F(EdgePanelDesktopTest, anIdleCompactStripIsThinAndThePointerWidensIt) {
    defaults.setBoolean("edgeCompact", true);
    testing::addSession(store, "one", SessionStatus::working(), "/work/one");
    testing::addSession(store, "two", testing::permissionStatus(), "/work/two");
    start();
    ASSERT_TRUE(model().isEdge());
    ASSERT_TRUE(controller(0).strip()) << "an edge panel without its strip";
    ASSERT_TRUE(surface()) << "the panel does not show the edge container";
    EXPECT_FALSE(find(root(), "edgeBar"));

    // The thin strip, one dash per session, in the sessions' colours.
    ASSERT_TRUE(until([&] { return surface()->width() == 8; }));
    EXPECT_EQ(surface()->height(), 12 * 2 + 28 + 5);
    EXPECT_EQ(all(root(), "dash").size(), 2);
    QQuickItem* spine = find(root(), "spine");
    EXPECT_EQ(spine->property("flare").toDouble(), 4);
    EXPECT_EQ(spine->property("radius").toDouble(), 4);

    pointAt(strip(false));
    ASSERT_TRUE(until([&] { return model().strip().is<StripInteraction::dwelling>(); }))
        << "the strip never saw the pointer";
    // It widens with the closing spring.
    QQuickItem* container = find(root(), "edgeContainer");
    ASSERT_TRUE(container);
    latch::NotchMotion motion;
    EXPECT_DOUBLE_EQ(container->property("springResponse").toDouble(),
                     motion.springResponse(latch::NotchMotion::SpringKind::Close, 0));
    EXPECT_TRUE(until([&] {
        return surface()->width() == 40 && spine->property("radius").toDouble() == 14;
    })) << "the strip stayed thin under the pointer";
    EXPECT_EQ(spine->property("flare").toDouble(), 6);
    QQuickItem* details = find(root(), "details");
    ASSERT_TRUE(details);

    // On a mark, the label beside the strip names that agent's sessions.
    QQuickItem* mark = nullptr;
    for (QQuickItem* child : details->childItems()) {
        if (child->objectName().startsWith("mark:") && child->isVisible()) {
            mark = child;
            break;
        }
    }
    ASSERT_TRUE(mark);
    pointAt(mark);
    QQuickItem* label = find(root(), "stripLabel");
    ASSERT_TRUE(label);
    EXPECT_TRUE(until([&] { return label->isVisible() && label->opacity() == 1; }))
        << "no label beside the strip";
    EXPECT_EQ(all(root(), "labelRow").size(), 2);
    // Ten points to the strip's left, on the right edge.
    const QRectF labelFrame = label->mapRectToScene(QRectF(0, 0, label->width(), 1));
    const QRectF markFrame = mark->mapRectToScene(QRectF(0, 0, mark->width(), 1));
    EXPECT_LT(labelFrame.right(), markFrame.left());

    // Away again, it goes back to the thin strip.
    ASSERT_EQ(tool("xdotool", {"mousemove", "200", "400", "mousemove_relative", "1", "0"}).exitCode,
              0);
    EXPECT_TRUE(until([&] { return surface()->width() == 8; }));
}

TEST_F(EdgePanelDesktopTest, anEmptyStripReadsItsZeroSessionsAndTakesPresses) {
    start();
    QQuickItem* stripItem = find(root(), "strip");
    ASSERT_TRUE(stripItem);
    ASSERT_TRUE(until([&] { return surface()->width() == 8 && surface()->height() == 32; }));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stripItem);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Brimlatch, 0 sessions");
    EXPECT_TRUE(accessible->role() == QAccessible::Button);
}

TEST_F(EdgePanelDesktopTest, aClickOpensThePanelEveryTimeAndADragMovesTheStrip) {
    testing::addSession(store, "one", SessionStatus::working(), "/work/one");
    start();
    // Each click is one press: the strip opens, a press elsewhere closes it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pointAt(strip(true));
        press(1);
        ASSERT_TRUE(until([&] { return model().strip().is<StripInteraction::open>(); }))
            << "the click did not open the strip";
        EXPECT_NE(model().presentation(), PanelPresentation::collapsed);
        if (round == 0) {
            // The open panel: the header row over the sheet, whose height
            // the surface follows.
            EXPECT_TRUE(until([&] {
                return surface()->width() == 380 && model().sheetHeight() > 0 &&
                       surface()->height() == 44 + model().sheetHeight() + 20;
            })) << "the open panel did not take the sheet's height";
            QQuickItem* header = find(root(), "edgeHeader");
            ASSERT_TRUE(header);
            EXPECT_EQ(header->height(), 44);
            QQuickItem* sheet = find(root(), "sheet");
            ASSERT_TRUE(sheet);
            // The sheet's cards record where they lie in the panel's own
            // presence, which knows the panel is open.
            auto* presence = sheet->property("presence").value<QObject*>();
            ASSERT_TRUE(presence) << "the edge sheet has no presence to morph its cards with";
            EXPECT_TRUE(until([&] { return presence->property("isExpanded").toBool(); }));
        }
        ASSERT_EQ(tool("xdotool", {"mousemove", "200", "400", "click", "1"}).exitCode, 0);
        ASSERT_TRUE(until([&] { return !model().strip().is<StripInteraction::open>(); }))
            << "a press elsewhere left the strip open";
        ASSERT_TRUE(until([&] { return model().presentation() == PanelPresentation::collapsed; }));
        pass(100);
    }

    const double before = model().storedStripPosition();
    const ServerRect from = strip(true);
    pointAt(from);
    press(1, "mousedown");
    for (int step = 0; step < 10; ++step) {
        ASSERT_EQ(tool("xdotool", {"mousemove_relative", "--", "0", "-20"}).exitCode, 0);
        pass(20);
    }
    ASSERT_TRUE(until([&] { return model().strip().is<StripInteraction::dragging>(); }))
        << "the press never became a drag";
    press(1, "mouseup");
    ASSERT_TRUE(until([&] { return !model().strip().is<StripInteraction::dragging>(); }));
    EXPECT_LT(model().storedStripPosition(), before) << "the strip did not move up";
    EXPECT_FALSE(model().strip().is<StripInteraction::open>()) << "the drag opened the panel";
    EXPECT_NEAR(strip(true).y, from.y - 200, 2);
}

TEST_F(EdgePanelDesktopTest, theReleaseOfAPressOnTheStripIsTheStripsOwnToHandle) {
    testing::addSession(store, "one", SessionStatus::working(), "/work/one");
    start();
    pointAt(strip(true));
    press(1, "mousedown");
    ASSERT_TRUE(until([&] { return model().strip().is<StripInteraction::pressed>(); }));
    // The desktop-wide monitor learns of the release first: only the main
    // actor's work runs, the toolkit's events wait.
    press(1, "mouseup");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < deadline) {
        actor.waitForPosted(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(model().strip().is<StripInteraction::pressed>())
        << "the monitor ended the strip's press before the strip saw its release";
    // Then the strip's own release: a press without a drag opens the panel.
    EXPECT_TRUE(until([&] { return model().strip().is<StripInteraction::open>(); }));
}

TEST_F(EdgePanelDesktopTest, theMenuMovesTheStripToTheLeftEdge) {
    testing::addSession(store, "one", SessionStatus::working(), "/work/one");
    start();
    // A press outside the panel puts the menu away.
    pointAt(strip(true));
    press(3);
    ASSERT_TRUE(until([&] { return controller(0).strip()->menuShown(); }))
        << "a right click did not open the menu";
    ASSERT_EQ(tool("xdotool", {"mousemove", "200", "400", "click", "1"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return !controller(0).strip()->menuShown(); }))
        << "the menu stayed after a press elsewhere";

    pointAt(strip(true));
    press(3);
    ASSERT_TRUE(until([&] { return menuItem("Move to the Left Edge") != nullptr; }))
        << "a right click did not open the menu";
    pointAt(menuItem("Move to the Left Edge"));
    pass(100);
    press(1);
    ASSERT_TRUE(until([&] { return defaults.optionalString("edgeSide") == "left"; }));
    EXPECT_TRUE(until([&] {
        auto frames = model().edgeFrames();
        return frames && frames->edge.side == ScreenSide::left;
    })) << "the strip stayed on the right edge";
}

TEST_F(EdgePanelDesktopTest, showInTheNotchInsteadRebuildsThePanelsInTheNotch) {
    testing::addSession(store, "one", SessionStatus::working(), "/work/one");
    start();
    const auto before = controller(0).panel().windowID();
    pointAt(strip(true));
    press(3);
    ASSERT_TRUE(until([&] { return menuItem("Show in the Notch Instead") != nullptr; }))
        << "a right click did not open the menu";
    pointAt(menuItem("Show in the Notch Instead"));
    pass(100);
    press(1);
    ASSERT_TRUE(until([&] { return defaults.optionalString("panelHome") == "notch"; }));
    ASSERT_TRUE(until([&] {
        return manager->controllers().size() == 1 && !controller(0).model().isEdge();
    })) << "the panels stayed on the edge";
    EXPECT_NE(controller(0).panel().windowID(), before);
    EXPECT_FALSE(controller(0).strip());
    ASSERT_TRUE(until([&] { return isViewable(controller(0).panel().windowID()); }));
    EXPECT_TRUE(find(controller(0).root(), "collapsedBar"));
    EXPECT_FALSE(find(controller(0).root(), "surface"));
}

}  // namespace
}  // namespace brimlatch
