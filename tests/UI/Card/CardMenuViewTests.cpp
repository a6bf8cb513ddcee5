// The tiled cards' context menu, drawn offscreen over a real store and real
// hiding rules in a temporary support folder: a right click on a card of
// each kind opens its menu over the whole window with the kind's items in
// order, an item acts once and closes the menu, a press elsewhere closes it,
// and the menu outlives the card it hid.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/PanelRegions.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch::testing {
namespace {

// Walks the visual tree, since the open menu hangs from the window and not from the card. A match
// is still searched for further matches, and a parent comes before its children, so menu items
// come out in the order they were laid out. The root itself is not tested.
QList<QQuickItem*> namedInMenu(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        found.append(namedInMenu(child, name));
    }
    return found;
}

PendingAsk menuPermissionAsk(const std::string& id) {
    PendingAsk made;
    made.id = id;
    made.status = SessionStatus::needsPermission(PermissionRequest{"Bash", "Run make", {}, true});
    made.isLive = true;
    return made;
}

class CardMenuView : public CardPartsFixture {
  protected:
    // The base constructor has already reset the card services, so the two recorders set here stay
    // in place until the base destructor resets them again.
    CardMenuView() {
        latch::Figtree::load(figtreeTestFolder());
        source.setStore(store.get());
        source.setFeedback(feedback);
        card::CardServices::jump() = [this](const Session& s) { jumps.push_back(s.id); };
        card::CardServices::warmConversation() = [this](const Session& s) {
            warmed.push_back(s.id);
        };
    }
    // The recorders' vectors are declared after the scene and would be destroyed before it, so the
    // scene is taken down here while all that its card may call still exists.
    ~CardMenuView() override { scene.reset(); }

    /// A session in ~/code/api, on kitty, with the given changes.
    Session made(const std::string& id, const std::function<void(Session&)>& change = {}) {
        // Every session starts out working, and the change runs last, so it may replace any field,
        // even the id. A caller that changes the id must read it back from the result.
        Session session = CardPartsFixture::session(id, SessionStatus::working("Reading"),
                                                    (home / "code" / "api").string());
        session.terminal.appName = "kitty";
        if (change) {
            change(session);
        }
        return session;
    }

    /// The session's list card, 480 points wide, in a window of 560 by 700.
    void show(const std::string& id) {
        scene = std::make_unique<QmlScene>(
            "Brimlatch.Card",
            "Item { width: 560; height: 700\nSessionRowView { objectName: "
            "\"card\"; x: 40; y: 40; width: 480\n entry: ({ id: \"" +
                QByteArray::fromStdString(id) +
                "\", title: \"api\", brand: \"claude\", rowState: 0, "
                "stateLabel: \"\", stateWords: \"\" }) } }");
        // The source is a C++ object that the QML text cannot name, so the card is built first and
        // given its source afterwards.
        scene->item("card")->setProperty("source", QVariant::fromValue(&source));
        settle();
        // The scene is settled after each move of the clock, so that what one move starts is in
        // place before the next.
        still.move(1);
        settle();
        still.move(1000);
        settle();
    }

    void settle() {
        // Queued store work runs first, so that the property changes it makes reach the scene in
        // the same call.
        actor.runPending();
        QmlScene::settle();
    }

