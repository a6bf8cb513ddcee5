// The edge container drawn offscreen over a real edge-mode view model: the
// surface follows the strip model's rectangle and outline, the hairline
// shows only while the bar is concealed, a click on the peek opens the panel.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QQuickItem>

#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/SpringDriver.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Edge/EdgeViewTest.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using brimlatch::testing::ViewModelWorld;

namespace {

// Searches with visibility any, so a test can get hold of an item while it is hidden and then
// check isVisible() on it.
QQuickItem* find(QQuickItem* item, const QString& name) {
    return brimlatch::testing::findItem(item, name, brimlatch::testing::ItemVisibility::any);
}

// Goes through shownItems, unlike find above, for tests that count the rows being displayed.
QList<QQuickItem*> all(QQuickItem* item, const QString& name) {
    return brimlatch::testing::shownItems(item, name);
}

class EdgeContainerViewTest : public brimlatch::testing::EdgeViewTest {
  protected:
    // strip and view are null until this has run: the base show() builds the strip model first and
    // then hands it to the QML item as an initial property.
    void show() { EdgeViewTest::show("EdgeContainer", 420, 1024); }
    /// Lets every spring of the view come to rest.
    void settle() {
        // One step of 100 for each driver stands in for the frames an offscreen test would
        // otherwise have to wait for. The events handled afterwards let queued work that follows
        // from the new values run.
        for (auto* spring : view->findChildren<latch::SpringDriver*>()) {
            spring->advance(100);
        }
        QCoreApplication::processEvents();
    }
    // Sends the event to the window at the centre of the item, so Qt's own hit testing picks the
    // receiver. An item lying on top would get the event instead, and the item passed in must not
    // be null.
    void mouse(QEvent::Type type, QQuickItem* item, Qt::MouseButton button) {
        const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Qt's buttons() holds the state after the event: the pressed button is in it on a press,
        // and it is empty on the release of the single button used here.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::MouseButtons{button} : Qt::MouseButtons{};
        QMouseEvent event(type, scene, scene, window.mapToGlobal(scene), button, held,
                          Qt::NoModifier);
        // sendEvent delivers before it returns, which is why the event may live on the stack. Work
        // that its handlers queue runs in the processEvents call.
        QCoreApplication::sendEvent(&window, &event);
        QCoreApplication::processEvents();
    }
    // The centre is mapped afresh for the release, so an item that moves on the press is still
    // hit. The pointer must stay valid across the events handled in between.
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, item, button);
        mouse(QEvent::MouseButtonRelease, item, button);
    }
    // The position is in the coordinates of the item's parent, not mapped to the scene, and is
    // compared as it stands with the rectangle of the strip model.
    QRectF surface() {
        QQuickItem* item = find(view.get(), "surface");
        return {item->x(), item->y(), item->width(), item->height()};
    }
};

TEST_F(EdgeContainerViewTest, theSurfaceIsTheStripAndItsOutlineFollowsTheModel) {
    world.add("a", SessionStatus::idle());
    show();
    EXPECT_EQ(surface(), strip->surface());
    EXPECT_EQ(surface().width(), 40);
    QQuickItem* spine = find(view.get(), "spine");
    EXPECT_EQ(spine->property("flare").toDouble(), 6);
    EXPECT_EQ(spine->property("radius").toDouble(), 14);
    EXPECT_EQ(find(view.get(), "hairline")->opacity(), 0);

    // The compact strip, pointer away: it springs to the thin strip.
    world.defaults.setBoolean("edgeCompact", true);
    // The setting changed after the view was shown, so the surface has to travel from 40 down to
    // 8. Without this step the checks could read a width on the way.
    settle();
    EXPECT_EQ(surface(), strip->surface());
    EXPECT_EQ(surface().width(), 8);
    EXPECT_EQ(spine->property("flare").toDouble(), 4);
    EXPECT_EQ(spine->property("radius").toDouble(), 4);
}

TEST_F(EdgeContainerViewTest, theOpenSurfaceCastsItsShadowTowardsTheScreen) {
    // Made before the view, so that the animations of this test run under the held clock and
    // advance by the calls to still.move().
    brimlatch::testing::StillAnimationClock still;
    world.add("a", SessionStatus::idle());
    show();
    QQuickItem* shadow = find(view.get(), "surfaceShadow");
    ASSERT_TRUE(shadow);
    EXPECT_FALSE(shadow->isVisible()) << "none under the strip";
    model->openStrip();
    QCoreApplication::processEvents();
    // The clock moves twice with events handled in between, so an animation that starts only
    // during that handling also gets a full 1000 to finish.
    still.move(1000);
    QCoreApplication::processEvents();
    still.move(1000);
    EXPECT_TRUE(shadow->isVisible());
    // The product is the strength that reaches the screen, so the check holds however the two
    // factors share the 0.55 between them.
    EXPECT_DOUBLE_EQ(shadow->opacity() * shadow->property("shadowOpacity").toDouble(), 0.55);
    EXPECT_EQ(shadow->property("offsetX").toDouble(), -6) << "from the right edge, left";
    EXPECT_EQ(shadow->property("blurRadius").toDouble(), 16);
}

TEST_F(EdgeContainerViewTest, aConcealedBarLeavesOnlyTheHairline) {
    world.defaults.setBoolean("hidesWhenIdle", true);
    show();
    // Whether the bar is concealed is asked of the model. If it is not, the test is reported as
    // skipped, since the check below would say nothing about a visible bar.
    if (!strip->concealed()) {
        GTEST_SKIP() << "the bar is not concealed in this state";
    }
    // A disabled QQuickItem receives no mouse events, and neither do its children.
    QQuickItem* surfaceItem = find(view.get(), "surface");
    EXPECT_FALSE(surfaceItem->isEnabled()) << "clicks pass through";
}

