// The asking card's own header, drawn offscreen over a real store on the
// virtual clock: the where line, the machine badge and demo pill, the meta
// chips in the header on a wide panel and on their own row on a narrow one,
// the ask badge with how long the ask has waited (read on the minutes of the
// actor's wall clock), the hover actions in the badge's place and their fade,
// and the notes with the helper list. Cards made before their session
// arrives take their content without any binding loop.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/AccessibilityAsk.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/Figtree.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using card::SessionCardModel;

/// The items named `name` below `root`, shown or not.
QList<QQuickItem*> allNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        found.append(allNamed(child, name));
    }
    return found;
}

/// Drawn: itself and every item above it visible, and not faded out.
bool drawn(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) {
            return false;
        }
    }
    return item != nullptr;
}

/// The one drawn item of that name, or null.
QQuickItem* drawnItem(QQuickItem* root, const char* name) {
    QQuickItem* found = nullptr;
    for (QQuickItem* item : allNamed(root, QString::fromLatin1(name))) {
        if (drawn(item)) {
            EXPECT_EQ(found, nullptr) << "two drawn items named " << name;
            found = item;
        }
    }
    return found;
}

PendingAsk permissionAsk(const std::string& id, std::optional<std::string> agent = std::nullopt) {
    PendingAsk made;
    made.id = id;
    made.status = SessionStatus::needsPermission(PermissionRequest{"Bash", "Run make", {}, true});
    made.isLive = true;
    made.agentID = std::move(agent);
    return made;
}

class AskHeader : public CardPartsFixture {
  protected:
    AskHeader() {
        latch::Figtree::load(figtreeTestFolder());
        // 12:00:30 on the wall clock: the next minute begins in 30 s.
        actor.setWallDate(Date::fromUnixSeconds(1'800'000'000 - 1'800'000'000 % 60 + 30));
        source.setStore(store.get());
        source.setFeedback(feedback);
        card::CardServices::jumpFeedback() = [this] { return &jumps; };
    }
    ~AskHeader() override { scene.reset(); }

    /// A session asking for permission, in /work/api on branch main, with
    /// the given changes.
    void asking(const std::function<void(Session&)>& change = {}) {
        Session made;
        made.id = id;
        made.cwd = "/work/api";
        made.gitBranch = "main";
        made.terminal.tty = "pts/1";
        made.terminal.appName = "kitty";
        made.startedAt = currentDate();
        made.updatedAt = currentDate();
        made.statusSince = currentDate();
        made.pendingAsks = std::vector<PendingAsk>{permissionAsk("a")};
        made.status = made.pendingAsks->front().status;
        made.pendingRequestID = "a";
        if (change) {
            change(made);
        }
        add(std::move(made));
        settle();
    }

    /// The card in a list `width` points wide; its session joins it after.
    /// (A panel under 560 points is narrow.)
    void show(int width = 560) {
        scene = std::make_unique<QmlScene>(
            "Brimlatch.Card",
            "Item { width: " + QByteArray::number(width + 40) +
                "; height: 700; Latch.panelContentWidth: " + QByteArray::number(width + 40) +
                "\nSessionRowView { objectName: \"card\"; width: " + QByteArray::number(width) +
                "\n entry: ({ id: \"" + QByteArray::fromStdString(id) +
                "\", title: \"api\", brand: \"claude\", rowState: 0, stateLabel: \"\","
                " stateWords: \"\" }) } }");
        card()->setProperty("source", QVariant::fromValue(&source));
        settle();
        // Whatever fades in as the card takes its session is in place before
        // the first look, whichever test ran before on this clock.
        animate(1000);
    }

    void settle() {
        actor.runPending();
        QmlScene::settle();
    }
    /// Moves the virtual clock (wall clock included) and the animations.
    void pass(std::chrono::milliseconds by) {
        actor.advance(by);
        settle();
        animate(by.count());
    }
    /// Moves the animations: the first tick after a change starts them.
    void animate(qint64 milliseconds) {
        still.move(1);
        settle();
        still.move(milliseconds);
        settle();
    }

