// The open sheet's rows are the store's sessions known by their ids, in the
// notch column and in the edge panel alike: a change to one session redoes
// only its own row, and a session moving in the order takes its row along,
// so every other row keeps its delegate and whatever the user typed into it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Notch/NotchContainerModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/UI/Notch/NotchContainerScene.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

/// One kind of panel, open over two sessions: "brim" asks, "latch" works.
class Panel {
  public:
    /// `more` working sessions beside the two; `open` false leaves it closed.
    explicit Panel(bool edge, int more = 0, bool open = true) {
        world.add("brim", ViewModelWorld::permission());
        world.add("latch", SessionStatus::working(), AgentKind::codex);
        for (int n = 0; n < more; ++n) {
            world.add("more-" + std::to_string(n), SessionStatus::working());
        }
        model = edge ? world.edge() : world.notch({true, 185, 32, 257, 944});
        bridge = std::make_unique<NotchViewModelBridge>(*model);
        if (edge) {
            strip = std::make_unique<EdgeStripModel>(*model, world.store, world.coordinator,
                                                     world.defaults);
        }
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine);
        component.setData(edge ? "import Brimlatch.Notch\nEdgePanel { width: 600; height: 900 }"
                               : "import Brimlatch.Notch\n"
                                 "NotchContainer { width: 900; height: 600; animates: false }",
                          QUrl("qrc:/SheetRowsTest.qml"));
        QVariantMap properties{{"viewModel", QVariant::fromValue<QObject*>(bridge.get())}};
        if (strip) {
            properties.insert("strip", QVariant::fromValue<QObject*>(strip.get()));
        }
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window.resize(900, 900);
        root->setParentItem(window.contentItem());
        window.show();
        model->setHoldOpen(open);
        settle();
    }

    /// Every row built, drawn or not.
    int built() const { return built(root.get()); }

    ~Panel() {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The sheet's rows by session, and their order from the top as drawn.
    std::map<std::string, QQuickItem*> rows() const {
        std::map<std::string, QQuickItem*> found;
        collect(root.get(), found);
        return found;
    }
    std::vector<std::string> order() const {
        // Drawing lays the list out.
        const_cast<QQuickWindow&>(window).grabWindow();
        std::vector<std::pair<double, std::string>> placed;
        for (const auto& [id, row] : rows()) {
            // Where the list lays the row's tile, not where its motion draws it.
            QQuickItem* tile = row;
            while (tile && tile->objectName() != QLatin1String("deckTile")) {
                tile = tile->parentItem();
            }
            if (!tile) {
                ADD_FAILURE() << id << " is on no tile";
                continue;
            }
            placed.emplace_back(tile->parentItem()->mapToScene(tile->position()).y(), id);
        }
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> ids;
        for (const auto& [at, id] : placed) {
            ids.push_back(id);
        }
        return ids;
    }

    /// A text field laid into the row, holding `text` typed key by key.
    QQuickItem* typeInto(QQuickItem* row, const QString& text) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextInput { width: 120; height: 20 }", QUrl());
        auto* field = qobject_cast<QQuickItem*>(component.create());
        field->setParent(row);
        field->setParentItem(row);
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(field, &press);
        }
        return field;
    }

    void update(const std::string& id, const std::function<void(Session&)>& change) {
        Session session = world.store.sessions().at(id);
        change(session);
        world.store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        settle();
    }

    ViewModelWorld world;
    std::unique_ptr<NotchViewModel> model;
    std::unique_ptr<NotchViewModelBridge> bridge;
    std::unique_ptr<EdgeStripModel> strip;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

  private:
    static int built(QQuickItem* item) {
        int count = item->objectName() == "sessionRow" ? 1 : 0;
        for (auto* child : item->childItems()) {
            count += built(child);
        }
        return count;
    }

    static void collect(QQuickItem* item, std::map<std::string, QQuickItem*>& found) {
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == "sessionRow") {
            found[item->property("entry").toMap()["id"].toString().toStdString()] = item;
        }
        for (auto* child : item->childItems()) {
            collect(child, found);
        }
    }
};

class SheetRows : public ::testing::TestWithParam<bool> {};

MainTask<HostResolution> nowhere() {
    co_return HostResolution::unresolved();
}

}  // namespace

