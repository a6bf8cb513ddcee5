// The card's header, contents and notes as drawn offscreen over a real
// store: which variant of a row fits, what each line says, the folder's
// copy and its "Copied" on the virtual clock, and that outside text stays
// plain.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "UI/Card/FolderCopy.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/FirstThatFits.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using namespace std::chrono_literals;

namespace {

// Searches depth first and returns the first match, so a repeated name has to be looked up from a
// nearer ancestor. The root itself is not tested, hidden items are found like shown ones, and the
// root must not be null because it is dereferenced at once.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            return child;
        }
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString("<none>");
}

// isVisible() is false as soon as an ancestor is hidden, so this answers for the whole chain above
// the item. Null counts as not shown; a test that expects "hidden" should therefore fetch the item
// through item(), which reports a missing one.
bool shown(QQuickItem* item) {
    return item && item->isVisible();
}

class CardContentViews : public brimlatch::testing::CardPartsFixture {
  protected:
    // Text widths decide which variant fits and where a line is cut, so the font is loaded before
    // a test builds its scene.
    CardContentViews() { latch::Figtree::load(figtreeTestFolder()); }

    // A missing item is recorded as a failure but the test runs on with null, so a caller that
    // dereferences the result relies on the item being there. The search starts below the scene's
    // root, which leaves out whatever is drawn elsewhere in the window.
    QQuickItem* item(QmlScene& scene, const char* name) {
        QQuickItem* found = findItem(scene.root(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no item named " << name;
        return found;
    }

    // Builds the QML source for one content view. The id goes between quotes unescaped, so it must
    // hold no quote or backslash, and extra is placed last, as further "name: value" pairs. The
    // named pasteboard keeps the view off the system clipboard.
    static QByteArray content(const QByteArray& type, const std::string& id, int width,
                              const QByteArray& extra = {}) {
        return type + " { width: " + QByteArray::number(width) + "; height: 320; sessionID: \"" +
               QByteArray::fromStdString(id) + "\"; pasteboard: \"test\"; " + extra + " }";
    }

    // Fades move by this clock's move(), while timed card state moves by actor.advance(). A test
    // of something that times out and then fades has to step both.
    brimlatch::testing::StillAnimationClock still;
};

TEST_F(CardContentViews, firstThatFitsShowsTheFirstChildThatFitsElseTheLast) {
    // The comparison includes equality: a width of 200 still takes the child that needs 200. At 50
    // neither fits and the last index, 1, is the fallback; with no children there is nothing to
    // fall back on and the answer is -1.
    EXPECT_EQ(latch::FirstThatFits::choose({200, 100}, 250), 0);
    EXPECT_EQ(latch::FirstThatFits::choose({200, 100}, 200), 0);
    EXPECT_EQ(latch::FirstThatFits::choose({200, 100}, 150), 1);
    EXPECT_EQ(latch::FirstThatFits::choose({200, 100}, 50), 1);
    EXPECT_EQ(latch::FirstThatFits::choose({}, 50), -1);

    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 300; height: 100
    property alias fitsWidth: fits.width
    FirstThatFits {
        id: fits
        objectName: "fits"
        width: 250
        Item { objectName: "wide"; implicitWidth: 200; implicitHeight: 30 }
        Item { objectName: "narrow"; implicitWidth: 100; implicitHeight: 50 }
    }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* fits = scene.item("fits");
    EXPECT_EQ(fits->property("chosen").toInt(), 0);
    EXPECT_TRUE(scene.item("wide")->isVisible());
    EXPECT_FALSE(scene.item("narrow")->isVisible());
    // The chosen child is stretched to the container's 250 and does not stay at its own 200, while
    // the container's implicit height comes from the chosen child, 30 here and 50 once the narrow
    // one takes over.
    EXPECT_EQ(scene.item("wide")->width(), 250);
    EXPECT_EQ(fits->implicitHeight(), 30);
    scene.root()->setProperty("fitsWidth", 150);
    QmlScene::settle();
    EXPECT_EQ(fits->property("chosen").toInt(), 1);
    EXPECT_FALSE(scene.item("wide")->isVisible());
    EXPECT_TRUE(scene.item("narrow")->isVisible());
    EXPECT_EQ(fits->implicitHeight(), 50);
}

TEST_F(CardContentViews, theWorkingCardShowsItsPlanHelpersChipsAndLiveLine) {
    Session made = session("claude:work", SessionStatus::working("Reading **src**"), "/w/api");
    made.plan.emplace();
    made.plan->source = TaskPlan::Source::todos;
    // One step is completed and the second is in progress. The working card counts the step being
    // worked on, so the ring says 2/3 and the foot "Step 2 of 3: b", where the done card says "1
    // of 3" for the same list.
    made.plan->todoSteps = std::vector<TaskPlan::Step>{{"a", TaskPlan::Status::completed},
                                                       {"b", TaskPlan::Status::inProgress},
                                                       {"c", TaskPlan::Status::pending}};
    made.plan->belongsToTurn = true;
    SubagentRun run;
    run.id = "r";
    run.name = "Explore";
    run.job = "Look around";
    made.runningSubagents = {run};
    made.context = ContextUsage{1000, 200000, "claude-opus-4-1-20250805", "high"};
    made.gitBranch = "main";
    // The view finds its session in the store by id, so the session is filled in completely before
    // it is added and the scene is built after that.
    add(made);

    QmlScene scene("Brimlatch.Card", content("WorkContent", "claude:work", 420));
    ASSERT_TRUE(scene.root());
    EXPECT_EQ(item(scene, "planRing")->property("label").toString(), "2/3");
    // Both feet hold an item called "footText", so each is looked up inside its own foot; a search
    // from the root would give the first one for both.
    EXPECT_EQ(textOf(findItem(item(scene, "planFoot"), "footText")), "Step 2 of 3: b");
    EXPECT_EQ(textOf(findItem(item(scene, "helpersFoot"), "footText")), "1 helper working");
    // The help is the helper's job, not its name "Explore", and one running helper gives the
    // singular "1 helper".
    EXPECT_EQ(item(scene, "helpersFoot")->property("help").toString(), "Look around");
    // The doubled asterisks of the status text arrive as bold tags, so the live line is checked by
    // its styled text.
    EXPECT_EQ(item(scene, "liveLine")->property("styledText").toString(), "Reading <b>src</b>");
    EXPECT_EQ(textOf(item(scene, "cardTitleText")), "api");
    EXPECT_TRUE(shown(item(scene, "tileChips")));
    // The model's id is shortened for the chip: the leading vendor word and the trailing digits
    // go, "4-1" becomes "4.1", and the effort level follows after the dot.
    EXPECT_EQ(textOf(item(scene, "chipsModel")), "Opus 4.1 · high");
    EXPECT_FALSE(shown(item(scene, "demoPill")));
    EXPECT_FALSE(shown(item(scene, "machineBadge")));
    EXPECT_EQ(item(scene, "workStateLine")->property("chosen").toInt(), 0);
}

TEST_F(CardContentViews, tooNarrowForLabelsTheWorkingLineDropsThemAndTightens) {
    add(session("claude:narrow", SessionStatus::working(), "/w/a-rather-long-folder-name"));
    // Hovering is switched on from the start because the hover actions are what is measured: their
    // labels are the part that gives way.
    QmlScene scene("Brimlatch.Card",
                   content("WorkContent", "claude:narrow", 420, "isHovering: true"));
    ASSERT_TRUE(scene.root());
    QQuickItem* line = item(scene, "workStateLine");
    EXPECT_EQ(line->property("chosen").toInt(), 0) << "wide enough for the labels";
    // The same scene is narrowed instead of a new one being built, which shows that the choice is
    // made again when the width changes.
    scene.root()->setWidth(230);
    QmlScene::settle();
    EXPECT_EQ(line->property("chosen").toInt(), 1);
    QQuickItem* unlabelled = item(scene, "unlabelledVariant");
    // Looked up inside the second variant, so that the actions checked are those of the variant
    // now chosen and not a namesake in the labelled one.
    QQuickItem* actions = findItem(unlabelled, "workHoverActions");
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->property("spacing").toReal(), 2);
    EXPECT_FALSE(findItem(actions, "jumpButton")->property("showsLabel").toBool());
}

TEST_F(CardContentViews, theFolderCopiesItsFullPathAndSaysCopiedForAMoment) {
    // Puts a known text on the system clipboard, so that a copy leaking out of the named
    // pasteboard would show up as a changed value.
    QGuiApplication::clipboard()->setText("untouched");
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 300; height: 40
    FolderSubtitle { objectName: "folder"; folder: "api"; fullPath: "/work/code/api"; pasteboard: "demo" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* folder = scene.item("folder");
    QQuickItem* text = findItem(folder, "folderText");
    EXPECT_EQ(textOf(text), "api");
    scene.click(folder);
    EXPECT_EQ(FolderCopy::contents("demo"), "/work/code/api");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched") << "a named pasteboard only";
    EXPECT_EQ(textOf(text), "Copied");
    // The second click comes at 0.6 s and the next check at 1.3 s. By then the folder's name is
    // back although the second click is only 0.7 s old, so a click during "Copied" does not
    // prolong it.
    actor.advance(600ms);
    scene.click(folder);
    actor.advance(700ms);
    EXPECT_EQ(textOf(text), "api") << "1.2 s after the first copy";
    EXPECT_TRUE(folder->property("justCopied").toBool() == false);
    // Now 1.9 s after the first copy and 1.3 s after the second click: no late timer from that
    // click has changed the text again.
    actor.advance(600ms);
    EXPECT_EQ(textOf(text), "api");

    // "general" stands for the system clipboard, so the click that left it untouched before now
    // writes to it.
    folder->setProperty("pasteboard", "general");
    scene.click(folder);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/work/code/api");
    // Runs the virtual clock past the 1.2 s of the last "Copied", so that it has ended before the
    // scene is torn down.
    actor.advance(2s);
}

TEST_F(CardContentViews, anUnreadFailureMovesItsButtonsUnderTheWhereLineWhenNarrow) {
    Session made = session("codex:fail", SessionStatus::working(), "/w/api");
    made.gitBranch = "feature/a-long-branch-name";
    made.terminal.appName = "Ghostty";
    add(made);
    send(CardEvent::failureReported(failure("t1"), CardState::FailureSource::agent, true),
         "codex:fail");
    std::vector<std::string> jumps;
    // Replaces the shared jump hook with one that records ids. It captures a local by reference,
    // so it must not be called after this test's body has returned.
    CardServices::jump() = [&](const Session& s) { jumps.push_back(s.id); };

    QmlScene scene("Brimlatch.Card", content("FailedContent", "codex:fail", 600));
    ASSERT_TRUE(scene.root());
    QQuickItem* row = item(scene, "failedActionRow");
    EXPECT_EQ(row->property("chosen").toInt(), 0);
    EXPECT_TRUE(shown(item(scene, "openInHost")));
    // The label names the session's host and not the terminal app set above.
    EXPECT_EQ(item(scene, "openInHost")->property("label").toString(), "Open in Codex");
    EXPECT_EQ(item(scene, "failedStatus")->property("styledText").toString(),
              "Codex couldn't finish this turn");
    scene.root()->setWidth(260);
    QmlScene::settle();
    EXPECT_EQ(row->property("chosen").toInt(), 1);
    QQuickItem* open = item(scene, "openInHostNarrow");
    QQuickItem* mark = item(scene, "markReadNarrow");
    // The two buttons are compared in scene coordinates, which holds whatever items they are
    // nested in: opening stands to the left of marking.
    EXPECT_LT(open->mapToScene({0, 0}).x(), mark->mapToScene({0, 0}).x());
    scene.click(open);
    EXPECT_EQ(jumps, (std::vector<std::string>{"codex:fail"}));
    scene.click(mark);
    // The session is read from the store again after the click, as a copy taken earlier would
    // still hold the old readiness.
    EXPECT_EQ(stored("codex:fail").readness(), Session::Readness::read);
    // The button is still in the tree once the session is read, only hidden; item() would report
    // it if it were gone.
    EXPECT_FALSE(shown(item(scene, "markReadNarrow")));
}

TEST_F(CardContentViews, theDoneCardShowsItsDiscDiffAndFinishedPlanFoot) {
    Session made = session("claude:done", SessionStatus::working(), "/w/api");
    made.plan.emplace();
    made.plan->source = TaskPlan::Source::todos;
    made.plan->todoSteps = std::vector<TaskPlan::Step>{{"a", TaskPlan::Status::completed},
                                                       {"b", TaskPlan::Status::inProgress},
                                                       {"c", TaskPlan::Status::pending}};
    made.plan->belongsToTurn = true;
    add(made);
    finish("claude:done", "Shipped");
    // Reads the session back after its turn has ended and changes that copy, so adding it again
    // keeps the finished state. Adding the first copy would put the working status back.
    Session finished = stored("claude:done");
    finished.turnFiles = std::vector<FileChange>{};
    add(finished);

    QmlScene scene("Brimlatch.Card", content("DoneContent", "claude:done", 420));
    ASSERT_TRUE(scene.root());
    EXPECT_TRUE(shown(item(scene, "doneDisc")));
    EXPECT_FALSE(shown(item(scene, "doneDiff"))) << "an empty list of files";
    // With the turn over only completed steps count, so the list that reads "Step 2 of 3" on a
    // working card reads "1 of 3" here.
    EXPECT_EQ(textOf(findItem(item(scene, "donePlanFoot"), "footText")), "1 of 3");
    EXPECT_EQ(textOf(findItem(item(scene, "doneStateLine"), "stateWord")), "Done");
    EXPECT_TRUE(shown(item(scene, "markRead")));
    EXPECT_FALSE(shown(item(scene, "nextStepCard")));
}

TEST_F(CardContentViews, theDoneCardPlacesTheNextStepCardOfItsBox) {
    // One box and what the card makes of it: the state word, whether the next step card is shown,
    // and how many reply rows it has.
    struct Case {
        const char* name;
        std::optional<std::string> ask;
        std::vector<NextStepBox::Action> actions;
        const char* word;
        bool card;
        int replies;
    };
    // An ask or a reply turns the word into "Question". An app action alone still brings up the
    // card but leaves the word at "Done", and a box with neither ask nor actions shows no card at
    // all.
    const std::vector<Case> cases = {
        {"an ask", "Open a PR?", {}, "Question", true, 0},
        {"replies only",
         std::nullopt,
         {NextStepBox::Action::reply("Ship it", "ship it"),
          NextStepBox::Action::reply("Wait", "wait")},
         "Question",
         true,
         2},
        {"an app action only",
         std::nullopt,
         {NextStepBox::Action::app("create_pr")},
         "Done",
         true,
         0},
        {"an empty box", std::nullopt, {}, "Done", false, 0},
    };
    // The request views read their sessions from the dispatcher's store.
    const std::shared_ptr<SessionStore> shared(store.get(), [](SessionStore*) {});
    // The fixture keeps ownership of the store: the shared pointer has a deleter that does
    // nothing, so letting go of it does not free the store a second time.
    ActionDispatcher::setStore(shared);
    // A destructor does the reset because a failed ASSERT returns from the middle of the loop.
    // Being declared after the shared pointer, it runs before that pointer goes away.
    struct Reset {
        ~Reset() { ActionDispatcher::reset(); }
    } reset;
    int n = 0;
    for (const Case& c : cases) {
        // A new id for each case, "claude:next-0" to "claude:next-3", keeps the state of one case
        // out of the next, since they share one store.
        const std::string id = "claude:next-" + std::to_string(n++);
        add(session(id, SessionStatus::working(), "/w/api"));
        NextStepBox box;
        box.id = id + "-box";
        box.recap = "Fixed it";
        box.ask = c.ask;
        box.actions = c.actions;
        send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Fixed it", box),
                                  CardEvent::Evidence::reported()),
             id, true);
        QmlScene scene("Brimlatch.Card", content("DoneContent", id, 420));
        ASSERT_TRUE(scene.root()) << c.name;
        QmlScene::settle();
        EXPECT_EQ(textOf(findItem(item(scene, "doneStateLine"), "stateWord")), c.word) << c.name;
        QQuickItem* slot = item(scene, "nextStepCard");
        EXPECT_EQ(shown(slot), c.card) << c.name;
        // A box that asks is answered on its card, never by the where row's button.
        EXPECT_EQ(shown(findItem(item(scene, "doneWhereRow"), "markRead")), !c.card) << c.name;
        if (!c.card) {
            continue;
        }
        // The slot holds the card in its "item" property, and the sizes and position are checked
        // on that card. The ASSERT below guards the dereferences that follow.
        auto* card = slot->property("item").value<QQuickItem*>();
        ASSERT_TRUE(card) << c.name;
        EXPECT_EQ(card->property("sessionID").toString().toStdString(), id) << c.name;
        EXPECT_EQ(card->width(), slot->width()) << c.name;
        // A card that was created but not laid out could pass the checks so far; a real height
        // shows that its content took up room.
        EXPECT_GT(card->height(), 20) << c.name;
        EXPECT_EQ(brimlatch::testing::shownItems(card, "replyRow").size(), c.replies) << c.name;
        // The card stands between the summary and the where row.
        const qreal top = card->mapToScene({0, 0}).y();
        EXPECT_GT(top, item(scene, "doneStatus")->mapToScene({0, 0}).y()) << c.name;
        // The card's lower edge may reach the top of the where row, with one unit allowed for
        // rounding.
        EXPECT_LT(top + card->height(), item(scene, "doneWhereRow")->mapToScene({0, 0}).y() + 1)
            << c.name;
    }
}

