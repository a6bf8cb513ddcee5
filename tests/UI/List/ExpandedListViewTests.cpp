// The open list as drawn: which layout shows and its words, the deck's live
// tiles and "Earlier" section in the held order, the hidden sessions' line,
// deck and undo note, the out-of-sight lane, and the machine menu layer,
// over a real store and settings on the virtual clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ExpandedListBridge.hpp"
#include "UI/List/ExpandedListModel.hpp"
#include "UI/List/ListServices.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "UI/Pickers/NotchPickers.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/List/ListFixtures.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;

namespace {

using Ids = std::vector<std::string>;

/// The deck's tile that holds `card`: it fades, shrinks and slides, not the
/// card inside it.
QQuickItem* tileOf(QQuickItem* card) {
    // Climbs the visual parents. The result is null when the card is null or no tile is above it,
    // so callers can pass on the result of a failed search unchecked.
    while (card && card->objectName() != QLatin1String("deckTile")) {
        card = card->parentItem();
    }
    return card;
}

/// An open list of `width` under a sheet ceiling, over its own store.
struct ListScene {
    // The scene is the last member and refers to the ones above it, so their order matters:
    // whatever the list reads must be built before the scene and outlive it.
    ManualMainActor actor;
    TempFolder folder;
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    SessionStore store{folder / "sessions.json", silence};
    UserDefaults defaults;
    card::SessionCardSource source;
    latch::PanelPresence presence;
    std::unique_ptr<QmlScene> scene;

    explicit ListScene(std::vector<Session> sessions, double ceiling = 900,
                       const char* before = "") {
        // The standard defaults are one pointer for the whole process, so they must point at this
        // scene's own settings before any QML is made. Two live scenes would share whichever was
        // installed last.
        UserDefaults::installStandard(&defaults);
        actor.setWallDate(listNow);
        for (auto& session : sessions) {
            store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        }
        actor.runPending();
        source.setStore(&store);
        source.setFeedback(std::make_shared<AnswerFeedback>());
        presence.setExpanded(true);
        // The view starts without a source and collapsed, so that the constructor can connect the
        // parts in its own order. The chosen filter is only recorded in a property, which lets a
        // test see the request without the settings changing.
        const QByteArray body = QByteArray(before) +
                                "Item {\n width: 420; height: 1000\n"
                                " ExpandedListView { objectName: \"view\"; width: 420; "
                                "source: null; listCeiling: " +
                                QByteArray::number(ceiling) +
                                "\n property string chosenFilter: \"\"\n"
                                " onChooseFilter: filter => chosenFilter = filter }\n}\n";
        // The line break inside the module name adds a second import line to the generated QML,
        // which gives the scene the card types as well.
        scene = std::make_unique<QmlScene>("Brimlatch.List\nimport Brimlatch.Card", body);
        auto* view = scene->item("view");
        // The presence before the source: the list is made once, over both.
        bridge()->setPresence(&presence);
        view->setProperty("source", QVariant::fromValue<QObject*>(&source));
        // Expanding comes last, so the list exists collapsed for a moment and then opens. Tests
        // that count openings rely on this being the first one.
        view->setProperty("expanded", true);
        settle();
    }

    // The scene must go while the store and settings it reads still exist. Only then is the
    // process-wide pointer cleared, before the defaults it points to are destroyed with the other
    // members.
    ~ListScene() {
        scene.reset();
        UserDefaults::installStandard(nullptr);
    }

    ExpandedListBridge* bridge() const {
        return scene->item("view")->property("list").value<ExpandedListBridge*>();
    }

    // One round is not enough: the actor's work changes the QML, drawing the window lays it out,
    // and the layout reports frames that queue work on the actor again. Three rounds let such a
    // chain come to rest.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            actor.runPending();
            scene->window().grabWindow();
            QmlScene::settle();
        }
    }

    void upsert(Session session) {
        store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        settle();
    }

    /// The shown cards named `name`, top to bottom, then left to right, in
    /// the places the deck gives them.
    Ids cards(const char* name = "sessionRow") const {
        // Tuples compare by their parts in order, so sorting by y, then x gives reading order
        // without a comparison function. Two tiles side by side have the same y and are ordered by
        // x.
        std::vector<std::tuple<double, double, std::string>> placed;
        collect(scene->root(), name, placed);
        std::sort(placed.begin(), placed.end());
        Ids ids;
        for (const auto& [y, x, id] : placed) {
            ids.push_back(id);
        }
        return ids;
    }

    // Gives the item itself, or null when no card has been made for the id. Tests keep the pointer
    // and compare it later to tell a moved card from one that was built again.
    QQuickItem* card(const std::string& id) const {
        return find(scene->root(), [&](QQuickItem* item) {
            return item->objectName() == "sessionRow" &&
                   item->property("entry").toMap()["id"].toString().toStdString() == id;
        });
    }

    // Opacity is not looked at: a note that is still fading out counts as shown until it is made
    // invisible or loses its height.
    bool shows(const char* name) const {
        auto* item = scene->root()->findChild<QQuickItem*>(name);
        return item && item->isVisible() && item->height() > 0;
    }

    // A missing item answers with a marker, so that it cannot be mistaken for an item whose text
    // is empty.
    std::string text(const char* name) const {
        auto* item = scene->root()->findChild<QQuickItem*>(name);
        return item ? item->property("text").toString().toStdString() : std::string("<none>");
    }

    /// The texts of every visible text item under `name`, in tree order.
    std::string textsUnder(const char* name) const {
        // An item that does not exist gives an empty string, since gather() returns at once on
        // null.
        std::string joined;
        gather(scene->root()->findChild<QQuickItem*>(name), joined);
        return joined;
    }

  private:
    static void collect(QQuickItem* item, const char* name,
                        std::vector<std::tuple<double, double, std::string>>& placed) {
        // An invisible item ends the walk for everything below it too, so cards in a hidden
        // section are not listed.
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == QLatin1String(name)) {
            // Where the deck lays the card's tile, not where its motion draws it.
            QQuickItem* tile = tileOf(item);
            // The tile's position is mapped through its parent, which leaves out the tile's own
            // slide and scale. Mapping from the tile itself would give a changing order while
            // cards are moving. A card outside any tile gets -1, -1 and sorts first.
            const auto at =
                tile ? tile->parentItem()->mapToScene(tile->position()) : QPointF(-1, -1);
            placed.emplace_back(at.y(), at.x(),
                                item->property("entry").toMap()["id"].toString().toStdString());
        }
        for (auto* child : item->childItems()) {
            collect(child, name, placed);
        }
    }

    // Searches depth first, an item before its children, and returns the first match. It follows
    // the visual children and, unlike collect(), does not skip invisible items.
    static QQuickItem* find(QQuickItem* item, const std::function<bool(QQuickItem*)>& match) {
        if (!item) {
            return nullptr;
        }
        if (match(item)) {
            return item;
        }
        for (auto* child : item->childItems()) {
            if (auto* found = find(child, match)) {
                return found;
            }
        }
        return nullptr;
    }

    static void gather(QQuickItem* item, std::string& joined) {
        if (!item || !item->isVisible()) {
            return;
        }
        const auto text = item->property("text");
        // Only items that declare a textStyle property count, so other items that merely have a
        // text do not add words. Parts are joined with a bar, which keeps a heading and its detail
        // apart in the expected strings.
        if (text.isValid() && item->metaObject()->indexOfProperty("textStyle") >= 0 &&
            !text.toString().isEmpty()) {
            joined += (joined.empty() ? "" : "|") + text.toString().toStdString();
        }
        for (auto* child : item->childItems()) {
            gather(child, joined);
        }
    }
};

