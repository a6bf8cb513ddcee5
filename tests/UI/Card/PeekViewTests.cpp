// The peek: what it says of a session (folder, headline, badge or state
// label, lit or plain) and the view drawn offscreen from it.
#include <gtest/gtest.h>
#include <QQmlProperty>

#include "Core/Session/Session.hpp"
#include "UI/Card/PeekContent.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using latch::Palette;

namespace {

// A fixed instant handed to PeekContent::of, so the ages it words do not depend on when the test
// runs.
const Date now{800'000'000};

Session peeked(SessionStatus status, std::string cwd = "/work/shop") {
    Session made;
    made.id = "claude:peek";
    made.agent = AgentKind::claudeCode;
    made.cwd = std::move(cwd);
    made.status = std::move(status);
    // 600 seconds before now, which the state label words as 600 / 60 = 10 min.
    made.updatedAt = Date{now.secondsSinceReferenceDate - 600};
    made.statusSince = made.updatedAt;
    return made;
}

// The summary is the text the peek uses as its headline; the tool name does not appear in what
// these tests expect.
SessionStatus asking(const std::string& summary) {
    PermissionRequest request;
    request.toolName = "Bash";
    request.summary = summary;
    return SessionStatus::needsPermission(request);
}

// An empty list gives an inquiry without questions, the case in which the headline has to fall
// back on fixed words.
SessionStatus question(std::vector<std::string> texts) {
    AgentInquiry inquiry;
    for (auto& text : texts) {
        AgentQuestion asked;
        asked.question = std::move(text);
        inquiry.questions.push_back(std::move(asked));
    }
    return SessionStatus::waitingForInput(inquiry);
}

}  // namespace

// Runs a table of sessions through PeekContent::of without any view. A lit session has a badge and
// no state label; the working one has a state label and no badge.
TEST(PeekContent, whatThePeekSaysOfEachSession) {
    struct Case {
        const char* name;
        Session session;
        bool lit;
        QColor signal;
        QString headline;
        QString badge;
        QString symbol;
        QString state;
    };
    // With two questions the first one is the headline. The question without text and the working
    // session both fall back on \"Needs you\", and the working session's activity, \"Reading
    // files\", is not shown.
    const Case cases[] = {
        {"permission", peeked(asking("Run rm -rf build")), true, Palette::amber(),
         "Run rm -rf build", "Needs you", "hand.raised.fill", ""},
        {"question", peeked(question({"Which database?", "And the cache?"})), true, Palette::iris(),
         "Which database?", "Question", "questionmark.bubble.fill", ""},
        {"empty question", peeked(question({})), true, Palette::iris(), "Needs you", "Question",
         "questionmark.bubble.fill", ""},
        {"working", peeked(SessionStatus::working("Reading files")), false, QColor(), "Needs you",
         "", "", "Working"},
    };
    for (const Case& shown : cases) {
        const PeekContent content = PeekContent::of(shown.session, now);
        EXPECT_EQ(content.isLit, shown.lit) << shown.name;
        // The colour is compared for lit rows only, so the empty QColor in the working row is a
        // filler and not an expectation.
        if (shown.lit) {
            EXPECT_EQ(content.signal, shown.signal) << shown.name;
        }
        EXPECT_EQ(content.headline, shown.headline) << shown.name;
        EXPECT_EQ(content.badgeWord, shown.badge) << shown.name;
        EXPECT_EQ(content.badgeSymbol, shown.symbol) << shown.name;
        EXPECT_EQ(content.stateLabel, shown.state) << shown.name;
        EXPECT_EQ(content.folder, "shop") << shown.name;
    }
    const PeekContent working = PeekContent::of(peeked(SessionStatus::working()), now);
    EXPECT_EQ(working.headlineColour, Palette::azure()) << "the session's signal colour";
    EXPECT_EQ(working.stateDetail, "10 min");
    EXPECT_EQ(working.stateColour, Palette::azure());
}

// A trailing slash must not give an empty name, and the path \"unknown\" counts as no folder
// instead of as a folder of that name.
TEST(PeekContent, theFolderIsItsLastComponentOrNoFolder) {
    struct Case {
        std::string cwd;
        QString folder;
    };
    for (const Case& shown : {Case{"unknown", "No folder"}, Case{"/home/me/src/app/", "app"},
                              Case{"/home/me/src/app", "app"}}) {
        EXPECT_EQ(PeekContent::of(peeked(SessionStatus::idle(), shown.cwd), now).folder,
                  shown.folder)
            << shown.cwd;
    }
}

