// A session's card drawn offscreen over a real store, answer feedback and
// dispatcher (with a recording resolver), on the virtual clock: presses on
// its permission controls answer the shown request, an armed request takes
// no press, the Allow menu offers the wider grants, the dock's note field,
// the cover list, and a status text whose image tag never loads.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/Figtree.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;
using brimlatch::card::SessionCardModel;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

namespace {

// Stands at the end of the dispatch path. It keeps the control and the request id in call order,
// leaves out the session id, and reports each decision as resolved, so the card goes on as after a
// successful answer.
class AnsweringResolver : public DecisionResolver {
  public:
    std::vector<std::pair<Control, std::optional<std::string>>> calls;
    ActionDispatcher::DecisionOutcome resolveDecision(
        const Control& control, const std::string&,
        const std::optional<std::string>& requestID) override {
        calls.emplace_back(control, requestID);
        return ActionDispatcher::DecisionOutcome::resolved;
    }
    void userIsLookingAtHost(const std::string&) override {}
};

// The request is named Bash whatever detail is passed; tool changes only what the card can show
// below the summary.
PendingAsk ask(const std::string& id, const std::string& summary,
               std::optional<ToolDetail> tool = std::nullopt) {
    PendingAsk made;
    made.id = id;
    made.status = SessionStatus::needsPermission(PermissionRequest{"Bash", summary, tool, true});
    made.isLive = true;
    return made;
}

// Collects matches in tree order, a parent before its descendants, hidden items included. The root
// itself is not tested.
QList<QQuickItem*> named(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        // The search goes on below a match too, so items of the same name nested in each other are
        // all found.
        found.append(named(child, name));
    }
    return found;
}

/// The one shown item of that name.
QQuickItem* shown(QQuickItem* root, const QString& name) {
    // Stricter than taking the first match: a second visible item of the name fails the test, so a
    // view drawn twice is noticed. Neither expectation stops the test, and null comes back when
    // nothing is shown.
    QQuickItem* found = nullptr;
    for (QQuickItem* item : named(root, name)) {
        if (item->isVisible()) {
            EXPECT_EQ(found, nullptr) << "two shown items named " << name.toStdString();
            found = item;
        }
    }
    EXPECT_NE(found, nullptr) << "no shown item named " << name.toStdString();
    return found;
}

// Tests feed asks in with asking(), draw the card with show() and press its items; the resolver's
// calls tell what was answered. Two clocks are in play: world.advance() moves the timers for
// receipts and arming, still.move() moves the animations, so a test can stop a slide halfway while
// the model stands still.
class CardView : public ::testing::Test {
  protected:
    CardView() {
        latch::Figtree::load(figtreeTestFolder());
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        // The deleter is empty because world owns the store as a plain member.
        ActionDispatcher::setStore(std::shared_ptr<SessionStore>(&world.store, [](auto*) {}));
        ActionDispatcher::registerResolver("claude", resolver);
        source.setStore(&world.store);
        source.setFeedback(feedback);
    }
    ~CardView() override {
        // Takes the card down before the dispatcher's static state is cleared, so nothing on
        // screen still uses it.
        scene.reset();
        ActionDispatcher::reset();
    }

    // Replaces the asks of a session. One already in the store is copied and keeps its other
    // fields, such as its start time, so the card sees the same session change and not a new one
    // arrive.
    void asking(std::vector<PendingAsk> asks, const std::string& id = "claude:one") {
        Session session;
        if (auto found = world.store.sessions().find(id); found != world.store.sessions().end()) {
            session = found->second;
        } else {
            session.id = id;
            session.cwd = "/work/one";
            session.terminal.tty = "pts/1";
            session.startedAt = currentDate();
        }
        session.card.reset();
        // The front ask gives the status and the pending id. With no asks the session is merely
        // working, and both optional fields are unset rather than left holding an empty value.
        session.status = asks.empty() ? SessionStatus::working() : asks.front().status;
        session.pendingRequestID =
            asks.empty() ? std::nullopt : std::optional<std::string>(asks.front().id);
        session.pendingAsks =
            asks.empty() ? std::nullopt : std::optional<std::vector<PendingAsk>>(asks);
        world.store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        // The queued work has to run before the scene settles, or the card would be laid out from
        // the asks it had before.
        world.actor.runPending();
        QmlScene::settle();
    }