    QQuickItem* card() { return scene->item("card"); }
    SessionCardModel* model() { return card()->property("card").value<SessionCardModel*>(); }
    QQuickItem* at(const char* name) { return drawnItem(card(), name); }
    QString text(const char* name) {
        QQuickItem* item = at(name);
        return item ? item->property("text").toString() : QString("<not drawn>");
    }

    std::string id = "claude:api";
    StillAnimationClock still;
    JumpFeedback jumps;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    card::SessionCardSource source;
    std::unique_ptr<QmlScene> scene;
};

}  // namespace

// The guard the view tests run under: a loader whose `active` reads its own
// `sourceComponent`, which the loader announces again once its item is
// made, loops as soon as something else turns it on.
TEST(BindingLoopGuard, failsTheTestOnALoaderWhoseContentRetriggersItsActive) {
    EXPECT_NONFATAL_FAILURE(
        {
            QmlScene scene(R"(
Item {
    property bool on: false
    Loader {
        active: parent.on && sourceComponent !== null
        sourceComponent: Component { Item {} }
    }
})");
            scene.root()->setProperty("on", true);
            QmlScene::settle();
        },
        "binding loop");
}

TEST_F(AskHeader, cardsMadeBeforeTheirSessionShowTheirKindsContentWithoutABindingLoop) {
    struct Case {
        const char* name;
        std::function<void(Session&)> change;
        const char* shows;
    };
    const Case cases[] = {
        {"working",
         [](Session& s) {
             s.pendingAsks.reset();
             s.pendingRequestID.reset();
             s.status = SessionStatus::working("Reading files");
         },
         "workContentSlot"},
        {"idle",
         [](Session& s) {
             s.pendingAsks.reset();
             s.pendingRequestID.reset();
             s.status = SessionStatus::idle();
         },
         "earlierContentSlot"},
        {"asking", {}, "permissionControls"},
        {"a quiet ask while working",
         [](Session& s) {
             s.status = SessionStatus::working("Reading files");
             s.pendingAsks->front().isLive = false;
         },
         "handedBackContentSlot"},
        {"a question",
         [](Session& s) {
             PendingAsk asked;
             asked.id = "q";
             asked.status = questionStatus();
             asked.isLive = true;
             s.pendingAsks = std::vector<PendingAsk>{asked};
             s.pendingRequestID = "q";
             s.status = asked.status;
         },
         // Claude's questions are answered in its terminal.
         "jumpToAnswer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        id = std::string("claude:") + c.name;
        // The card first, as a list makes it before its row's session is
        // handed over; every binding loop fails the test by itself.
        show();
        asking(c.change);
        EXPECT_TRUE(at(c.shows)) << c.shows << " kind " << int(model()->kind()) << " request "
                                 << int(model()->request());
    }
    // A finish and a failure arrive on cards already shown.
    for (const bool failed : {false, true}) {
        id = failed ? "claude:failed" : "claude:done";
        asking([](Session& s) {
            s.pendingAsks.reset();
            s.pendingRequestID.reset();
            s.status = SessionStatus::working("Building");
        });
        show();
        if (failed) {
            HostFailure failure;
            failure.turnID = "t1";
            failure.hostName = "Claude";
            send(CardEvent::failureReported(failure, CardState::FailureSource::agent, true), id,
                 true);
        } else {
            finish(id);
        }
        settle();
        EXPECT_TRUE(at(failed ? "failedContentSlot" : "doneContentSlot"))
            << id << " kind " << int(model()->kind());
    }
}

TEST_F(AskHeader, aWidePanelShowsTheWhereLineChipsAndBadgeWithTheWaitReadOnTheMinute) {
    asking([](Session& s) {
        s.machine = "box";
        s.context = ContextUsage{};
        s.context->model = "claude-opus-4-1-20250805";
        s.context->effort = "high";
        s.context->tokens = 50'000;
        s.autoApprovePermissions = true;
    });
    show();
    EXPECT_TRUE(at("machineBadge"));
    EXPECT_FALSE(at("demoPill"));
    EXPECT_EQ(at("whereFolder")->property("folder").toString(), "api");
    EXPECT_EQ(text("whereFootnote"), ", main, kitty");
    EXPECT_TRUE(text("whereModel").startsWith(" · ")) << text("whereModel").toStdString();
    EXPECT_TRUE(text("whereModel").endsWith(" · high")) << text("whereModel").toStdString();
    EXPECT_TRUE(at("metaChipsSlot"));
    EXPECT_FALSE(at("metaChipsRowSlot"));
    EXPECT_TRUE(at("autoApproveMark"));
    // The chips and the badge stand right of the title column, in order.
    QQuickItem* chips = at("metaChipsSlot");
    QQuickItem* badge = at("askBadge");
    ASSERT_TRUE(chips && badge);
    EXPECT_LT(chips->mapToScene({chips->width(), 0}).x(), badge->mapToScene({0, 0}).x());
    EXPECT_EQ(badge->property("word").toString(), "Needs you");

    // The wait is read again on each minute of the wall clock only.
    EXPECT_EQ(text("askElapsed"), "now");
    pass(29s);  // 12:00:59
    EXPECT_EQ(text("askElapsed"), "now");
    pass(1s + 4min);  // 12:05:00, four and a half minutes after the ask
    EXPECT_EQ(text("askElapsed"), "4 min");
    pass(59s);  // 12:05:59: five and a half minutes, not read again yet
    EXPECT_EQ(text("askElapsed"), "4 min");
    pass(1s);
    EXPECT_EQ(text("askElapsed"), "5 min");
}

TEST_F(AskHeader, aNarrowPanelWrapsTheChipsUnderTheStatusAndDropsTheWait) {
    asking([](Session& s) { s.autoApprovePermissions = true; });
    show(300);
    EXPECT_FALSE(at("metaChipsSlot"));
    QQuickItem* row = at("metaChipsRowSlot");
    ASSERT_TRUE(row);
    EXPECT_GT(row->mapToScene({0, 0}).y(), at("statusText")->mapToScene({0, 0}).y());
    EXPECT_FALSE(at("askElapsed"));
    EXPECT_TRUE(at("askBadge"));
}

TEST_F(AskHeader, aDemoSessionShowsItsPillAndNoModelAndNothingEmptyTakesRoom) {
    id = "intro-claude";
    asking([](Session& s) {
        s.cwd = "unknown";
        s.gitBranch.reset();
        s.terminal.appName.reset();
        s.context = ContextUsage{};
        s.context->model = "claude-opus-4-1-20250805";
    });
    show();
    EXPECT_TRUE(at("demoPill"));
    EXPECT_EQ(text("demoPill"), "Demo");
    EXPECT_FALSE(at("machineBadge"));
    // No folder, no footnote, no model: no where line at all.
    EXPECT_FALSE(at("headerWhereSlot"));
    EXPECT_FALSE(at("whereModel"));
}

TEST_F(AskHeader, hoveringSwapsTheBadgeForTheActionsWhichFadeOutWhenThePointerLeaves) {
    asking();
    show();
    model()->setHovering(true);
    pass(200ms);
    ASSERT_TRUE(model()->isHovering());
    QQuickItem* actions = at("hoverActionsSlot");
    ASSERT_TRUE(actions);
    EXPECT_TRUE(drawnItem(actions, "hideButton"));
    EXPECT_TRUE(drawnItem(actions, "jumpButton"));
    EXPECT_FALSE(at("askBadge"));

    model()->setHovering(false);
    settle();
    // On their way out: still drawn while they fade, the badge coming back.
    QQuickItem* hide = drawnItem(actions, "hideButton");
    ASSERT_TRUE(hide) << "the actions vanished at once";
    animate(1000);
    EXPECT_FALSE(drawnItem(actions, "hideButton"));
    EXPECT_TRUE(at("askBadge"));
}

TEST_F(AskHeader, anOpenHeaderChipTakesTheBadgesPlaceOnAWidePanelOnly) {
    // The chips' coordinator is the application's one and outlives the test:
    // a card of its own keeps an open chip from reaching the other tests.
    id = "claude:open-chip";
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        asking([](Session& s) {
            s.context = ContextUsage{};
            s.context->model = "claude-opus-4-1-20250805";
            s.context->tokens = 150'000;
        });
        show(narrow ? 300 : 560);
        model()->setHovering(false);
        card::HeaderChips::shared().peek(card::HeaderChip::context, id);
        pass(300ms);
        EXPECT_EQ(at("askBadge") != nullptr, narrow);
        card::HeaderChips::shared().pointer(false, id);
        pass(2s);
    }
}