TEST_F(CardContentViews, aHoveredEarlierLineWithoutAFolderShowsOnlyItsButtons) {
    // A folder of "unknown" is treated as none: the title becomes "No folder" and the folder item
    // stays hidden even while hovered.
    add(session("claude:old", SessionStatus::idle(), "unknown"));
    QmlScene scene("Brimlatch.Card", R"(
EarlierLine { width: 420; sessionID: "claude:old"; isHovering: true }
)");
    ASSERT_TRUE(scene.root());
    EXPECT_FALSE(shown(item(scene, "earlierFolder")));
    EXPECT_TRUE(shown(item(scene, "earlierHoverActions")));
    EXPECT_FALSE(shown(item(scene, "earlierState")));
    EXPECT_EQ(textOf(item(scene, "earlierTitle")), "No folder");
    scene.root()->setProperty("isHovering", false);
    QmlScene::settle();
    EXPECT_TRUE(shown(item(scene, "earlierState")));
    EXPECT_EQ(textOf(item(scene, "earlierState")), "Idle");
}

TEST_F(CardContentViews, theEarlierLinesMenuOpensOnARightClickAndHidesTheSession) {
    // The folder lies under the fixture's home, which is what lets the menu write its parent as
    // "~/code".
    add(session("claude:menu", SessionStatus::idle(), home.path().string() + "/code/api"));
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 420; height: 400
    EarlierLine { objectName: "line"; width: 420; sessionID: "claude:menu" }
}
)");
    ASSERT_TRUE(scene.root());
    // The menu is drawn over the whole window, made while open.
    QQuickItem* layer = scene.window().contentItem();
    // Searched from the window's content item, because the menu is not below the scene's root and
    // item() would miss it.
    EXPECT_EQ(findItem(layer, "cardMenu"), nullptr);
    scene.mouse(QEvent::MouseButtonPress, item(scene, "earlierTitle"), Qt::RightButton);
    scene.mouse(QEvent::MouseButtonRelease, item(scene, "earlierTitle"), Qt::RightButton);
    QQuickItem* menu = findItem(layer, "cardMenu");
    ASSERT_TRUE(shown(menu));
    QList<QQuickItem*> rows;
    // A std::function, since the lambda has to call itself by name. It visits parents before
    // children and siblings in order, so the rows come out in the order of the item tree.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName() == "menuItem") {
                rows.append(child);
            }
            collect(child);
        }
    };
    collect(menu);
    QStringList titles;
    for (QQuickItem* row : rows) {
        titles << row->property("title").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Open Conversation", "Jump to the terminal", "Hide this session",
                                   "Hide all in “api”", "Hide all under “~/code”"}));
    // Index 2 is "Hide this session"; the list compared above fixes that order.
    scene.click(rows[2]);
    QmlScene::settle();
    // Passes whether the menu was destroyed or merely hidden, as shown() is false for null.
    EXPECT_FALSE(shown(findItem(layer, "cardMenu")));
    EXPECT_TRUE(store->silence().isSilenced(stored("claude:menu")));
}