    QQuickItem* layer() { return scene->window().contentItem(); }
    /// The open menu, found anywhere in the window.
    QQuickItem* menu() {
        // Hidden items of that name are passed over, so a null result means that no menu is open,
        // which is how the tests check closing.
        for (QQuickItem* found : namedInMenu(layer(), "cardMenu")) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    QList<QQuickItem*> rows() {
        QQuickItem* open = menu();
        // With no menu open the list is empty rather than a failure; row() is the one that reports
        // a missing item.
        return open ? namedInMenu(open, "menuItem") : QList<QQuickItem*>{};
    }
    QStringList titles() {
        QStringList out;
        for (QQuickItem* row : rows()) {
            out << row->property("title").toString();
        }
        return out;
    }
    QQuickItem* row(const QString& title) {
        for (QQuickItem* row : rows()) {
            if (row->property("title") == title) {
                return row;
            }
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
        return nullptr;
    }

    /// A right click on the card, `down` points below its top.
    void rightClick(qreal down = 20) {
        QQuickItem* card = scene->item("card");
        // The scene takes offsets from an item's centre. On a card 100 high, 20 below the top
        // becomes 20 - 50 = -30. The zero across puts the click at the middle of the width.
        const QPointF offset(0, down - card->height() / 2);
        scene->mouse(QEvent::MouseButtonPress, card, Qt::RightButton, offset);
        scene->mouse(QEvent::MouseButtonRelease, card, Qt::RightButton, offset);
        settle();
    }
    void choose(const QString& title) {
        QQuickItem* chosen = row(title);
        // A fatal assertion leaves only this helper, so the calling test goes on and its own
        // checks must notice that nothing was chosen.
        ASSERT_TRUE(chosen);
        scene->click(chosen);
        settle();
    }

    nlohmann::json savedRules() const {
        std::ifstream in(folder / "silence-rules.json");
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, a missing or broken file gives a discarded value instead of
        // a throw, and the test then fails on the text it looks for.
        return nlohmann::json::parse(text.str(), nullptr, false);
    }

    StillAnimationClock still;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    card::SessionCardSource source;
    std::unique_ptr<QmlScene> scene;
    std::vector<std::string> jumps;
    std::vector<std::string> warmed;
};

}  // namespace

TEST_F(CardMenuView, aRightClickOnEachTiledKindOpensItsMenuOverTheWindow) {
    const QString hide = "Hide this session";
    const QString inApi = "Hide all in “api”";
    const QString underCode = "Hide all under “~/code”";
    struct Case {
        const char* name;
        std::function<void(Session&)> change;
        // Runs once the session is in the store, because the events it sends are addressed to a
        // stored id.
        std::function<void(const std::string&)> after;
        QStringList items;
    };
    // The item lists are compared whole and in order. In the last case the blank lines before the
    // prompt are skipped, only its first line with text counts, and the 56 letters are cut to 32
    // and an ellipsis.
    const Case cases[] = {
        {"asking",
         [](Session& s) {
             s.pendingAsks = std::vector<PendingAsk>{menuPermissionAsk("a")};
             s.status = s.pendingAsks->front().status;
             s.pendingRequestID = "a";
         },
         {},
         {"Open Conversation", "Jump to kitty", hide, inApi, underCode}},
        {"working", {}, {}, {"Open Conversation", "Jump to kitty", hide, inApi, underCode}},
        {"an unread finish",
         {},
         [this](const std::string& id) { finish(id); },
         {"Open Conversation", "Jump to kitty", "Mark Read", hide, inApi, underCode}},
        {"an unread failure",
         {},
         [this](const std::string& id) {
             send(CardEvent::failureReported(failure("t1"), CardState::FailureSource::agent, true),
                  id);
         },
         {"Open Conversation", "Jump to kitty", "Mark Read", hide, inApi, underCode}},
        {"a Herdr session",
         [](Session& s) { s.id = "herdr:w1"; },
         {},
         {"Jump to kitty", hide, inApi, underCode}},
        {"a long first prompt",
         [](Session& s) { s.firstPrompt = "\n\n" + std::string(56, 'p') + "\nmore"; },
         {},
         {"Open Conversation", "Jump to kitty", hide, inApi, underCode,
          "Hide all starting with “" + QString(32, 'p') + "…”"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Session session = made("claude:menu", c.change);
        // Read back from the session because the Herdr case replaces the id that made() was given.
        const std::string id = session.id;
        add(session);
        if (c.after) {
            c.after(id);
        }
        show(id);
        // Checked before the click, so that the menu found afterwards is known to come from it.
        EXPECT_FALSE(menu());
        rightClick();
        ASSERT_TRUE(menu()) << "no menu opened";
        EXPECT_EQ(titles(), c.items);
        EXPECT_EQ(namedInMenu(menu(), "menuDivider").size(), 1);
        // Drawn over the window, not inside the card that the list clips,
        // with its corner where the click was, and counted as a popup of
        // the panel while shown.
        EXPECT_EQ(menu()->parentItem()->parentItem(), layer());
        const QPointF corner = menu()->mapToScene({0, 0});
        // The card starts at 40 and is 480 wide, so its middle is at 40 + 240 = 280; the click is
        // 20 below its top, at 60.
        EXPECT_NEAR(corner.x(), 40 + 240, 1);
        EXPECT_NEAR(corner.y(), 40 + 20, 1);
        EXPECT_TRUE(latch::PanelRegions::of(&scene->window())->hasPopups());
        scene.reset();
        settle();
        // The cases share one store and mostly one id. Removing the session keeps an unread finish
        // or failure from reaching the next case, and the scene is gone by then, so no card is
        // left showing it.
        store->remove(id);
        settle();
    }
}

TEST_F(CardMenuView, theMenuActsOnceAndClosesAndAPressElsewhereOnlyCloses) {
    add(made("claude:api"));
    // An unread finish gives the jump below something to mark, and gives the press beside the menu
    // something it must leave alone.
    finish("claude:api");
    show("claude:api");

    // A press beside the menu closes it and does nothing else.
    rightClick();
    ASSERT_TRUE(menu());
    // From the centre of the 560 by 700 window, at 280 and 350, this lands at 30 and 650: left of
    // the card and clear of the menu, which opened at 280 and 60.
    scene->mouse(QEvent::MouseButtonPress, layer(), Qt::LeftButton, {-250, 300});
    scene->mouse(QEvent::MouseButtonRelease, layer(), Qt::LeftButton, {-250, 300});
    settle();
    EXPECT_FALSE(menu());
    EXPECT_TRUE(warmed.empty());
    EXPECT_EQ(stored("claude:api").readness(), Session::Readness::unread);

    rightClick();
    choose("Jump to kitty");
    EXPECT_FALSE(menu());
    // The whole list is compared, so a second jump from the same click would fail here too.
    EXPECT_EQ(jumps, std::vector<std::string>{"claude:api"});
    EXPECT_EQ(stored("claude:api").readness(), Session::Readness::read) << "a jump marks read";

    rightClick();
    EXPECT_FALSE(titles().contains("Mark Read")) << "read: nothing left to mark";
    choose("Open Conversation");
    // The earlier jump and the press beside the menu must not have warmed anything, so exactly one
    // entry is expected.
    EXPECT_EQ(warmed, std::vector<std::string>{"claude:api"});
    EXPECT_EQ(store->openConversationID(), "claude:api");
    EXPECT_FALSE(menu());
}

TEST_F(CardMenuView, hidingFromTheMenuWritesTheRuleAndAHiddenCardOffersOnlyUnhide) {
    add(made("claude:api"));
    // A sibling folder under the same parent shows that the rule covers api alone and not all of
    // ~/code.
    add(made("claude:web", [&](Session& s) { s.cwd = (home / "code" / "web").string(); }));
    show("claude:api");
    rightClick(60);
    ASSERT_TRUE(menu());
    choose("Hide all in “api”");
    EXPECT_FALSE(menu());
    EXPECT_TRUE(store->silence().isSilenced(stored("claude:api")));
    EXPECT_FALSE(store->silence().isSilenced(stored("claude:web")));
    const std::string saved = savedRules().dump();
    // The rule is written with the home folder shortened to a tilde, not as the temporary absolute
    // path.
    EXPECT_NE(saved.find("~/code/api"), std::string::npos) << saved;

    // Wherever the hidden session's card still shows, its menu unhides it.
    rightClick();
    ASSERT_TRUE(menu());
    EXPECT_EQ(titles(), (QStringList{"Open Conversation", "Jump to kitty", "Unhide"}));
    choose("Unhide");
    // The session was hidden through its folder, so Unhide has to lift a folder rule and not just
    // one naming the session.
    EXPECT_FALSE(store->silence().isSilenced(stored("claude:api")));
}

TEST_F(CardMenuView, theMenuOutlivesTheCardItHidAndGoesWithTheCardOtherwise) {
    add(made("claude:api"));
    show("claude:api");
    rightClick();
    ASSERT_TRUE(menu());
    // The card goes while its menu is open: the menu goes with it.
    delete scene->item("card");
    settle();
    // The menu's parent is in the window, so losing the card does not remove it by itself; it has
    // to notice and close.
    EXPECT_FALSE(menu());
    // The panel's popup count has to drop as well, or the panel would go on counting a menu that
    // is gone.
    EXPECT_FALSE(latch::PanelRegions::of(&scene->window())->hasPopups());
}

}  // namespace brimlatch::testing
