// The card docked in a conversation page: its state words and colours for
// each status, an answered request kept under its receipt, the badge that
// gives way to its short word in a narrow dock, and a press on free space.
#include <gtest/gtest.h>
#include <QQmlContext>
#include <QQmlProperty>

#include "UI/Card/DockLine.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Requests/HostPromptModel.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/AskWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using card::DockLine;

const std::string id = "claude:s-1";

/// Lays out every row below `root` now, as a frame would.
void polish(QQuickItem* root) {
    root->ensurePolished();
    for (QQuickItem* child : root->childItems()) {
        polish(child);
    }
}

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

class DockEntry : public ::testing::Test, public AskWorld {
  protected:
    DockEntry() {
        latch::Figtree::load(figtreeTestFolder());
        line.setCard(&card);
        card.setDocked(true);
    }

    std::unique_ptr<QmlScene> load(int width) {
        auto scene = std::make_unique<QmlScene>("Brimlatch.Card", QByteArray(R"(
import Brimlatch.Requests
Item {
    width: )") + QByteArray::number(width) + R"(; height: 200
    property int behind: 0
    MouseArea { anchors.fill: parent; onClicked: parent.behind += 1 }
    AskCardState { id: state; objectName: "state"; docked: true }
    DockContent { objectName: "dock"; width: parent.width; card: state }
}
)");
        if (scene->root()) {
            state = scene->root()->findChild<requests::AskCardState*>("state");
            state->attach(store, feedback);
            state->setSessionID(id);
            QmlScene::settle();
            // Rows measure their content when laid out; twice, as the badge
            // chosen depends on what the first pass measured.
            polish(scene->root());
            polish(scene->root());
        }
        return scene;
    }

    QQuickItem* visibleNamed(QQuickItem* root, const char* name) {
        QQuickItem* found = root->findChild<QQuickItem*>(name);
        return found && found->isVisible() ? found : nullptr;
    }

    DockLine line;
    requests::AskCardState* state = nullptr;
    StillAnimationClock still;
};

TEST_F(DockEntry, anAnsweredAskKeepsItsWordsAndColourWhileItsReceiptLasts) {
    PendingAsk plan = permissionAsk("p", "Plan");
    plan.status.as<SessionStatus::NeedsPermission>()->request.tool =
        ToolDetail{ToolDetail::Plan{"# Plan"}};
    put(id, {permissionAsk("a", "Run make"), plan});
    EXPECT_EQ(line.label().toStdString(), "Needs your approval");
    EXPECT_EQ(line.dotColour(), SessionSignal::approval());
    EXPECT_TRUE(line.isLit());

    ActionDispatcher::perform(Control::deny(), session(id), "a");
    settle();
    // The agent moves on to the plan at once; the answered request stays.
    put(id, {plan});
    EXPECT_EQ(line.label().toStdString(), "Needs your approval");
    EXPECT_DOUBLE_EQ(line.statusOpacity(), 0.38);
    EXPECT_EQ(line.dotColour(), SessionSignal::approval());
    actor.advance(700ms);
    EXPECT_EQ(line.label().toStdString(), "Plan ready for your review");
    EXPECT_DOUBLE_EQ(line.statusOpacity(), 1);
}

TEST_F(DockEntry, theDotsTakeTheColourOfTheAskOnScreen) {
    put(id,
        {permissionAsk("a", "Run make"), questionAsk("q", {choiceQuestion("Go?", {"Yes", "No"})})});
    EXPECT_EQ(line.shownDotColour(), SessionSignal::approval());
    card.pageTo("q");
    EXPECT_EQ(line.shownDotColour(), SessionSignal::question());
    EXPECT_EQ(line.label().toStdString(), "A question for you");
    EXPECT_EQ(line.dotColour(), SessionSignal::approval()) << "the session's own colour";
}

TEST_F(DockEntry, aWorkingSessionHasAPlainStateWord) {
    addSession(*store, id, SessionStatus::working(), "/work/shop");
    card.setSessionID(id);
    EXPECT_EQ(line.label().toStdString(), "Waiting for you");
    EXPECT_FALSE(line.isLit());
    EXPECT_EQ(line.dotColour(), SessionSignal::working());

    auto scene = load(400);
    ASSERT_TRUE(scene->root());
    QQuickItem* word = visibleNamed(scene->root(), "dockStateWord");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->property("text").toString(), "Waiting for you");
    EXPECT_EQ(word->property("color").value<QColor>(), SessionSignal::working());
    EXPECT_FALSE(visibleNamed(scene->root(), "dockBadge"));
    EXPECT_FALSE(visibleNamed(scene->root(), "dockShortBadge"));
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
        auto scene = load(c.width);
        ASSERT_TRUE(scene->root()) << c.name;
        QQuickItem* badge = visibleNamed(scene->root(), c.badge);
        ASSERT_TRUE(badge) << c.name;
        EXPECT_EQ(badge->property("word").toString(), c.word) << c.name;
        EXPECT_EQ(badge->property("symbol").toString(), c.symbol) << c.name;
        EXPECT_LE(badge->width(), c.width - 32) << c.name;
        QQuickItem* dock = scene->item("dock");
        EXPECT_EQ(QQmlProperty::read(dock, "Accessible.name", qmlContext(dock)).toString(),
                  line.label())
            << c.name;
        store->remove(id);
    }
}

