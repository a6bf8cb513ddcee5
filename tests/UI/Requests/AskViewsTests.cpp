// The request controls drawn offscreen over a real store and dispatcher:
// presses on the pager, the option rows, "Submit", the bulk buttons and the
// host's buttons, and what reaches the agent or the host for each.
#include <gtest/gtest.h>

#include <algorithm>

#include "UI/Latch/Figtree.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/AskWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;

// The walk goes through childItems(), the visual tree, depth first. A match is searched as well,
// so same-named items nested in one another are all found. The root itself is not tested, and the
// result is in tree order, which need not be the order on screen.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        found.append(itemsNamed(child, name));
    }
    return found;
}

/// The visible items of that name, left to right, top to bottom.
QList<QQuickItem*> shown(QQuickItem* root, const QString& name) {
    // isVisible() is the effective flag: an item under a hidden parent counts as hidden even if
    // its own flag is set. Opacity plays no part, so a dimmed form at 0.42 still yields its rows.
    QList<QQuickItem*> found;
    for (QQuickItem* item : itemsNamed(root, name)) {
        if (item->isVisible()) {
            found.append(item);
        }
    }
    // Positions are compared in scene coordinates, as the items may have different parents. Two
    // items share a row only if their y is exactly equal; then the smaller x comes first. Tests
    // index into this result, so rows[1] means the second row from the top.
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene({0, 0});
        const QPointF pb = b->mapToScene({0, 0});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return found;
}

/// Lays out every row and flow below `root` now, as a frame would.
void polish(QQuickItem* root) {
    // Parents are polished before their children, because a parent's layout may set the sizes its
    // children then lay themselves out by.
    root->ensurePolished();
    for (QQuickItem* child : root->childItems()) {
        polish(child);
    }
}

// Expects exactly one visible item of that name. With several it records a failure and returns the
// first in reading order; with none it returns null, so a caller that goes on to dereference the
// result depends on the item being drawn. EXPECT is used because ASSERT cannot be placed in a
// function that returns a value.
QQuickItem* one(QQuickItem* root, const char* name) {
    const auto found = shown(root, QString::fromLatin1(name));
    EXPECT_EQ(found.size(), 1) << name;
    return found.isEmpty() ? nullptr : found.first();
}

// AskWorld is a base, so the dispatcher, store and resolver are wired before this constructor's
// body runs. Two card states then follow the same store: AskWorld's own `card`, moved by put(),
// and `state`, the one the loaded QML creates and binds to. The tests press and query the second.
class AskViews : public ::testing::Test, public AskWorld {
  protected:
    AskViews() { latch::Figtree::load(figtreeTestFolder()); }

    /// Loads `body` (with a `state: AskCardState` to bind to) and shows the
    /// session on that state.
    std::unique_ptr<QmlScene> load(const QByteArray& body, const std::string& session) {
        // If the QML fails to load, the scene is returned without a root and `state` stays null.
        // That is why the tests assert scene->root() before they touch anything else.
        auto scene = std::make_unique<QmlScene>("Brimlatch.Requests", body);
        if (!scene->root()) {
            return scene;
        }
        // findChild matches the objectName, not the QML id, so a body must carry objectName:
        // "state" as well as id: state.
        state = scene->root()->findChild<requests::AskCardState*>("state");
        EXPECT_TRUE(state);
        // The state joins the store and feedback that the dispatcher also uses, so an answer given
        // anywhere in the test can show in the scene. Store, feedback and jump are in place before
        // the session is chosen, the same order AskWorld keeps for its own card.
        state->attach(store, feedback);
        state->setJump([this](const Session& s) { jumps.push_back(s.id); });
        state->setSessionID(session);
        QmlScene::settle();
        return scene;
    }

    // Owned by the loaded scene, not by the fixture. It is valid only while the scene returned by
    // load() lives, so a test has to keep that pointer in a local until its last use of the state.
    requests::AskCardState* state = nullptr;
    StillAnimationClock still;
};

// The part before the colon, "claude", is one of the names AskWorld registers its recording
// resolver under, so answers for this session end up in resolver->calls.
const std::string id = "claude:s-1";