    /// The card of "claude:one" in a 560-point list, in `presentation`.
    void show(int presentation = 0) {
        scene = std::make_unique<QmlScene>(
            "Brimlatch.Card",
            "Item { width: 600; height: 700; Latch.panelContentWidth: 600\n"
            "SessionRowView { objectName: \"card\"; width: 560; presentation: " +
                QByteArray::number(presentation) +
                "\n entry: ({ id: \"claude:one\", title: \"one\", brand: \"claude\", rowState: 0,"
                " stateLabel: \"\", stateWords: \"\" }) } }");
        // Set after loading, since the QML text cannot refer to a C++ object. Until then the card
        // has nothing to look its entry's id up in.
        card()->setProperty("source", QVariant::fromValue(&source));
        QmlScene::settle();
    }

    QQuickItem* card() { return scene->item("card"); }
    // The model belongs to the card item, so it can be asked for only after show().
    SessionCardModel* model() { return card()->property("card").value<SessionCardModel*>(); }
    QQuickItem* item(const char* name) { return shown(card(), QString::fromLatin1(name)); }
    // Sends press and release as separate events, then runs the actor, so that calls made by the
    // press are recorded when this returns.
    void press(QQuickItem* at, QPointF offset = {}) {
        scene->mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, offset);
        scene->mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, offset);
        world.actor.runPending();
        QmlScene::settle();
    }

    StillAnimationClock still;
    // Comes before source and scene so that it is destroyed after them; both reach into its store.
    ViewModelWorld world;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<AnsweringResolver> resolver = std::make_shared<AnsweringResolver>();
    card::SessionCardSource source;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(CardView, allowAnswersTheShownAskThenAnArmedSuccessorTakesNoPress) {
    // "b" waits behind "a" from the start, which makes it the successor once "a" is answered.
    asking({ask("a", "Run make"), ask("b", "Run ls")});
    show();
    EXPECT_TRUE(item("askBadge"));
    EXPECT_EQ(item("askBadge")->property("word").toString(), "Needs you");
    press(item("allowButton"));
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].first, Control::approve(Scope::once));
    // The id shows that the press answered the ask on screen and not the one waiting.
    EXPECT_EQ(resolver->calls[0].second, "a");

    // The answered request stays, dimmed, under its receipt.
    asking({ask("b", "Run ls")});
    EXPECT_EQ(item("receiptChip")->property("text").toString(), "Allowed · Run make");
    EXPECT_DOUBLE_EQ(item("statusText")->property("currentItem").value<QQuickItem*>()->opacity(),
                     0.38);

    // After 700 ms the receipt has given way to "b", which is now armed. The 640 ms further down
    // end the arming, and the same button then answers "b".
    world.advance(700ms);
    QmlScene::settle();
    ASSERT_TRUE(model()->isArmed());
    EXPECT_DOUBLE_EQ(item("answerRow")->opacity(), 0.42);
    EXPECT_TRUE(item("armBar"));
    press(item("allowButton"));
    EXPECT_EQ(resolver->calls.size(), 1u) << "a press while armed reached the dispatcher";

    world.advance(640ms);
    QmlScene::settle();
    // Uses named() because item() would fail the test for an item that is rightly gone.
    EXPECT_TRUE(named(card(), "armBar").isEmpty());
    press(item("allowButton"));
    ASSERT_EQ(resolver->calls.size(), 2u);
    EXPECT_EQ(resolver->calls[1].second, "b");
}

