// Where the notch panel takes clicks, tried as a user would: real xdotool
// presses on the running panels under a compositor, with xev's window
// beneath them to tell which presses passed through.
#include <gtest/gtest.h>

#include <QQuickItem>

#include <chrono>

#include "App/Shell/AppServices.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Windows/Manager/PanelDesktop.hpp"

namespace brimlatch {
namespace {

using testing::PanelDesktopTest;

QQuickItem* find(QQuickItem* item, const QString& name) {
    return testing::findItem(item, name, testing::ItemVisibility::shownOnly);
}

class PanelClickRegionTest : public PanelDesktopTest {
  protected:
    void SetUp() override {
        PanelDesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        compositor = std::make_unique<testing::X11Peer>(testing::panelDisplay(), "xcompmgr");
        testing::addSession(store, "one", SessionStatus::working(), "/work/one");
        testing::addSession(store, "two", testing::permissionStatus(), "/work/two");
        testing::addSession(store, "three", SessionStatus::working(), "/work/three");
        // The left screen's top, under its panel's whole window.
        beneath = std::make_unique<testing::EventWitness>(testing::panelDisplay(), "1200x700+40+0");
        ASSERT_TRUE(beneath->isReady()) << "xev did not come up";
        startManager();
        // Nothing of the window manager's placement is left to settle.
        pass(300);
    }

    NotchViewModel& model() { return controller(0).model(); }
    bool snoozed() const { return coordinator.snoozedUntil().has_value(); }
    QQuickItem* root() { return controller(0).root(); }

    void click(QPointF at, int button = 1) {
        ASSERT_EQ(tool("xdotool", {"mousemove", std::to_string(int(at.x())),
                                   std::to_string(int(at.y())), "click", std::to_string(button)})
                      .exitCode,
                  0);
    }
    /// The point `(fx, fy)` of the item's size from its top left, on the desktop.
    static QPointF at(QQuickItem* item, double fx = 0.5, double fy = 0.5) {
        return item->mapToGlobal(QPointF(item->width() * fx, item->height() * fy));
    }
    void pass(int milliseconds) {
        until([] { return false; }, std::chrono::milliseconds(milliseconds));
    }
    /// The presses xev has seen, once the last one had time to arrive.
    int pressesBeneath() {
        pass(150);
        return beneath->presses();
    }

    std::unique_ptr<testing::X11Peer> compositor;
    std::unique_ptr<testing::EventWitness> beneath;
};

// The bar's menu is drawn inside the panel, below the bar: all of it takes
// clicks while it shows, every item acts on a click at its centre, and a
// press outside the panel puts it away. Nothing of it reaches xev.
TEST_F(PanelClickRegionTest, theBarMenuTakesItsClicksAndAPressOutsideClosesIt) {
    int settingsOpened = 0;
    AppServices::openSettings() = [&] { ++settingsOpened; };
    QQuickItem* bar = find(root(), "collapsedBar");
    ASSERT_TRUE(bar);
    QQuickItem* menu = testing::findItem(root(), "barMenu");
    ASSERT_TRUE(menu);

    struct Case {
        const char* item;
        double fy;
    };
    // The centres, and the lower part the old region left out.
    const Case cases[] = {{"snoozeItem", 0.5}, {"snoozeItem", 0.85}, {"settingsItem", 0.5}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.item) + " at " + std::to_string(row.fy));
        const bool wasSnoozed = snoozed();
        const int opened = settingsOpened;
        click(at(bar), 3);
        ASSERT_TRUE(until([&] { return menu->isVisible(); })) << "no menu on a right click";
        QQuickItem* item = find(menu, row.item);
        ASSERT_TRUE(item);
        pass(100);
        click(at(item, 0.5, row.fy));
        EXPECT_TRUE(until([&] { return !menu->isVisible(); })) << "the menu stayed";
        if (std::string(row.item) == "snoozeItem") {
            EXPECT_TRUE(until([&] { return snoozed() != wasSnoozed; }))
                << "the snooze item did not act";
        } else {
            EXPECT_EQ(settingsOpened, opened + 1) << "the settings did not open";
        }
        EXPECT_EQ(pressesBeneath(), 0) << "a press on the menu went through";
    }

    // A press outside the panel goes where it is and closes the menu.
    click(at(bar), 3);
    ASSERT_TRUE(until([&] { return menu->isVisible(); }));
    click(QPointF(200, 400));
    EXPECT_TRUE(until([&] { return !menu->isVisible(); })) << "a press outside left the menu";
    EXPECT_EQ(pressesBeneath(), 1);
    // Closed, the place where it was passes clicks again.
    click(at(menu));
    EXPECT_EQ(pressesBeneath(), 2);
    AppServices::openSettings() = nullptr;
}