// Three asks give three pips and a pager that starts at the first. The test pages to "b", approves
// it, and checks that the cluster ignores presses while dimmed and pages again once time has
// passed.
TEST_F(AskViews, thePagerPagesAndHoldsStillUnderAReceipt) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls"),
             permissionAsk("c", "Run pwd")});
    auto scene = load(R"(
Item {
    width: 400; height: 60
    AskCardState { id: state; objectName: "state" }
    AskCluster { objectName: "cluster"; card: state; pipColour: "orange" }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    // The item is looked up at each call, so the text read is that of whatever item is visible at
    // that moment.
    auto text = [&] { return one(root, "pagerText")->property("text").toString(); };
    EXPECT_EQ(text(), "1 of 3");
    EXPECT_EQ(shown(root, "pip").size(), 3);
    EXPECT_EQ(one(root, "askPager")->property("accessibleLabel").toString(), "Request 1 of 3");
    scene->click(one(root, "previousRequest"));
    EXPECT_EQ(text(), "1 of 3") << "previous is disabled on the first";
    scene->click(one(root, "nextRequest"));
    EXPECT_EQ(text(), "2 of 3");
    // The pager text and the state must agree: "2 of 3" has to mean the ask "b", the second in the
    // list given to put().
    EXPECT_EQ(state->shownAsk()->id, "b");
    // Moving by the pager does not arm the card. Compare anArmedFormIsDimmedAndSwallowsPresses,
    // where the shown ask is replaced without a press and the card does arm.
    EXPECT_FALSE(state->isArmed());

    // The approval goes straight to the dispatcher instead of through a button, so the cluster has
    // to learn of it from the store and feedback it was attached to.
    ActionDispatcher::perform(Control::approve(Scope::once), session(id), "b");
    // Two different settles are needed, in this order: AskWorld's runs the work posted to the
    // manual actor, and QmlScene's then lets the scene catch up with what that work changed.
    settle();
    QmlScene::settle();
    // Nothing in the test takes "b" out of the store, so the count stays at 3 and the pager keeps
    // its place while the answer's receipt shows.
    EXPECT_EQ(text(), "2 of 3");
    EXPECT_DOUBLE_EQ(scene->item("cluster")->opacity(), 0.38);
    // The same press that moved the pager from 1 to 2 above must now do nothing; the paged ask is
    // read from the state, as an unchanged text alone could be a stale drawing.
    scene->click(one(root, "nextRequest"));
    EXPECT_EQ(state->pagedAskID(), "b") << "the press reached nothing";
    // Time moves only through the manual actor, so the test does not wait. After 700 ms the hold
    // has ended, the opacity is back at 1 and the next press moves on to "c".
    actor.advance(700ms);
    QmlScene::settle();
    EXPECT_DOUBLE_EQ(scene->item("cluster")->opacity(), 1);
    scene->click(one(root, "nextRequest"));
    EXPECT_EQ(state->pagedAskID(), "c");
}

// With one question and one allowed choice, the press on a row is the whole answer. No "submit" is
// drawn, and one press must give exactly one call.
TEST_F(AskViews, aRowOfASingleChoiceQuestionAnswersAtOnce) {
    put(id, {questionAsk("q", {choiceQuestion("Which deployment target?",
                                              {"Production", "Staging", "Local only"})})});
    auto scene = load(R"(
Item {
    width: 400; height: 300
    AskCardState { id: state; objectName: "state"; docked: true }
    QuestionForm { objectName: "form"; width: 400; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    const auto rows = shown(root, "optionRow");
    ASSERT_EQ(rows.size(), 3);
    // The key caps count from 1 while answers count from 0: the third row shows "3", but choosing
    // it would send index 2.
    const auto keys = shown(root, "optionKey");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[2]->property("key").toString(), "3");
    // The range in the hint follows the number of rows, here three options and so 1–3.
    EXPECT_EQ(one(root, "keyHint")->property("text").toString(), "Press 1–3 to choose");
    EXPECT_TRUE(shown(root, "submit").isEmpty());
    // rows[1] is "Staging". The answer is not with the resolver until settle() runs the posted
    // work, so the calls are counted only after it.
    scene->click(rows[1]);
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    // The outer list has an entry for each question and the inner one holds the zero-based options
    // chosen in it, so {{1}} reads as question 0, option 1.
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{1}}));
    EXPECT_EQ(resolver->calls[0].requestID, "q");
}

