// The plan review card: its rules on a real store and dispatcher with a
// recording resolver, then the card drawn offscreen: the plan box's height,
// scrolling, the whole plan as one selectable text that never reads markup,
// the order of the controls by width class, presses, arming and the note.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include "UI/Latch/TextStyle.hpp"
#include "UI/Requests/PlanCardModel.hpp"
#include "UI/Requests/PlanProgressLine.hpp"
#include "UI/Requests/PlanText.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/RequestCardFixture.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using requests::PlanCardModel;
using requests::PlanText;
using Control = ActionDispatcher::Control;

namespace {

// Written out again in the QML that `show` builds, so the two have to change together.
const std::string planID = "claude:plan-1";

// A session waiting on a plan's approval. The status carries the request and `pendingRequestID`
// names it; the cards here answer with that same `req-1`. `autoModeSeen` has three states: left
// out means nothing is known, which is not the same value as false.
Session planSession(const std::string& plan, std::optional<bool> autoModeSeen = std::nullopt) {
    Session made;
    made.id = planID;
    made.agent = AgentKind::claudeCode;
    made.cwd = "/work/app";
    PermissionRequest request;
    request.toolName = "ExitPlanMode";
    request.summary = "Review the plan";
    request.tool = ToolDetail(ToolDetail::Plan{plan});
    made.status = SessionStatus::needsPermission(request);
    made.pendingRequestID = "req-1";
    made.autoModeSeen = autoModeSeen;
    return made;
}

// The titles in menu order, so that a comparison checks the order as well as the choice.
QStringList titles(const QVariantList& items) {
    QStringList found;
    for (const QVariant& item : items)
        found << item.toMap().value("title").toString();
    return found;
}

class PlanCardTest : public RequestCardFixture {
  protected:
    // The base class has already set up the store, the dispatcher and the resolver. The session is
    // added before the model is pointed at it, so the model never looks for an unknown one.
    PlanCardTest() {
        add(planSession("# Plan\n1. Write tests\n2. Ship"));
        model.setStore(store);
        model.setSessionID(QString::fromStdString(planID));
        model.setRequestID(QStringLiteral("req-1"));
    }

    PlanCardModel model;
};

}  // namespace

// An approval is followed from the model through the dispatcher to the recording resolver, and
// then to the receipt. An empty mode must arrive as no mode at all, not as an empty string.
TEST_F(PlanCardTest, eachApprovalReachesTheResolverWithTheCardsRequest) {
    struct Case {
        QString mode;
        std::optional<std::string> sent;
    };
    for (const Case& press :
         {Case{"", std::nullopt}, Case{"acceptEdits", "acceptEdits"}, Case{"auto", "auto"}}) {
        // Emptied each round, so that the count of one below belongs to this press alone.
        resolver->calls.clear();
        model.approve(press.mode);
        // The answer is handed on through the actor, so the recorder is read only after the actor
        // has run.
        actor.runPending();
        ASSERT_EQ(resolver->calls.size(), 1u) << press.mode.toStdString();
        EXPECT_EQ(resolver->calls[0].control, Control::approvePlan(press.sent));
        EXPECT_EQ(resolver->calls[0].sessionID, planID);
        EXPECT_EQ(resolver->calls[0].requestID, "req-1");
        // Asserted first because the next line dereferences the receipt.
        ASSERT_TRUE(feedback->receipt(planID));
        EXPECT_EQ(feedback->receipt(planID)->text, "Plan approved");
    }
}

// Approvals made while armed are dropped, not kept for later: after disarming, the third press
// gives one call, where a queue would have given three.
TEST_F(PlanCardTest, anArmedCardTakesNoApproval) {
    model.setArmed(true);
    model.approve("");
    model.approve("acceptEdits");
    actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    model.setArmed(false);
    model.approve("");
    actor.runPending();
    EXPECT_EQ(resolver->calls.size(), 1u);
}

// Not knowing whether auto mode was seen counts the same as not having seen it: both leave one
// item. Only true adds the auto item, and puts it first.
TEST_F(PlanCardTest, autoModeIsOfferedOnlyToASessionSeenInIt) {
    struct Case {
        std::optional<bool> seen;
        QStringList items;
    };
    const QStringList both{"Approve and use auto mode", "Approve and auto-accept edits"};
    for (const Case& shown : {Case{std::nullopt, {"Approve and auto-accept edits"}},
                              Case{false, {"Approve and auto-accept edits"}}, Case{true, both}}) {
        // Adding under the same ID replaces the stored session, and the model's next `menuItems`
        // reflects it without being bound again.
        add(planSession("Plan", shown.seen));
        EXPECT_EQ(titles(model.menuItems()), shown.items);
    }
    // The loop's last case was true, so the stored session still offers auto mode and its item is
    // first.
    EXPECT_EQ(model.menuItems().first().toMap().value("mode"), "auto");
}

