// The next-step card on a real store, a recording jump and an in-memory
// bridge: what it shows off and on the bridge, a reply sent as a prompt and
// shown as sent until that very command fails or a new box comes, a refused
// prompt, and the read marks each button leaves.
#include <gtest/gtest.h>
#include <QQmlProperty>

#include "UI/Bridge/BridgeUIState.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/Requests/NextStepCardModel.hpp"
#include "tests/Support/FakeBridgeHub.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/RequestCardFixture.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using latch::Palette;
using requests::NextStepCardModel;

namespace {

// The recap is fixed, as no test here depends on it. The id matters: it tells a new box from the
// one a reply was sent for.
NextStepBox box(const std::string& id, std::optional<std::string> ask,
                std::vector<NextStepBox::Action> actions) {
    NextStepBox made;
    made.id = id;
    made.recap = "Done with the change";
    made.ask = std::move(ask);
    made.actions = std::move(actions);
    return made;
}

// The first reply has the same label and text, while the other two differ. The tests use this to
// check when the text is drawn beside the label, and that the text is what gets sent.
std::vector<NextStepBox::Action> threeReplies() {
    return {NextStepBox::Action::reply("Ship it", "Ship it"),
            NextStepBox::Action::reply("Add tests", "Please add tests for the parser"),
            NextStepBox::Action::reply("Stop", "Stop here")};
}

/// Each test takes its own session, as the bridge's view state outlives cards.
class NextStepCardTest : public RequestCardFixture {
  protected:
    // Despite its name it takes any status, and one test passes a working session. Called again
    // for the same id, it gives the session a new box, which a card already on screen has to pick
    // up.
    void finish(const std::string& id, const NextStepBox& shown,
                SessionStatus status = SessionStatus::done("Finished")) {
        Session made;
        made.id = id;
        made.agent = AgentKind::claudeCode;
        made.cwd = "/work/app";
        made.status = std::move(status);
        made.nextStep = shown;
        add(std::move(made));
    }

    void showCard(const std::string& id) {
        scene = std::make_unique<QmlScene>("Brimlatch.Requests", QByteArray(R"(
Item {
    width: 600; height: 400
    NextStepCard {
        objectName: "card"
        width: parent.width
        sessionID: ")") + QByteArray::fromStdString(id) + R"("
        sessionSignal: LatchPalette.amber
    }
}
)");
        // A failed assert leaves this function but not the test that called it, and `model` is
        // then not updated.
        ASSERT_TRUE(scene->root());
        // The model comes from the card in the scene just built, so it must not be used after a
        // later showCard() has replaced that scene.
        model = scene->item("card")->property("model").value<NextStepCardModel*>();
        QmlScene::settle();
    }

    // y() is relative to the parent, which is enough here because the rows are stacked in one
    // column. The list is built anew at each call, as rows come and go when a reply is sent.
    QList<QQuickItem*> rows() {
        QList<QQuickItem*> found;
        for (QQuickItem* row : treeItems(scene->root(), "replyRow"))
            if (row->isVisible())
                found << row;
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return found;
    }
    bool shows(const char* name) {
        for (QQuickItem* item : treeItems(scene->root(), QString::fromLatin1(name)))
            if (item->isVisible())
                return true;
        return false;
    }
    QString chipText() {
        return scene->item("sentChip")
            ->findChild<QQuickItem*>("chipText")
            ->property("text")
            .toString();
    }

    // Makes the session live on a fake hub and installs that hub for the code under test. The
    // tests call it before showCard(), so the card starts out bridged, and keep the result to read
    // the commands it received.
    std::shared_ptr<FakeBridgeHub> bridged(const std::string& id) {
        auto hub = std::make_shared<FakeBridgeHub>();
        hub->setLive(id, true);
        BridgeHub::install(hub);
        return hub;
    }

    std::unique_ptr<QmlScene> scene;
    NextStepCardModel* model = nullptr;
};

}  // namespace

// With no bridge a reply cannot be sent from here, so the card offers to answer in the app, to run
// the app action there, and to mark the session read.
TEST_F(NextStepCardTest, unbridgedAnAskWithoutRepliesOffersToAnswerInClaude) {
    const std::string id = "claude:ns-unbridged";
    finish(id, box("b1", "Open a *pull request*?", {NextStepBox::Action::app("commit")}));
    showCard(id);
    EXPECT_TRUE(shows("nextStepAsk"));
    EXPECT_EQ(scene->item("nextStepAskText")->property("text").toString(), "Open a pull request?")
        << "inline markdown is styled, not shown";
    EXPECT_EQ(model->signalColour(), Palette::iris()) << "finished and unread";
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(shows("answerInClaude"));
    auto* action = treeItem(scene->root(), "appAction");
    ASSERT_TRUE(action);
    // The action is given as "commit"; the words on the button are made from that name.
    EXPECT_EQ(action->property("label"), "Commit in Claude");
    EXPECT_TRUE(shows("markRead"));
    EXPECT_FALSE(shows("sentChip"));

    // A press on the action both jumps and marks the session read. The signal then turns from iris
    // to the read grey, and "markRead" disappears as there is nothing left to mark.
    scene->click(action);
    EXPECT_EQ(jumps, std::vector<std::string>{id});
    EXPECT_EQ(stored(id).readness(), Session::Readness::read) << "marked before the jump";
    EXPECT_EQ(model->signalColour(), NextStepCardModel::readGrey());
    EXPECT_FALSE(shows("markRead"));
}

