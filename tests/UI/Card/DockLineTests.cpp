// The card docked in a conversation page: its state words and colours for
// each status, an answered request kept under its receipt, the badge that
// gives way to its short word in a narrow dock, and a press on free space.
#include <gtest/gtest.h>
#include <QQmlContext>
#include <QQmlProperty>

#include "Conversation/Model/ConversationCenter.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Card/DockLine.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Conversation/ConversationKeys.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Requests/HostPromptModel.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/AskWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using card::DockLine;

// The session most tests use, and the one load() docks when it is not told another.
const std::string id = "claude:s-1";

/// Lays out every row below `root` now, as a frame would.
void polish(QQuickItem* root) {
    // The item is laid out before its children are listed, so rows it creates while doing so are
    // visited too.
    root->ensurePolished();
    for (QQuickItem* child : root->childItems()) {
        polish(child);
    }
}

// All requests share one id, because the words depend on the host's name and the methods alone.
HostPrompt promptOf(std::vector<const char*> methods) {
    HostPrompt prompt;
    prompt.hostName = "Codex";
    for (const char* method : methods) {
        HostRequest request;
        request.id = "r";
        request.method = method;
        prompt.requests.push_back(request);
    }
    return prompt;
}

TEST(DockLineWords, eachStatusHasItsWords) {
    PermissionRequest plan;
    plan.summary = "Plan";
    // The plan is known by its tool detail. The other permission case, without one, gets the
    // general words.
    plan.tool = ToolDetail{ToolDetail::Plan{"# Plan"}};
    NextStepBox replies;
    replies.recap = "Done";
    replies.actions = {NextStepBox::Action::reply("Ship", "ship it")};
    NextStepBox empty;
    empty.recap = "Done";
    struct Case {
        SessionStatus status;
        std::optional<NextStepBox> next;
        const char* words;
    };
    // A finish reads as a question only when its box offers a reply; a box with just a recap gives
    // the same words as no box. Working, idle and ended sessions have nothing to ask and get those
    // words as well. For a host prompt, a request for user input changes the approval words to
    // waiting.
    const Case cases[] = {
        {SessionStatus::needsPermission(plan), std::nullopt, "Plan ready for your review"},
        {permissionStatus(), std::nullopt, "Needs your approval"},
        {questionStatus(), std::nullopt, "A question for you"},
        {SessionStatus::waitingInHost(promptOf({})), std::nullopt, "Needs your approval in Codex"},
        {SessionStatus::waitingInHost(promptOf({"item/fileChange/requestApproval"})), std::nullopt,
         "Needs your approval in Codex"},
        {SessionStatus::waitingInHost(promptOf({"item/tool/requestUserInput"})), std::nullopt,
         "Waiting for you in Codex"},
        {SessionStatus::failed(HostFailure{}), std::nullopt, "The turn failed"},
        {SessionStatus::done(), replies, "A question for you"},
        {SessionStatus::done(), empty, "Waiting for you"},
        {SessionStatus::done(), std::nullopt, "Waiting for you"},
        {SessionStatus::working(), std::nullopt, "Waiting for you"},
        {SessionStatus::idle(), std::nullopt, "Waiting for you"},
        {SessionStatus::ended(), std::nullopt, "Waiting for you"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockLine::label(c.status, c.next), c.words) << c.status.debugLabel();
    }
}

// Two ways to the same rules: the line reads the fixture's own card with no scene at all, while
// the drawn dock is reached through the dock item and its card model. Tests that only need words
// and colours use the first and skip load().
class DockEntry : public ::testing::Test, public AskWorld {
  protected:
    DockEntry() {
        latch::Figtree::load(figtreeTestFolder());
        line.setCard(&card);
        card.setDocked(true);
        source.setStore(store.get());
        source.setFeedback(feedback);
        card::CardServices::installStore(store.get());
    }
    ~DockEntry() override {
        // The clock is declared after the scene and would be destroyed before it, so the scene
        // goes first here, and also before the services its card uses are reset.
        scene.reset();
        card::CardServices::reset();
    }