TEST_F(PlanCardTest, requestingChangesSendsOnlyATrimmedNote) {
    model.requestChanges();
    EXPECT_TRUE(model.isWritingFeedback());

    // Spaces, a line break and a tab trim to nothing, so nothing is sent. The row stays open and
    // the note keeps its characters untrimmed.
    model.setFeedback(QStringLiteral("  \n\t "));
    model.send();
    actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_TRUE(model.isWritingFeedback()) << "the row stays open";
    EXPECT_EQ(model.feedback(), QStringLiteral("  \n\t "));

    // The same trimming on a real note: `  fix X` with a line break after it goes out as `fix X`.
    // Sending also closes the row and empties the note.
    model.setFeedback(QStringLiteral("  fix X\n"));
    model.send();
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::denyWithMessage("fix X"));
    EXPECT_EQ(resolver->calls[0].requestID, "req-1");
    EXPECT_EQ(feedback->receipt(planID)->text, "Feedback sent");
    EXPECT_FALSE(model.isWritingFeedback());
    EXPECT_TRUE(model.feedback().isEmpty());

    // The row can be opened again after a send, and cancelling it must not leave text for the next
    // opening.
    model.requestChanges();
    model.setFeedback(QStringLiteral("half a thought"));
    model.cancelFeedback();
    EXPECT_FALSE(model.isWritingFeedback());
    EXPECT_TRUE(model.feedback().isEmpty()) << "cancel forgets the note";
}

// The fixture's recorder stands in for the jump, so its list holds the session's ID while the
// resolver stays untouched.
TEST_F(PlanCardTest, jumpGoesToTheSessionAndAnswersNothing) {
    model.jump();
    actor.runPending();
    EXPECT_EQ(jumps, std::vector<std::string>{planID});
    EXPECT_TRUE(resolver->calls.empty());
}

// The order depends on the width class alone, so no store or model is needed. Between the two
// classes the first two controls swap and the jump stays last.
TEST(PlanCardRules, theControlsOrderByWidthClass) {
    using Kind = latch::PanelWidthClass::Kind;
    EXPECT_EQ(PlanCardModel::controlOrder(Kind::Regular),
              (QStringList{"requestChanges", "approve", "jump"}));
    EXPECT_EQ(PlanCardModel::controlOrder(Kind::Compact),
              (QStringList{"approve", "requestChanges", "jump"}));
}

// Numbers count from 1 and lines are joined by a break, with none after the last. The mark gives
// the status: a tick for completed, an arrow for in progress, a dot for pending.
TEST(PlanProgressLine, oneMarkedNumberedLinePerStep) {
    using Step = TaskPlan::Step;
    using Status = TaskPlan::Status;
    struct Case {
        std::vector<Step> steps;
        std::string tooltip;
    };
    // A step with no title at all reads `Task`, while one with an empty title keeps it empty,
    // which leaves `· 1. ` with its trailing space. No steps give an empty tooltip.
    const Case cases[] = {
        {{}, ""},
        {{Step{"Write tests", Status::completed}, Step{std::nullopt, Status::pending}},
         "✓ 1. Write tests\n· 2. Task"},
        {{Step{"Read", Status::completed}, Step{"Build", Status::inProgress},
          Step{"Ship", Status::pending}},
         "✓ 1. Read\n→ 2. Build\n· 3. Ship"},
        {{Step{"", Status::pending}}, "· 1. "},
    };
    for (const Case& shown : cases)
        EXPECT_EQ(PlanProgressLine::tooltip(shown.steps), shown.tooltip);
}

