// The plan card and the next-step card in their places in a session's card,
// drawn offscreen over a real store and dispatcher with a recording resolver
// on the virtual clock: a plan that replaces an answered request is armed
// and takes no press until its arming ends, then approves with its own
// request id; a finished turn's next-step box shows its answer form.
#include <gtest/gtest.h>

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
#include "tests/UI/Requests/RequestCardFixture.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

namespace brimlatch::testing {
namespace {

using card::SessionCardModel;
using Control = ActionDispatcher::Control;
using std::chrono::milliseconds;

// Builds one live permission ask. A given tool detail makes it an ExitPlanMode request, no detail
// a Bash one, so slotAsk("a", "Run make") is a plain command and slotAsk("p", ..., plan) a plan.
PendingAsk slotAsk(const std::string& id, const std::string& summary,
                   std::optional<ToolDetail> tool = std::nullopt) {
    PendingAsk made;
    made.id = id;
    // Braced initialisers run left to right, so the tool name is chosen before tool is moved from.
    made.status = SessionStatus::needsPermission(
        PermissionRequest{tool ? "ExitPlanMode" : "Bash", summary, std::move(tool), false});
    made.isLive = true;
    return made;
}

/// The one shown item of that name below `root`.
QQuickItem* shownItem(QQuickItem* root, const QString& name) {
    // isVisible() also counts hidden parents, so a match inside a hidden slot is passed over. With
    // several visible matches the last one wins without a complaint; with none the expectation
    // fails but the test goes on with a null pointer.
    QQuickItem* found = nullptr;
    for (QQuickItem* item : treeItems(root, name)) {
        if (item->isVisible())
            found = item;
    }
    EXPECT_NE(found, nullptr) << "no shown item named " << name.toStdString();
    return found;
}

// Each test puts one session in the store, draws its card with show(), then reads items by name
// and presses them. A press travels through the card to the static ActionDispatcher and ends in
// the resolver, whose recorded calls are what the tests check. Time passes only through
// world.advance().
class CardSlots : public ::testing::Test {
  protected:
    CardSlots() {
        latch::Figtree::load(figtreeTestFolder());
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        ActionDispatcher::setStore(storeHandle);
        ActionDispatcher::registerResolver("claude", resolver);
        source.setStore(&world.store);
        source.setFeedback(feedback);
    }
    // The scene goes first, so no card is left bound to the dispatcher when its static state is
    // cleared for the next test.
    ~CardSlots() override {
        scene.reset();
        ActionDispatcher::reset();
    }

    // Stores the session and lets the change reach the card before returning: the actor's queued
    // work runs first, then the scene settles. A check made between the two could still see the
    // old card.
    void put(Session session) {
        session.card.reset();
        session.terminal.tty = "pts/1";
        session.startedAt = currentDate();
        world.store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        world.actor.runPending();
        QmlScene::settle();
    }
    // The first ask sets both the status and the pending request id, so asks must not be empty.
    // The session is rebuilt from scratch under one fixed id, and a second call therefore replaces
    // the earlier asks instead of adding to them.
    void asking(std::vector<PendingAsk> asks) {
        Session session;
        session.id = "claude:slots";
        session.cwd = "/work/slots";
        session.status = asks.front().status;
        session.pendingRequestID = asks.front().id;
        session.pendingAsks = asks;
        put(std::move(session));
    }
    void show() {
        scene = std::make_unique<QmlScene>(
            "Brimlatch.Card",
            "Item { width: 700; height: 800; Latch.panelContentWidth: 700\n"
            "SessionRowView { objectName: \"card\"; width: 660\n"
            " entry: ({ id: \"claude:slots\", title: \"slots\", brand: \"claude\", rowState: 0,"
            " stateLabel: \"\", stateWords: \"\" }) } }");
        // The source is handed over once the scene exists, as the QML text cannot name a C++
        // object; the card is bound to the stored session only after this.
        scene->item("card")->setProperty("source", QVariant::fromValue(&source));
        QmlScene::settle();
    }
    QQuickItem* item(const char* name) {
        return shownItem(scene->item("card"), QString::fromLatin1(name));
    }
    SessionCardModel* model() {
        return scene->item("card")->property("card").value<SessionCardModel*>();
    }
    // Runs the actor after the click so that an answer has reached the resolver by the time the
    // caller counts its calls.
    void press(QQuickItem* at) {
        scene->click(at);
        world.actor.runPending();
        QmlScene::settle();
    }