    /// The card of `session` docked `width` wide in a panel `panel` wide
    /// (regular from 560), over a mouse area that counts what reaches it.
    QmlScene& load(int width, int panel = 600, const std::string& session = id) {
        // Dropped before the new one is built; assigning alone would keep the old scene alive
        // while the new one loads.
        scene.reset();
        // The panel's width is set apart from the dock's own, since the dock decides by it what to
        // leave out. The mouse area lies under the card, so its counter rises only for clicks the
        // card lets through.
        scene = std::make_unique<QmlScene>("Brimlatch.Card", QByteArray(R"(
Item {
    width: )") + QByteArray::number(width) + R"(; height: 700
    Latch.panelContentWidth: )" + QByteArray::number(panel) + R"(
    property int behind: 0
    MouseArea { anchors.fill: parent; onClicked: parent.behind += 1 }
    SessionRowView {
        objectName: "dock"; width: parent.width; presentation: SessionCardModel.Dock
        entry: ({ id: ")" + QByteArray::fromStdString(session) + R"(" })
    }
}
)");
        // When the QML does not load, the dock pointer is left as it was and may refer to an
        // earlier scene, so callers assert the root before they use the dock.
        if (scene->root()) {
            dock = scene->item("dock");
            dock->setProperty("source", QVariant::fromValue(&source));
            settled();
        }
        return *scene;
    }

    /// Lets the card take what changed and lay itself out.
    void settled() {
        // The store's work comes before the scene's, so the layout below measures the new content.
        settle();
        QmlScene::settle();
        // Rows measure their content when laid out; twice, as the badge
        // chosen depends on what the first pass measured.
        polish(scene->root());
        polish(scene->root());
        QmlScene::settle();
    }

    card::SessionCardModel* model() const {
        return dock->property("card").value<card::SessionCardModel*>();
    }

    /// The last shown item of that name below `root` in the scene's tree
    /// (which holds the rows repeaters make, unlike the object tree).
    static QQuickItem* visibleNamed(QQuickItem* root, const char* name) {
        // A later match replaces an earlier one, and one found deeper replaces its ancestor.
        // Visibility in Qt Quick includes the ancestors', so an item in a hidden branch is not
        // returned.
        QQuickItem* found = nullptr;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == QLatin1String(name) && child->isVisible()) {
                found = child;
            }
            if (QQuickItem* below = visibleNamed(child, name)) {
                found = below;
            }
        }
        return found;
    }

    /// An item's frame in the dock's own space.
    QRectF inDock(QQuickItem* item) const {
        return item->mapRectToItem(dock, QRectF(0, 0, item->width(), item->height()));
    }

    DockLine line;
    card::SessionCardSource source;
    std::unique_ptr<QmlScene> scene;
    // Points into the scene and does not own the item, so it is good only until the scene is reset
    // or loaded again.
    QQuickItem* dock = nullptr;
    StillAnimationClock still;
};

TEST_F(DockEntry, anAnsweredAskKeepsItsWordsAndColourWhileItsReceiptLasts) {
    PendingAsk plan = permissionAsk("p", "Plan");
    // Built as an ordinary permission ask and then given a plan as its tool, which is what makes
    // its words differ from those of the first ask.
    plan.status.as<SessionStatus::NeedsPermission>()->request.tool =
        ToolDetail{ToolDetail::Plan{"# Plan"}};
    // The list given is the session's whole set of asks, so leaving one out later is how a test
    // says that it is gone.
    put(id, {permissionAsk("a", "Run make"), plan});
    EXPECT_EQ(line.label().toStdString(), "Needs your approval");
    EXPECT_EQ(line.dotColour(), SessionSignal::approval());
    EXPECT_TRUE(line.isLit());
    ASSERT_TRUE(load(480).root());

    ActionDispatcher::perform(Control::deny(), session(id), "a");
    settle();
    // The agent moves on to the plan at once; the answered request stays.
    put(id, {plan});
    settled();
    EXPECT_EQ(line.label().toStdString(), "Needs your approval");
    // The dimmed text tells an answered request from one still waiting, while the words and the
    // colour stay as they were.
    EXPECT_DOUBLE_EQ(line.statusOpacity(), 0.38);
    EXPECT_EQ(line.dotColour(), SessionSignal::approval());
    // The docked card: its words, its dimmed text and the receipt in the
    // answered request's place.
    EXPECT_EQ(visibleNamed(dock, "dockBadge")->property("word").toString(), "Needs your approval");
    EXPECT_DOUBLE_EQ(
        visibleNamed(dock, "statusText")->property("currentItem").value<QQuickItem*>()->opacity(),
        0.38);
    EXPECT_TRUE(visibleNamed(dock, "receiptChip"));
    // The receipt's time is up at 700 ms, and only then does the plan, in the store all along,
    // take over the dock.
    actor.advance(700ms);
    settled();
    EXPECT_EQ(line.label().toStdString(), "Plan ready for your review");
    EXPECT_DOUBLE_EQ(line.statusOpacity(), 1);
    EXPECT_EQ(visibleNamed(dock, "dockBadge")->property("word").toString(),
              "Plan ready for your review");
    EXPECT_DOUBLE_EQ(visibleNamed(dock, "statusText")->opacity(), 1);
    // With the receipt gone, the plan's own content fills the place where the chip was.
    EXPECT_TRUE(visibleNamed(dock, "planCardSlot"));
}