// Hides one session as a user would and lets the scene catch up. The id is also passed as the name
// to show, which is why the undo note later reads Hid “b”. The session is returned as a copy, and
// an unknown id throws from at().
Session hiddenByHand(ListScene& list, const std::string& id) {
    const auto& session = list.store.sessions().at(id);
    list.silence->hide(session, id);
    list.settle();
    return session;
}

}  // namespace

// Having no sessions and having only hidden ones are different layouts. With one session hidden,
// the wording turns to the singular and the line with the hidden count stays, so there is a way
// back.
TEST(ExpandedListView, eachLayoutShowsItsOwnWords) {
    {
        ListScene list({});
        EXPECT_TRUE(list.shows("noSessions"));
        EXPECT_FALSE(list.shows("listBody"));
        EXPECT_EQ(list.textsUnder("noSessions"),
                  "No sessions running|Start an agent in a terminal and it shows up here.");
    }
    {
        ListScene list({listSession("a", workingStatus())});
        hiddenByHand(list, "a");
        EXPECT_FALSE(list.shows("noSessions"));
        EXPECT_TRUE(list.shows("allHidden"));
        EXPECT_EQ(list.textsUnder("allHidden"),
                  "The only session is hidden|Hidden sessions keep running. The line below "
                  "shows them.");
        EXPECT_EQ(list.text("hiddenCount"), "1 hidden");
        EXPECT_EQ(list.bridge()->hiddenAccessibility(), "1 hidden session, press to show");
    }
}

// The detail counts what the unread filter leaves out: w is working, while the read d and the idle
// i make the two others. Together they are the 3 in the link's title.
TEST(ExpandedListView, nothingUnreadCountsWhatTheFilterLeavesAndItsLinkShowsAll) {
    ListScene list({listSession("w", workingStatus(), 0), seen(listSession("d", doneStatus(), 5)),
                    listSession("i", SessionStatus::Idle{}, 10)});
    list.defaults.setString("sessionFilter", "unread");
    list.settle();
    ASSERT_TRUE(list.shows("nothingUnread"));
    EXPECT_EQ(list.text("nothingUnreadTitle"), "Nothing unread");
    EXPECT_EQ(list.text("nothingUnreadDetail"), "1 working · 2 read or idle ·");
    auto* link = list.scene->item("showAllLink");
    EXPECT_EQ(link->property("title").toString(), "Show all 3");

    // The click only asks for the filter through the view's signal. The scene's handler notes it,
    // and the setting itself still says "unread".
    list.scene->click(link);
    EXPECT_EQ(list.scene->item("view")->property("chosenFilter").toString(), "all");
}

TEST(ExpandedListView, theDeckHoldsItsOrderWhileOpenAndANewSessionEntersOnTop) {
    ListScene list({listSession("ask", permissionStatus(), 0),
                    listSession("w1", workingStatus(), 5), listSession("w2", workingStatus(), 10),
                    seen(listSession("old", doneStatus(), 20))});
    // The ask spans the deck; the two working tiles sit side by side; the
    // read finish is in the "Earlier" section below.
    EXPECT_EQ(list.cards(), (Ids{"ask", "w1", "w2", "old"}));
    auto* ask = list.card("ask");
    auto* w1 = list.card("w1");
    auto* w2 = list.card("w2");
    ASSERT_TRUE(ask && w1 && w2);
    EXPECT_DOUBLE_EQ(w1->mapToScene({0, 0}).y(), w2->mapToScene({0, 0}).y());
    // The ask takes the full width while two working tiles share a row with a gap, so it is about
    // twice as wide. The factor of 1.8 leaves room for the gap without fixing its size.
    EXPECT_GT(ask->width(), w1->width() * 1.8);
    EXPECT_TRUE(list.shows("earlierSection"));
    EXPECT_EQ(list.card("old")->property("deckKind").toInt(), 4);  // earlier

    // w2 now asks and would lead the store's order: held, it stays put and
    // keeps its card; a new session enters on top.
    auto asks = list.store.sessions().at("w2");
    // The session is copied, changed and put back under the same id, so this is an update and not
    // a new arrival. The later comparison with the w2 pointer shows that its card item survived
    // the update.
    asks.status = permissionStatus();
    asks.updatedAt = listNow.adding(30);
    list.upsert(asks);
    EXPECT_EQ(list.store.displaySessions().front().id, "w2");
    EXPECT_EQ(list.card("w2"), w2);
    list.upsert(listSession("new", workingStatus(), -60));
    const auto order = list.cards();
    // front() on an empty vector is undefined, so the test has to stop here if no card was found.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "new");
    EXPECT_EQ(list.card("w2"), w2) << "the moved session's card was built again";
    EXPECT_EQ(list.card("ask"), ask);
}

TEST(ExpandedListView, theHiddenLineRevealsTheDimmedDeckAndTheUndoNoteBringsASessionBack) {
    ListScene list({listSession("a", workingStatus(), 0), listSession("b", failedStatus(), 5)});
    hiddenByHand(list, "b");
    EXPECT_EQ(list.cards(), (Ids{"a"}));
    EXPECT_EQ(list.text("hiddenCount"), "1 hidden");
    EXPECT_TRUE(list.shows("undoHideNote"));
    EXPECT_EQ(list.text("undoText"), "Hid \u201cb\u201d");

    // The same line works both ways: the first press reveals the hidden deck and the second puts
    // it away. The dimming sits on the deck as a whole, so its cards need no opacity of their own
    // for it.
    list.scene->click(list.scene->item("hiddenPress"));
    list.settle();
    EXPECT_TRUE(list.store.silence().revealsHidden());
    EXPECT_EQ(list.cards("hiddenRow"), (Ids{"b"}));
    EXPECT_DOUBLE_EQ(list.scene->item("hiddenDeck")->opacity(), 0.5);

    list.scene->click(list.scene->item("hiddenPress"));
    list.settle();
    EXPECT_TRUE(list.cards("hiddenRow").empty());

    // Back while the list is held, the session enters on top.
    list.scene->click(list.scene->item("undoButton"));
    list.settle();
    EXPECT_EQ(list.cards(), (Ids{"b", "a"}));
    EXPECT_FALSE(list.shows("hiddenSessionsControl"));
    // The note fades out on the animation clock before it goes.
    QElapsedTimer waited;
    waited.start();
    // This scene runs on the real animation clock, so the number of rounds needed varies. The loop
    // ends as soon as the note is gone and gives up after five seconds, leaving the check below to
    // report it.
    while (list.shows("undoHideNote") && waited.elapsed() < 5000) {
        list.settle();
    }
    EXPECT_FALSE(list.shows("undoHideNote"));
}