TEST_F(CardContentViews, theEarlierLinesStatusTakesTheRoomLeftAfterItsTitleAtEveryWidth) {
    const std::string status = "Moved the parser into its own module and updated every caller";
    add(session("claude:rest", SessionStatus::working(), "/w/parser-service"));
    finish("claude:rest", status);
    store->markDoneRead("claude:rest", "Mark read");
    // The line, and beside it the title and status alone at their natural
    // widths, as the oracle of what each needs.
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 700; height: 200
    property alias lineWidth: line.width
    EarlierLine { id: line; objectName: "line"; width: 640; sessionID: "claude:rest" }
    LatchText { objectName: "titleAlone"; y: 60; text: line.finished.title
                textStyle: TextStyle.Callout; weight: 600 }
    StyledStatus { objectName: "statusAlone"; y: 100; styledText: line.statusStyled
                   textStyle: TextStyle.Callout }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* title = item(scene, "earlierTitle");
    QQuickItem* statusText = item(scene, "earlierStatus");
    QQuickItem* state = item(scene, "earlierState");
    EXPECT_EQ(textOf(title), "parser-service");
    const qreal titleNeeds = item(scene, "titleAlone")->implicitWidth();
    const qreal statusNeeds = item(scene, "statusAlone")->implicitWidth();
    ASSERT_GT(statusNeeds, 200) << "the status must be long enough to be cut";
    // Padding 12 each side; mark 14; four gaps of 10 around title, status
    // and the spacer; the spacer's 8; the state words at their own width.
    const qreal fixed = 24 + 14 + 40 + 8 + state->width();
    const auto room = [&](qreal width) { return width - fixed; };
    struct Case {
        const char* name;
        qreal width;
    };
    // Each width is built from the measured needs, so the cases hold for whatever the font gives.
    // With 80 too little the title stays whole and the status loses 80; with room for half the
    // title, the title gets that half and the status 0.
    const Case cases[] = {
        {"room to spare", fixed + titleNeeds + statusNeeds + 200},
        {"just enough", fixed + titleNeeds + statusNeeds + 1},
        {"the status cut", fixed + titleNeeds + statusNeeds - 80},
        {"the status cut short", fixed + titleNeeds + 40},
        {"no room for the status", fixed + titleNeeds},
        {"the title cut too", fixed + titleNeeds / 2},
        // Back to a wide line: nothing stays cut from the narrow ones.
        {"wide again", fixed + titleNeeds + statusNeeds + 100},
    };
    for (const Case& c : cases) {
        scene.root()->setProperty("lineWidth", c.width);
        QmlScene::settle();
        // Grabbing the window makes it polish and render, so the row has been laid out at the new
        // width before anything is measured.
        scene.window().grabWindow();
        QmlScene::settle();
        const qreal free = room(c.width);
        // The oracle for the order of giving way: the title takes what it needs first and the
        // status gets the rest. The floor of 0 keeps a negative rest from becoming a negative
        // width.
        const qreal titleGets = std::min(titleNeeds, std::max<qreal>(0, free));
        const qreal statusGets = std::min(statusNeeds, std::max<qreal>(0, free - titleGets));
        EXPECT_NEAR(title->width(), titleGets, 1) << c.name;
        EXPECT_NEAR(statusText->width(), statusGets, 1) << c.name;
        // The half unit keeps rounding from counting as a cut: a status that gets its full width
        // must not report itself truncated.
        EXPECT_EQ(findItem(statusText, "styledLabel")->property("truncated").toBool(),
                  statusGets < statusNeeds - 0.5)
            << c.name;
        // The state words are never cut and end at the padding.
        EXPECT_NEAR(state->mapToItem(item(scene, "line"), {state->width(), 0}).x(), c.width - 12, 1)
            << c.name;
        // 28 is the spacer's 8 with a gap of 10 on either side.
        EXPECT_LE(statusText->mapToItem(item(scene, "line"), {statusText->width(), 0}).x() + 28,
                  state->mapToItem(item(scene, "line"), {0, 0}).x() + 0.5)
            << c.name << ": the spacer keeps its 8 points";
    }

    // Hovered: the folder and the buttons in the state words' place; the
    // folder gives way after the status and before the title.
    scene.root()->setProperty("lineWidth", 640);
    item(scene, "line")->setProperty("isHovering", true);
    QmlScene::settle();
    // The buttons' row learns its width when the window polishes.
    scene.window().grabWindow();
    QmlScene::settle();
    QQuickItem* folder = item(scene, "earlierFolder");
    QQuickItem* buttons = item(scene, "earlierHoverActions");
    ASSERT_TRUE(shown(folder));
    EXPECT_FALSE(shown(state));
    // Takes 8 off the folder's natural width because the sum for the hovered line has an 8 of its
    // own; the check in the loop takes off the same 8.
    const qreal folderNeeds = folder->implicitWidth() - 8;
    // The same parts as before, with one more gap of 10, since two items, the folder and the
    // buttons, now stand where the state words stood.
    const qreal hovered = 24 + 14 + 40 + 8 + 10 + buttons->width();
    // Beyond the fixed parts, the second case leaves room for title, folder and 60, so the status
    // gets 60. The third leaves title and 20: the status is down to 0 before the folder shrinks to
    // 20.
    const struct {
        const char* name;
        qreal width;
        qreal status;
        qreal folder;
    } hoveredCases[] = {
        {"all whole", hovered + titleNeeds + folderNeeds + statusNeeds + 50, statusNeeds,
         folderNeeds},
        {"the status cut", hovered + titleNeeds + folderNeeds + 60, 60, folderNeeds},
        {"the folder cut", hovered + titleNeeds + 20, 0, 20},
    };
    for (const auto& c : hoveredCases) {
        scene.root()->setProperty("lineWidth", c.width);
        QmlScene::settle();
        // The row lays out when the window polishes, which a loaded machine
        // may not have reached yet.
        scene.window().grabWindow();
        QmlScene::settle();
        EXPECT_NEAR(title->width(), titleNeeds, 1) << c.name;
        EXPECT_NEAR(statusText->width(), c.status, 1) << c.name;
        EXPECT_NEAR(folder->width() - 8, c.folder, 1) << c.name;
        EXPECT_NEAR(buttons->mapToItem(item(scene, "line"), {buttons->width(), 0}).x(),
                    c.width - 12, 1)
            << c.name;
    }
}