// While the panel opens, clicks land on what is drawn, and a pointer waits
// where the list is about to be. Both go low in the open panel's final
// rectangle (760 wide, the sheet's height under the bar), near its left side,
// which the growing column has not reached yet.
class OpeningPanelTest : public PanelClickRegionTest {
  protected:
    /// Opens the panel at the slowest motion; the point ahead of its column.
    QPointF openSlowly() {
        defaults.setInteger("motionSpeed", -2);
        pass(200);
        QQuickItem* bar = find(root(), "collapsedBar");
        EXPECT_TRUE(bar);
        if (!bar) {
            return {};
        }
        click(at(bar));
        EXPECT_TRUE(until([&] {
            return model().presentation() != PanelPresentation::collapsed &&
                   model().sheetHeight() > 100;
        }));
        return QPointF(640 - 340, controller(0).geometry().barHeight + 0.9 * model().sheetHeight());
    }
};

// A click there goes to the window beneath.
TEST_F(OpeningPanelTest, takesClicksOnlyWhereItIsDrawn) {
    const QPointF ahead = openSlowly();
    ASSERT_FALSE(HasFailure());
    click(ahead);
    EXPECT_EQ(pressesBeneath(), 1) << "the still-empty desktop swallowed the click";
    EXPECT_NE(model().presentation(), PanelPresentation::collapsed);
}

// A pointer that went there and waits has not left: on a busy machine the
// column took longer than the leave grace to reach it, and the panel closed
// under the pointer.
TEST_F(OpeningPanelTest, keepsOpenUnderAPointerAheadOfItsColumn) {
    const QPointF ahead = openSlowly();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(tool("xdotool",
                   {"mousemove", std::to_string(int(ahead.x())), std::to_string(int(ahead.y()))})
                  .exitCode,
              0);
    pass(100);
    actor.advance(NotchViewModel::leaveGrace + NotchViewModel::hoverDelay);
    pass(100);
    EXPECT_NE(model().presentation(), PanelPresentation::collapsed)
        << "the panel closed under the pointer";
    EXPECT_TRUE(model().isPointerOnBar());
}

// After "back" the list takes clicks as soon as the page's motion looks over:
// a card clicked 0.7 s later opens its own page.
TEST_F(PanelClickRegionTest, aCardClickedSoonAfterBackOpensItsPage) {
    model().setHoldOpen(true);
    QQuickItem* card = nullptr;
    ASSERT_TRUE(until([&] {
        card = find(root(), "sessionRow");
        QQuickItem* body = find(root(), "sheetBody");
        return card && body && body->opacity() == 1 && card->opacity() > 0;
    })) << "no card in the open sheet";
    // The content has grown in and stands still.
    pass(1500);
    const QString first = card->property("entry").toMap().value("id").toString();
    click(at(card));
    ASSERT_TRUE(until([&] { return store.openConversationID() == first.toStdString(); }));
    QQuickItem* page = nullptr;
    ASSERT_TRUE(until([&] {
        actor.advance(std::chrono::milliseconds(8));
        page = find(root(), "cardMorph");
        return page && page->property("progress").toDouble() == 1;
    })) << "the page did not open fully";
    pass(300);

    QQuickItem* back = find(root(), "backButton");
    ASSERT_TRUE(back);
    click(at(back));
    ASSERT_TRUE(until([&] { return !store.openConversationID(); })) << "back did not close";
    pass(700);
    // The last card: another than the one that was open.
    QQuickItem* other = nullptr;
    for (QQuickItem* row : testing::shownItems(root(), "sessionRow")) {
        if (row->property("entry").toMap().value("id").toString() != first) {
            other = row;
        }
    }
    ASSERT_TRUE(other);
    const QString second = other->property("entry").toMap().value("id").toString();
    click(at(other));
    EXPECT_TRUE(until([&] { return store.openConversationID() == second.toStdString(); },
                      std::chrono::seconds(5)))
        << "the list dropped the click";
    EXPECT_EQ(pressesBeneath(), 0);
}

// A pointer warped onto the bar, with no device motion at all, hovers it;
// warped away, it no longer does.
TEST_F(PanelClickRegionTest, aWarpedPointerHoversTheBar) {
    QQuickItem* bar = find(root(), "collapsedBar");
    ASSERT_TRUE(bar);
    const QPointF on = at(bar);
    ASSERT_EQ(
        tool("xdotool", {"mousemove", std::to_string(int(on.x())), std::to_string(int(on.y()))})
            .exitCode,
        0);
    EXPECT_TRUE(until([&] { return model().isPointerOnBar(); })) << "the warp went unnoticed";
    ASSERT_EQ(tool("xdotool", {"mousemove", "200", "500"}).exitCode, 0);
    EXPECT_TRUE(until([&] { return !model().isPointerOnBar(); })) << "the warp away went unnoticed";
}

}  // namespace
}  // namespace brimlatch