namespace {

/// A plan card drawn offscreen in a panel `width` wide.
class PlanCardViewTest : public RequestCardFixture {
  protected:
    // May be called again within a test. The earlier scene is then replaced, so items and
    // documents fetched from it are gone and must be looked up anew.
    void show(const std::string& plan, double width = 700, bool armed = false) {
        // Auto mode counts as seen, which gives these cards the two-row menu.
        add(planSession(plan, true));
        // The width is spliced into the root item, and `panelContentWidth` and the card both
        // follow it, so one number decides the layout.
        scene = std::make_unique<QmlScene>("Brimlatch.Requests", QByteArray(R"(
Item {
    width: )") + QByteArray::number(width) + R"(; height: 420
    Latch.panelContentWidth: width
    PlanCard {
        objectName: "card"
        width: parent.width
        sessionID: "claude:plan-1"
        requestID: "req-1"
        isArmed: )" + (armed ? "true" : "false") + R"(
        signalColour: LatchPalette.amber
    }
}
)");
        ASSERT_TRUE(scene->root());
        card = scene->item("card");
        // Set as a property, so that quotes and line breaks in the plan never have to be valid
        // QML.
        card->setProperty("plan", QString::fromStdString(plan));
        QmlScene::settle();
    }

    // A missing item records a failure with its name and returns null; it doesn't end the test by
    // itself.
    QQuickItem* named(const char* name) {
        QQuickItem* found = treeItem(scene->root(), QString::fromLatin1(name));
        EXPECT_TRUE(found) << "no item named " << name;
        return found;
    }
    // The text item exposes its document through Qt's `QQuickTextDocument` wrapper, and the inner
    // call reaches the `QTextDocument` whose blocks and layout the tests read.
    QTextDocument* document() {
        return named("planText")
            ->property("textDocument")
            .value<QQuickTextDocument*>()
            ->textDocument();
    }
    // In scene coordinates, so that controls under different parents can be compared.
    double left(const char* name) { return named(name)->mapToScene({0, 0}).x(); }

    std::unique_ptr<QmlScene> scene;
    // Belongs to the scene and is valid until the next `show`.
    QQuickItem* card = nullptr;
};

// A heading and then `count` numbered steps, so 80 gives 81 lines, far more than the box can show
// at once.
std::string linesOf(int count) {
    std::string plan = "# A long plan\n";
    for (int i = 1; i <= count; ++i)
        plan += std::to_string(i) + ". Step number " + std::to_string(i) + "\n";
    return plan;
}

}  // namespace

TEST_F(PlanCardViewTest, aShortPlanTakesItsOwnHeightAndALongOneScrollsInside260) {
    show("# Plan\nOne line.");
    QQuickItem* box = named("planBox");
    QQuickItem* body = named("planBody");
    EXPECT_LT(box->height(), 100);
    // The box is exactly 20 taller than its body. A box held at a fixed or minimum height would
    // break this equality.
    EXPECT_DOUBLE_EQ(box->height(), body->height() + 20) << "no empty space below";
    EXPECT_LE(named("planScroll")->property("contentHeight").toDouble(), box->height());

    show(linesOf(80));
    // Looked up again because the second `show` replaced the scene the first box was in.
    box = named("planBox");
    QQuickItem* scroll = named("planScroll");
    EXPECT_DOUBLE_EQ(box->height(), 260);
    EXPECT_GT(scroll->property("contentHeight").toDouble(), 1000);
    const QPointF inside = box->mapToScene({box->width() / 2, box->height() / 2});
    // Qt counts 120 for one notch of a usual wheel, so -360 is three notches, and the minus sign
    // moves towards the end of the plan. The event goes to the window at the box's middle, so it
    // finds its target as a real one would.
    QWheelEvent wheel(inside, scene->window().mapToGlobal(inside), {}, {0, -360}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene->window(), &wheel);
    // The flick the wheel starts runs on Qt's animation timer, in real time.
    QElapsedTimer waited;
    waited.start();
    // Ends at the first movement. The two-second limit only keeps a plan that doesn't scroll from
    // hanging the test.
    while (scroll->property("contentY").toDouble() <= 0 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(scroll->property("contentY").toDouble(), 0) << "the wheel scrolls the plan";
}

TEST_F(PlanCardViewTest, theWholePlanIsOneSelectableTextInItsStyles) {
    // The blocks checked below are counted from this text: 0 and 1 are the headings, 2 the
    // numbered item, 3 the bullet, 4 the bold line and 5 the code. The fence lines make no blocks
    // of their own.
    show(
        "# Big heading\n### Small heading\n1. First item\n- A bullet\nSome **bold** words\n"
        "```\nlet x = 1\n```\n");
    QQuickItem* edit = named("planText");
    QMetaObject::invokeMethod(edit, "selectAll");
    const QString selected = edit->property("selectedText").toString();
    for (const char* part :
         {"Big heading", "Small heading", "First item", "A bullet", "Some bold words", "let x = 1"})
        EXPECT_TRUE(selected.contains(QLatin1String(part))) << part;
    EXPECT_FALSE(selected.contains(QLatin1String("**"))) << "inline markdown is styled";

    QTextDocument* doc = document();
    // The document is laid out `m` times larger than it is shown, so sizes and positions read from
    // it are divided by `m` before they are compared with points.
    const int m = scene->object("planStyler")->property("magnification").toInt();
    // At the start of a block that isn't empty, a cursor reports the format of the character after
    // it, so this reads the block's first character.
    auto pixelsOf = [&](int block) {
        return QTextCursor(doc->findBlockByNumber(block)).charFormat().font().pixelSize() /
               double(m);
    };
    QTextCursor first(doc->findBlockByNumber(0));
    // Past the start, a cursor reports the format of the character before it, so after one step
    // this is still the heading's first character.
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_NEAR(first.charFormat().font().pixelSize() / double(m),
                latch::TextStyle::size(latch::TextStyle::Style::Body, 1), 0.01);
    EXPECT_EQ(first.charFormat().font().weight(), 600);
    QTextCursor small(doc->findBlockByNumber(1));
    small.movePosition(QTextCursor::NextCharacter);
    // The third-level heading takes the Callout size, where the top-level one above takes Body.
    EXPECT_NEAR(small.charFormat().font().pixelSize() / double(m),
                latch::TextStyle::size(latch::TextStyle::Style::Callout, 1), 0.01);
    EXPECT_GT(pixelsOf(0), 0);

    // List markers stand right-aligned in a column at least 11 points wide;
    // the item's text starts 6 points after it.
    for (int block : {2, 3}) {
        const QTextBlock item = doc->findBlockByNumber(block);
        const QTextLine line = item.layout()->lineAt(0);
        const QString text = item.text();
        // The search starts at 1 to pass over the character in front of the marker. In the
        // numbered item `1.` fills places 1 and 2, so the tab is at 3 and the text starts at 4;
        // for the bullet the tab is at 2.
        const int markerEnd = text.indexOf(u'\t', 1);
        // The left edge of the tab is the right edge of the marker, and the place after the tab is
        // where the item's text begins.
        const double markerRight = line.cursorToX(markerEnd) / m;
        const double textLeft = line.cursorToX(markerEnd + 1) / m;
        EXPECT_GE(markerRight, 11 - 0.5) << text.toStdString();
        EXPECT_NEAR(textLeft - markerRight, 6, 0.6) << text.toStdString();
    }
    EXPECT_EQ(doc->findBlockByNumber(2).text().mid(1, 3), "1.\t");
    EXPECT_EQ(doc->findBlockByNumber(3).text().mid(1, 2), "•\t");

    // The code line is written as it came, on a sunken tile padded around it.
    EXPECT_EQ(doc->findBlockByNumber(5).text(), "let x = 1");
    const QVariantList tiles = scene->object("planStyler")->property("codeFrames").toList();
    ASSERT_EQ(tiles.size(), 1);
    const QRectF tile = tiles[0].toRectF();
    const QTextBlock code = doc->findBlockByNumber(5);
    // A line's position is relative to its block, so the block's own is added to get the
    // document's. The tile's rectangle is compared as it is, already in points.
    const double codeTop = (code.layout()->position().y() + code.layout()->lineAt(0).y()) / m;
    EXPECT_NEAR(codeTop - tile.top(), 6, 0.01);
    EXPECT_NEAR(code.layout()->lineAt(0).x() / m, 9, 0.01);
}

// 5000 lines take turns between HTML tags, Markdown images and links, and bullets holding tags and
// an entity. The size also puts a very long plan through the styling and the scrolling.
TEST_F(PlanCardViewTest, hostileMarkupStaysTextAndLoadsNothing) {
    std::string plan = "# <h1>Title</h1>\n";
    for (int i = 0; i < 5000; ++i) {
        plan += i % 3 == 0   ? "<img src=\"http://example.com/x.png\"> <script>alert(1)</script>\n"
                : i % 3 == 1 ? "![pixel](http://example.com/p.png) and [link](http://example.com)\n"
                             : "- <b>bold?</b> &amp; <a href=\"file:///etc/passwd\">x</a>\n";
    }
    show(plan);
    QTextDocument* doc = document();
    // A document that had read the tags as markup would no longer have them in its plain text, so
    // finding them whole shows they were kept as characters.
    EXPECT_TRUE(doc->toPlainText().contains("<img src=\"http://example.com/x.png\">"));
    EXPECT_TRUE(doc->toPlainText().contains("<script>alert(1)</script>"));
    EXPECT_TRUE(doc->toPlainText().contains("<b>bold?</b>"));
    bool anyImage = false;
    // A `QTextDocument` keeps an image as a fragment with an image format, so every fragment of
    // every block is checked, not just the visible ones.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            anyImage = anyImage || fragment.fragment().charFormat().isImageFormat();
    }
    EXPECT_FALSE(anyImage);
    EXPECT_DOUBLE_EQ(named("planBox")->height(), 260);
    EXPECT_GT(named("planScroll")->property("contentHeight").toDouble(), 5000);
}

// The same order rule as in the model, now checked by where the controls stand: 700 gives the
// regular layout and 400 the compact one.
TEST_F(PlanCardViewTest, theControlsFollowTheWidthClass) {
    show("Plan", 700);
    EXPECT_LT(left("requestChanges"), left("approveControl"));
    EXPECT_LT(left("approveControl"), left("jumpButton"));
    show("Plan", 400);
    EXPECT_LT(left("approveControl"), left("requestChanges"));
    EXPECT_LT(left("requestChanges"), left("jumpButton"));
}

TEST_F(PlanCardViewTest, pressesAnswerWithTheRequestAndTheMenuOffersTheModes) {
    show("Plan");
    scene->click(named("approveButton"));
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::approvePlan());
    EXPECT_EQ(resolver->calls[0].requestID, "req-1");

