// The edge strip's content, label and dimming from displayed sessions.
#include <gtest/gtest.h>

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Edge/EdgeStripContent.hpp"
#include "UI/Edge/EdgeStripDimmer.hpp"
#include "UI/Edge/EdgeStripLabel.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using brimlatch::testing::ManualMainActor;

namespace {

Session session(const std::string& id, SessionStatus status,
                AgentKind agent = AgentKind::claudeCode, std::string cwd = "/work/project") {
    Session made;
    made.id = id;
    made.agent = agent;
    made.cwd = std::move(cwd);
    made.status = std::move(status);
    return made;
}

// The ids run from s0 upwards in list order, which lets a test recognise the first session by its
// id.
std::vector<Session> idleSessions(int count) {
    std::vector<Session> sessions;
    for (int index = 0; index < count; ++index) {
        sessions.push_back(session("s" + std::to_string(index), SessionStatus::idle()));
    }
    return sessions;
}

TEST(EdgeStripContent, theThinStripShowsTwelveDashesAndFoldsTheRestIntoDots) {
    struct Case {
        int sessions;
        std::size_t dashes;
        std::optional<int> more;
    };
    // Up to twelve sessions get a dash each. Beyond that the dots take the place of one dash, so
    // eleven remain: 13 − 11 = 2 and 40 − 11 = 29 are folded. The dots therefore stand for at
    // least two sessions.
    const Case cases[] = {{0, 0, std::nullopt},
                          {1, 1, std::nullopt},
                          {12, 12, std::nullopt},
                          {13, 11, 2},
                          {40, 11, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessions);
        const auto strip = EdgeStripContent::thinStrip(idleSessions(c.sessions));
        EXPECT_EQ(strip.dashes.size(), c.dashes);
        EXPECT_EQ(strip.more, c.more);
        // The first case has no dashes, and calling front() on an empty vector is undefined.
        if (!strip.dashes.empty()) {
            EXPECT_EQ(strip.dashes.front().id, "s0") << "in display order";
        }
    }
    EXPECT_EQ(EdgeStripContent::moreLabel(2), "and 2 more");
}

TEST(EdgeStripContent, aDashIsFullWhileItsSessionWaitsOnTheUser) {
    Session doneUnread = session("done-unread", SessionStatus::done());
    Session doneRead = session("done-read", SessionStatus::done());
    // Setting the field is enough to make the finished session count as read, even with a default
    // Date.
    doneRead.doneSeenAt = Date{};
    const std::vector<Session> sessions = {
        session("asks", brimlatch::testing::permissionStatus()),
        session("question", brimlatch::testing::questionStatus()),
        doneUnread,
        doneRead,
        session("working", SessionStatus::working()),
        session("idle", SessionStatus::idle()),
    };
    // Sessions that wait on the user get 1 and the others 0.6. A finished session belongs to the
    // first group until it has been seen, so the three at 1 are also the "3 waiting" of the label
    // below.
    const std::vector<EdgeStripContent::Dash> expected = {
        {"asks", 1},        {"question", 1},  {"done-unread", 1},
        {"done-read", 0.6}, {"working", 0.6}, {"idle", 0.6},
    };
    EXPECT_EQ(EdgeStripContent::thinStrip(sessions).dashes, expected);
    EXPECT_EQ(EdgeStripContent::accessibilityLabel(sessions), "Brimlatch, 3 waiting on you");
}

TEST(EdgeStripContent, theAccessibilityLabelCountsSessionsWhenNoneWaits) {
    EXPECT_EQ(EdgeStripContent::accessibilityLabel({}), "Brimlatch, 0 sessions");
    EXPECT_EQ(EdgeStripContent::accessibilityLabel(idleSessions(5)), "Brimlatch, 5 sessions");
}

TEST(EdgeStripContent, theDetailedColumnsTexts) {
    EXPECT_EQ(EdgeStripContent::foldedText(3), "+3");
    EXPECT_EQ(EdgeStripContent::foldedLabel(3), "3 more agents");
    // The fields are the brand, the number waiting and the kind of wait. Two waiting questions
    // give a mark 38 high with a white icon and a count. The quiet mark below, with none waiting,
    // is 18 high and has neither.
    const auto waiting = EdgeStripContent::markLook({AgentBrand::codex, 2, WaitingKind::question});
    EXPECT_EQ(waiting.height, 38);
    EXPECT_TRUE(waiting.whiteIcon);
    EXPECT_TRUE(waiting.showsCount);
    const auto quiet = EdgeStripContent::markLook({AgentBrand::claude, 0, std::nullopt});
    EXPECT_EQ(quiet.height, 18);
    EXPECT_FALSE(quiet.whiteIcon);
    EXPECT_FALSE(quiet.showsCount);
}

TEST(EdgeStripContent, theDimKeyNamesEachSessionsWordsAndTheStripsFlags) {
    const std::vector<Session> sessions = {session("a", SessionStatus::done()),
                                           session("b", SessionStatus::idle())};
    EdgeStripLayout::Content content;
    content.hasCompanion = true;
    const auto words = [](const Session& s) -> std::optional<std::string> {
        if (s.id == "a") {
            return "Done";
        }
        return std::nullopt;
    };
    // One entry per session holds id, words and a flag, followed by two flags of the strip itself.
    // A session without words keeps its empty middle field, as in "b||false". The last entry is
    // true because hasCompanion was set above.
    const std::vector<std::string> expected = {"a|Done|true", "b||false", "false", "true"};
    EXPECT_EQ(EdgeStripContent::dimKey(sessions, words, content), expected);
}

class EdgeStripDimmerTest : public ::testing::Test {
  protected:
    // The key of a strip with one session, where only the words vary, so two calls differ exactly
    // when their words do.
    std::vector<std::string> key(const std::string& words) { return {"a|" + words + "|false"}; }