TEST_F(DockEntry, theDotsTakeTheColourOfTheAskOnScreen) {
    put(id,
        {permissionAsk("a", "Run make"), questionAsk("q", {choiceQuestion("Go?", {"Yes", "No"})})});
    EXPECT_EQ(line.shownDotColour(), SessionSignal::approval());
    card.pageTo("q");
    // Paging changes the colour for the ask on screen and the words with it; the session's own
    // colour still follows the first ask, so the two are separate values.
    EXPECT_EQ(line.shownDotColour(), SessionSignal::question());
    EXPECT_EQ(line.label().toStdString(), "A question for you");
    EXPECT_EQ(line.dotColour(), SessionSignal::approval()) << "the session's own colour";
}

TEST_F(DockEntry, aWorkingSessionHasAPlainStateWord) {
    addSession(*store, id, SessionStatus::working(), "/work/shop");
    card.setSessionID(id);
    EXPECT_EQ(line.label().toStdString(), "Waiting for you");
    EXPECT_FALSE(line.isLit());
    // Not lit does not mean without colour: the word itself is drawn in the working colour, while
    // the tile behind it stays plain.
    EXPECT_EQ(line.dotColour(), SessionSignal::working());

    ASSERT_TRUE(load(400).root());
    QQuickItem* word = visibleNamed(dock, "dockStateWord");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->property("text").toString(), "Waiting for you");
    EXPECT_EQ(word->property("color").value<QColor>(), SessionSignal::working());
    // Both forms of the badge must be missing, or the state would be given twice.
    EXPECT_FALSE(visibleNamed(dock, "dockBadge"));
    EXPECT_FALSE(visibleNamed(dock, "dockShortBadge"));
    EXPECT_EQ(visibleNamed(dock, "tileSurface")->property("fill").value<QColor>(),
              latch::Palette::tile())
        << "the plain tile";
}

TEST_F(DockEntry, aNarrowDockShowsTheShortWord) {
    struct Case {
        const char* name;
        std::vector<PendingAsk> asks;
        int width;
        const char* badge;
        const char* word;
        const char* symbol;
    };
    // The first two cases differ only in width, so the change from the full words to the short
    // ones comes from the room alone. The symbol stays the same in both.
    const Case cases[] = {
        {"approval, wide",
         {permissionAsk("a", "Run make")},
         480,
         "dockBadge",
         "Needs your approval",
         "hand.raised.fill"},
        {"approval, narrow",
         {permissionAsk("a", "Run make")},
         150,
         "dockShortBadge",
         "Needs you",
         "hand.raised.fill"},
        {"question, narrow",
         {questionAsk("q", {choiceQuestion("Go?", {"Yes", "No"})})},
         160,
         "dockShortBadge",
         "Question",
         "questionmark.bubble.fill"},
    };
    for (const Case& c : cases) {
        put(id, c.asks);
        ASSERT_TRUE(load(c.width).root()) << c.name;
        QQuickItem* badge = visibleNamed(dock, c.badge);
        ASSERT_TRUE(badge) << c.name;
        EXPECT_EQ(badge->property("word").toString(), c.word) << c.name;
        EXPECT_EQ(badge->property("symbol").toString(), c.symbol) << c.name;
        // The body is inset by 16 on each side, so a dock 150 wide leaves the badge 118.
        EXPECT_LE(badge->width(), c.width - 32) << c.name;
        // The screen reader still gets the full words when the badge has room only for the short
        // one.
        EXPECT_EQ(QQmlProperty::read(dock, "Accessible.name", qmlContext(dock)).toString(),
                  line.label())
            << c.name;
        // The next case uses the same id and has to start without this one's asks.
        store->remove(id);
    }
}

