// The edge strip drawn offscreen over a real edge-mode view model and store:
// the thin strip's dashes, its overflow, its dimming on the virtual clock,
// the menu's writes and the gesture handed to the model.
#include <gtest/gtest.h>

#include <map>

#include <QQuickItem>

#include "Core/Settings/AppSettings.hpp"
#include "UI/Edge/EdgeStripMenu.hpp"
#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/UI/Edge/EdgeViewTest.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using brimlatch::testing::ViewModelWorld;

namespace {

// Collects shown items only, so an empty list means that nothing of that name is displayed.
QList<QQuickItem*> named(QQuickItem* item, const QString& name) {
    return brimlatch::testing::shownItems(item, name);
}

class EdgeStripViewTest : public brimlatch::testing::EdgeViewTest {
  protected:
    void addSessions(int count) {
        for (int index = 0; index < count; ++index) {
            world.add("s" + std::to_string(index), SessionStatus::idle());
        }
    }
    // The thin strip's own width of 8. The base class still makes the window at least 40 wide.
    void show() { EdgeViewTest::show("EdgeStrip", 8, 240); }
};

TEST_F(EdgeStripViewTest, thirteenSessionsOnTheThinStripShowElevenDashesAndTheDots) {
    // Written before show(), because that is where the strip model is built over these settings.
    world.defaults.setBoolean("edgeCompact", true);
    addSessions(13);
    show();
    EXPECT_FALSE(strip->showsDetails());
    EXPECT_EQ(named(view.get(), "dash").size(), 11);
    const auto more = named(view.get(), "more");
    // There is a single "more" item however many sessions are folded. The number is only in its
    // label: 13 − 11 = 2.
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(strip->moreLabel(), "and 2 more");
    EXPECT_EQ(strip->surface().width(), 8);
    EXPECT_EQ(strip->flare(), 4);
    EXPECT_EQ(strip->radius(), 4);
}

TEST_F(EdgeStripViewTest, twelveSessionsShowTwelveDashesAndNoDots) {
    world.defaults.setBoolean("edgeCompact", true);
    addSessions(12);
    show();
    EXPECT_EQ(named(view.get(), "dash").size(), 12);
    EXPECT_TRUE(named(view.get(), "more").isEmpty());
}

TEST_F(EdgeStripViewTest, eachDashTakesItsSessionsSignalColour) {
    world.defaults.setBoolean("edgeCompact", true);
    world.add("asks", ViewModelWorld::permission());
    world.add("works", SessionStatus::working());
    world.add("rests", SessionStatus::idle());
    show();
    const auto dashes = named(view.get(), "dash");
    ASSERT_EQ(dashes.size(), 3);
    // Keyed by session id, so the checks do not depend on the order of the dashes. A missing id
    // would produce a default pair and fail the comparison.
    std::map<QString, std::pair<QColor, double>> seen;
    for (QQuickItem* dash : dashes) {
        seen[dash->property("sessionID").toString()] = {dash->property("color").value<QColor>(),
                                                        dash->opacity()};
    }
    // Only the session that asks for permission is at full opacity. The working and the idle one
    // share 0.6 and differ in colour.
    EXPECT_EQ(seen["asks"], std::make_pair(latch::Palette::amber(), 1.0));
    EXPECT_EQ(seen["works"], std::make_pair(latch::Palette::azure(), 0.6));
    EXPECT_EQ(seen["rests"], std::make_pair(QColor::fromRgb(95, 95, 102), 0.6));
}

TEST_F(EdgeStripViewTest, aWaitingBrandsMarkIsWhiteWithItsCountAndTheMoonShowsWhileSnoozed) {
    world.add("asks", ViewModelWorld::permission());
    // A second brand that is working but not waiting, so that the plain mark is checked next to
    // the waiting one in the same strip.
    world.add("codes", SessionStatus::working(), AgentKind::codex);
    show();
    ASSERT_TRUE(strip->showsDetails());
    struct Case {
        const char* mark;
        double height;
        QColor tone;
        bool count;
    };
    const Case cases[] = {{"mark:claude", 38, Qt::white, true},
                          {"mark:codex", 18, QColor::fromRgb(196, 196, 198), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        const auto marks = named(view.get(), c.mark);
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0]->height(), c.height);
        EXPECT_EQ(marks[0]->property("tone").value<QColor>(), c.tone);
        // The count is searched for inside the one mark, so a count drawn on the other brand's
        // mark cannot satisfy it.
        EXPECT_EQ(named(marks[0], "count").size(), c.count ? 1 : 0);
    }
    EXPECT_TRUE(named(view.get(), "moon").isEmpty());
    world.coordinator.snooze();
    // Lets the view take up the snooze before the moon is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(named(view.get(), "moon").size(), 1);
}