TEST(ExpandedListView, cardsOutOfSightGetALanePillThatScrollsToThem) {
    std::vector<Session> sessions;
    for (int n = 0; n < 8; ++n) {
        sessions.push_back(listSession("s" + std::to_string(n), workingStatus(), n));
    }
    // Eight cards under a ceiling of 300 cannot all fit. At the top of the scroll everything
    // missing lies below, so only the lower pill may show.
    ListScene list(std::move(sessions), 300);
    auto* scroller = list.scene->item("listScroll");
    EXPECT_LE(scroller->height(), 300);
    ASSERT_TRUE(list.shows("outOfSightLane"));
    auto* below = list.scene->item("belowPill");
    ASSERT_TRUE(below->isVisible());
    const auto words = below->findChild<QQuickItem*>("pillText")->property("text").toString();
    EXPECT_TRUE(words.endsWith("more below")) << words.toStdString();
    EXPECT_FALSE(list.scene->item("abovePill")->isVisible());

    list.scene->click(below);
    // The scroll eases in on the animation clock.
    for (int frame = 0; frame < 60 && scroller->property("moving").toBool(); ++frame) {
        list.settle();
    }
    QElapsedTimer waited;
    waited.start();
    // The loop before this one ends at once if the scroll has not begun to move. This one waits on
    // the position itself, for up to five seconds, so a late start does not fail the test.
    while (scroller->property("contentY").toDouble() <= 0 && waited.elapsed() < 5000) {
        list.settle();
    }
    EXPECT_GT(scroller->property("contentY").toDouble(), 0);
}

// Every card reports its frame each time the deck lays it out, all in one
// turn: the list is evaluated and published once for the turn, whatever the
// number of cards, the frames read back as reported, and a report that
// moves nothing starts nothing.
TEST(ExpandedListView, aTurnOfFrameReportsIsEvaluatedOnceWhateverTheNumberOfCards) {
    // Keeps the number of evaluations for each list size, so that the two can be compared after
    // the loop. The exact number does not matter, only that 24 cards cost no more than 4.
    std::map<int, int> relayoutEvaluations;
    for (const int count : {4, 24}) {
        SCOPED_TRACE(count);
        std::vector<Session> sessions;
        for (int n = 0; n < count; ++n) {
            sessions.push_back(listSession("s" + std::to_string(n), workingStatus(), n));
        }
        ListScene list(std::move(sessions), 600);
        auto* bridge = list.bridge();
        ASSERT_EQ(bridge->rowIDs().size(), count);
        int evaluations = 0;
        // The connection is kept in a variable for as long as changes are to be counted. The
        // counter starts after the scene has settled, so evaluations from building the list are
        // left out.
        const auto counted = bridge->list()->changed.connect([&] { ++evaluations; });

        std::map<QString, QRectF> reported;
        for (int n = 0; n < count; ++n) {
            const auto id = QString("s%1").arg(n);
            reported[id] = QRectF(3, 5 + 97.5 * n, 311, 90);
            // The frame can be read back at once, while the evaluation waits for the end of the
            // turn. That is why the counter is still 0 after all the reports and becomes 1 when
            // the actor runs.
            bridge->reportRowFrame(id, reported[id]);
            EXPECT_EQ(bridge->rowFrame(id), reported[id]);
        }
        EXPECT_EQ(evaluations, 0);
        list.actor.runPending();
        EXPECT_EQ(evaluations, 1);
        for (const auto& [id, frame] : reported) {
            EXPECT_EQ(bridge->rowFrame(id), frame) << id.toStdString();
        }
        // The lane measures the reported rows: 24 cards overflow 600 points.
        EXPECT_EQ(bridge->below().isEmpty(), count == 4);

        // Reporting the same frames again must start nothing, so the count stays at 1. If equal
        // reports did count, each layout would cause an evaluation even where no card had moved.
        for (const auto& [id, frame] : reported) {
            bridge->reportRowFrame(id, frame);
        }
        list.actor.runPending();
        EXPECT_EQ(evaluations, 1);

        // A narrower panel lays every card out again, and each reports.
        evaluations = 0;
        list.scene->item("view")->setWidth(360);
        list.settle();
        relayoutEvaluations[count] = evaluations;
        EXPECT_GE(evaluations, 1);
        const auto* card = list.card("s0");
        ASSERT_TRUE(card);
        // The real layout has replaced the invented frame that was 311 wide, which proves that the
        // cards did report after the resize.
        EXPECT_EQ(bridge->rowFrame("s0").width(), card->width());
    }
    EXPECT_EQ(relayoutEvaluations[24], relayoutEvaluations[4]);
}

// A long list makes only the cards near what it shows: the others hold
// their place at the height their kind is expected to take, and their cards
// are made as the list scrolls to them and then stay.
TEST(ExpandedListView, aLongListMakesTheCardsNearItsViewAsItScrolls) {
    std::vector<Session> sessions;
    for (int n = 0; n < 60; ++n) {
        sessions.push_back(listSession("s" + std::to_string(n), workingStatus(), n));
    }
    ListScene list(std::move(sessions), 300);
    // Counts the places in the deck, made or not. All 60 tiles exist from the start; only the
    // cards inside them are put off.
    const auto tiles = [&] { return shownItems(list.scene->root(), "deckTile").size(); };
    EXPECT_EQ(tiles(), 60);
    const auto madeFirst = list.cards().size();
    EXPECT_GT(madeFirst, 1u);
    EXPECT_LT(madeFirst, 30u) << "cards far below the view are not made";
    EXPECT_TRUE(list.card("s0"));
    EXPECT_FALSE(list.card("s59"));

    auto* scroller = list.scene->item("listScroll");
    const double extent = scroller->property("contentHeight").toDouble();
    // 3600 is 60 points for each of the 60 tiles. If tiles without cards had no height, the
    // content would shrink to the few cards made, and the scroll below could not reach the end.
    EXPECT_GT(extent, 60 * 60) << "unmade tiles keep their expected height";
    // Jumps straight to the end instead of scrolling through, so the cards in the middle never
    // come near the view. The last check depends on that.
    scroller->setProperty("contentY", extent - scroller->height());
    QElapsedTimer waited;
    waited.start();
    while (!list.card("s59") && waited.elapsed() < 5000) {
        list.settle();
    }
    EXPECT_TRUE(list.card("s59")) << "scrolling to the end makes its cards";
    EXPECT_TRUE(list.card("s0")) << "a made card stays";
    EXPECT_LT(list.cards().size(), 60u) << "the middle the scroll jumped over stays unmade";
}