// The three replies are still listed so that they can be read, but without an arrow or a press
// area. A click on a row must therefore leave no trace.
TEST_F(NextStepCardTest, unbridgedRepliesAreForReadingOnly) {
    const std::string id = "claude:ns-reading";
    finish(id, box("b1", std::nullopt, threeReplies()));
    showCard(id);
    ASSERT_EQ(rows().size(), 3);
    EXPECT_FALSE(shows("replyArrow"));
    EXPECT_FALSE(shows("replyPress"));
    scene->click(rows()[0]);
    EXPECT_FALSE(shows("sentChip"));
    EXPECT_TRUE(shows("answerInClaude"));
}

TEST_F(NextStepCardTest, bridgedRepliesAreSentAsPromptsAndShownAsSent) {
    const std::string id = "claude:ns-bridged";
    auto hub = bridged(id);
    finish(id, box("b1", "What next?", threeReplies()));
    showCard(id);
    auto shown = rows();
    ASSERT_EQ(shown.size(), 3);
    // Kept from before any press, because sending a reply marks the session read and that changes
    // the signal colour.
    const QColor signal = model->signalColour();
    for (int i = 0; i < 3; ++i) {
        auto* tile = shown[i]->findChild<QQuickItem*>("replyTile");
        const QColor border = QQmlProperty::read(tile, "border.color").value<QColor>();
        auto* arrow = shown[i]->findChild<QQuickItem*>("replyArrow");
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_EQ(shown[i]->findChild<QQuickItem*>("replyKey")->property("key").toString(),
                  QString::number(i + 1));
        // The first reply stands out with the signal colour, the others use the plain line and
        // text inks. rgb() leaves out the alpha, so the border's 0.35 is checked separately, with
        // a tolerance for rounding.
        if (i == 0) {
            EXPECT_EQ(border.rgb(), signal.rgb());
            EXPECT_NEAR(border.alphaF(), 0.35, 0.01);
            EXPECT_EQ(arrow->property("colour").value<QColor>(), signal);
        } else {
            EXPECT_EQ(border, latch::Ink::onDark(latch::Ink::Role::Line));
            EXPECT_EQ(arrow->property("colour").value<QColor>(),
                      latch::Ink::onDark(latch::Ink::Role::Text3));
        }
    }
    EXPECT_FALSE(shown[0]->findChild<QQuickItem*>("replyText")->isVisible())
        << "a reply whose text is its label shows the label alone";
    EXPECT_TRUE(shown[1]->findChild<QQuickItem*>("replyText")->isVisible());
    EXPECT_FALSE(shows("answerInClaude"));
    EXPECT_FALSE(shows("markRead"));

    scene->click(shown[0]);
    // The prompt is handed to the hub within the press, so the command can be read at once.
    ASSERT_EQ(hub->commands.size(), 1u);
    EXPECT_EQ(hub->commands[0].kind, BridgeHub::CommandKind::prompt);
    EXPECT_EQ(hub->commands[0].sessionID, id);
    EXPECT_EQ(hub->commands[0].text, "Ship it");
    EXPECT_TRUE(shows("sentChip"));
    EXPECT_EQ(chipText(), "Sent · Ship it");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(stored(id).readness(), Session::Readness::read);
    // The press is remembered outside the card, with two ids that decide how long it counts: the
    // command id is matched against receipts, and the box id against the box now shown.
    const auto press = BridgeUIState::shared().nextStepSent(id);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->commandID, hub->commands[0].id);
    EXPECT_EQ(press->boxID, "b1");

    // A later command's receipt leaves the chip; this command failing brings
    // the replies back.
    hub->setReceipt(id, {"n1-100", "failed", std::nullopt});
    QmlScene::settle();
    EXPECT_TRUE(shows("sentChip"));
    // "delivered" is a receipt for the right command but not a failure, so the chip stays. Of the
    // three receipts in this test, only the one with both this command's id and "failed" takes it
    // away.
    hub->setReceipt(id, {hub->commands[0].id, "delivered", std::nullopt});
    QmlScene::settle();
    EXPECT_TRUE(shows("sentChip"));
    hub->setReceipt(id, {hub->commands[0].id, "failed", std::nullopt});
    QmlScene::settle();
    EXPECT_FALSE(shows("sentChip"));
    EXPECT_EQ(rows().size(), 3);

    // Sent again, then a new box shows its own replies.
    scene->click(rows()[1]);
    // Here label and text differ: the hub gets the full text, while the chip names the reply by
    // its short label.
    EXPECT_EQ(hub->commands.back().text, "Please add tests for the parser");
    EXPECT_EQ(chipText(), "Sent · Add tests");
    // The remembered press belongs to b1. With b2 on the session it no longer applies, so the one
    // new reply is shown although the last command never failed.
    finish(id, box("b2", "And now?", {NextStepBox::Action::reply("Deploy", "Deploy")}));
    QmlScene::settle();
    EXPECT_FALSE(shows("sentChip"));
    EXPECT_EQ(rows().size(), 1);
}