TEST_F(CardContentViews, notesWrapAJumpFailureAndCutAHostLinkToOneLine) {
    // Declared before the scene so that it outlives it: the hook below hands out a pointer to this
    // local.
    JumpFeedback feedback;
    CardServices::jumpFeedback() = [&] { return &feedback; };
    add(session("remote:box:n", SessionStatus::working(), "/w/api"));
    QmlScene scene("Brimlatch.Card", R"(
CardNotes {
    width: 220
    notes: CardNotesModel { sessionID: "remote:box:n" }
}
)");
    ASSERT_TRUE(scene.root());
    // With nothing to report the notes hide themselves altogether.
    EXPECT_FALSE(scene.root()->isVisible());
    // The tags show that a machine's name is not read as markup, and the length forces one note to
    // wrap and the other to be cut.
    const std::string machine = "<b>" + std::string(5000, 'm') + "</b>";
    feedback.report(JumpFailure{JumpFailure::RunsOnAnotherMachine{machine}}, "remote:box:n");
    store->setHostLink(HostLinkState::unverified(HostLinkProblem::machineUnreachable(machine)),
                       "remote:box:n");
    QmlScene::settle();
    // Both fade in (the first tick after a change starts an animation).
    still.move(1);
    QmlScene::settle();
    still.move(300);
    QmlScene::settle();
    QQuickItem* failure = item(scene, "jumpFailure");
    EXPECT_TRUE(shown(item(scene, "jumpNoteRow")));
    EXPECT_EQ(textOf(failure).toStdString(),
              "This session runs on " + machine + "; its terminal is there, not on this Mac");
    EXPECT_GT(failure->property("lineCount").toInt(), 1) << "a long failure wraps";
    QQuickItem* link = item(scene, "hostLinkMessage");
    EXPECT_EQ(link->property("lineCount").toInt(), 1);
    EXPECT_TRUE(link->property("truncated").toBool());
    // Six seconds on, the failure fades out, still saying what it said;
    // the link's note stays.
    actor.advance(6s);
    QmlScene::settle();
    QQuickItem* row = item(scene, "jumpNoteRow");
    EXPECT_TRUE(shown(row)) << "the failure vanished at once";
    EXPECT_GT(row->opacity(), 0);
    EXPECT_EQ(textOf(failure).toStdString(),
              "This session runs on " + machine + "; its terminal is there, not on this Mac");
    still.move(1);
    QmlScene::settle();
    // A step long enough to finish the fade, after which the row is hidden, not just transparent.
    still.move(1000);
    QmlScene::settle();
    EXPECT_FALSE(shown(row));
    EXPECT_TRUE(shown(item(scene, "hostLinkNote")));
    EXPECT_DOUBLE_EQ(item(scene, "hostLinkNote")->opacity(), 1);
}