// The button stands at x 370, y 10 and is 24 high, so its lower edge is at 34; the positions below
// are measured from there. The panel is 400 by 300, which leaves no room for the list to start
// under the button.
TEST(MachineMenuLayer, theMenuHangsUnderItsButtonInsideThePanelAndAChoiceClosesIt) {
    ManualMainActor actor;
    NotchPickerState state;
    QmlScene scene("Brimlatch.Notch", R"(
Item {
    width: 400; height: 300
    Item { id: button; objectName: "button"; x: 370; y: 10; width: 24; height: 24 }
    MachineMenuLayer { objectName: "layer"; anchors.fill: parent; isOpen: true; anchor: button }
}
)");
    auto* layer = scene.item("layer");
    auto* pickers = layer->property("pickers").value<NotchPickers*>();
    ASSERT_TRUE(pickers);
    pickers->setState(state);
    std::string chosen;
    std::vector<NotchPickerState::Row> rows;
    for (const auto& [id, title] :
         std::vector<std::pair<std::string, std::string>>{{"all", "All machines"},
                                                          {"this-mac", "This Mac"},
                                                          {"machine:build-box", "build-box"}}) {
        // The third value marks the current choice, here only "all". Each row's action captures
        // its own copy of the id, because the loop's variable is gone by the time a row is chosen.
        rows.push_back({id, title, id == "all", [&chosen, id] { chosen = id; }});
    }
    state.toggle("machine", NotchPickerState::list{rows});
    QmlScene::settle();
    scene.window().grabWindow();
    QmlScene::settle();
    auto* popup = brimlatch::testing::findItem(layer, "machinePopup");
    ASSERT_TRUE(popup) << pickers->openID().toStdString() << " " << pickers->hasOpenAnchor();
    // At the right edge the list moves left until it ends 8 points inside.
    EXPECT_NEAR(popup->x() + popup->width(), 400 - 8, 0.5);
    // The list hangs 6 points under the button's lower edge, at 40. The scrim begins 4 points
    // under it, at 38, and fills the remaining 262 points of the panel.
    EXPECT_DOUBLE_EQ(popup->y(), 34 + 6);
    auto* scrim = brimlatch::testing::findItem(layer, "machineScrim");
    EXPECT_DOUBLE_EQ(scrim->y(), 34 + 4);
    EXPECT_DOUBLE_EQ(scrim->height(), 300 - 38);

    // Closed panels show nothing although the state still says open.
    layer->setProperty("isOpen", false);
    // Closing the layer removes the popup but leaves the picker state alone, so opening the layer
    // again brings the same list back without another toggle.
    QmlScene::settle();
    EXPECT_FALSE(brimlatch::testing::findItem(layer, "machinePopup"));
    layer->setProperty("isOpen", true);
    QmlScene::settle();

    // The button at the left edge: the list starts under it.
    scene.item("button")->setX(20);
    QmlScene::settle();
    popup = brimlatch::testing::findItem(layer, "machinePopup");
    ASSERT_TRUE(popup);
    // At x 20 there is room to the right, so the list lines up with the button's left edge and
    // needs no shift.
    EXPECT_DOUBLE_EQ(popup->x(), 20);

    // Rows count from 0, so 2 is "build-box". Choosing it runs the row's action and also clears
    // the open id, which is what takes the popup away.
    pickers->chooseRow(2);
    QmlScene::settle();
    EXPECT_EQ(chosen, "machine:build-box");
    EXPECT_FALSE(state.openID().has_value());
    EXPECT_FALSE(brimlatch::testing::findItem(layer, "machinePopup"));
}

namespace {

/// The list's services as a test sets them, put back empty at the end.
struct ScopedListServices {
    // The services are static, so what one test installs would reach the next. Tests declare this
    // ahead of their ListScene; the scene is then destroyed first and the reset does not happen
    // under a live list.
    ~ScopedListServices() { ListServices::reset(); }
};

// Wraps the entries in the status alternative, so that a case can be written as a plain braced
// list.
CodexHookTrust::Status needsTrust(std::vector<CodexHookTrust::Entry> entries) {
    return CodexHookTrust::NeedsTrust{std::move(entries)};
}

}  // namespace

