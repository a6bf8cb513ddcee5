/*
 * Checks the state that tells views whether the panel is shown and which tiles are held. Setters
 * signal when a value really changes, and in QML a PanelPresenceChange turns the presence attached
 * to its surroundings into a single shown state.
 */
#include "UI/Latch/PanelPresence.hpp"

#include <gtest/gtest.h>

#include "UI/Latch/LatchEnvironment.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

TEST(PanelPresence, FreshValuesAndRealChangesOnly) {
    PanelPresence presence;
    EXPECT_FALSE(presence.isExpanded());
    EXPECT_TRUE(presence.isOnScreen());
    EXPECT_FALSE(presence.heldTiles().has_value());
    EXPECT_TRUE(presence.cardFrames.isEmpty());
    int expanded = 0, held = 0;
    QObject::connect(&presence, &PanelPresence::isExpandedChanged, [&] { ++expanded; });
    QObject::connect(&presence, &PanelPresence::heldTilesChanged, [&] { ++held; });
    presence.setExpanded(false);
    EXPECT_EQ(expanded, 0);
    presence.setExpanded(true);
    EXPECT_EQ(expanded, 1);

    presence.setHeldTiles(std::nullopt);
    EXPECT_EQ(held, 0);
    presence.setHeldTiles(QSet<QString>{"a", "b"});
    // Sets compare by content, so the same tiles in another order are no change.
    presence.setHeldTiles(QSet<QString>{"b", "a"});
    EXPECT_EQ(held, 1);
    presence.releaseTile("zzz");  // in place: always notifies
    EXPECT_EQ(held, 2);
    presence.holdTile("c");
    EXPECT_TRUE(presence.isHeld("c"));
    // A QSet has no fixed order, so the property has to hand out a sorted list.
    EXPECT_EQ(presence.property("heldTiles").toStringList(), QStringList({"a", "b", "c"}));
}

// Shown means expanded and on screen together. Expanding flips it on, leaving the screen flips it
// off, and collapsing after that changes nothing.
TEST(PanelPresence, ChangeTriggerFollowsShownBothWays) {
    QmlScene scene(R"(
Item {
    width: 10; height: 10
    property int flips: 0
    property int outsideFlips: 0
    PanelPresence { id: presence; objectName: "presence" }
    Item {
        Latch.presence: presence
        PanelPresenceChange { onShownStateChanged: flips++ }
    }
    PanelPresenceChange { onShownStateChanged: outsideFlips++ }
}
)");
    ASSERT_TRUE(scene.root());
    auto* presence = qobject_cast<PanelPresence*>(scene.object("presence"));
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(scene.root()->property("flips").toInt(), 0);
    presence->setExpanded(true);
    EXPECT_EQ(scene.root()->property("flips").toInt(), 1);
    presence->setOnScreen(false);
    EXPECT_EQ(scene.root()->property("flips").toInt(), 2);
    presence->setExpanded(false);  // still not shown
    EXPECT_EQ(scene.root()->property("flips").toInt(), 2);
    EXPECT_EQ(scene.root()->property("outsideFlips").toInt(), 0);
    // Without a presence a view counts as shown.
    EXPECT_TRUE(PanelPresence::shownFor(nullptr));
}