// With a limit of 0 prompts a minute the hub turns the reply down. The card must then look as if
// nothing had been pressed: no chip, no remembered press, all replies still there and the session
// unread.
TEST_F(NextStepCardTest, aPromptTheHubRefusesRecordsNothing) {
    const std::string id = "claude:ns-limit";
    auto hub = bridged(id);
    hub->promptsPerMinute = 0;
    finish(id, box("b1", std::nullopt, threeReplies()));
    showCard(id);
    scene->click(rows()[0]);
    EXPECT_TRUE(hub->commands.empty());
    EXPECT_FALSE(BridgeUIState::shared().nextStepSent(id));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_FALSE(shows("sentChip"));
    EXPECT_EQ(stored(id).readness(), Session::Readness::unread);

    // A session gone from the bridge takes no prompt either.
    hub->promptsPerMinute = 6;
    // The limit was raised to 6 first, so that what stops the prompt this time is the missing
    // session and not the limit. The reply is sent through the model itself, which does not depend
    // on a row being there to press.
    hub->setLive(id, false);
    model->sendReply(0);
    EXPECT_TRUE(hub->commands.empty());
}

// Neither an ask nor a reply is in this box, so the app actions are all it offers. The buttons for
// answering in the app and for marking read stay away on the bridge.
TEST_F(NextStepCardTest, bridgedAppActionsStandAloneInTheButtonRow) {
    const std::string id = "claude:ns-apps";
    bridged(id);
    finish(id, box("b1", std::nullopt,
                   {NextStepBox::Action::app("create_pr"), NextStepBox::Action::app("fix_ci")}));
    showCard(id);
    EXPECT_EQ(model->appActions(), (QStringList{"Create PR in Claude", "Fix CI in Claude"}));
    EXPECT_FALSE(model->showsAnswerInClaude());
    EXPECT_FALSE(model->showsMarkRead());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(shows("nextStepAsk"));
}

// The order is what counts: the tile must be released before the store announces the session as
// read, or listeners would still find it held.
TEST_F(NextStepCardTest, markReadLetsGoOfTheHeldTileFirst) {
    const std::string id = "claude:ns-held";
    finish(id, box("b1", "Merge?", {}));
    showCard(id);
    latch::PanelPresence presence;
    presence.setHeldTiles(QSet<QString>{QString::fromStdString(id), "claude:other"});
    // Starts as true so that the test also fails if the store never announces a change; only a
    // listener that runs and finds the tile released sets it to false.
    bool heldWhenRead = true;
    Connection watch = store->sessionsChanged().connect(
        [&](const SessionsChange&) { heldWhenRead = presence.isHeld(QString::fromStdString(id)); });
    // Only this session's tile may be let go. The second one in the set, "claude:other", has to
    // stay held.
    model->markRead(&presence);
    EXPECT_FALSE(presence.isHeld(QString::fromStdString(id)));
    EXPECT_TRUE(presence.isHeld("claude:other"));
    EXPECT_FALSE(heldWhenRead);
    EXPECT_EQ(stored(id).readness(), Session::Readness::read);

    // Without a held set it only marks read.
    const std::string other = "claude:ns-unheld";
    finish(other, box("b1", "Merge?", {}));
    showCard(other);
    latch::PanelPresence none;
    model->markRead(&none);
    // A presence that never had a held set must still have none afterwards; marking read may not
    // create an empty one.
    EXPECT_FALSE(none.heldTiles());
    EXPECT_EQ(stored(other).readness(), Session::Readness::read);
}

// A box without ask or actions hides the whole card, even though its recap is filled in. The
// signal is iris for this working session, so that colour is not a sign of a finished one.
TEST_F(NextStepCardTest, theSignalFollowsTheStatusAndAnEmptyBoxDrawsNothing) {
    const std::string id = "claude:ns-signal";
    finish(id, box("b1", std::nullopt, {}), SessionStatus::working());
    showCard(id);
    EXPECT_TRUE(model->isEmpty());
    EXPECT_FALSE(scene->item("card")->isVisible());
    EXPECT_EQ(model->signalColour(), Palette::iris());

    AgentQuestion asked;
    asked.question = "Which?";
    // The same session is stored again and the card is not reloaded, so the model has to follow
    // the store: the card is no longer empty and its signal becomes amber.
    finish(id, box("b1", "Which?", {}),
           SessionStatus::waitingForInput(AgentInquiry{{asked}, false}));
    QmlScene::settle();
    EXPECT_EQ(model->signalColour(), Palette::amber()) << "the session's own colour";
    EXPECT_FALSE(model->isEmpty());
}