/// Every message Qt logs while it lives.
class LoggedMessages {
  public:
    LoggedMessages() {
        current() = this;
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                current()->lines.push_back(message.toStdString());
            });
    }
    ~LoggedMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    std::vector<std::string> lines;

  private:
    static LoggedMessages*& current() {
        static LoggedMessages* shown = nullptr;
        return shown;
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(DockEntry, theDockedCardShowsItsStyledStatusAndHandsItOverQuietly) {
    put(id, {permissionAsk("a", "Run **make**"), permissionAsk("b", "Run ls")});
    card::SessionCardSource source;
    source.setStore(store.get());
    source.setFeedback(feedback);
    LoggedMessages logged;
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 400; height: 300
    SessionCardModel { id: model; objectName: "model"; presentation: SessionCardModel.Dock }
    DockContent { objectName: "dock"; width: parent.width; card: CardAskState { model: model } }
}
)");
    ASSERT_TRUE(scene.root());
    auto* model = scene.root()->findChild<card::SessionCardModel*>("model");
    model->setSource(&source);
    model->setSessionID(QString::fromStdString(id));
    QmlScene::settle();
    QQuickItem* status = visibleNamed(scene.root(), "dockStatus");
    ASSERT_TRUE(status);
    EXPECT_FALSE(visibleNamed(scene.root(), "dockStatusLine")) << "the plain line stands aside";
    auto* shown = status->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown);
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
    QmlScene::settle();
    shown = status->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->property("richText").toString().contains("Run ls"));
    EXPECT_EQ(shown->x(), 26) << "the next one waits for the answered one to leave";
    for (int n = 0; n < 5; ++n) {
        put(id, {permissionAsk("c" + std::to_string(n), "Run pwd")});
        put(id, {});
    }
    QmlScene::settle();
    for (const auto& line : logged.lines) {
        EXPECT_EQ(line.find("HandOver"), std::string::npos) << line;
        EXPECT_EQ(line.find("nothing to push"), std::string::npos) << line;
    }
}

TEST_F(DockEntry, aPressOnFreeSpaceDoesNothingAndReachesNothingBehind) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    auto scene = load(400);
    ASSERT_TRUE(scene->root());
    QQuickItem* dock = scene->item("dock");
    scene->mouse(QEvent::MouseButtonPress, dock, Qt::LeftButton, {-150, dock->height() / 2 - 5});
    scene->mouse(QEvent::MouseButtonRelease, dock, Qt::LeftButton, {-150, dock->height() / 2 - 5});
    EXPECT_EQ(scene->root()->property("behind").toInt(), 0);
    EXPECT_EQ(state->pagedAskID(), std::nullopt);
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_EQ(visibleNamed(scene->root(), "dockCluster") != nullptr, true);
}

TEST_F(DockEntry, aRequestThatWentBackIsAnsweredInItsHostOrOnItsMachine) {
    struct Case {
        const char* name;
        std::string session;
        std::optional<std::string> machine;
        bool button;
    };
    for (const Case& c : {Case{"here", "claude:s-5", std::nullopt, true},
                          Case{"elsewhere", "remote:box:s-6", "box", false}}) {
        jumps.clear();
        addSession(*store, c.session, SessionStatus::working(), "/work/shop", AgentKind::claudeCode,
                   c.machine);
        put(c.session, {permissionAsk("a", "Run make", false)});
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
            EXPECT_EQ(jumps, std::vector<std::string>{c.session}) << c.name;
        }
    }
}

}  // namespace
}  // namespace brimlatch::testing
