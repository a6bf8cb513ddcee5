// The peek and the request cards on the tests' own desktop, photographed for
// people to look at: the peek of the demo session that waits for the user on
// the panel's sheet, its tile checked amber in the picture's pixels; and a
// plan card and a next-step card in an open panel's width.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/MockData.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/PeekContent.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch {
namespace {

// Shows QML views in a real window on the test desktop and saves pictures of them. SetUp fills a
// store with demo sessions and hands it to the ActionDispatcher; the tests add or pick sessions
// there, and the cards name theirs by id. show() builds the view and opens the window, until() and
// pass() keep events and the manual actor running, and save() writes the grabbed image. The checks
// cover only a colour and minimum heights.
class RequestCardsDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::panelDisplay().empty())
            GTEST_SKIP() << testing::panelDisplayFailure();
        windowManager = testing::startWindowManager(testing::panelDisplay());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        engine.addImportPath("qrc:/qt/qml");
        MockData::populate(*store);
        ActionDispatcher::setStore(store);
    }
    // GoogleTest calls this even when SetUp skipped. The dispatcher is set through static
    // functions, so without the reset this store would stay in place for the next test.
    void TearDown() override { ActionDispatcher::reset(); }

    /// Shows `body` on the panel's sheet colour in a window of its own.
    QQuickItem* show(const QByteArray& body) {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.Card\n"
            "import Brimlatch.Requests\n" +
                body,
            QUrl("qrc:/RequestCardsDesktop.qml"));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // An ASSERT needs a function returning void, so the failure is recorded here and null is
        // returned; callers must check for it.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return nullptr;
        window.setColor(latch::Palette::sheet());
        window.resize(int(root->width()), int(root->height()));
        window.setPosition(40, 40);
        // This sets only the visual parent; root still owns the item.
        root->setParentItem(window.contentItem());
        window.show();
        EXPECT_TRUE(until([&] { return window.isExposed(); }));
        pass(400);
        return root.get();
    }

    // The condition is tested before the deadline, so one that already holds succeeds at once,
    // whatever the limit.
    bool until(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Work queued on the manual actor waits until it is run by hand, so a condition that
            // depends on it would otherwise time out.
            actor.runPending();
        }
        return true;
    }
    void pass(int milliseconds) {
        // A condition that never holds makes until() run for its whole limit; the false it returns
        // is expected.
        until([] { return false; }, std::chrono::milliseconds(milliseconds));
    }

    // Returns the path so that a failed check can name the picture. A file left there by an
    // earlier run is replaced.
    std::filesystem::path save(const QImage& shot, const char* name) {
        const auto folder = testing::bundlePath().parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        const auto file = folder / name;
        EXPECT_TRUE(shot.save(QString::fromStdString(file.string()))) << file;
        std::cout << "the picture: " << file.string() << "\n";
        return file;
    }

    testing::ManualMainActor actor;
    testing::TempFolder folder;
    // Built from folder, so it has to be declared after it.
    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>(
        folder / "sessions.json", std::make_shared<SilenceRuleStore>(folder / "rules.json"));
    std::unique_ptr<testing::X11Peer> windowManager;
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last so that it is destroyed first, while the window showing it and the engine that
    // made it still exist.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(RequestCardsDesktopTest, thePeekOfAWaitingDemoSessionIsAnAmberTile) {
    // The first demo session that waits for a permission, as the list shows them.
    const Session* waiting = nullptr;
    for (const Session& session : store->displaySessions()) {
        if (!waiting && session.status.is(SessionStatus::Case::needsPermission))
            waiting = &session;
    }
    ASSERT_TRUE(waiting);
    QQuickItem* view = show(R"(
Item {
    width: 560; height: 96
    PeekView { objectName: "peek"; Latch.panelContentWidth: 560 }
}
)");
    ASSERT_TRUE(view);
    view->findChild<QQuickItem*>("peek")->setProperty(
        "content", PeekContent::of(*waiting, currentDate()).toMap());
    // The content arrived after show() had done its waiting, so the view needs time to draw it
    // before the grab.
    pass(500);
    const QImage shot = window.grabWindow();
    const auto file = save(shot, "panels-peek.png");
    QQuickItem* tile = view->findChild<QQuickItem*>("peekTile");
    ASSERT_TRUE(tile);
    // Inside the tile, between the headline and the badge, the fill shows.
    const QPointF inside = tile->mapToScene({tile->width() * 0.6, 6});
    const QColor seen = shot.pixelColor(inside.toPoint());
    const QColor amber = latch::Palette::amber();
    // Adds up the differences of the three channels: 8 off in each makes 24 and passes, 25 off in
    // one alone fails.
    EXPECT_LE(std::abs(seen.red() - amber.red()) + std::abs(seen.green() - amber.green()) +
                  std::abs(seen.blue() - amber.blue()),
              24)
        << seen.name().toStdString() << "; see " << file;
}