    EXPECT_FALSE(named("approveMenu")->isVisible());
    scene->click(named("approveMenuButton"));
    QQuickItem* menu = named("approveMenu");
    ASSERT_TRUE(menu->isVisible());
    QList<QQuickItem*> rows;
    for (QQuickItem* row : treeItems(menu, "approveMenuItem"))
        rows << row;
    // Sorted by height on screen, because the order in the item tree need not be the order the
    // rows are drawn in.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->property("title"), "Approve and use auto mode");
    EXPECT_EQ(rows[1]->property("title"), "Approve and auto-accept edits");
    scene->click(rows[1]);
    actor.advance(std::chrono::seconds(3));
    // The calls aren't cleared between the presses, so the menu's answer is the second one.
    ASSERT_EQ(resolver->calls.size(), 2u);
    EXPECT_EQ(resolver->calls[1].control, Control::approvePlan("acceptEdits"));
    EXPECT_FALSE(menu->isVisible());

    scene->click(named("jumpButton"));
    // Read without running the actor again, so the jump has to be made by the press itself.
    EXPECT_EQ(jumps, std::vector<std::string>{planID});
}

// Arming covers both halves of the control: neither press sends an answer, and the menu doesn't
// open either.
TEST_F(PlanCardViewTest, anArmedApproveIsDimmedAndSwallowsPresses) {
    show("Plan", 700, true);
    EXPECT_DOUBLE_EQ(named("approveCapsule")->opacity(), 0.42);
    scene->click(named("approveButton"));
    scene->click(named("approveMenuButton"));
    actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_FALSE(named("approveMenu")->isVisible());

    // The same card is disarmed in place, so this also checks that it follows the change. One call
    // at the end shows the earlier press wasn't saved up.
    card->setProperty("isArmed", false);
    QmlScene::settle();
    EXPECT_DOUBLE_EQ(named("approveCapsule")->opacity(), 1);
    scene->click(named("approveButton"));
    actor.runPending();
    EXPECT_EQ(resolver->calls.size(), 1u);
}

// The note's row and the buttons take each other's place, so one being visible is checked together
// with the other being hidden.
TEST_F(PlanCardViewTest, requestChangesOpensTheNoteRowAndSendClosesIt) {
    show("Plan");
    scene->click(named("requestChanges"));
    QQuickItem* row = named("planFeedback");
    ASSERT_TRUE(row->isVisible());
    EXPECT_FALSE(named("planButtons")->isVisible());
    QQuickItem* field = named("feedbackField");
    EXPECT_EQ(field->findChild<QQuickItem*>("placeholder")->property("text"),
              "What should change?");

    // Set on the field itself, so the text has to travel from there to the model before the send
    // button can use it. Two spaces trim to nothing, and the row stays.
    field->setProperty("text", "  ");
    scene->click(named("sendFeedback"));
    actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_TRUE(row->isVisible());

    field->setProperty("text", "fix X");
    scene->click(named("sendFeedback"));
    actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::denyWithMessage("fix X"));
    EXPECT_FALSE(row->isVisible());
    EXPECT_TRUE(named("planButtons")->isVisible());
}