TEST_P(SheetRows, aJumpThatDidNotLandIsNotedUnderItsRowUntilOneLands) {
    auto environment = std::make_shared<JumpController::Environment>();
    environment->feedback = std::make_shared<JumpFeedback>();
    environment->resolve = [](Session) { return nowhere(); };
    JumpController::install(environment);
    {
        Panel panel(GetParam());
        auto* container = panel.root->findChild<NotchContainerModel*>();
        ASSERT_TRUE(container);
        container->jump("brim");
        panel.world.actor.advance(std::chrono::milliseconds(10));
        settle();
        const std::string expected = JumpFailure{JumpFailure::NoTerminalAttached{}}.message();
        // The asking card says it among its notes, fading in; the working
        // card says nothing.
        auto within = [](const std::function<bool()>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            return done();
        };
        auto shownNote = [&](const std::string& id) -> QQuickItem* {
            std::vector<QQuickItem*> notes;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName() == "jumpFailure") {
                    notes.push_back(item);
                }
                for (auto* child : item->childItems()) {
                    walk(child);
                }
            };
            walk(panel.root.get());
            for (auto* note : notes) {
                QQuickItem* row = note;
                while (row && row->objectName() != "sessionRow") {
                    row = row->parentItem();
                }
                if (note->isVisible() && row &&
                    row->property("entry").toMap()["id"].toString().toStdString() == id) {
                    return note;
                }
            }
            return nullptr;
        };
        EXPECT_TRUE(within([&] { return shownNote("brim") != nullptr; }));
        QQuickItem* note = shownNote("brim");
        ASSERT_TRUE(note);
        EXPECT_EQ(note->property("text").toString().toStdString(), expected);
        EXPECT_EQ(shownNote("latch"), nullptr);

        // Once a jump lands the note fades out.
        environment->feedback->clear("brim");
        EXPECT_TRUE(within([&] { return !note->isVisible(); }));
    }
    JumpController::install(nullptr);
}

TEST_P(SheetRows, aRetitledSessionLeavesEveryOtherRowAndWhatWasTypedInIt) {
    Panel panel(GetParam());
    const auto before = panel.rows();
    ASSERT_EQ(before.size(), 2);
    auto* field = panel.typeInto(before.at("latch"), "half a reply");
    ASSERT_EQ(field->property("text").toString(), "half a reply");

    panel.update("brim", [](Session& session) { session.aiTitle = "Renamed"; });

    const auto after = panel.rows();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.at("latch"), before.at("latch")) << "the untouched row was built again";
    EXPECT_EQ(field->parentItem(), after.at("latch"));
    EXPECT_EQ(field->property("text").toString(), "half a reply");
    // The renamed row itself shows its new title in the same delegate.
    EXPECT_EQ(after.at("brim"), before.at("brim"));
    EXPECT_EQ(after.at("brim")->property("entry").toMap()["title"].toString(), "Renamed");
}

TEST_P(SheetRows, aSessionMovingInTheOrderTakesItsRowAlong) {
    Panel panel(GetParam());
    ASSERT_EQ(panel.order(), (std::vector<std::string>{"brim", "latch"}));
    const auto before = panel.rows();
    auto* field = panel.typeInto(before.at("brim"), "kept");

    // Asking later than "brim", the working session would rise above it;
    // the open list holds its order, so nothing moves yet.
    panel.world.advance(std::chrono::seconds(5));
    panel.world.store.send(CardEvent::asked(ViewModelWorld::permission(), "later"), "latch", true,
                           currentDate());
    settle();
    EXPECT_EQ(panel.order(), (std::vector<std::string>{"brim", "latch"}));

    // Another filter takes the order afresh while the panel stays open:
    // both ask, so both stay, in the store's order now.
    panel.world.defaults.setString("sessionFilter", "unread");
    settle();

    EXPECT_EQ(panel.order(), (std::vector<std::string>{"latch", "brim"}));
    const auto after = panel.rows();
    EXPECT_EQ(after.at("brim"), before.at("brim"));
    EXPECT_EQ(after.at("latch"), before.at("latch"));
    EXPECT_EQ(field->property("text").toString(), "kept");
}

INSTANTIATE_TEST_SUITE_P(NotchAndEdge, SheetRows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "edge" : "notch"; });

TEST_P(SheetRows, aClosedSheetBuildsNoRowAndKnowsItsHeightAllTheSame) {
    Panel panel(GetParam(), 8, false);
    EXPECT_EQ(panel.built(), 0) << "rows were built for a closed sheet";
    // A panel never opened has made no sheet at all.
    EXPECT_FALSE(panel.root->findChild<QQuickItem*>("sessionList"));
    panel.model->setHoldOpen(true);
    settle();
    auto* list = panel.root->findChild<QQuickItem*>("sessionList");
    ASSERT_TRUE(list);
    if (GetParam()) {
        // The narrow edge panel lays one card to a line, so its list runs
        // past the view: the first cards are made at once, the rest as
        // they come near it.
        EXPECT_GE(panel.built(), 8);
    } else {
        EXPECT_EQ(panel.built(), 10);
    }
    // Open, the list is as tall as its deck: the card of the session that
    // asks across the deck, the working ones beside each other where the
    // panel is wide enough.
    const_cast<QQuickWindow&>(panel.window).grabWindow();
    auto* rows = brimlatch::testing::findItem(list, "listRows");
    ASSERT_TRUE(rows);
    double bottom = 0;
    for (const auto& [id, row] : panel.rows()) {
        EXPECT_GT(row->height(), 58) << id;
        bottom = std::max(bottom, row->mapToItem(rows, {0, row->height()}).y());
    }
    EXPECT_GT(rows->height(), bottom);
    EXPECT_GT(list->height(), 2 * 58);
    panel.model->setHoldOpen(false);
    settle();
    EXPECT_EQ(panel.built(), 0) << "the closed sheet kept its rows";
    // Closed, every card counts as a one-line tile (58 high).
    EXPECT_EQ(list->height(), 10 * 58 + 9 * 6);
}