// A dismissal belongs to a whole set of hooks. It is stored as name:number:number parts sorted by
// name, so {stop, pre} matches "pre_tool_use:0:0,stop:1:2" in spite of its order. {stop} alone is
// a different set and shows the notice again, although stop was part of the dismissed one.
TEST(ExpandedListView, theFooterNoticesShowWhatTheirServicesReport) {
    const CodexHookTrust::Entry stop{"stop", 1, 2};
    const CodexHookTrust::Entry pre{"pre_tool_use", 0, 0};
    struct Case {
        const char* name;
        CodexHookTrust::Status codex;
        std::optional<std::string> dismissed;
        std::vector<BrokenMachine> broken;
        bool codexShows;
        std::string remote;
    };
    const Case cases[] = {
        {"nothing wrong", CodexHookTrust::AllTrusted{}, std::nullopt, {}, false, ""},
        {"hooks to trust", needsTrust({stop, pre}), std::nullopt, {}, true, ""},
        {"that set dismissed", needsTrust({stop, pre}), "pre_tool_use:0:0,stop:1:2", {}, false, ""},
        {"a new set after a dismissal",
         needsTrust({stop}),
         "pre_tool_use:0:0,stop:1:2",
         {},
         true,
         ""},
        {"two broken machines: the first speaks",
         CodexHookTrust::NotApplicable{},
         std::nullopt,
         {{"build-box", "build-box needs you to sign in again"}, {"gpu", "gpu cannot be reached"}},
         false,
         "build-box needs you to sign in again"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ScopedListServices services;
        UserDefaults healthDefaults;
        // The dismissal is written before the health object is made, as if an earlier run had left
        // it in the settings.
        if (each.dismissed) {
            healthDefaults.setString(IntegrationHealth::dismissedKey, *each.dismissed);
        }
        ListServices::installIntegrationHealth(
            std::make_shared<IntegrationHealth>(healthDefaults, each.codex));
        // The provider keeps its own copy of the machines and hands out a new one at each call.
        // With two broken machines only the first one's sentence is expected, both as the text and
        // as the help.
        ListServices::brokenMachines() = [broken = each.broken] { return broken; };
        ListScene list({listSession("a", workingStatus())});
        EXPECT_EQ(list.shows("codexNotice"), each.codexShows);
        if (each.codexShows) {
            EXPECT_EQ(list.textsUnder("codexNotice"),
                      "Codex is not running Brimlatch's hooks - type /hooks in codex and press t "
                      "to trust");
        }
        EXPECT_EQ(list.shows("remoteNotice"), !each.remote.empty());
        if (!each.remote.empty()) {
            EXPECT_EQ(list.textsUnder("remoteNotice"), each.remote);
            EXPECT_EQ(list.scene->item("remoteNotice")->property("help").toString().toStdString(),
                      each.remote);
        }
        // Any notice puts 4 points above the footer's lines.
        const bool notes = each.codexShows || !each.remote.empty();
        EXPECT_EQ(list.bridge()->hasFooterNotes(), notes);
        auto* column = list.scene->item("codexNotice")->parentItem();
        EXPECT_EQ(column->property("topPadding").toDouble(), notes ? 4 : 0);
    }
}

// Follows one dismissal through its life: pressing the cross stores the set, a second health
// object over the same settings stays quiet, and a set with another key speaks again. Keeping
// healthDefaults while replacing the health object is what stands for a new launch.
TEST(ExpandedListView, dismissingTheCodexNoticeKeepsItAwayAcrossALaunchUntilTheHooksChange) {
    ScopedListServices services;
    UserDefaults healthDefaults;
    const auto untrusted = needsTrust({{"stop", 1, 2}, {"pre_tool_use", 0, 0}});
    auto health = std::make_shared<IntegrationHealth>(healthDefaults, untrusted);
    ListServices::installIntegrationHealth(health);
    std::vector<ListServices::SettingsPage> opened;
    ListServices::openSettings() = [&](ListServices::SettingsPage page) { opened.push_back(page); };
    ListScene list({listSession("a", workingStatus())});
    ASSERT_TRUE(list.shows("codexNotice"));

    // The text opens the integrations page; the cross dismisses.
    list.scene->click(list.scene->item("codexNoticePress"));
    EXPECT_EQ(opened, std::vector{ListServices::SettingsPage::integrations});
    list.scene->click(list.scene->item("codexNoticeDismiss"));
    list.settle();
    EXPECT_EQ(healthDefaults.optionalString(IntegrationHealth::dismissedKey),
              "pre_tool_use:0:0,stop:1:2");
    EXPECT_FALSE(list.shows("codexNotice"));
    EXPECT_FALSE(list.bridge()->hasFooterNotes());

    // The next launch reads the same trust from the same settings.
    ListServices::installIntegrationHealth(
        std::make_shared<IntegrationHealth>(healthDefaults, untrusted));
    list.settle();
    EXPECT_FALSE(list.shows("codexNotice"));

    // Another entry of ours needs trust: the notice is back at once; trusted,
    // it goes by itself.
    ListServices::integrationHealth()->setCodexTrust(needsTrust({{"stop", 1, 3}}));
    // The hook is still "stop", but its last number went from 2 to 3. Its key is now stop:1:3,
    // which the stored dismissal does not cover.
    list.settle();
    EXPECT_TRUE(list.shows("codexNotice"));
    ListServices::integrationHealth()->setCodexTrust(CodexHookTrust::AllTrusted{});
    list.settle();
    EXPECT_FALSE(list.shows("codexNotice"));
}

TEST(ExpandedListView, theCodexNoticeKeepsToOneLineInARegularPanelAndWrapsInACompactOne) {
    ScopedListServices services;
    UserDefaults healthDefaults;
    ListServices::installIntegrationHealth(
        std::make_shared<IntegrationHealth>(healthDefaults, needsTrust({{"stop", 0, 0}})));
    ListScene list({listSession("a", workingStatus())});
    auto* text = list.scene->item("codexNotice")->findChild<QQuickItem*>("noticeText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("lineCount").toInt(), 1);
    EXPECT_TRUE(text->property("truncated").toBool()) << "cut at its end in 420 points";
    // The height is taken while the text is cut to one line, so that the wrapped notice can be
    // shown to be taller. The text item is kept as well: the panel's width changes the same notice
    // and does not make a new one.
    const double oneLine = list.scene->item("codexNotice")->height();

    // The view's own width stays at 420 throughout. Only the panel width in the environment
    // changes, so it is this value that switches the notice from cutting its text to wrapping it.
    latch::LatchEnvironment::of(list.scene->root())->setPanelContentWidth(420);
    list.settle();
    EXPECT_GE(text->property("lineCount").toInt(), 2);
    EXPECT_FALSE(text->property("truncated").toBool());
    EXPECT_GT(list.scene->item("codexNotice")->height(), oneLine) << "it keeps its full height";
}

TEST(ExpandedListView, theRemoteNoticeOpensTheMachinesPageAndWithoutAnOpenerIsNoButton) {
    ScopedListServices services;
    ListServices::brokenMachines() = [] {
        return std::vector<BrokenMachine>{{"build-box", "build-box cannot be reached"}};
    };
    ListScene list({listSession("a", workingStatus())});
    auto* notice = list.scene->item("remoteNotice");
    auto* press = list.scene->item("remoteNoticePress");
    ASSERT_TRUE(notice && press);
    // No settings window: the notice is text to read, not a button.
    EXPECT_FALSE(notice->property("pressable").toBool());
    // Pressing without an opener must do nothing at all. The press area still exists, so the click
    // really reaches the notice.
    list.scene->click(press);
    std::vector<ListServices::SettingsPage> opened;
    ListServices::openSettings() = [&](ListServices::SettingsPage page) { opened.push_back(page); };
    // Assigning a service is silent, so the list goes on using what it read before. The signal
    // makes it read its services again, and each later assignment needs it too.
    ListServices::changed().emit();
    list.settle();
    EXPECT_TRUE(notice->property("pressable").toBool());
    list.scene->click(press);
    EXPECT_EQ(opened, std::vector{ListServices::SettingsPage::machines});

    // The machine mended: the list reads its services again when told.
    ListServices::brokenMachines() = [] { return std::vector<BrokenMachine>{}; };
    ListServices::changed().emit();
    list.settle();
    EXPECT_FALSE(list.shows("remoteNotice"));
}

// The recheck belongs to the step from not showing the list to showing it. Closing does not count,
// nor does going into a spotlight; coming back from the spotlight does, although the panel stayed
// expanded all the time.
TEST(ExpandedListView, eachOpeningOfTheListRechecksTheBridge) {
    ScopedListServices services;
    int rechecks = 0;
    ListServices::noteBridgeChanges() = [&] { ++rechecks; };
    ListScene list({listSession("a", workingStatus())});
    auto* view = list.scene->item("view");
    // The list first showed collapsed, then the panel opened on it.
    EXPECT_EQ(rechecks, 1);
    view->setProperty("expanded", false);
    list.settle();
    EXPECT_EQ(rechecks, 1) << "closing is no opening";
    view->setProperty("expanded", true);
    list.settle();
    EXPECT_EQ(rechecks, 2);
    // A spotlight is not the list: leaving it for the list is an opening.
    view->setProperty("spotlight", QStringList{"a"});
    list.settle();
    EXPECT_EQ(rechecks, 2);
    view->setProperty("spotlight", QStringList{});
    list.settle();
    EXPECT_EQ(rechecks, 3);
}

TEST(ExpandedListView, aRunningShowIsToldWhereItsPartsAreAndHidesThemOnItsCue) {
    ScopedListServices services;
    bool running = false;
    std::set<std::string> hidden;
    std::map<std::string, QRectF> reported;
    // The three functions answer whether a show is running, receive the frame of a part, and say
    // whether a part is hidden for now. They capture locals by reference, so the test steers the
    // show by changing running and hidden.
    ListServices::show() = {
        [&] { return running; },
        [&](ListServices::ShowPart part, const std::string& id, const QRectF& frame) {
            // The part's number is used as the index, so the names must stand in the order of the
            // ShowPart values. A row adds its session's id, as in "row:intro-one"; the other parts
            // have none.
            const char* names[] = {"sheet", "usage", "pickers", "row"};
            reported[std::string(names[static_cast<int>(part)]) + (id.empty() ? "" : ":" + id)] =
                frame;
        },
        [&](ListServices::ShowPart part, const std::string& id) {
            return hidden.contains(part == ListServices::ShowPart::row     ? "row:" + id
                                   : part == ListServices::ShowPart::sheet ? "sheet"
                                                                           : "other");
        },
    };
    ListScene list({listSession("intro-one", workingStatus()), listSession("b", workingStatus())});
    EXPECT_TRUE(reported.empty()) << "no show, no reports";

    running = true;
    hidden = {"row:intro-one"};
    ListServices::changed().emit();
    // A running show learns the positions when the list lays itself out, and the narrower width
    // forces such a layout.
    list.scene->item("view")->setWidth(410);
    list.settle();
    EXPECT_TRUE(reported.contains("sheet"));
    EXPECT_TRUE(reported.contains("row:intro-one"));
    EXPECT_FALSE(reported.contains("row:b")) << "only the show's own sessions are staged";
    EXPECT_FALSE(reported.contains("usage")) << "no usage strip, nothing to stage";
    // Hiding works through opacity, so a hidden part keeps its place and the rest does not move
    // up. Only the staged tile is cleared here; the sheet around it stays fully visible.
    EXPECT_DOUBLE_EQ(tileOf(list.card("intro-one"))->opacity(), 0);
    EXPECT_DOUBLE_EQ(tileOf(list.card("b"))->opacity(), 1);
    EXPECT_DOUBLE_EQ(list.scene->item("view")->opacity(), 1);

    // Replacing the set also lifts the earlier cue: the row is opaque again, and it is the sheet's
    // own opacity that now hides everything.
    hidden = {"sheet"};
    ListServices::changed().emit();
    list.settle();
    EXPECT_DOUBLE_EQ(list.scene->item("view")->opacity(), 0);
    EXPECT_DOUBLE_EQ(tileOf(list.card("intro-one"))->opacity(), 1);
}

TEST(ExpandedListView, withoutUsageNeitherStripNorAccountPickerDraws) {
    // No usage store exists: the sheet's account picker stays out of the
    // band, and no strip is made.
    ListScene list({listSession("a", workingStatus())});
    auto* view = list.scene->item("view");
    QQmlComponent picker(qmlEngine(view));
    picker.setData(
        "import QtQuick\nItem { objectName: \"accountPicker\"; implicitWidth: 40; "
        "implicitHeight: 20 }",
        QUrl("qrc:/AccountPickerStandIn.qml"));
    view->setProperty("accountPicker", QVariant::fromValue<QObject*>(&picker));
    list.settle();
    EXPECT_FALSE(view->property("showsUsage").toBool());
    auto* account = list.scene->item("accountPickerSlot");
    EXPECT_FALSE(account->property("active").toBool());
    EXPECT_EQ(account->width(), 0);
    EXPECT_EQ(list.scene->root()->findChild<QQuickItem*>("accountPicker"), nullptr);
    EXPECT_EQ(list.scene->root()->findChild<QQuickItem*>("usageStrip"), nullptr);
}

// Each case plays a series of shown ids into a fresh model and then compares its rows. A tile that
// leaves while the list is seen stays as a row marked leaving until its fade is reported finished;
// when the list is not seen, tiles come and go at once.
TEST(DeckTilesModel, tilesEnterAndLeaveWithMotionOnlyWhereTheListIsSeen) {
    struct Step {
        Ids shown;
        bool moving;
    };
    // The rows are those expected after the last step, with leaving tiles still in their old
    // places. For example, showing {a, b, c} and then {a, c} gives the rows a, b, c with b
    // leaving.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Ids rows;
        Ids leaving;
        Ids entering;
        // After the named leaving tile has faded out.
        const char* departs = nullptr;
        Ids rowsAfter = {};
    };
    const Case cases[] = {
        {"the first tiles are there already", {{{"a", "b"}, true}}, {"a", "b"}, {}, {}},
        {"a newcomer on screen fades in",
         {{{"a", "b"}, true}, {{"n", "a", "b"}, true}},
         {"n", "a", "b"},
         {},
         {"n"}},
        {"off screen a newcomer is simply there",
         {{{"a", "b"}, true}, {{"n", "a", "b"}, false}},
         {"n", "a", "b"},
         {},
         {}},
        {"a leaver keeps its place until it has faded",
         {{{"a", "b", "c"}, true}, {{"a", "c"}, true}},
         {"a", "b", "c"},
         {"b"},
         {},
         "b",
         {"a", "c"}},
        {"off screen a leaver goes at once",
         {{{"a", "b", "c"}, true}, {{"a", "c"}, false}},
         {"a", "c"},
         {},
         {}},
        {"a leaver that comes back stays, without fading in again",
         {{{"a", "b"}, true}, {{"a"}, true}, {{"b", "a"}, true}},
         {"b", "a"},
         {},
         {}},
        {"a leaving tile goes when the list leaves the screen",
         {{{"a", "b"}, true}, {{"a"}, true}, {{"a"}, false}},
         {"a"},
         {},
         {}},
        {"two leave from the end and the middle",
         {{{"a", "b", "c", "d"}, true}, {{"a", "c"}, true}},
         {"a", "b", "c", "d"},
         {"b", "d"},
         {},
         "d",
         {"a", "b", "c"}},
    };
    ManualMainActor actor;
    TempFolder folder;
    SessionStore store{folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json")};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        DeckTilesModel tiles;
        for (const auto& step : each.steps) {
            std::vector<Session> sessions;
            for (const auto& id : step.shown) {
                sessions.push_back(listSession(id, workingStatus()));
            }
            // The tile descriptions are left at their defaults, one for each session, since these
            // cases are only about which rows exist and how they are marked.
            tiles.show(sessions, std::vector<DeckTilesModel::Tile>(sessions.size()), store, nullptr,
                       step.moving);
        }
        // Returns the keys of all rows and, beside them, those for which the given role is true.
        // The role's number is looked up by its name, the way QML would address it.
        const auto read = [&](const char* role) {
            Ids rows;
            Ids marked;
            const int at = static_cast<int>(tiles.roleNames().key(role));
            for (int row = 0; row < tiles.count(); ++row) {
                const auto id = tiles.rows()[row].key.toStdString();
                rows.push_back(id);
                if (tiles.data(tiles.index(row), at).toBool()) {
                    marked.push_back(id);
                }
            }
            return std::pair{rows, marked};
        };
        EXPECT_EQ(read("leaving").first, each.rows);
        EXPECT_EQ(read("leaving").second, each.leaving);
        EXPECT_EQ(read("enters").second, each.entering);
        if (each.departs) {
            // Reports the end of one tile's fade. Only that row may go: in the last case d departs
            // while b, which is also leaving, keeps its place.
            tiles.departed(QString::fromLatin1(each.departs));
            EXPECT_EQ(read("leaving").first, each.rowsAfter);
        }
    }
}

namespace {

/// The list under a held animation clock, moved in steps of a frame.
struct MovingList {
    // The clock is declared before the scene, so that it is already held when the first animation
    // starts. With it, a test decides exactly how far each motion has come.
    StillAnimationClock clock;
    ListScene list;

    explicit MovingList(std::vector<Session> sessions) : list(std::move(sessions)) { run(2000); }

    void run(int milliseconds) {
        // Moves in frames of 16 ms and rounds up: 96 is 6 frames, while 1500 takes 94 and so
        // passes 1504. A value of 0 moves nothing and only settles the list.
        for (int passed = 0; passed < milliseconds; passed += 16) {
            clock.move(16);
            QmlScene::settle();
        }
        list.settle();
    }

    /// Where the card of `id` is drawn, and where the deck put it.
    std::pair<double, double> drawnAndLaidY(const std::string& id, const char* name) const {
        const auto* card = find(id, name);
        if (!card) {
            return {-1, -1};
        }
        // Mapping the tile's own origin includes its slide and scale, while mapping its position
        // through the parent leaves them out. The two are equal at rest and differ while the card
        // is moving.
        return {card->mapToScene({0, 0}).y(),
                card->parentItem()->mapToScene({card->x(), card->y()}).y()};
    }

    /// The tile of the card of `id` named `name`.
    QQuickItem* find(const std::string& id, const char* name) const {
        QQuickItem* found = nullptr;
        // Walks the whole tree without stopping at the first match, so the last matching item
        // wins. The name tells a live card from a leaving one, as both can carry the same id.
        std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String(name) &&
                item->property("entry").toMap()["id"].toString().toStdString() == id) {
                found = item;
            }
            for (auto* child : item->childItems()) {
                look(child);
            }
        };
        look(list.scene->root());
        return tileOf(found);
    }
};

}  // namespace