    StillAnimationClock still;
    // Declared before source and scene, which point into its store: members are destroyed in
    // reverse order, so the store outlives both.
    ViewModelWorld world;
    // The dispatcher keeps the store weakly: the cards read it through it.
    std::shared_ptr<SessionStore> storeHandle{&world.store, [](SessionStore*) {}};
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    card::SessionCardSource source;
    std::unique_ptr<QmlScene> scene;
};

}  // namespace

TEST_F(CardSlots, aPlanThatReplacesAnAnsweredRequestIsArmedThenApprovesItsOwnRequest) {
    const ToolDetail plan(ToolDetail::Plan{"# Plan\n1. Build\n2. Ship"});
    asking({slotAsk("a", "Run make"), slotAsk("p", "Review the plan", plan)});
    show();
    // Answers "a", the first ask, which leaves the plan "p" as its successor.
    press(item("allowButton"));
    ASSERT_EQ(resolver->calls.size(), 1u);
    asking({slotAsk("p", "Review the plan", plan)});
    // 700 ms takes the card past the answered request to the armed plan; the further 640 ms below
    // end the arming.
    world.advance(milliseconds(700));
    QmlScene::settle();

    ASSERT_TRUE(model()->isArmed());
    QQuickItem* card = item("planCardSlot");
    ASSERT_TRUE(card);
    EXPECT_TRUE(treeItem(card, "planText")->property("text").toString().contains("Build"));
    EXPECT_DOUBLE_EQ(item("approveCapsule")->opacity(), 0.42);
    // Both halves of the capsule are tried while armed, and the count must stay at the one call
    // made for "a".
    press(item("approveButton"));
    press(item("approveMenuButton"));
    EXPECT_EQ(resolver->calls.size(), 1u) << "a press meant for the answered request approved";

    world.advance(milliseconds(640));
    QmlScene::settle();
    EXPECT_FALSE(model()->isArmed());
    EXPECT_DOUBLE_EQ(item("approveCapsule")->opacity(), 1);
    press(item("approveButton"));
    ASSERT_EQ(resolver->calls.size(), 2u);
    // Index 0 is still the answer to "a", so index 1 is the plan's, and it must carry "p" and not
    // the id answered before.
    EXPECT_EQ(resolver->calls[1].control, Control::approvePlan());
    EXPECT_EQ(resolver->calls[1].requestID, "p");
}

TEST_F(CardSlots, aFinishedTurnsNextStepBoxShowsItsAnswerForm) {
    Session session;
    session.id = "claude:slots";
    session.cwd = "/work/slots";
    // A finished turn has no pending asks, so the next-step box is the one thing the card can ask
    // about.
    session.status = SessionStatus::done("Fixed it");
    NextStepBox box;
    box.id = "box";
    box.recap = "Fixed it";
    box.ask = "Open a pull request?";
    box.actions = {NextStepBox::Action::app("create_pr")};
    session.nextStep = box;
    put(std::move(session));
    show();
    EXPECT_EQ(model()->request(), SessionCardModel::Request::NextStep);
    ASSERT_TRUE(item("nextStepCardSlot"));
    EXPECT_TRUE(item("answerInClaude"));
    // The label is made from the action's key: "create_pr" is drawn as "Create PR in Claude".
    EXPECT_EQ(item("appAction")->property("label").toString(), "Create PR in Claude");
}

}  // namespace brimlatch::testing