TEST_F(CardView, anAnsweredRequestLeavesWithItsOwnWordsWhileTheNextSlidesIn) {
    // Gives each ask its command twice, as "Run make" in the summary and as "make" in the tool
    // detail, so both areas of the card can be told apart by their words.
    auto bash = [](const char* id, const char* command) {
        return ask(id, std::string("Run ") + command,
                   ToolDetail{ToolDetail::Bash{command, std::nullopt, false}});
    };
    asking({bash("a", "make"), bash("b", "ls")});
    show();
    // The views of the ask area, each with what it shows: the status text's
    // words or the command, and where it stands.
    struct View {
        QString words;
        double x;
        double opacity;
    };
    // Reads the direct children of an area afresh on each call, as views come and go between the
    // steps.
    auto views = [&](const char* area) {
        std::vector<View> found;
        for (QQuickItem* view : item(area)->childItems()) {
            const QVariantMap value = view->property("value").toMap();
            // Children without a value map are not request views, so they must not count.
            if (value.isEmpty()) {
                continue;
            }
            QString words = value["richText"].toString();
            // A command view holds its words in a codeText item, which takes precedence over the
            // rich text; a status view has none and keeps its rich text.
            for (QQuickItem* code : named(view, "codeText")) {
                words = code->property("text").toString();
            }
            found.push_back({words, view->x(), view->opacity()});
        }
        return found;
    };
    ASSERT_EQ(views("statusText").size(), 1u);
    ASSERT_EQ(views("toolDetail").size(), 1u);
    EXPECT_EQ(views("toolDetail")[0].words, "make");

    press(item("allowButton"));
    asking({bash("b", "ls")});
    world.advance(700ms);
    QmlScene::settle();
    for (const char* area : {"statusText", "toolDetail"}) {
        auto now = views(area);
        // Stops the test before the indexing below when a view is missing.
        ASSERT_EQ(now.size(), 2u) << area << ": the answered view and the next";
        EXPECT_TRUE(now[0].words.contains("make")) << area << " " << now[0].words.toStdString();
        EXPECT_TRUE(now[1].words.contains("ls")) << area << " " << now[1].words.toStdString();
        // The next view is already there but parked 26 to the right and fully transparent; nothing
        // moves until the animation clock does.
        EXPECT_EQ(now[1].x, 26) << area;
        EXPECT_EQ(now[1].opacity, 0) << area;
    }
    // At 150 ms the slide is caught in its first part: the old view has moved left of 0 while the
    // new one still stands at 26.
    still.move(150);
    QmlScene::settle();
    for (const char* area : {"statusText", "toolDetail"}) {
        auto now = views(area);
        ASSERT_EQ(now.size(), 2u) << area;
        EXPECT_LT(now[0].x, 0) << area << ": the answered one leaves to the left";
        EXPECT_TRUE(now[0].words.contains("make")) << area << ": with its own words";
        EXPECT_EQ(now[1].x, 26) << area << ": the next waits for it";
    }
    // 650 ms in total is past the end of both parts, so the new view stands at 0 with full
    // opacity.
    still.move(500);
    QmlScene::settle();
    // Deferred deletes are delivered by hand, or the view that has left could still be counted
    // among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* area : {"statusText", "toolDetail"}) {
        auto now = views(area);
        ASSERT_EQ(now.size(), 1u) << area;
        EXPECT_TRUE(now[0].words.contains("ls")) << area;
        EXPECT_EQ(now[0].x, 0) << area;
        EXPECT_EQ(now[0].opacity, 1) << area;
    }

    // A new ask that no answer handed over to takes the place at once.
    world.advance(640ms);
    asking({bash("c", "pwd")});
    for (const char* area : {"statusText", "toolDetail"}) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto now = views(area);
        ASSERT_EQ(now.size(), 1u) << area;
        EXPECT_TRUE(now[0].words.contains("pwd")) << area;
        // The animation clock has not been moved since "c" arrived, so standing at 0 means there
        // was no slide.
        EXPECT_EQ(now[0].x, 0) << area;
    }
}