TEST_F(AskHeader, theNotesSayWhyAJumpFailedAndListTheHelpers) {
    asking([](Session& s) {
        SubagentRun run;
        run.id = "h1";
        run.name = "Explore";
        run.activity = "Reading files";
        s.runningSubagents = {run};
        s.pendingAsks->front().agentID = "h1";
    });
    show();
    EXPECT_FALSE(at("jumpFailure"));
    EXPECT_EQ(allNamed(card(), "helperRow").size(), 1);
    EXPECT_TRUE(at("helperRow"));
    jumps.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, id);
    pass(300ms);
    EXPECT_EQ(text("jumpFailure").toStdString(),
              JumpFailure{JumpFailure::NoTerminalAttached{}}.message());
    // The notes sit under the request controls.
    EXPECT_GT(at("jumpFailure")->mapToScene({0, 0}).y(),
              at("permissionControls")->mapToScene({0, 0}).y());
}

TEST_F(AskHeader, theAskForAccessTakesTheJumpNotesPlaceOnTheCardOfItsSession) {
    // An ask of the test's own, whose access the test switches on, shown
    // in the view the panel's module supplies.
    bool trusted = false;
    int prompts = 0;
    std::vector<std::string> jumped;
    AccessibilityAsk ask([&] { return trusted; }, [&] { ++prompts; },
                         [&](const Session& s) { jumped.push_back(s.id); });
    card::CardServices::accessibilityAsk() = [&] { return &ask; };
    card::CardServices::accessibilityAskView() =
        "qrc:/qt/qml/Brimlatch/Notch/AccessibilityAskView.qml";
    asking();
    add(session("claude:other"));
    show();
    jumps.report(JumpFailure{JumpFailure::NoTerminalAttached{}}, id);
    pass(300ms);
    ASSERT_TRUE(at("jumpFailure"));
    EXPECT_FALSE(at("askLine"));

    // Another session's ask leaves this card's note alone.
    ask.offer(stored("claude:other"));
    pass(300ms);
    EXPECT_TRUE(at("jumpFailure"));
    EXPECT_FALSE(at("askLine"));

    ask.offer(stored(id));
    pass(300ms);
    EXPECT_EQ(text("askLine"), "To jump to the exact tab, Brimlatch needs Accessibility.");
    EXPECT_TRUE(at("askNotNow"));
    EXPECT_FALSE(at("jumpFailure")) << "the ask takes the note's place";
    // It stands where the notes stand, under the request controls.
    EXPECT_GT(at("askLine")->mapToScene({0, 0}).y(),
              at("permissionControls")->mapToScene({0, 0}).y());

    QQuickItem* agree = at("askContinue");
    ASSERT_TRUE(agree);
    scene->click(agree);
    settle();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(ask.stage(), AccessibilityAsk::Stage::waiting);
    pass(300ms);
    EXPECT_EQ(text("askLine"),
              "Turn Brimlatch on in System Settings > Privacy & Security > Accessibility. The "
              "jump goes through the moment it is on.");
    EXPECT_FALSE(at("askContinue"));

    // Access switched on: the next check jumps, the card says so, then the
    // ask goes.
    trusted = true;
    pass(1000ms);
    EXPECT_EQ(jumped, std::vector<std::string>{id});
    EXPECT_EQ(text("askLine"), "Switched on. Jumping there now.");
    pass(2500ms);
    EXPECT_FALSE(ask.stage().has_value());
    EXPECT_FALSE(at("askLine"));
}

}  // namespace brimlatch::testing