/// Every message Qt logs while it lives.
class LoggedMessages {
  public:
    LoggedMessages() {
        // Set before the handler is installed, since the handler uses it for the first message
        // that arrives.
        current() = this;
        // Qt takes a plain function here, so the lambda can capture nothing and finds the
        // collector through current(). Messages are collected and not passed on to the earlier
        // handler.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                current()->lines.push_back(message.toStdString());
            });
    }
    ~LoggedMessages() {
        // The old handler is put back before the pointer is cleared; the other way round, a
        // message in between would go through a null pointer.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    std::vector<std::string> lines;

  private:
    // There is one slot for the whole process, so only one collector can be alive at a time.
    static LoggedMessages*& current() {
        static LoggedMessages* shown = nullptr;
        return shown;
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(DockEntry, theDockedCardShowsItsStyledStatusAndHandsItOverQuietly) {
    put(id, {permissionAsk("a", "Run **make**"), permissionAsk("b", "Run ls")});
    // Installed before the scene is loaded, so that warnings from building the card are collected
    // too.
    LoggedMessages logged;
    ASSERT_TRUE(load(400).root());
    QQuickItem* status = visibleNamed(dock, "statusText");
    ASSERT_TRUE(status);
    auto* shown = status->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    // The summary's Markdown has to arrive as styled text, with the asterisks turned into a bold
    // tag.
    EXPECT_TRUE(shown->property("richText").toString().contains("<b>make</b>"))
        << shown->property("richText").toString().toStdString();
    EXPECT_GT(status->height(), 0);

    // Answered, the request hands over to the next one; asks change many
    // times and the log stays clean.
    ActionDispatcher::perform(Control::approve(ActionDispatcher::GrantScope::once), session(id),
                              "a");
    settle();
    put(id, {permissionAsk("b", "Run ls")});
    actor.advance(700ms);
    settled();
    shown = status->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->property("richText").toString().contains("Run ls"));
    // This test does not move the animation clock, so the handover stands at its first position
    // and the incoming text is still 26 to the side.
    EXPECT_EQ(shown->x(), 26) << "the next one waits for the answered one to leave";
    // Each round goes from one ask to none without settling in between, so the changes pile up on
    // a handover that has not finished.
    for (int n = 0; n < 5; ++n) {
        put(id, {permissionAsk("c" + std::to_string(n), "Run pwd")});
        put(id, {});
    }
    QmlScene::settle();
    for (const auto& line : logged.lines) {
        // The log is searched for two pieces of text and not required to be empty, so unrelated
        // messages from Qt do not fail the test.
        EXPECT_EQ(line.find("HandOver"), std::string::npos) << line;
        EXPECT_EQ(line.find("nothing to push"), std::string::npos) << line;
    }
}

TEST_F(DockEntry, aPressOnFreeSpaceDoesNothingAndReachesNothingBehind) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    QmlScene& shown = load(400);
    ASSERT_TRUE(shown.root());
    // Left of the bottom edge, beside the answer row; and in the gap
    // between the badge and the cluster.
    const QRectF badge = inDock(visibleNamed(dock, "dockBadge"));
    const QRectF cluster = inDock(visibleNamed(dock, "askClusterSlot"));
    // Without a real gap between the badge and the cluster, the second press would land on one of
    // them and prove nothing about free space.
    ASSERT_LT(badge.right() + 8, cluster.left());
    // Positions in the dock are measured from its corner but presses from its centre, so the
    // centre is subtracted from the point in the gap.
    const QPointF centre(dock->width() / 2, dock->height() / 2);
    for (QPointF at :
         {QPointF(-150, dock->height() / 2 - 5),
          QPointF((badge.right() + cluster.left()) / 2, badge.center().y()) - centre}) {
        shown.mouse(QEvent::MouseButtonPress, dock, Qt::LeftButton, at);
        shown.mouse(QEvent::MouseButtonRelease, dock, Qt::LeftButton, at);
        settle();
    }
    // Four things could have gone wrong, and each has its check: the click reaches what lies
    // behind, the page turns, a request is answered, or the conversation opens.
    EXPECT_EQ(shown.root()->property("behind").toInt(), 0);
    EXPECT_EQ(model()->pagedAskID(), "");
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_TRUE(visibleNamed(dock, "askClusterSlot"));
    EXPECT_EQ(store->openConversationID(), std::nullopt) << "opens nothing";
}