    // Declared before the dimmer, so it exists when the dimmer is made and is still there when the
    // dimmer is destroyed.
    ManualMainActor actor;
    EdgeStripDimmer dimmer;
};

TEST_F(EdgeStripDimmerTest, aStripLeftUnchangedForTenMinutesDimsToSixTenths) {
    dimmer.show(key("Working"));
    // One second short of the 600 after which the strip dims.
    actor.advance(599s);
    EXPECT_FALSE(dimmer.isDimmed());
    EXPECT_EQ(dimmer.opacity(true), 1);
    // The same key again (the strip drew itself anew) does not restart it.
    dimmer.show(key("Working"));
    // 599 + 1 reaches 600 seconds counted from the first show(). Had the second show() restarted
    // the wait, only one second of it would have passed.
    actor.advance(1s);
    EXPECT_TRUE(dimmer.isDimmed());
    EXPECT_EQ(dimmer.opacity(true), 0.6);
    EXPECT_EQ(dimmer.opacity(false), 1) << "hovered, pressed or open: never dim";
}

TEST_F(EdgeStripDimmerTest, aChangedStateWordUndimsAndRestartsTheWait) {
    dimmer.show(key("1 min"));
    actor.advance(600s);
    ASSERT_TRUE(dimmer.isDimmed());
    dimmer.show(key("11 min"));
    EXPECT_FALSE(dimmer.isDimmed());
    // The new key was shown at 600 seconds, so the strip is due to dim again at 1200. This step
    // stops at 1199.
    actor.advance(599s);
    EXPECT_FALSE(dimmer.isDimmed());
    actor.advance(1s);
    EXPECT_TRUE(dimmer.isDimmed());
}

TEST_F(EdgeStripDimmerTest, aStripThatLeavesNeverDimsLater) {
    dimmer.show(key("Working"));
    actor.advance(300s);
    dimmer.hide();
    // 300 seconds of the wait were left, so 1000 goes well past the moment it would have ended.
    // The timer count shows that hide() leaves no timer running.
    actor.advance(1000s);
    EXPECT_FALSE(dimmer.isDimmed());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

// A laptop band on the right edge: the window is the 420-point column from
// y = −40 to 984, so window y = 984 − screen y.
EdgeFrames framesFor(const std::vector<Session>& sessions, ScreenSide side) {
    // Marks and folding go through the same grouping and arranging calls as production types
    // offer, so the frames match the sessions passed in and are not set by hand.
    const auto groups = AgentGrouping::groups(sessions);
    std::vector<EdgeStripLayout::Mark> marks;
    for (const auto& group : groups) {
        marks.push_back(EdgeStripLayout::Mark::from(group));
    }
    const auto arranged = EdgeStripLayout::arrange(marks);
    EdgeStripLayout::Content content{arranged.shown, arranged.folded, false, false,
                                     static_cast<int>(sessions.size())};
    return {{side, {0, 0, 1512, 944}, 0, std::nullopt}, content, false, true};
}

TEST(EdgeStripLabel, aHoveredBrandListsThreeSessionsAndCountsTheRest) {
    std::vector<Session> sessions;
    for (int index = 0; index < 5; ++index) {
        sessions.push_back(session("c" + std::to_string(index), SessionStatus::idle(),
                                   AgentKind::claudeCode, "/work/p" + std::to_string(index)));
    }
    // A session of another brand, so that the label has to filter: the five claude sessions give
    // three rows and "2 more", and counting this one would give 3.
    sessions.push_back(session("x", SessionStatus::idle(), AgentKind::codex));
    const EdgeStripLabel::Facts facts{PanelPresentation::collapsed, false, AgentBrand::claude};

    for (auto side : {ScreenSide::right, ScreenSide::left}) {
        const auto frames = framesFor(sessions, side);
        const auto label = EdgeStripLabel::make(facts, frames, sessions, {});
        ASSERT_TRUE(label);
        ASSERT_EQ(label->rows.size(), 3u);
        EXPECT_EQ(label->rows[0].id, "c0");
        EXPECT_EQ(label->rows[2].id, "c2");
        EXPECT_EQ(label->more, "and 2 more");
        // The claude mark: 18 tall, its top 8 under the band's top (944).
        const Rect mark = *frames.markRect(AgentBrand::claude);
        // Worked through, the mark's top is at 944 − 8 = 936 on the screen and at 984 − 936 = 48
        // in the window. Half of its 18 points further down puts the centre at 57.
        EXPECT_EQ(label->centreY, 984 - mark.maxY() + 9);
        if (side == ScreenSide::right) {
            // The strip's left edge is at window x 380; the label ends 10 before it.
            EXPECT_EQ(label->x, 380 - 10 - 320);
        } else {
            // This comes to 50, the same as 380 − 10 − 320 on the right edge. The 320-point label
            // thus covers 50 to 370 of the 420-point column on either side.
            EXPECT_EQ(label->x, 40 + 10);
        }
    }
}

TEST(EdgeStripLabel, showsOnlyOverACollapsedStripWithTheBrandsSessions) {
    std::vector<Session> sessions = {session("c", SessionStatus::idle())};
    const auto frames = framesFor(sessions, ScreenSide::right);
    struct Case {
        const char* name;
        EdgeStripLabel::Facts facts;
        bool shows;
    };
    // Each row after the first changes one fact of the case that shows the label, so a failure
    // points to that fact. The codex row fails to show because only a claude session exists, which
    // leaves codex without a mark.
    const Case cases[] = {
        {"hovering the mark", {PanelPresentation::collapsed, false, AgentBrand::claude}, true},
        {"peeking", {PanelPresentation::peeking, false, AgentBrand::claude}, false},
        {"strip idle", {PanelPresentation::collapsed, true, AgentBrand::claude}, false},
        {"no mark hovered", {PanelPresentation::collapsed, false, std::nullopt}, false},
        {"a brand without a mark", {PanelPresentation::collapsed, false, AgentBrand::codex}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdgeStripLabel::make(c.facts, frames, sessions, {}).has_value(), c.shows)
            << c.name;
    }
}

TEST(EdgeStripLabel, titlesAreDisambiguatedWhenTheFolderNameIsShared) {
    std::vector<Session> sessions = {
        session("a", SessionStatus::idle(), AgentKind::claudeCode, "/one/app"),
        session("b", SessionStatus::idle(), AgentKind::claudeCode, "/two/app")};
    const auto frames = framesFor(sessions, ScreenSide::right);
    const EdgeStripLabel::Facts facts{PanelPresentation::collapsed, false, AgentBrand::claude};
    // The last argument lists the folder names shared by several sessions. Both paths end in
    // "app", so both rows must use the title that displayTitle(true) gives.
    const auto label = EdgeStripLabel::make(facts, frames, sessions, {"app"});
    ASSERT_TRUE(label);
    EXPECT_EQ(label->rows[0].title, sessions[0].displayTitle(true));
    EXPECT_EQ(label->rows[1].title, sessions[1].displayTitle(true));
}

}  // namespace