TEST_F(CardContentViews, theHeaderDrawsOutsideTextAsWrittenOnOneLine) {
    Session made = session("remote:box:h", SessionStatus::idle(), "/w/api");
    // A title given to the session takes the place of the folder's name, which headed the working
    // card above. Its tags must come out as typed.
    made.aiTitle = "<b>bold?</b> " + std::string(5000, 't');
    made.machine = "box";
    made.gitBranch = "<i>branch</i>";
    add(made);
    // The header model is declared inside the headline but shared by id, so the where line below
    // reads the same session.
    QmlScene scene("Brimlatch.Card", R"(
Column {
    width: 300
    CardHeadline { id: headline; width: 300; title: header.title; machine: header.machine; isDemo: header.isDemo
        CardHeaderModel { id: header; sessionID: "remote:box:h" } }
    WhereLine { width: 300; header: header; pasteboard: "test" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* title = item(scene, "cardTitleText");
    // The text property keeps the whole title even when the drawn line is cut, so the start is
    // compared here and the single line checked separately.
    EXPECT_TRUE(textOf(title).startsWith("<b>bold?</b> ttt"));
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_TRUE(shown(item(scene, "machineBadge")));
    // Title, a gap of 8 and the badge must fit in the 300 together, so a long title gives way and
    // does not push the badge out; the half unit is for rounding.
    EXPECT_LE(title->width() + 8 + item(scene, "machineBadge")->width(), 300.5);
    // The branch brings its own comma, as it follows the folder's name on the same line.
    EXPECT_EQ(textOf(item(scene, "whereFootnote")), ", <i>branch</i>");
    EXPECT_EQ(textOf(item(scene, "folderText")), "api");
}

}  // namespace