TEST_F(DockEntry, laysOutTheBadgeClusterStatusAndAttentionOfEachWait) {
    const std::string codex = "codex:s-2";
    const std::string gemini = "gemini:s-3";
    const std::string failed = "claude:s-4";
    struct Case {
        const char* name;
        // Puts the case's session in the store just before its scene is loaded. The loop removes
        // it again by the session id given next.
        std::function<void()> arrange;
        std::string session;
        int panel;
        const char* badge;
        const char* words;
        // The fill of a lit tile. When absent, the tile is plain and the state is a bare word, so
        // its text is also read from another property.
        std::optional<QColor> lit;
        // The first part of the attention content, 10 pt under the text.
        const char* first;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    };
    // Shared by the wide and the compact case, which differ only in the panel's width and so show
    // that the hint depends on it.
    const auto one = [this] { put(id, {permissionAsk("a", "make test")}); };
    // The first three cases are the same request under three agents. What the agent can take
    // decides the buttons: Claude Code has a note with the denial, Codex has none, and Gemini has
    // no buttons, which leaves the hint alone in the row.
    const Case cases[] = {
        {"Claude Code, one request, wide panel",
         one,
         id,
         600,
         "dockBadge",
         "Needs your approval",
         SessionSignal::approval(),
         "toolDetail",
         {"allowButton", "denyButton", "denyNoteButton", "keyHint"},
         {"askPager", "bulkAllow"}},
        {"Codex: no note",
         [&] { put(codex, {permissionAsk("a", "make test")}, AgentKind::codex); },
         codex,
         600,
         "dockBadge",
         "Needs your approval",
         SessionSignal::approval(),
         "toolDetail",
         {"allowButton", "denyButton", "keyHint"},
         {"denyNoteButton"}},
        {"Gemini: neither allow nor deny, the hint alone",
         [&] { put(gemini, {permissionAsk("a", "make test")}, AgentKind::gemini); },
         gemini,
         600,
         "dockBadge",
         "Needs your approval",
         SessionSignal::approval(),
         "toolDetail",
         {"keyHint"},
         {"allowButton", "denyButton", "denyNoteButton"}},
        {"two requests: the pager in the badge's row, bulk buttons for the hint",
         [this] {
             put(id, {permissionAsk("a", "make test"), permissionAsk("b", "make lint")});
         },
         id,
         600,
         "dockBadge",
         "Needs your approval",
         SessionSignal::approval(),
         "toolDetail",
         {"askPager", "allowButton", "denyNoteButton", "bulkAllow", "bulkDeny"},
         {"keyHint"}},
        {"compact panel: no hint",
         one,
         id,
         500,
         "dockBadge",
         "Needs your approval",
         SessionSignal::approval(),
         "toolDetail",
         {"allowButton", "denyButton", "denyNoteButton"},
         {"keyHint"}},
        {"question: the form with its keys",
         [this] {
             put(id, {questionAsk("q", {choiceQuestion("Ship it?", {"Yes", "No"})})});
         },
         id,
         600,
         "dockBadge",
         "A question for you",
         SessionSignal::question(),
         "questionFormSlot",
         {"optionRow", "optionKey"},
         {"permissionControls", "denyNoteButton"}},
        {"failed turn: the word on the plain tile, Open in",
         [&] {
             HostFailure failure;
             failure.hostName = "Codex";
             addSession(*store, failed, SessionStatus::failed(failure), "/work/shop");
         },
         failed,
         600,
         "dockStateWord",
         "The turn failed",
         std::nullopt,
         "openInHost",
         {},
         {"failedStateLine", "permissionControls"}},
    };
    // Parts of the list card that the dock never shows.
    const char* listOnly[] = {"cardHeader",       "askBadge",           "askElapsed",
                              "headerWhereSlot",  "metaChipsSlot",      "metaChipsRowSlot",
                              "hoverActionsSlot", "workContentSlot",    "failedContentSlot",
                              "doneContentSlot",  "earlierContentSlot", "askHelpers"};
    for (const Case& c : cases) {
        c.arrange();
        // The dock is 24 narrower than its panel: 576 for a panel of 600 and 476 for one of 500.
        const int width = c.panel - 24;
        ASSERT_TRUE(load(width, c.panel, c.session).root()) << c.name;
        for (const char* name : listOnly) {
            EXPECT_FALSE(visibleNamed(dock, name)) << c.name << ": " << name;
        }
        for (const char* name : c.shown) {
            EXPECT_TRUE(visibleNamed(dock, name)) << c.name << ": " << name;
        }
        for (const char* name : c.absent) {
            EXPECT_FALSE(visibleNamed(dock, name)) << c.name << ": " << name;
        }

        // The words, for the eye and for the screen reader, and the tile.
        QQuickItem* badge = visibleNamed(dock, c.badge);
        ASSERT_TRUE(badge) << c.name;
        // A lit badge holds its words in one property and the plain state word in another; the
        // screen reader's name is the same either way.
        EXPECT_EQ(badge->property(c.lit ? "word" : "text").toString(), c.words) << c.name;
        EXPECT_EQ(QQmlProperty::read(dock, "Accessible.name", qmlContext(dock)).toString(), c.words)
            << c.name;
        EXPECT_EQ(visibleNamed(dock, "tileSurface")->property("fill").value<QColor>(),
                  c.lit.value_or(latch::Palette::tile()))
            << c.name;

        // 16 pt in from the sides and 14 pt from the top and bottom.
        const QRectF body = inDock(visibleNamed(dock, "cardBody"));
        // An exact comparison, so both insets are fixed at once: at 576 wide the body is 544, and
        // the height loses 14 at the top and at the bottom.
        EXPECT_EQ(body, QRectF(16, 14, width - 32, dock->height() - 28)) << c.name;
        const QRectF word = inDock(badge);
        EXPECT_EQ(word.left(), 16) << c.name;
        // The badge's row: the cluster at its end, centred on the badge.
        double rowBottom = word.bottom();
        // The pager appears only when there is more than one request, so the cluster's place is
        // checked only then.
        if (QQuickItem* pager = visibleNamed(dock, "askPager")) {
            const QRectF cluster = inDock(visibleNamed(dock, "askClusterSlot"));
            EXPECT_NEAR(cluster.right(), width - 16, 0.5) << c.name;
            EXPECT_NEAR(cluster.center().y(), word.center().y(), 0.5) << c.name;
            EXPECT_GE(cluster.left(), word.right() + 8) << c.name;
            EXPECT_GE(inDock(pager).left(), word.right() + 8) << c.name;
            // The taller of the badge and the cluster sets where the row ends, and the status text
            // is measured from there.
            rowBottom = std::max(rowBottom, cluster.bottom());
        }
        // The status text 12 pt under the row, the whole width.
        QQuickItem* text = visibleNamed(dock, "statusText");
        ASSERT_TRUE(text) << c.name;
        const QRectF status = inDock(text);
        EXPECT_NEAR(status.top(), rowBottom + 12, 0.5) << c.name;
        EXPECT_EQ(status.width(), body.width()) << c.name;
        // The attention content 10 pt under it.
        const QRectF statusRow = inDock(visibleNamed(dock, "statusRow"));
        QQuickItem* first = visibleNamed(dock, c.first);
        ASSERT_TRUE(first) << c.name;
        EXPECT_NEAR(inDock(first).top(), statusRow.bottom() + 10, 0.5) << c.name;

        // The hint ends the answer row, clear of the buttons.
        QQuickItem* controls = visibleNamed(dock, "permissionControls");
        // The hint is searched for inside the permission controls only, so a question or a failed
        // turn, which have none, skip the checks that follow.
        if (QQuickItem* hint = controls ? visibleNamed(controls, "keyHint") : nullptr) {
            EXPECT_EQ(hint->property("text").toString(), "Allow Ctrl+↩ · Deny Ctrl+⌫");
            const QRectF at = inDock(hint);
            EXPECT_NEAR(at.right(), body.right(), 0.5) << c.name;
            for (const char* button : {"allowCapsule", "denyButton", "denyNoteButton"}) {
                // Not every agent has all three buttons, so the ones that are missing are passed
                // over.
                if (QQuickItem* shown = visibleNamed(dock, button)) {
                    EXPECT_GE(at.left(), inDock(shown).right() + 8) << c.name << ": " << button;
                }
            }
        }
        scene.reset();
        // Several cases share one session id, so its asks must be gone before the next case is
        // arranged. The scene was dropped first, so no card still shows it.
        store->remove(c.session);
    }
}