namespace {

class PeekViewTest : public ::testing::Test {
  protected:
    // Runs before the body of each test, so the fonts are there when the first scene lays out its
    // text.
    PeekViewTest() { latch::Figtree::load(figtreeTestFolder()); }

    // Builds a new scene on every call and drops the one before, so item pointers taken earlier
    // are no longer valid. The ASSERT inside leaves only this function, not the test that called
    // it.
    void show(const Session& session) {
        scene = std::make_unique<QmlScene>("Brimlatch.Card", R"(
Item {
    width: 640; height: 120
    PeekView { objectName: "peek"; Latch.panelContentWidth: 640 }
}
)");
        ASSERT_TRUE(scene->root());
        // The content is set on the finished item, as a map that QML can read. Settling comes
        // after it, so that bindings and layout have caught up before a test reads sizes or
        // visibility.
        scene->item("peek")->setProperty("content", PeekContent::of(session, now).toMap());
        QmlScene::settle();
    }
    // Looks the item up in the current scene each time, so it stays right after a second show.
    QQuickItem* named(const char* name) { return scene->item(name); }
    QString textOf(const char* name) { return named(name)->property("text").toString(); }

    std::unique_ptr<QmlScene> scene;
};

}  // namespace

// Checks the colours, words and geometry of the lit tile for a permission, then draws a second
// scene for a question.
TEST_F(PeekViewTest, aSessionThatNeedsTheUserIsALitTileWithABadge) {
    show(peeked(asking("Run make")));
    EXPECT_EQ(named("peekSurface")->property("fill").value<QColor>(), Palette::amber());
    EXPECT_TRUE(named("peekBadge")->isVisible());
    EXPECT_EQ(named("peekBadge")->property("word"), "Needs you");
    EXPECT_FALSE(named("peekStateLabel")->isVisible());
    EXPECT_EQ(textOf("peekFolder"), "shop");
    EXPECT_EQ(textOf("peekHeadline"), "Run make");
    // On the lit tile the headline takes the tile's text2 ink.
    EXPECT_EQ(named("peekHeadline")->property("color").value<QColor>(),
              QQmlProperty::read(named("peekTile"), "Latch.text2", qmlContext(named("peekTile")))
                  .value<QColor>());
    QQuickItem* peek = named("peek");
    EXPECT_DOUBLE_EQ(peek->width(), 640);
    QQuickItem* tile = named("peekTile");
    EXPECT_DOUBLE_EQ(tile->x(), 12);
    // The tile is inset by 12 on both sides: 640 - 24 = 616.
    EXPECT_DOUBLE_EQ(tile->width(), 640 - 24);
    // The peek's height follows its tile, with 4 above and 12 below, so a taller tile makes a
    // taller peek.
    EXPECT_DOUBLE_EQ(peek->implicitHeight(), 4 + tile->height() + 12);
    EXPECT_DOUBLE_EQ(named("peekMark")->width(), 18);

    // Replaces the scene, so peek and tile from above must not be used below this line.
    show(peeked(question({"Which one?"})));
    EXPECT_EQ(named("peekSurface")->property("fill").value<QColor>(), Palette::iris());
    EXPECT_EQ(named("peekBadge")->property("word"), "Question");
    EXPECT_EQ(textOf("peekHeadline"), "Which one?");
}

TEST_F(PeekViewTest, aWorkingSessionShowsItsStateLabelOnAPlainTile) {
    show(peeked(SessionStatus::working()));
    EXPECT_EQ(named("peekSurface")->property("fill").value<QColor>(), Palette::tile());
    EXPECT_FALSE(named("peekBadge")->isVisible());
    EXPECT_TRUE(named("peekStateLabel")->isVisible());
    EXPECT_EQ(textOf("peekStateWord"), "Working");
    // The separating dot belongs to the view; the content's own stateDetail is just \"10 min\".
    EXPECT_EQ(textOf("peekStateDetail"), " · 10 min");
    EXPECT_EQ(textOf("peekHeadline"), "Needs you");
    // On a plain tile the headline takes the session's signal colour, not the ink it has on a lit
    // one.
    EXPECT_EQ(named("peekHeadline")->property("color").value<QColor>(), Palette::azure());
}