TEST(ExpandedListView, tilesFadeInSlideAndFadeOutOnTheSpring) {
    MovingList moving({listSession("a", workingStatus(), 0), listSession("b", workingStatus(), 5)});
    auto& list = moving.list;
    const auto [aBefore, aLaid] = moving.drawnAndLaidY("a", "sessionRow");
    EXPECT_DOUBLE_EQ(aBefore, aLaid) << "at rest, a card is drawn where it is laid";
    EXPECT_DOUBLE_EQ(tileOf(list.card("a"))->opacity(), 1) << "the first cards do not fade in";

    // A newcomer on top, an ask that spans the deck: it fades in while the
    // cards below slide down from where they were.
    list.upsert(listSession("new", permissionStatus(), -60));
    auto* newcomer = tileOf(list.card("new"));
    ASSERT_TRUE(newcomer);
    EXPECT_LT(newcomer->opacity(), 0.05);
    // The deck gives the card its new place at once and the drawing starts from the old one. The
    // gap between the two values is what the spring then closes.
    const auto [aDrawn, aNow] = moving.drawnAndLaidY("a", "sessionRow");
    EXPECT_GT(aNow, aBefore) << "the deck put a lower";
    EXPECT_NEAR(aDrawn, aBefore, 0.5) << "but it is still drawn where it was";
    moving.run(96);
    const double halfway = newcomer->opacity();
    EXPECT_GT(halfway, 0.1);
    EXPECT_LT(halfway, 0.95);
    const auto [aMoving, unused] = moving.drawnAndLaidY("a", "sessionRow");
    EXPECT_GT(aMoving, aBefore + 1);
    // After six frames the card must lie at least a point away from both ends, which rules out a
    // jump as well as a motion that has not started.
    EXPECT_LT(aMoving, aNow - 1);
    moving.run(1500);
    EXPECT_DOUBLE_EQ(newcomer->opacity(), 1);
    EXPECT_DOUBLE_EQ(moving.drawnAndLaidY("a", "sessionRow").first, aNow);

    // A session gone: its card fades and shrinks in place, then goes.
    list.store.remove("b");
    list.settle();
    // cards() asks for "sessionRow", so b is gone from the deck's order at once, even though its
    // tile is still fading under the name "leavingRow".
    EXPECT_EQ(list.cards(), (Ids{"new", "a"}));
    auto* leaving = moving.find("b", "leavingRow");
    ASSERT_TRUE(leaving) << "the card left at once";
    moving.run(96);
    // Looked up again instead of reusing the pointer, since the tile may be removed while frames
    // pass and the old pointer would then dangle.
    leaving = moving.find("b", "leavingRow");
    ASSERT_TRUE(leaving);
    EXPECT_LT(leaving->opacity(), 0.9);
    EXPECT_LT(leaving->scale(), 1);
    // The tile shrinks towards 0.95 and no further. The extra hundredth leaves room for the spring
    // to run slightly past its end.
    EXPECT_GE(leaving->scale(), 0.95 - 0.01);
    moving.run(1500);
    EXPECT_EQ(moving.find("b", "leavingRow"), nullptr);
    EXPECT_EQ(list.cards(), (Ids{"new", "a"}));

    // Closed, a session leaves at once.
    list.scene->item("view")->setProperty("expanded", false);
    list.settle();
    list.store.remove("a");
    list.settle();
    EXPECT_EQ(moving.find("a", "leavingRow"), nullptr);
}