TEST_F(CardView, theAllowMenuOffersTheSessionGrantAndAlwaysAllow) {
    asking({ask("a", "Run make"), ask("o1", "Run ls"), ask("o2", "Run pwd")});
    show();
    // The menu is searched for from the window's root, because it does not stay below the card
    // once it is open.
    auto* window = scene->window().contentItem();
    EXPECT_TRUE(named(window, "allowMenu").size() == 2 &&
                !named(window, "allowMenu")[0]->isVisible());
    press(item("allowMenuButton"));
    // Open, the menu is drawn over everything else of the window.
    auto* menu = shown(window, "allowMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parentItem(), window);
    // Scene coordinates are needed here, as menu and button have different parents. The menu must
    // open below its button.
    EXPECT_GT(menu->mapToScene({0, 0}).y(), item("allowMenuButton")->mapToScene({0, 0}).y());
    auto* session = shown(menu, "allowForSession");
    EXPECT_TRUE(shown(menu, "allowAlways"));
    // Three asks less the one shown leave "o1" and "o2", hence the 2.
    EXPECT_EQ(shown(session, "menuSubtitle")->property("text").toString(),
              "Also allows the 2 waiting");
    press(session);
    EXPECT_FALSE(menu->isVisible());
    // One press makes three calls: "a" gets the session grant first, then the two waiting asks are
    // answered in their order.
    ASSERT_EQ(resolver->calls.size(), 3u) << resolver->calls[0].first.rendering();
    EXPECT_EQ(resolver->calls[0].first, Control::approve(Scope::session));
    EXPECT_EQ(resolver->calls[1].second, "o1");
    EXPECT_EQ(resolver->calls[2].second, "o2");
}

TEST_F(CardView, theDockOffersTheNoteWhoseBlankFormCannotBeSent) {
    asking({ask("a", "Run make")});
    show(static_cast<int>(SessionCardModel::Presentation::Dock));
    EXPECT_EQ(item("keyHint")->property("text").toString(), "Allow Ctrl+↩ · Deny Ctrl+⌫");
    press(item("denyNoteButton"));
    // Keeps the pointer, so the same button is seen going from disabled to enabled as the note
    // changes.
    auto* send = item("denyNoteSend");
    EXPECT_FALSE(send->isEnabled()) << "a blank note";
    // Spaces on both sides show that the note is trimmed: "  why not  " is sent as "why not".
    model()->setDenyNote("  why not  ");
    QmlScene::settle();
    EXPECT_TRUE(send->isEnabled());
    press(send);
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].first, Control::denyWithMessage("why not"));
    EXPECT_TRUE(item("receiptChip"));
}

TEST_F(CardView, theCoverListNamesWhatABulkAllowWouldAnswer) {
    // Differs from the other asks in having an agent and in being asked again, the two things the
    // name column has to show.
    PendingAsk helper = ask("b", "Run ls");
    helper.agentName = "Explore";
    helper.askedAgain = true;
    asking({ask("a", "Run make"), helper,
            ask("c", "Write", ToolDetail::Bash{"rm -rf build\nmake", std::nullopt, false})});
    show();
    // Opens the list through the model, with the ids a bulk allow would cover, so no grant is made
    // before the confirm press.
    model()->setCoverIDs(std::vector<std::string>{"a", "b", "c"});
    QmlScene::settle();
    EXPECT_EQ(item("coverTitle")->property("text").toString(), "Allow these 3?");
    const auto whos = named(card(), "coverWho");
    ASSERT_EQ(whos.size(), 3);
    // An ask without an agent name is credited to the main thread.
    EXPECT_EQ(whos[0]->property("text").toString(), "main thread");
    // The agent name "Explore" is drawn as "Explorer", and a repeated ask gets "again" after the
    // dot.
    EXPECT_EQ(whos[1]->property("text").toString(), "Explorer · again");
    // Of a command with several lines only the first is listed, with an ellipsis for the rest: "rm
    // -rf build\nmake" becomes "rm -rf build …". The command is preferred to the summary "Write".
    EXPECT_EQ(named(card(), "coverWhat")[2]->property("text").toString(), "rm -rf build …");
    press(item("coverConfirm"));
    EXPECT_EQ(resolver->calls.size(), 3u);
}