TEST_F(RequestCardsDesktopTest, aPlanCardAndANextStepCardArePhotographed) {
    Session plan = store->sessions().at("mock-auth");
    PermissionRequest request;
    request.toolName = "ExitPlanMode";
    request.summary = "Review the plan";
    const std::string text =
        "# Harden the login flow\n\nKeep sessions short and **audited**.\n\n"
        "1. Add `SessionGuard` to the auth routes\n2. Expire idle tokens after 15 min\n"
        "- Log every refusal\n\n### Code\n```\nguard.expire(after: .minutes(15))\n```\n"
        "<b>Raw tags</b> stay text.\n";
    request.tool = ToolDetail(ToolDetail::Plan{text});
    // A new id makes this a session of its own beside the demo one it was copied from. The card
    // below must name the same id.
    plan.id = "claude:plan-photo";
    plan.status = SessionStatus::needsPermission(request);
    // Has to match the requestID given to PlanCard below.
    plan.pendingRequestID = "req-1";
    plan.autoModeSeen = true;
    store->upsert(plan, true, SessionStore::Admission::immediate);

    Session finished = store->sessions().at("mock-mobile");
    finished.id = "claude:next-photo";
    NextStepBox box;
    box.id = "box-1";
    box.recap = "Fixed the auth bug";
    box.ask = "Ship the fix to *staging*?";
    box.actions = {NextStepBox::Action::reply("Ship it", "Ship it"),
                   NextStepBox::Action::reply("Add tests", "Add tests for the token expiry first"),
                   NextStepBox::Action::app("create_pr")};
    finished.nextStep = box;
    store->upsert(finished, true, SessionStore::Admission::immediate);

    // The plan text goes inside a quoted QML string, which cannot hold a raw line break. Each
    // newline therefore becomes a backslash and an n, which QML turns back into a line break, and
    // each quote gets a backslash.
    QQuickItem* view = show(QByteArray(R"(
Column {
    width: 620; spacing: 14; padding: 12
    Latch.panelContentWidth: 620
    PlanCard {
        objectName: "plan"; width: 596
        sessionID: "claude:plan-photo"; requestID: "req-1"; signalColour: LatchPalette.amber
        plan: ")") + QByteArray::fromStdString(text).replace("\n", "\\n").replace("\"", "\\\"") +
                            R"("
    }
    NextStepCard { objectName: "next"; width: 596; sessionID: "claude:next-photo" }
}
)");
    ASSERT_TRUE(view);
    // The column sets no height, so the window is fitted again to what the cards take up once they
    // are laid out; otherwise the picture could cut them off.
    window.resize(int(view->width()), int(view->implicitHeight()));
    pass(600);
    const QImage shot = window.grabWindow();
    const auto file = save(shot, "cards-plan.png");
    // Lower bounds catch a card that collapsed or stayed empty without fixing the exact layout.
    EXPECT_GT(view->findChild<QQuickItem*>("plan")->height(), 100) << file;
    EXPECT_GT(view->findChild<QQuickItem*>("next")->height(), 60) << file;
}

}  // namespace
}  // namespace brimlatch