TEST_F(DockEntry, theNotesStandUnderTheAnswersAndTheHoverChangesNothing) {
    put(id, {permissionAsk("a", "make test")});
    // A host link that cannot be verified is what gives the dock a note to show under its answers.
    store->setHostLink(HostLinkState::unverified(HostLinkProblem::machineUnreachable("box")), id);
    ASSERT_TRUE(load(536).root());
    QQuickItem* notes = visibleNamed(dock, "askNotes");
    ASSERT_TRUE(notes);
    const QRectF attention = inDock(visibleNamed(dock, "attentionContent"));
    EXPECT_NEAR(inDock(notes).top(), attention.bottom() + 8, 0.5);
    // The notes have to end above the bottom inset of 14; the extra half point allows for rounding
    // in the layout.
    EXPECT_LE(inDock(notes).bottom(), dock->height() - 14 + 0.5);

    // The pointer on the card lights nothing and brings no hover actions.
    const QRectF body = inDock(visibleNamed(dock, "cardBody"));
    // A spot 4 in from the body's right edge and 20 below the top, turned into an offset from the
    // dock's centre.
    scene->mouse(QEvent::MouseMove, dock, Qt::NoButton,
                 QPointF(body.right() - 4, 20) - QPointF(dock->width() / 2, dock->height() / 2));
    settled();
    // The dock must not even record the hover; hidden actions alone would not show that the model
    // stayed as it was.
    EXPECT_FALSE(model()->isHovering());
    EXPECT_FALSE(visibleNamed(dock, "hoverActionsSlot"));
    EXPECT_FALSE(visibleNamed(dock, "cardHeader"));
}