TEST(ExpandedListView, underReduceMotionTilesOnlyFade) {
    MovingList moving({listSession("a", workingStatus(), 0), listSession("b", workingStatus(), 5)});
    auto& list = moving.list;
    // Set after the first cards have come to rest and before the newcomer arrives, so it governs
    // every motion tested below: the slide and the shrinking are dropped, the fades remain.
    latch::LatchEnvironment::of(list.scene->root())->setReduceMotion(true);
    list.upsert(listSession("new", permissionStatus(), -60));
    const auto [drawn, laid] = moving.drawnAndLaidY("a", "sessionRow");
    EXPECT_DOUBLE_EQ(drawn, laid) << "the moved card jumps to its place";
    EXPECT_LT(tileOf(list.card("new"))->opacity(), 0.05) << "the newcomer still fades in";

    list.store.remove("b");
    list.settle();
    moving.run(96);
    auto* leaving = moving.find("b", "leavingRow");
    ASSERT_TRUE(leaving);
    EXPECT_LT(leaving->opacity(), 0.9);
    EXPECT_DOUBLE_EQ(leaving->scale(), 1) << "it fades without shrinking";
}

TEST(ExpandedListView, theRevealedHiddenDeckFadesInAndOut) {
    MovingList moving({listSession("a", workingStatus(), 0), listSession("b", failedStatus(), 5)});
    auto& list = moving.list;
    // Hidden by a rule on its folder, which gets a line of its own.
    SilenceRule rule;
    rule.id = UUID::random();
    rule.pattern = "/work/b";
    list.silence->add(rule);
    list.settle();
    // Hiding b also makes its tile in the main deck fade out. That has to be over before the
    // reveal, or the leaving tile would still be there when the hidden one comes in.
    moving.run(1500);
    list.scene->click(list.scene->item("hiddenPress"));
    list.settle();
    auto* hidden = moving.find("b", "hiddenRow");
    ASSERT_TRUE(hidden);
    EXPECT_LT(hidden->opacity(), 0.05);
    auto* ruleTitle = findItem(list.scene->root(), "ruleTitle");
    ASSERT_TRUE(ruleTitle) << "the hiding rule's line";
    auto* ruleLine = ruleTitle->parentItem();
    EXPECT_LT(ruleLine->opacity(), 0.05);
    moving.run(1500);
    // The tile itself reaches full opacity while its deck stays at 0.5. If both were dimmed, the
    // card would be drawn at a quarter.
    EXPECT_DOUBLE_EQ(hidden->opacity(), 1) << "dimmed by its deck, not by itself";
    EXPECT_DOUBLE_EQ(ruleLine->opacity(), 1);
    EXPECT_DOUBLE_EQ(list.scene->item("hiddenDeck")->opacity(), 0.5);

    list.scene->click(list.scene->item("hiddenPress"));
    list.settle();
    // The put-away card is no longer a "hiddenRow" but is still drawn as a "leavingRow", so the
    // deck counts as empty before the fade has ended.
    EXPECT_TRUE(list.cards("hiddenRow").empty());
    ASSERT_TRUE(moving.find("b", "leavingRow")) << "the put-away card fades out";
    moving.run(1500);
    EXPECT_EQ(moving.find("b", "leavingRow"), nullptr);
}

