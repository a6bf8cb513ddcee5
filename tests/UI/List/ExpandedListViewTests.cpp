// The open list as drawn: which layout shows and its words, the deck's live
// tiles and "Earlier" section in the held order, the hidden sessions' line,
// deck and undo note, the out-of-sight lane, and the machine menu layer,
// over a real store and settings on the virtual clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ExpandedListBridge.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "UI/Pickers/NotchPickers.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/List/ListFixtures.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;

namespace {

using Ids = std::vector<std::string>;

/// An open list of `width` under a sheet ceiling, over its own store.
struct ListScene {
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
        UserDefaults::installStandard(&defaults);
        actor.setWallDate(listNow);
        for (auto& session : sessions) {
            store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        }
        actor.runPending();
        source.setStore(&store);
        source.setFeedback(std::make_shared<AnswerFeedback>());
        presence.setExpanded(true);
        const QByteArray body = QByteArray(before) +
                                "Item {\n width: 420; height: 1000\n"
                                " ExpandedListView { objectName: \"view\"; width: 420; "
                                "source: null; listCeiling: " +
                                QByteArray::number(ceiling) +
                                "\n property string chosenFilter: \"\"\n"
                                " onChooseFilter: filter => chosenFilter = filter }\n}\n";
        scene = std::make_unique<QmlScene>("Brimlatch.List\nimport Brimlatch.Card", body);
        auto* view = scene->item("view");
        // The presence before the source: the list is made once, over both.
        bridge()->setPresence(&presence);
        view->setProperty("source", QVariant::fromValue<QObject*>(&source));
        view->setProperty("expanded", true);
        settle();
    }

    ~ListScene() {
        scene.reset();
        UserDefaults::installStandard(nullptr);
    }

    ExpandedListBridge* bridge() const {
        return scene->item("view")->property("list").value<ExpandedListBridge*>();
    }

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

    /// The shown cards named `name`, top to bottom, then left to right.
    Ids cards(const char* name = "sessionRow") const {
        std::vector<std::tuple<double, double, std::string>> placed;
        collect(scene->root(), name, placed);
        std::sort(placed.begin(), placed.end());
        Ids ids;
        for (const auto& [y, x, id] : placed) {
            ids.push_back(id);
        }
        return ids;
    }

    QQuickItem* card(const std::string& id) const {
        return find(scene->root(), [&](QQuickItem* item) {
            return item->objectName() == "sessionRow" &&
                   item->property("entry").toMap()["id"].toString().toStdString() == id;
        });
    }

    bool shows(const char* name) const {
        auto* item = scene->root()->findChild<QQuickItem*>(name);
        return item && item->isVisible() && item->height() > 0;
    }

    std::string text(const char* name) const {
        auto* item = scene->root()->findChild<QQuickItem*>(name);
        return item ? item->property("text").toString().toStdString() : std::string("<none>");
    }

    /// The texts of every visible text item under `name`, in tree order.
    std::string textsUnder(const char* name) const {
        std::string joined;
        gather(scene->root()->findChild<QQuickItem*>(name), joined);
        return joined;
    }

  private:
    static void collect(QQuickItem* item, const char* name,
                        std::vector<std::tuple<double, double, std::string>>& placed) {
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == QLatin1String(name)) {
            const auto at = item->mapToScene({0, 0});
            placed.emplace_back(at.y(), at.x(),
                                item->property("entry").toMap()["id"].toString().toStdString());
        }
        for (auto* child : item->childItems()) {
            collect(child, name, placed);
        }
    }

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
        if (text.isValid() && item->metaObject()->indexOfProperty("textStyle") >= 0 &&
            !text.toString().isEmpty()) {
            joined += (joined.empty() ? "" : "|") + text.toString().toStdString();
        }
        for (auto* child : item->childItems()) {
            gather(child, joined);
        }
    }
};

Session hiddenByHand(ListScene& list, const std::string& id) {
    const auto& session = list.store.sessions().at(id);
    list.silence->hide(session, id);
    list.settle();
    return session;
}

}  // namespace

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
    EXPECT_GT(ask->width(), w1->width() * 1.8);
    EXPECT_TRUE(list.shows("earlierSection"));
    EXPECT_EQ(list.card("old")->property("deckKind").toInt(), 4);  // earlier

    // w2 now asks and would lead the store's order: held, it stays put and
    // keeps its card; a new session enters on top.
    auto asks = list.store.sessions().at("w2");
    asks.status = permissionStatus();
    asks.updatedAt = listNow.adding(30);
    list.upsert(asks);
    EXPECT_EQ(list.store.displaySessions().front().id, "w2");
    EXPECT_EQ(list.card("w2"), w2);
    list.upsert(listSession("new", workingStatus(), -60));
    const auto order = list.cards();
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
    EXPECT_FALSE(list.shows("undoHideNote"));
    EXPECT_FALSE(list.shows("hiddenSessionsControl"));
}

TEST(ExpandedListView, cardsOutOfSightGetALanePillThatScrollsToThem) {
    std::vector<Session> sessions;
    for (int n = 0; n < 8; ++n) {
        sessions.push_back(listSession("s" + std::to_string(n), workingStatus(), n));
    }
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
    while (scroller->property("contentY").toDouble() <= 0 && waited.elapsed() < 5000) {
        list.settle();
    }
    EXPECT_GT(scroller->property("contentY").toDouble(), 0);
}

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
    EXPECT_DOUBLE_EQ(popup->y(), 34 + 6);
    auto* scrim = brimlatch::testing::findItem(layer, "machineScrim");
    EXPECT_DOUBLE_EQ(scrim->y(), 34 + 4);
    EXPECT_DOUBLE_EQ(scrim->height(), 300 - 38);

    // Closed panels show nothing although the state still says open.
    layer->setProperty("isOpen", false);
    QmlScene::settle();
    EXPECT_FALSE(brimlatch::testing::findItem(layer, "machinePopup"));
    layer->setProperty("isOpen", true);
    QmlScene::settle();

    // The button at the left edge: the list starts under it.
    scene.item("button")->setX(20);
    QmlScene::settle();
    popup = brimlatch::testing::findItem(layer, "machinePopup");
    ASSERT_TRUE(popup);
    EXPECT_DOUBLE_EQ(popup->x(), 20);

    pickers->chooseRow(2);
    QmlScene::settle();
    EXPECT_EQ(chosen, "machine:build-box");
    EXPECT_FALSE(state.openID().has_value());
    EXPECT_FALSE(brimlatch::testing::findItem(layer, "machinePopup"));
}