TEST_F(DockEntry, aLongCommandShowsWholeInTheDockOfANarrowPanel) {
    std::string command;
    for (int n = 0; n < 20; ++n) {
        command += "echo line " + std::to_string(n) + "\n";
    }
    put(id, {permissionAsk("a", command)});
    ASSERT_TRUE(load(476, 500).root());
    QQuickItem* detail = visibleNamed(dock, "toolDetail");
    ASSERT_TRUE(detail);
    // Minus one stands for no limit on the lines, so all twenty lines of the command can show even
    // in a compact panel.
    EXPECT_EQ(model()->previewLines(), -1);
    // More than the four lines a list card of a narrow panel shows.
    EXPECT_GT(detail->height(), 88);
}

TEST_F(DockEntry, allowPressedInTheDockAnswersTheRequestItShows) {
    put(id, {permissionAsk("a", "make test"), permissionAsk("b", "make lint")});
    ASSERT_TRUE(load(536).root());
    // Turned to the second request first, since an answer to the first one would not show whether
    // the page on screen counts.
    scene->click(visibleNamed(dock, "nextRequest"));
    settled();
    EXPECT_EQ(model()->pagedAskID(), "b");
    EXPECT_FALSE(model()->isArmed()) << "a page the user turned to is not armed";
    scene->click(visibleNamed(dock, "allowButton"));
    settled();
    // Fatal, because the checks below read the first call and there would be none to read.
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::once));
    EXPECT_EQ(resolver->calls[0].requestID, "b");
    EXPECT_TRUE(visibleNamed(dock, "receiptChip"));
}