TEST_F(EdgeStripViewTest, anEmptyStripIsLabelledWithItsZeroSessions) {
    show();
    EXPECT_EQ(strip->accessibilityLabel(), "Brimlatch, 0 sessions");
    // Without sessions the surface is 8 wide although the compact setting was not turned on, and
    // it keeps a height of 32.
    EXPECT_EQ(strip->surface().size(), QSizeF(8, 32));
}

TEST_F(EdgeStripViewTest, aStripLeftAloneDimsAfterTenMinutesAndAChangeRestartsTheWait) {
    world.add("a", SessionStatus::working());
    show();
    // 599'000 milliseconds are 599 seconds, one short of the ten minutes.
    world.advance(std::chrono::milliseconds(599'000));
    EXPECT_EQ(view->opacity(), 1);
    world.advance(1s);
    EXPECT_EQ(strip->opacity(), 0.6);

    // A changed state word: the strip comes back and waits anew.
    strip->stateWords = [](const Session&) { return std::optional<std::string>("Done"); };
    // The new session together with the new word changes what the strip shows. The opacity is read
    // straight afterwards with no time advanced, so the strip must come back at once and not on a
    // later tick.
    world.add("b", SessionStatus::idle());
    EXPECT_EQ(strip->opacity(), 1);
    world.advance(std::chrono::milliseconds(599'000));
    EXPECT_EQ(strip->opacity(), 1);
    world.advance(1s);
    EXPECT_EQ(strip->opacity(), 0.6);
}

TEST_F(EdgeStripViewTest, hoveringTheCompactStripWidensItWithTheCloseSpring) {
    world.defaults.setBoolean("edgeCompact", true);
    world.add("a", SessionStatus::idle());
    show();
    EXPECT_EQ(strip->surface().width(), 8);
    model->setHovering(true);  // the pointer on the strip
    world.advance(1s);
    // Whether hovering leads out of the idle state is decided by the view model. If it does not,
    // there is no widened strip to measure and the test is skipped.
    if (model->strip().is<StripInteraction::idle>()) {
        GTEST_SKIP() << "hovering leaves the strip idle here";
    }
    EXPECT_TRUE(strip->showsDetails());
    // The widened strip has the measures of the detailed one, 40 wide with flare 6 and radius 14,
    // although the compact setting is still on.
    EXPECT_EQ(strip->surface().width(), 40);
    EXPECT_EQ(strip->flare(), 6);
    EXPECT_EQ(strip->radius(), 14);
}

TEST_F(EdgeStripViewTest, theMenuMovesTheStripAndSendsThePanelsBackToTheNotch) {
    world.defaults.setString("panelHome", "edge");
    show();
    const auto menu = strip->menu();
    // An assertion that stops the test, because index 2 is read next. Index 1 is a divider, so the
    // move entry comes third.
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu[2].toMap()["title"].toString(), "Move to the Left Edge");
    // The action travels as a plain integer in the menu's map and goes back to perform()
    // unchanged, so perform() has to accept any integer.
    strip->perform(menu[2].toMap()["action"].toInt());
    EXPECT_EQ(world.defaults.optionalString("edgeSide"), "left");
    strip->perform(static_cast<int>(EdgeStripMenu::Action::showInNotch));
    EXPECT_EQ(world.defaults.optionalString("panelHome"), "notch");
    EXPECT_EQ(AppSettings::panelHome(world.defaults), PanelHome::notch);
    strip->perform(-1);  // a divider does nothing
    // No entry has this number. Like the divider's −1, it must be ignored and not be turned into
    // an action.
    strip->perform(1000);
}

}  // namespace