TEST(ExpandedListView, aPictureOfACardEnteringFrameByFrame) {
    MovingList moving({listSession("a", workingStatus(), 0), listSession("b", failedStatus(), 5)});
    auto& list = moving.list;
    list.upsert(listSession("new", permissionStatus(), -60));
    auto* newcomer = tileOf(list.card("new"));
    ASSERT_TRUE(newcomer);
    const QRectF area =
        list.scene->item("listBody")
            ->mapRectToScene(QRectF(0, 0, 420, list.scene->item("listBody")->height()));
    // Moments in milliseconds since the card arrived, closer together at the start, where the fade
    // changes fastest. All are whole multiples of the 16 ms frame, so no rounding piles up.
    const int frames[] = {0, 48, 96, 160, 320, 800};
    // Six pictures with 8 points between them: for a width of 420 that makes 6 × 420 + 5 × 8 =
    // 2560.
    QImage montage(int(area.width()) * 6 + 5 * 8, int(area.height()), QImage::Format_ARGB32);
    montage.fill(Qt::black);
    QPainter painter(&montage);
    std::vector<double> opacities;
    int passed = 0;
    for (int index = 0; index < 6; ++index) {
        // run() takes a duration, not a moment, so only the difference to the previous entry is
        // played: 0, 48, 48, 64, 160 and 480, which add up to 800.
        moving.run(frames[index] - passed);
        passed = frames[index];
        opacities.push_back(newcomer->opacity());
        const QImage frame = list.scene->window().grabWindow().copy(area.toRect());
        painter.drawImage(index * (int(area.width()) + 8), 0, frame);
    }
    // Painting has to end before the image is written to disk.
    painter.end();
    const auto folder = bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / "list-motion.png";
    EXPECT_TRUE(montage.save(QString::fromStdString(file.string())));
    std::cout << "a card entering, frame by frame: " << file.string() << "\n";
    // The card comes in on the spring: ever more opaque, whole at the end.
    for (std::size_t index = 1; index < opacities.size(); ++index) {
        // The small tolerance allows for rounding where two neighbouring values are practically
        // equal. Any real drop in opacity between two pictures still fails.
        EXPECT_GE(opacities[index] + 1e-9, opacities[index - 1]) << index;
    }
    EXPECT_LT(opacities.front(), 0.05);
    EXPECT_DOUBLE_EQ(opacities.back(), 1);
}

TEST(ExpandedListView, theUndoNoteFadesInWithEachHideAndOutWithItsWords) {
    MovingList moving({listSession("a", workingStatus(), 0), listSession("b", failedStatus(), 5),
                       listSession("c", workingStatus(), 10)});
    ListScene& list = moving.list;
    // The note's item exists before anything is hidden, so one pointer serves the whole test;
    // whether the note shows is a separate question.
    auto* note = list.scene->item("undoHideNote");
    ASSERT_TRUE(note);
    EXPECT_FALSE(list.shows("undoHideNote"));

    hiddenByHand(list, "b");
    EXPECT_TRUE(list.shows("undoHideNote"));
    EXPECT_LT(note->opacity(), 0.05) << "the note appears at once";
    moving.run(320);
    EXPECT_DOUBLE_EQ(note->opacity(), 1);
    EXPECT_EQ(list.text("undoText"), "Hid \u201cb\u201d");

    // A newer hide is a note of its own, fading in afresh.
    hiddenByHand(list, "c");
    EXPECT_EQ(list.text("undoText"), "Hid \u201cc\u201d");
    // The earlier note stood at full opacity, so a value near zero proves that the second hide
    // started the fade again and did not just change the words.
    EXPECT_LT(note->opacity(), 0.05);
    moving.run(320);
    EXPECT_DOUBLE_EQ(note->opacity(), 1);

    // Undone, it keeps its words while it fades, then goes.
    list.bridge()->undoHide();
    list.settle();
    // Four frames are enough to be inside the fade and too few to end it. The words must still be
    // there, although the hide they speak of has already been undone.
    moving.run(64);
    EXPECT_TRUE(list.shows("undoHideNote"));
    EXPECT_EQ(list.text("undoText"), "Hid \u201cc\u201d");
    EXPECT_GT(note->opacity(), 0);
    EXPECT_LT(note->opacity(), 1);
    // The button is switched off as soon as the undo is done, so a second press during the fade
    // cannot undo anything more.
    EXPECT_FALSE(list.scene->item("undoButton")->isEnabled()) << "nothing is left to undo";
    moving.run(320);
    EXPECT_FALSE(list.shows("undoHideNote"));
}