TEST_F(DockEntry, thePageDocksTheCardWhoseShownAskItsKeysAnswer) {
    put(id, {permissionAsk("a", "make test"), permissionAsk("b", "make lint")});
    // This test does not go through load(): here the conversation page creates the docked card
    // itself, so the source and the dock pointer are set by hand.
    scene = std::make_unique<QmlScene>(
        "Brimlatch.Conversation",
        QByteArray(R"(ConversationPage { width: 560; maxHeight: 600; sessionID: ")") +
            QByteArray::fromStdString(id) + "\" }");
    QmlScene& page = *scene;
    ASSERT_TRUE(page.root());
    page.window().resize(560, 700);
    page.root()->setProperty("cardSource", QVariant::fromValue(&source));
    settle();
    QmlScene::settle();
    dock = page.item("pageDock");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->property("presentation").toInt(),
              static_cast<int>(card::SessionCardModel::Presentation::Dock));
    // The rows are measured only when laid out, and the page's area takes its height from the
    // card, so the layout runs before the sizes are compared.
    polish(page.root());
    QmlScene::settle();
    EXPECT_TRUE(visibleNamed(dock, "allowButton"));
    EXPECT_TRUE(visibleNamed(dock, "denyNoteButton"));
    QQuickItem* area = page.item("pageDockArea");
    // The area has to follow the card's height; a fixed height would cut off a card with more
    // content.
    EXPECT_EQ(area->height(), dock->height() + 1 + 22) << "the area holds the whole card";

    // Paged to B on the card, the allow key allows B.
    page.click(visibleNamed(dock, "nextRequest"));
    settle();
    QmlScene::settle();
    EXPECT_EQ(model()->pagedAskID(), "b");
    // Starts as false, so a call that does not reach the page's handler fails the check below just
    // as a refused key does.
    bool taken = false;
    QMetaObject::invokeMethod(page.root(), "handle", Q_RETURN_ARG(bool, taken),
                              Q_ARG(int, int(conversation::ConversationKeys::Allow)),
                              Q_ARG(int, 0));
    settle();
    EXPECT_TRUE(taken);
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::approve(Scope::once));
    // The key goes to the page and not to the card, so the page has to ask its docked card which
    // request is on screen. Answering the first one would give a here.
    EXPECT_EQ(resolver->calls[0].requestID, "b");
    // Cleared before the scene goes, because the item it points to goes with it.
    dock = nullptr;
    scene.reset();
    // The center is shared by the whole test program, so the conversation opened by this page is
    // dropped, or the next test with the same id would find it.
    ConversationCenter::shared().forget(id);
}

TEST_F(DockEntry, aRequestThatWentBackIsAnsweredInItsHostOrOnItsMachine) {
    struct Case {
        const char* name;
        std::string session;
        std::optional<std::string> machine;
        // Whether the session can be answered from here. One on another machine gets a note in
        // place of the button, and the two checks below expect exactly one of them.
        bool button;
    };
    for (const Case& c : {Case{"here", "claude:s-5", std::nullopt, true},
                          Case{"elsewhere", "remote:box:s-6", "box", false}}) {
        // The recorder belongs to the fixture and lasts through both cases, while the comparison
        // below expects only this case's jump.
        jumps.clear();
        addSession(*store, c.session, SessionStatus::working(), "/work/shop", AgentKind::claudeCode,
                   c.machine);
        // The last argument hands the request back to its host, so the card can no longer answer
        // it and shows where to do so.
        put(c.session, {permissionAsk("a", "Run make", false)});
        // A scene of its own, hiding the fixture's, so each round ends with its scene destroyed.
        QmlScene scene("Brimlatch.Card", R"(
import Brimlatch.Requests
Item {
    width: 400; height: 200
    AskCardState { id: state; objectName: "state" }
    HandedBackContent { objectName: "handedBack"; width: 400; card: state }
}
)");
        ASSERT_TRUE(scene.root()) << c.name;
        auto* shown = scene.root()->findChild<requests::AskCardState*>("state");
        // The state is given its store, feedback and jump before the session id, so that all it
        // needs is there when it looks the session up.
        shown->attach(store, feedback);
        shown->setJump([this](const Session& s) { jumps.push_back(s.id); });
        shown->setSessionID(c.session);
        QmlScene::settle();
        EXPECT_TRUE(visibleNamed(scene.root(), "handedBackDetail")) << c.name;
        QQuickItem* answer = visibleNamed(scene.root(), "answerInHost");
        EXPECT_EQ(answer != nullptr, c.button) << c.name;
        EXPECT_EQ(visibleNamed(scene.root(), "remoteNote") != nullptr, !c.button) << c.name;
        if (answer) {
            EXPECT_EQ(answer->property("label").toString(), "Answer in the terminal");
            scene.click(answer);
            // The jump must name the session on the card and happen once, since the whole list is
            // compared.
            EXPECT_EQ(jumps, std::vector<std::string>{c.session}) << c.name;
        }
    }
}

}  // namespace
}  // namespace brimlatch::testing