TEST_F(CardView, anImageTagInASummaryIsTextAndNothingIsFetched) {
    // A listener stands where the tag points; nothing may connect to it.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the system pick a free one; getsockname() then reads it
    // back for the URL.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections into this backlog by itself, so a fetch during the loop
    // below would be waiting for the later accept().
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    asking({ask("a", "<img src=\"" + url + "\"> **ok**")});
    show();
    // Forces a real frame, since an image might be requested only when the text is laid out and
    // drawn.
    scene->window().grabWindow();
    // Gives a fetch about 100 ms, 20 turns of 5 ms, to be started and to connect.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
        ::usleep(5000);
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(accepted, 0) << "the status text fetched its image";
    ::close(listener);

    // The tag reaches the layout only as escaped text; the emphasis is bold.
    const QString text = item("statusLabel")->property("text").toString();
    // The emphasis proves that the summary did go through the markup step, so the escaped tag is
    // not just plain text shown untouched.
    EXPECT_TRUE(text.contains("<b>ok</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("&lt;img")) << text.toStdString();
    EXPECT_FALSE(text.contains("<img")) << text.toStdString();
}

}  // namespace

namespace {

TEST_F(CardView, theSlotsHoldTheClusterTheBulkButtonsAndTheQuestionForm) {
    asking({ask("a", "Run make"), ask("b", "Run ls"), ask("c", "Run pwd")});
    show();
    EXPECT_EQ(item("pagerText")->property("text").toString(), "1 of 3");
    EXPECT_EQ(item("bulkDeny")->property("label").toString(), "Deny all 3");
    // On a regular panel they stand at the end of the answer row.
    scene->window().grabWindow();
    const QRectF row =
        item("answerRow")
            ->mapRectToScene(QRectF(0, 0, item("answerRow")->width(), item("answerRow")->height()));
    QQuickItem* bulkAllow = item("bulkAllow");
    const double allowEnd = bulkAllow->mapToScene({bulkAllow->width(), 0}).x();
    // Compares the right edges in scene coordinates, with half a point allowed for rounding.
    EXPECT_NEAR(allowEnd, row.right(), 0.5);
    EXPECT_LT(item("bulkDeny")->mapToScene({0, 0}).x(), bulkAllow->mapToScene({0, 0}).x());
    press(item("nextRequest"));
    // Turning the page moves to "b" without answering anything, so all three asks are still
    // pending for the bulk press.
    EXPECT_EQ(model()->shownAskID(), "b");
    EXPECT_FALSE(model()->isArmed()) << "a page the user turned is not armed";
    press(item("bulkDeny"));
    // Deny all covers every pending ask, "a" included, although "b" is the one on screen.
    EXPECT_EQ(resolver->calls.size(), 3u);

    PendingAsk question;
    question.id = "q";
    AgentQuestion asked;
    asked.question = "Which deployment target?";
    asked.options = {
        {"Production", std::nullopt}, {"Staging", std::nullopt}, {"Local only", std::nullopt}};
    question.status = SessionStatus::waitingForInput(AgentInquiry{{asked}, std::nullopt});
    question.isLive = true;
    // Cleared so that the counts below are about the question alone.
    resolver->calls.clear();
    // Two seconds let the timers started by the bulk answer run out before the question arrives.
    world.advance(2s);
    asking({question}, "claude:one");
    // It took the place of the request on screen: armed, it swallows a press.
    ASSERT_TRUE(model()->isArmed());
    // Any row will do here, as none may react while the card is armed.
    press(named(card(), "optionRow").value(0));
    EXPECT_TRUE(resolver->calls.empty());
    world.advance(640ms);
    QmlScene::settle();
    auto rows = named(card(), "optionRow");
    ASSERT_EQ(rows.size(), 3);
    // Tree order need not be the order on screen, so the rows are sorted from top to bottom before
    // one is picked by position.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    press(rows[1]);
    ASSERT_EQ(resolver->calls.size(), 1u);
    // Options count from 0, so the second row, Staging, is answer 1. A single press on it sends
    // the answer.
    EXPECT_EQ(resolver->calls[0].first, Control::answer({{1}}));
    EXPECT_EQ(resolver->calls[0].second, "q");
}

}  // namespace