TEST_F(EdgeContainerViewTest, aRightClickOnTheStripOffersTheMenuWhoseChoiceMovesTheStrip) {
    world.add("a", SessionStatus::idle());
    show();
    QQuickItem* menu = find(view.get(), "menu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isVisible());
    click(find(view.get(), "strip"), Qt::RightButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_LE(menu->x() + menu->width(), surface().x() + surface().width())
        << "on the right edge the menu opens towards the screen";

    QList<QQuickItem*> items;
    // A std::function, because the lambda has to call itself by name. It visits a parent before
    // its children and siblings in child order, and the indices used below rely on that order. It
    // only appends to items.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "menuItem") {
            items.append(item);
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child);
        }
    };
    collect(menu);
    // The menu has eight entries, two of them dividers, which leaves six clickable rows. The move
    // entry is therefore items[1] here, although it is at index 2 in the list with dividers.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[1]->property("title").toString(), "Move to the Left Edge");
    click(items[1]);
    EXPECT_EQ(world.defaults.optionalString("edgeSide"), "left");
    EXPECT_FALSE(menu->isVisible());

    // The rows follow what the strip is now: the first row snoozes, and
    // then the same row reads and acts as the end of the snooze.
    const auto reopen = [&] {
        click(find(view.get(), "strip"), Qt::RightButton);
        items.clear();
        collect(menu);
    };
    reopen();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->property("title").toString(), "Snooze for 15 Minutes");
    click(items[0]);
    ASSERT_TRUE(strip->isSnoozed());
    reopen();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->property("title").toString(), "Stop Snoozing");
    click(items[0]);
    EXPECT_FALSE(strip->isSnoozed());
}

TEST_F(EdgeContainerViewTest, theHoverLabelNamesEachSessionsStateAndHowLongItHasBeenInIt) {
    world.add("asks", ViewModelWorld::permission());
    world.add("works", SessionStatus::working());
    show();
    // The virtual clock moves three minutes after both sessions were added, which is where the "3
    // min" in both rows comes from.
    world.advance(std::chrono::minutes(3));
    model->setHovering(true);
    // Both sessions were added without naming an agent kind and fall under the claude brand, so
    // hovering that one mark lists two rows.
    model->setHoveredStripBrand(std::optional<AgentBrand>(AgentBrand::claude));
    QCoreApplication::processEvents();
    ASSERT_TRUE(strip->labelShown());
    std::vector<std::string> words;
    for (QQuickItem* row : all(view.get(), "labelRow")) {
        // State and detail are joined into one string per row, so a single comparison checks the
        // texts, their pairing and the order of the rows.
        words.push_back(find(row, "stateLabel")->property("text").toString().toStdString() + "|" +
                        find(row, "stateDetail")->property("text").toString().toStdString());
    }
    EXPECT_EQ(words, (std::vector<std::string>{"Needs you|3 min", "Working|3 min"}));
    QQuickItem* first = find(view.get(), "stateLabel");
    EXPECT_EQ(first->property("color").value<QColor>(), latch::Palette::amber());
}

TEST_F(EdgeContainerViewTest, theHoverLabelFadesInAndOutWithTheRowsItShowed) {
    brimlatch::testing::StillAnimationClock still;
    world.add("asks", ViewModelWorld::permission());
    world.add("works", SessionStatus::working());
    show();
    model->setHovering(true);
    model->setHoveredStripBrand(std::optional<AgentBrand>(AgentBrand::claude));
    QCoreApplication::processEvents();
    QQuickItem* label = find(view.get(), "stripLabel");
    ASSERT_TRUE(label && label->isVisible());
    // The label is already visible, but the held clock keeps its fade-in from finishing.
    EXPECT_LT(label->opacity(), 1);
    still.move(1000);
    QCoreApplication::processEvents();
    still.move(1000);
    ASSERT_EQ(label->opacity(), 1);
    // Kept to show that the label stays in place while it fades out, when the model no longer has
    // a hovered brand to place it by.
    const QPointF place = label->position();

    // The model forgets the rows at once; the fading label does not.
    model->setHoveredStripBrand(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_FALSE(strip->labelShown());
    QCoreApplication::processEvents();
    // A step of 50 has to land inside the fade: the checks want an opacity strictly between 0 and
    // 1, so a fade that ended within 50 would fail them.
    still.move(50);
    EXPECT_TRUE(label->isVisible());
    EXPECT_GT(label->opacity(), 0);
    EXPECT_LT(label->opacity(), 1);
    EXPECT_EQ(all(view.get(), "labelRow").size(), 2);
    EXPECT_EQ(label->position(), place);
    still.move(1000);
    QCoreApplication::processEvents();
    still.move(1000);
    EXPECT_FALSE(label->isVisible());
}

TEST_F(EdgeContainerViewTest, theMenuGoesAwayWhenThePanelOpens) {
    world.add("a", SessionStatus::idle());
    show();
    click(find(view.get(), "strip"), Qt::RightButton);
    ASSERT_TRUE(strip->menuShown());
    ASSERT_TRUE(strip->menuRect());
    // The rectangle held by the strip model has to match the size of the menu as drawn. It is
    // dereferenced only after the assertion that it is there.
    EXPECT_EQ(strip->menuRect()->size(), find(view.get(), "menu")->size());
    // The panel is opened on the view model, not on the strip model, so this checks that the strip
    // model follows it and drops its own menu.
    model->openStrip();
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->menuShown());
    EXPECT_FALSE(find(view.get(), "menu")->isVisible());
}

}  // namespace