// Forty options, markup in the labels and a very long header test the limits together: four rows
// are drawn, labels are shown letter for letter, and the header keeps its full length.
TEST_F(AskViews, hostileOptionsShowFourRowsWrittenAsTheyCame) {
    std::vector<std::string> labels;
    for (int n = 0; n < 40; ++n) {
        // The trailing number makes each label distinct, so the "0" expected on the first row also
        // proves that the rows start at the first option.
        labels.push_back("<b>bold</b> <a href=\"x\">link</a> " + std::to_string(n));
    }
    AgentQuestion hostile = choiceQuestion("Pick", labels);
    // A single run of 5000 letters has no space to break at, so wrapping by words alone would not
    // make it fit.
    hostile.header = std::string(5000, 'h');
    put(id, {questionAsk("q", {hostile})});
    auto scene = load(R"(
Item {
    width: 400; height: 300
    AskCardState { id: state; objectName: "state" }
    QuestionForm { objectName: "form"; width: 400; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    const auto labelsShown = shown(scene->root(), "optionLabel");
    ASSERT_EQ(labelsShown.size(), 4);
    EXPECT_EQ(labelsShown[0]->property("text").toString(), "<b>bold</b> <a href=\"x\">link</a> 0");
    // The text property above holds the raw string whatever the format is. Only the inner item's
    // textFormat shows that <b> and <a> are drawn as characters and not interpreted as rich text.
    QQuickItem* text = labelsShown[0]->findChild<QQuickItem*>("latchTextLabel");
    EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
    QQuickItem* section = one(scene->root(), "sectionLabel");
    // The length shows that the text was not shortened, and the height that it runs over more than
    // one line; neither check proves the other.
    EXPECT_EQ(section->property("text").toString().size(), 5000);
    EXPECT_GT(section->height(), 40) << "the header wraps, never cut";
}

// The magenta ground has red and blue at 255, which makes it easy to tell from the selection's
// fill. Pixels are then read from a rendered frame, since no item property tells whether a fill
// spills over a rounded corner.
TEST_F(AskViews, aSelectedRowKeepsToItsBoxsRoundedCorners) {
    put(id, {questionAsk("q", {choiceQuestion("Which?", {"A", "B", "C"}, true)})});
    auto scene = load(R"(
Item {
    width: 400; height: 300
    Rectangle { anchors.fill: parent; color: "#ff00ff" }
    AskCardState { id: state; objectName: "state" }
    QuestionForm { objectName: "form"; x: 20; y: 20; width: 360; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    // The first and the last rows selected: each shares two corners with the box.
    scene->click(shown(root, "optionRow")[0]);
    // The rows are looked up again for this press, because the first one redraws them. The middle
    // row stays unselected; it touches no corner.
    scene->click(shown(root, "optionRow")[2]);
    QQuickItem* box = one(root, "optionBox");
    const QImage frame = scene->window().grabWindow();
    // Scene coordinates are used below as pixel positions in the grabbed image, which holds at a
    // device pixel ratio of 1. QRectF puts its right edge at x + width, one past the last pixel:
    // for a box from 0 to 100 the last column is 99, so an offset of -2 lands on 98, the mirror of
    // column 1 on the left.
    const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    // Just inside each corner of the box's bounds, outside its rounding, the
    // ground beneath still shows.
    const QPointF corners[] = {area.topLeft() + QPointF(1, 1), area.topRight() + QPointF(-2, 1),
                               area.bottomLeft() + QPointF(1, -2),
                               area.bottomRight() + QPointF(-2, -2)};
    // Red and blue must both stay above 200. The margin below 255 leaves room for a slightly
    // blended edge, and a fill that is strong in only one of the two channels would still be
    // caught.
    for (const QPointF& corner : corners) {
        const QColor pixel = frame.pixelColor(corner.toPoint());
        EXPECT_GT(pixel.red(), 200) << "a square corner at " << corner.x() << "," << corner.y();
        EXPECT_GT(pixel.blue(), 200) << "a square corner at " << corner.x() << "," << corner.y();
    }
    // Inside the rows, away from the corners, the selection fills them.
    const QPointF inside = area.topLeft() + QPointF(area.width() / 2, 4);
    // This guards the corner checks: had the presses selected nothing, the ground might show
    // everywhere and the corners would pass for the wrong reason. The point is 4 pixels below the
    // top edge at half the width, inside the first row.
    EXPECT_LT(frame.pixelColor(inside.toPoint()).red(), 100);
}

// When several options may be chosen, a press on a row only changes the selection, and the answer
// leaves with "submit". The button is disabled until something is chosen.
TEST_F(AskViews, submitSendsTheChoicesOfAMultipleChoiceQuestion) {
    put(id, {questionAsk("q", {choiceQuestion("Which?", {"A", "B", "C"}, true)})});
    auto scene = load(R"(
Item {
    width: 400; height: 300
    AskCardState { id: state; objectName: "state" }
    QuestionForm { objectName: "form"; width: 400; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    QQuickItem* submit = one(root, "submit");
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    // A press redraws the rows: each is found afresh.
    scene->click(shown(root, "optionRow")[2]);
    // The third option is pressed before the first, so the order of the presses differs from the
    // order of the options; the answer below must come out as {0, 2} and not {2, 0}.
    scene->click(shown(root, "optionRow")[0]);
    EXPECT_TRUE(submit->isEnabled());
    // The posted work is run before the resolver is checked. Without this, an answer sent too
    // early would still be waiting in the actor and the check would pass regardless.
    settle();
    EXPECT_TRUE(resolver->calls.empty());
    scene->click(submit);
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{0, 2}}));
}

// When the shown ask gives way to another, a press meant for the old one could land on the new.
// The form therefore takes no answers for a while, and the MouseArea beneath it counts any press
// that gets through.
TEST_F(AskViews, anArmedFormIsDimmedAndSwallowsPresses) {
    put(id, {questionAsk("q1", {choiceQuestion("First?", {"A", "B"})}),
             questionAsk("q2", {choiceQuestion("Second?", {"C", "D"})})});
    auto scene = load(R"(
Item {
    width: 400; height: 300
    property int behind: 0
    MouseArea { anchors.fill: parent; onClicked: parent.behind += 1 }
    AskCardState { id: state; objectName: "state" }
    QuestionForm { objectName: "form"; width: 400; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    // put() replaces the whole list of asks, so leaving out q1 removes it and q2 takes its place
    // in the form that is already drawn.
    put(id, {questionAsk("q2", {choiceQuestion("Second?", {"C", "D"})})});
    QmlScene::settle();
    // The rest of the test means nothing unless the change of ask armed the card, hence an assert.
    ASSERT_TRUE(state->isArmed());
    QQuickItem* root = scene->root();
    auto rows = shown(root, "optionRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(one(root, "formBody")->opacity(), 0.42);
    // The press has to be absorbed by the form: no answer may reach the resolver, and `behind`
    // must stay 0, which it would not if the rows were merely disabled and let the press pass
    // through.
    scene->click(rows[0]);
    settle();
    EXPECT_TRUE(resolver->calls.empty());
    EXPECT_EQ(root->property("behind").toInt(), 0) << "nor did it fall through";
    // After 640 ms of the actor's time the form accepts presses again. The second row, "D", then
    // answers as {{1}}, and the request must be q2, not the ask that was shown first.
    actor.advance(640ms);
    QmlScene::settle();
    scene->click(shown(root, "optionRow")[1]);
    settle();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0].control, Control::answer({{1}}));
    EXPECT_EQ(resolver->calls[0].requestID, "q2");
}

// The labels carry the number of pending asks, and the order of the two buttons depends on the
// state's compact width. One press on "Deny all" must reach the resolver once for each of the
// three asks.
TEST_F(AskViews, theBulkButtonsStandByThePanelsWidthAndDenyAllAnswersAll) {
    put(id, {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls"),
             permissionAsk("c", "Run pwd")});
    auto scene = load(R"(
Item {
    width: 400; height: 60
    AskCardState { id: state; objectName: "state" }
    BulkButtons { objectName: "bulk"; card: state }
}
)",
                      id);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    // A row places its buttons when it is polished before a frame.
    polish(root);
    QQuickItem* allow = one(root, "bulkAllow");
    QQuickItem* deny = one(root, "bulkDeny");
    EXPECT_EQ(allow->property("label").toString(), "Allow all 3");
    EXPECT_EQ(deny->property("label").toString(), "Deny all 3");
    EXPECT_LT(deny->x(), allow->x()) << "deny first on a regular panel";
    // Only the state changes here, not the scene's size: the item stays 400 wide and the buttons
    // still swap, so the order follows compactWidth and not the measured width.
    state->setCompactWidth(true);
    QmlScene::settle();
    // The swap shows in x() only after another layout pass, so the tree is polished again before
    // the positions are compared.
    polish(root);
    allow = one(root, "bulkAllow");
    EXPECT_LT(allow->x(), deny->x()) << "allow first in the compact flow";

    scene->click(deny);
    settle();
    // Three calls from a single press, as "a", "b" and "c" are answered separately and not as one
    // bulk request.
    EXPECT_EQ(resolver->calls.size(), 3u);
}

// Adds a session whose request waits in the host application. Its answers go through the host
// approval answerer and are read from hostAnswers, not from resolver->calls.
class HostViews : public AskViews {
  protected:
    // The session is added before its host request is set on it. The decisions determine which
    // buttons appear: an empty list leaves the command and the open button.
    void waitInHost(std::vector<HostDecision> decisions, std::optional<std::string> command) {
        addSession(*store, hostID, SessionStatus::working(), "/work/shop", AgentKind::codex);
        HostRequest request;
        request.id = "req-7";
        request.method = "item/commandExecution/requestApproval";
        HostApproval approval;
        // This numeric id is separate from request.id. The answers recorded in the tests below
        // carry "req-7", not 7.
        approval.requestID = HostRequestID::number(7);
        approval.command = std::move(command);
        approval.decisions = std::move(decisions);
        request.approval = approval;
        // The name given here is the one that appears on the button, as in "Open in Codex".
        store->setHostRequests({request}, "Codex", hostID);
    }

    const QByteArray body = R"(
Item {
    width: 500; height: 200
    AskCardState { id: state; objectName: "state" }
    HostPromptControls { objectName: "host"; width: 500; card: state }
}
)";
    // The answerer is handed the conversation without its prefix, so "codex:t-1" is recorded as
    // "t-1", while a jump reports the whole id.
    const std::string hostID = "codex:t-1";
};

// Three decisions give three buttons: decline becomes host_deny, accept host_allow, and
// acceptForSession leads to host_more. Opening the host is always the last of the four, at either
// width.
TEST_F(HostViews, aWidePanelPutsDenyFirstAndEachButtonAnswersTheHost) {
    waitInHost({HostDecision::accept, HostDecision::acceptForSession, HostDecision::decline},
               "rm -rf build");
    auto scene = load(body, hostID);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    // The buttons in reading order, once the flow has placed them.
    auto order = [&] {
        // The state's change has to reach the bindings first, then the flow places its buttons in
        // polish(), and the last settle lets anything that depends on those places catch up.
        QmlScene::settle();
        polish(root);
        QmlScene::settle();
        std::vector<std::pair<QPointF, std::string>> placed;
        // one() also checks that exactly one button of each name is visible, so a missing button
        // fails here as well as in the comparison of the order.
        for (const char* name : {"host_deny", "host_allow", "host_more", "host_open"}) {
            if (QQuickItem* item = one(root, name)) {
                const QPointF at = item->mapToScene({0, 0});
                // The point is stored with y in its x field, so the sort below compares rows first
                // and columns second. A flow that wraps puts buttons on several rows, and x alone
                // would mix them.
                placed.emplace_back(QPointF(at.y(), at.x()), name);
            }
        }
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.x() != b.first.x() ? a.first.x() < b.first.x()
                                              : a.first.y() < b.first.y();
        });
        std::vector<std::string> names;
        for (const auto& [at, name] : placed) {
            names.push_back(name);
        }
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(order(), (Names{"host_deny", "host_allow", "host_more", "host_open"}));
    EXPECT_EQ(one(root, "host_open")->property("label").toString(), "Open in Codex");
    // The command is split into pieces for drawing. Here the whole text has to sit in a single
    // one.
    const auto commandPieces = one(root, "hostCommand")->property("pieces").toList();
    ASSERT_EQ(commandPieces.size(), 1);
    EXPECT_EQ(commandPieces[0].toMap()["text"].toString(), "rm -rf build");

    state->setCompactWidth(true);
    EXPECT_EQ(order(), (Names{"host_allow", "host_more", "host_deny", "host_open"}))
        << "a narrow panel puts the allow control first";

    QQuickItem* deny = one(root, "host_deny");
    QQuickItem* allow = one(root, "host_allow");
    QQuickItem* open = one(root, "host_open");
    // Both buttons can be pressed in turn because nothing in the test withdraws the request after
    // the first answer. The answers are posted, so one settle() afterwards delivers both in the
    // order of the presses.
    scene->click(deny);
    scene->click(allow);
    settle();
    ASSERT_EQ(hostAnswers.size(), 2u);
    EXPECT_EQ(hostAnswers[0], (HostAnswer{"t-1", "req-7", HostDecision::decline}));
    EXPECT_EQ(hostAnswers[1], (HostAnswer{"t-1", "req-7", HostDecision::accept}));
    // No settle() is needed before the check: unlike an answer, the jump is made during the press
    // and does not wait for the actor.
    scene->click(open);
    EXPECT_EQ(jumps, std::vector<std::string>{hostID});
}

// With no decision to offer, the deny, allow and more buttons must all be absent. The command
// stays visible, so the user can see what is waiting before opening the host.
TEST_F(HostViews, anApprovalWithNoDecisionsShowsItsCommandAndOpenOnly) {
    waitInHost({}, "make deploy");
    auto scene = load(body, hostID);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    EXPECT_TRUE(shown(root, "host_deny").isEmpty());
    EXPECT_TRUE(shown(root, "host_allow").isEmpty());
    EXPECT_TRUE(shown(root, "host_more").isEmpty());
    EXPECT_EQ(shown(root, "host_open").size(), 1);
    EXPECT_TRUE(one(root, "hostCommand")->isVisible());
}

TEST_F(HostViews, aTurnWrapUpHoldsTheNextStepBoxInPlaceOfTheHostsButtons) {
    // A finished turn whose blocked box holds the agent: the card state
    // covers it with the wrap-up request of the host.
    addSession(*store, hostID, SessionStatus::done(), "/work/shop");
    // The session is copied, given its box and put back with upsert, so the store sees the change
    // and can react to it.
    Session finished = store->sessions().at(hostID);
    NextStepBox box;
    box.id = "wrap-1";
    box.recap = "Done with the tests";
    box.ask = "Ship <b>it</b>?";
    box.blocked = true;
    box.actions = {NextStepBox::Action::reply("Ship it", "ship it")};
    finished.nextStep = box;
    store->upsert(finished, true, SessionStore::Admission::immediate);
    // The session was added as done; finding it waiting in the host shows that the store moved it
    // there because of the blocked box. The scene below depends on that.
    ASSERT_TRUE(store->sessions().at(hostID).status.is(SessionStatus::Case::waitingInHost));
    auto scene = load(R"(
Item {
    width: 500; height: 300
    AskCardState { id: state; objectName: "state" }
    HostPromptControls { objectName: "host"; width: 500; card: state; signalColour: "#123456" }
}
)",
                      hostID);
    ASSERT_TRUE(scene->root());
    QQuickItem* root = scene->root();
    QQuickItem* held = one(root, "nextStepSlot");
    ASSERT_TRUE(held);
    // The slot must be as wide as the controls, 500, and take its height from the box it holds.
    EXPECT_EQ(held->width(), 500);
    EXPECT_GT(held->height(), 40) << "the box takes its own height";
    EXPECT_EQ(one(root, "nextStepAskText")->property("text").toString(), "Ship <b>it</b>?")
        << "agent text stays plain";
    EXPECT_EQ(shown(root, "replyRow").size(), 1);
    // The held box reads in the card's own colour, as an ask.
    QQuickItem* card = held->property("item").value<QQuickItem*>();
    // The slot's `item` property leads to the card inside it. This local hides the `card` member
    // inherited from AskWorld.
    ASSERT_TRUE(card);
    // An arbitrary colour is used so that a match can only come from HostPromptControls passing
    // its signalColour down to the held card.
    EXPECT_EQ(card->property("signalColour").value<QColor>(), QColor("#123456"));
    // The box replaces the host's controls, so a button of either kind beside it would offer a
    // second way to answer.
    for (const char* hostButton : {"host_open", "host_deny", "host_allow", "openInHostPrimary"}) {
        EXPECT_TRUE(shown(root, hostButton).isEmpty()) << hostButton;
    }

    // Without a box the same wrap-up prompt only opens the host.
    addSession(*store, "codex:t-2", SessionStatus::working(), "/work/shop", AgentKind::codex);
    // This request has a method but no approval, and its session has no box. The scene already
    // loaded is switched over to it, so the slot from the first session also has to go away.
    HostRequest wrapUp;
    wrapUp.id = "wrap-2";
    wrapUp.method = "mcp__ccd_turn__wrap_up";
    store->setHostRequests({wrapUp}, "Claude", "codex:t-2");
    state->setSessionID("codex:t-2");
    QmlScene::settle();
    EXPECT_TRUE(shown(root, "nextStepSlot").isEmpty());
    EXPECT_EQ(shown(root, "openInHostPrimary").size(), 1);
}

}  // namespace
}  // namespace brimlatch::testing
