// The conversation's rows and cards drawn offscreen: how they measure, fold,
// keep their state in the page's set and store, read helper steps from a real
// folder, tick on the virtual clock, and stand up to hostile input.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>

#include <cmath>
#include <filesystem>

#include "Core/Runtime/CurrentDate.hpp"
#include "UI/Conversation/ConversationRows.hpp"
#include "UI/Conversation/LiveStopwatch.hpp"
#include "UI/Conversation/RowStateStore.hpp"
#include "UI/Conversation/UnfoldedSet.hpp"
#include "UI/Latch/Ink.hpp"
#include "tests/Support/ConversationFixture.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch {
namespace {

using conversation::RowContext;
using conversation::RowStateStore;
using conversation::UnfoldedSet;
using conversation::ConversationRows::rows;
using testing::ConversationFixture;
using B = ConversationBlock;
using Kind = ToolCall::Kind;

// The walk is depth first and takes a match before its children, so results follow the order of
// the item tree and can be indexed by row. A match does not end the descent, and visibility is not
// looked at.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name)
        found << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

// Hidden items are included, which lets a test tell an item that was never built from one that is
// merely not shown. A null root gives an empty list, so a lookup inside a missing item ends in a
// null item from `value(0)`.
QList<QQuickItem*> all(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    if (root)
        collect(root, QString::fromLatin1(name), found);
    return found;
}

// The counterpart of all() for questions about what the reader sees: items that exist but are
// hidden are left out.
QList<QQuickItem*> shown(QQuickItem* root, const char* name) {
    return testing::shownItems(root, QString::fromLatin1(name));
}

// Clicks `item` once the window has laid out its items: positioners place
// newly shown rows when the window polishes, which a grab forces.
void press(QmlScene& scene, QQuickItem* item) {
    // A failed assertion here returns from this helper alone. The calling test records the failure
    // and goes on with its next line.
    ASSERT_TRUE(item);
    scene.window().grabWindow();
    scene.click(item);
    // The click may have shown or hidden rows. The second grab lays them out, so the caller can
    // read new heights and press a newly shown row.
    scene.window().grabWindow();
}

// Drags the pointer across `item` from `from` to `to` (in the item's own
// points) with the button held, in small steps as a hand would. The press
// comes a second after the event before it, as a real one does: a text item
// takes a press soon after another near the same place for the next press
// of a double or triple click.
void drag(QmlScene& scene, QQuickItem* item, QPointF from, QPointF to) {
    ASSERT_TRUE(item);
    scene.window().grabWindow();
    // Points are mapped to the scene for each event, so callers keep to the item's own coordinates
    // wherever the row stands. `button` is the one that changed, and `held` is what stays down
    // after the event.
    auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButton button,
                    Qt::MouseButtons held) {
        const QPointF at = item->mapToScene(local);
        QMouseEvent event(type, at, at, scene.window().mapToGlobal(at), button, held,
                          Qt::NoModifier);
        event.setTimestamp(QmlScene::eventTime(type == QEvent::MouseButtonPress ? 1000 : 20));
        QCoreApplication::sendEvent(&scene.window(), &event);
    };
    // The pointer first arrives with no button down, so the press happens where it already rests.
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A drag from x = 0 to x = 80 moves to 10, 20 and so on up to 80. The last move lands exactly
    // on `to`, so the release adds no further movement to the selection.
    for (int step = 1; step <= 8; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 8, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QmlScene::settle();
}

/// The copy key, as the window's focused item receives it.
void pressCopy(QmlScene& scene) {
    // The window hands the key to whichever item has focus, so the item meant to be copied must
    // have taken focus before, as it does when a drag presses on it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QCoreApplication::sendEvent(&scene.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QCoreApplication::sendEvent(&scene.window(), &release);
    QmlScene::settle();
}

// A missing item gives a marker instead of a crash. The comparison then fails with a message that
// sets "no such item" apart from an item whose text is empty.
QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString("<no item>");
}

// Each test builds a scene with gallery(), acts on it, and may call show() again on the same scene
// to replace its rows. What must survive that replacement is held by the scene's root, in the
// unfolded set and the row state store, and time passes only when a test advances `actor`.
class ConversationRowViewsTest : public ::testing::Test {
  protected:
    // The virtual wall clock starts at the same date the blocks are built from, so a step that
    // began at `now` minus 3 seconds reads 0:03 at first.
    void SetUp() override { actor.setWallDate(now); }

    /// A gallery of `blocks`, laid out, with the pointer away.
    std::unique_ptr<QmlScene> gallery(const std::vector<ConversationBlock>& blocks,
                                      const QByteArray& extra = {}) {
        // `extra` is pasted as QML into the gallery's root object, so it must be valid property
        // bindings. They are in force before show() gives the scene its rows.
        auto scene = std::make_unique<QmlScene>("Brimlatch.Conversation",
                                                "ConversationRowsGallery { " + extra + " }");
        show(*scene, blocks);
        return scene;
    }

    // Replaces the whole list of rows, also on a scene that already shows some. Tests use this to
    // check which state outlives the row items.
    void show(QmlScene& scene, const std::vector<ConversationBlock>& blocks) {
        scene.root()->setProperty("rows", rows(blocks, context));
        QmlScene::settle();
        // The root has its size only after the new rows have settled, so the window is fitted to
        // it afterwards. The second settle lets the items react to the resized window.
        scene.window().resize(int(scene.root()->width()), int(scene.root()->height()));
        QmlScene::settle();
    }

    // The set belongs to the gallery and is keyed by id. Tests read it to see what a press did,
    // and write to it to open a row without a press.
    static UnfoldedSet* unfolded(QmlScene& scene) {
        return scene.root()->property("unfolded").value<UnfoldedSet*>();
    }

    // Holds the row state that is more than open or closed, such as the steps read for a helper.
    static RowStateStore* store(QmlScene& scene) {
        return scene.root()->property("store").value<RowStateStore*>();
    }

    // The views come in tree order, and the tests index them by a block's place in the list they
    // passed to show().
    static QList<QQuickItem*> views(QmlScene& scene) { return all(scene.root(), "blockView"); }

    // The scenes are locals of the test bodies, so they are destroyed before this member and the
    // clock they run on outlives them.
    testing::ManualMainActor actor;
    // A fixed date keeps the expected texts independent of the day the tests run. It must stay
    // declared above `context`, whose initializer reads it.
    const Date now = Date{800'000'000};
    // The first path is where the caption "Session started in reader" gets its last word.
    RowContext context{"/work/reader", "/home/u", now};
};

QString linesOf(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("line %1").arg(i);
    return lines.join('\n');
}

// Tests both sides of the limit, six lines and seven, at two text scales. The fold has to follow
// the number of lines and not a fixed height, since larger text makes six lines taller.
TEST_F(ConversationRowViewsTest, PromptsFoldPastSixLaidOutLines) {
    const struct {
        int lines;
        double scale;
        bool long_;
    } cases[] = {{6, 1.0, false}, {7, 1.0, true}, {6, 1.24, false}, {7, 1.24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines) + " lines at " +
                     ::testing::PrintToString(c.scale));
        auto scene = gallery({B{B::Prompt{"p", linesOf(c.lines).toStdString(), false}}},
                             "Latch.textScale: " + QByteArray::number(c.scale));
        QQuickItem* measure = testing::findItem(scene->root(), "promptMeasure");
        ASSERT_TRUE(measure);
        // The count comes from the hidden measuring copy, which holds the whole text, because the
        // visible one may already be folded.
        const int laidOut = all(measure, "proseEdit").value(0)->property("lineCount").toInt();
        EXPECT_EQ(laidOut, c.lines);
        // The cast drops the remainder: with 19.5 points to a line, heights from 117 up to just
        // under 136.5 count as six lines.
        if (c.scale == 1.0) {
            // At scale 1 the laid-out count and the hidden copy's height agree.
            EXPECT_EQ(int(measure->implicitHeight() / 19.5), c.lines) << measure->implicitHeight();
        }
        QQuickItem* toggle = testing::findItem(scene->root(), "promptToggle");
        ASSERT_TRUE(toggle);
        // The toggle exists for short prompts too and is merely hidden, so its visibility is what
        // tells the two cases apart.
        EXPECT_EQ(toggle->isVisible(), c.long_);
        if (!c.long_)
            continue;
        QQuickItem* text = testing::findItem(scene->root(), "promptText");
        // The height is taken from the text's parent. It must grow when the prompt is opened and
        // return to exactly this value when it is closed.
        const double folded = text->parentItem()->height();
        EXPECT_EQ(textOf(toggle), "Show more");
        press(*scene, toggle);
        EXPECT_TRUE(unfolded(*scene)->contains("p"));
        EXPECT_EQ(textOf(toggle), "Show less");
        EXPECT_GT(text->parentItem()->height(), folded);
        press(*scene, toggle);
        EXPECT_EQ(textOf(toggle), "Show more");
        EXPECT_FALSE(unfolded(*scene)->contains("p"));
        EXPECT_DOUBLE_EQ(text->parentItem()->height(), folded);
    }
}

// A queued prompt checks the alignment of caption, bubble and row, and an empty one checks that
// the bubble does not shrink to nothing.
TEST_F(ConversationRowViewsTest, PromptBubblesSitOnTheTrailingSide) {
    auto scene = gallery({B{B::Prompt{"q", "Queued prompt", true}}, B{B::Prompt{"e", "", false}}});
    auto bubbles = all(scene->root(), "promptBubble");
    ASSERT_EQ(bubbles.size(), 2);
    QQuickItem* caption =
        testing::findItem(scene->root(), "queuedCaption", testing::ItemVisibility::shownOnly);
    ASSERT_TRUE(caption);
    // The three items have different parents, so their right edges can only be compared in scene
    // coordinates.
    auto right = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    EXPECT_NEAR(right(caption), right(bubbles[0]), 0.5);
    EXPECT_NEAR(right(bubbles[0]), right(views(*scene)[0]), 0.5);
    // An empty prompt keeps its padding and its spoken name.
    QQuickItem* empty = bubbles[1];
    EXPECT_GE(empty->width(), 30);
    EXPECT_GE(empty->height(), 20 + 1);
    // The accessible name sits on the inner item that the block view exposes as `view`, not on the
    // block view itself.
    QQuickItem* bubbleRow = views(*scene)[1]->property("view").value<QQuickItem*>();
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(bubbleRow);
    ASSERT_TRUE(spoken);
    // With no prompt text the name ends after the colon and its space.
    EXPECT_EQ(spoken->text(QAccessible::Name), "You: ");
}

// Prose, a plan and a failure must start their content at the same x, whether or not a glyph is
// drawn beside them.
TEST_F(ConversationRowViewsTest, RailsIndentAliken) {
    auto scene = gallery(
        {B{B::Prose{"a", "prose"}}, B{B::PlanText{"b", "plan"}}, B{B::Failed{"c", std::nullopt}}});
    auto contents = all(scene->root(), "railContent");
    ASSERT_EQ(contents.size(), 3);
    const double x = contents[0]->mapToScene(QPointF()).x();
    for (QQuickItem* content : contents)
        EXPECT_DOUBLE_EQ(content->mapToScene(QPointF()).x(), x);
    auto glyphs = all(scene->root(), "railGlyph");
    ASSERT_EQ(glyphs.size(), 3);
    // Prose shows no glyph, yet its content lines up with the other two, so the glyph's room is
    // kept when the glyph is hidden.
    EXPECT_FALSE(glyphs[0]->isVisible());
    EXPECT_EQ(glyphs[1]->property("name").toString(), "list.bullet");
    EXPECT_EQ(glyphs[2]->property("name").toString(), "exclamationmark.triangle");
    // The failure was built without a message, so the row falls back to a standard sentence.
    EXPECT_EQ(textOf(testing::findItem(scene->root(), "failureText")),
              "The turn ended on an error.");
}

// The first block has a duration and no text, the second has both. The durations also cover two
// wordings: 0.4 seconds reads "briefly", while 12 is written out.
TEST_F(ConversationRowViewsTest, ThinkingWithoutTextCannotBeOpened) {
    auto scene =
        gallery({B{B::Thinking{"t", 0.4, std::nullopt}}, B{B::Thinking{"u", 12, "because"}}});
    // The id is put into the set by hand, as if it had been left open. The row must still show no
    // text, so being in the set is not enough to open it.
    unfolded(*scene)->setOpen("t", true);
    QmlScene::settle();
    auto views = this->views(*scene);
    EXPECT_TRUE(shown(views[0], "thinkingFold").isEmpty());
    EXPECT_EQ(textOf(shown(views[0], "thinkingLabel").value(0)), "Thought briefly");
    EXPECT_TRUE(shown(views[0], "thinkingText").isEmpty());
    // With no fold line to aim at, the press goes to the whole row and must not open anything
    // either.
    press(*scene, views[0]);
    EXPECT_TRUE(shown(views[0], "thinkingText").isEmpty());

    QQuickItem* fold = shown(views[1], "thinkingFold").value(0);
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->property("text").toString(), "Thought for 12s");
    press(*scene, fold);
    EXPECT_TRUE(unfolded(*scene)->contains("u"));
    EXPECT_EQ(shown(views[1], "thinkingText").size(), 1);
    // The thinking reads in the quieter ink, a step down from the answer's.
    QQuickItem* paragraph = shown(views[1], "paragraph").value(0);
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->property("color").value<QColor>(),
              latch::Ink::onDark(latch::Ink::Role::Text2));
    press(*scene, fold);
    EXPECT_FALSE(unfolded(*scene)->contains("u"));
}

// Both captions start 6 points from the top. Only the session start has the same padding below,
// where the turn time has none beyond rounding.
TEST_F(ConversationRowViewsTest, CaptionsPadAboveAndTheSessionStartBelowToo) {
    auto scene = gallery({B{B::TurnTime{"time-1", now}}, B{B::SessionStart{std::nullopt}}});
    auto views = this->views(*scene);
    ASSERT_EQ(views.size(), 2);
    const struct {
        int view;
        double below;
        const char* text;
    } cases[] = {{0, 0, nullptr}, {1, 6, "Session started in reader"}};
    for (const auto& c : cases) {
        QQuickItem* caption = testing::findItem(views[c.view], "caption");
        ASSERT_TRUE(caption);
        const double top = caption->mapToItem(views[c.view], QPointF()).y();
        EXPECT_DOUBLE_EQ(top, 6);
        // A row's height is rounded up to a whole point, so that a list of
        // rows lays out on whole pixels.
        const double height = views[c.view]->height();
        EXPECT_DOUBLE_EQ(height, std::ceil(height));
        // What rounding adds falls below the caption, hence a range one point wide. If a session
        // caption were 15.6 tall, the row would be 27.6 rounded up to 28, leaving 6.4 below, which
        // is at least 6 and less than 7.
        const double below = height - top - caption->height();
        EXPECT_GE(below, c.below);
        EXPECT_LT(below, c.below + 1);
        if (c.text) {
            EXPECT_EQ(textOf(caption), c.text);
        }
    }
    // Only the start of the text is compared; the time of day after it is left open.
    EXPECT_TRUE(textOf(testing::findItem(views[0], "caption")).startsWith("Today "));
}

// Checks what a screen reader is told: the line is a button, its checked state stands for open,
// and its description says what a press would do next.
TEST_F(ConversationRowViewsTest, FoldLinesSayWhetherTheyAreOpenAndWhatPressingDoes) {
    auto scene = gallery(ConversationFixture::blocks(now));
    QQuickItem* fold = testing::findItem(scene->root(), "runFold");
    ASSERT_TRUE(fold);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(fold);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name),
              "Searched 1 pattern, read 1 file, edited 1 file, wrote 1 file, ran 2 commands, "
              "viewed 1 image");
    EXPECT_EQ(spoken->text(QAccessible::Description), "Shows the steps");
    EXPECT_FALSE(spoken->state().checked);
    press(*scene, fold);
    // The same accessible interface is read before and after the press, so it must report the
    // item's present state and not a copy from when it was first asked for.
    EXPECT_EQ(spoken->text(QAccessible::Description), "Closes the steps");
    EXPECT_TRUE(spoken->state().checked);
}

// Opens steps at two depths and one long output, then gives the page a new list with one more
// block. Everything opened must still be open.
TEST_F(ConversationRowViewsTest, UnfoldedStepsStayOpenWhenTheRowsAreRebuilt) {
    auto blocks = ConversationFixture::blocks(now);
    auto scene = gallery(blocks);
    const QString run = ConversationFixture::runID;
    press(*scene, testing::findItem(scene->root(), "runFold"));
    ASSERT_TRUE(unfolded(*scene)->contains(run));
    auto lines = shown(scene->root(), "toolCallLine");
    ASSERT_EQ(lines.size(), 7);  // the run's seven calls; its two thinking steps are rows apart
    EXPECT_EQ(shown(scene->root(), "thinkingStep").size(), 2);
    // Step 3 is the edit (thinking counts as a step).
    press(*scene, lines[2]);
    // `lines` counts calls while the ids count every step, so the two drift apart after a thinking
    // step: `lines[0]` is step 0, `lines[2]` is step 3 and `lines[3]` is step 4.
    EXPECT_TRUE(unfolded(*scene)->contains(run + "-3"));
    EXPECT_EQ(shown(scene->root(), "detailCode").size(), 1);
    // A call with nothing to show does not unfold.
    press(*scene, lines[0]);
    EXPECT_FALSE(unfolded(*scene)->contains(run + "-0"));
    // The test run's long output folds; showing all of it is kept by the page.
    press(*scene, lines[3]);
    ASSERT_TRUE(unfolded(*scene)->contains(run + "-4"));
    // Looks the code block up afresh at each call, because the rows may be other items after
    // show(). It expects exactly two open details in step order, the edit's and then the test
    // run's, and reads the second.
    auto showsAll = [&] {
        auto codes = shown(scene->root(), "detailCode");
        return codes.size() == 2 &&
               codes[1]->property("layout").value<QObject*>()->property("showsAll").toBool();
    };
    EXPECT_FALSE(showsAll());
    press(*scene, all(shown(scene->root(), "detailCode").value(1), "foldButton").value(0));
    EXPECT_TRUE(showsAll());

    // The new block goes at the end, so the ids of the earlier rows are unchanged and their state
    // can be found again.
    blocks.push_back(B{B::Prose{"9000-0", "appended"}});
    show(*scene, blocks);
    EXPECT_TRUE(unfolded(*scene)->contains(run + "-3"));
    EXPECT_TRUE(showsAll());
    EXPECT_EQ(shown(scene->root(), "toolCallLine").size(), 7);
}

// Two cards hold a helper with the same id. Their open state is kept apart by joining the card's
// id and the helper's, as in "helpers-1-same".
TEST_F(ConversationRowViewsTest, HelperCardsWithTheSameHelperFoldApart) {
    Helper helper{"same", "Look around", std::nullopt, Helper::State::done, std::nullopt, "done",
                  3};
    auto scene =
        gallery({B{B::Helpers{"helpers-1", {helper}}}, B{B::Helpers{"helpers-2", {helper}}}});
    auto headers = all(scene->root(), "helperHeader");
    ASSERT_EQ(headers.size(), 2);
    press(*scene, headers[0]);
    // Comparing the whole set, and not just asking for one id, also shows that the press did not
    // open the second card.
    EXPECT_EQ(unfolded(*scene)->ids(), QSet<QString>{"helpers-1-same"});
    EXPECT_EQ(shown(scene->root(), "helperStepsLoader").size(), 1);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(headers[0]);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Description), "Hides its steps");
    EXPECT_EQ(textOf(all(headers[0], "helperDuration").value(0)), "3.0s");
}

// The inner blocks are not built until the card is opened, and then behave like blocks on the
// page.
TEST_F(ConversationRowViewsTest, AWorkedCardDrawsItsInnerBlocksWithTheBlockView) {
    auto scene = gallery(ConversationFixture::blocks(now));
    QQuickItem* fold = testing::findItem(scene->root(), "workedFold");
    ASSERT_TRUE(fold);
    EXPECT_EQ(textOf(fold), "Worked for 2m 5s \u00B7 read 1 file");
    EXPECT_TRUE(all(scene->root(), "workedInner").isEmpty());
    press(*scene, fold);
    auto inner = all(scene->root(), "workedInner");
    ASSERT_EQ(inner.size(), 3);
    // `workedInner` wraps the view it draws, so the block view itself is reached through its
    // `item` property.
    QQuickItem* innerRun = inner[1]->property("item").value<QQuickItem*>();
    ASSERT_TRUE(innerRun);
    EXPECT_EQ(innerRun->property("kind").toString(), "work");
    // The inner run unfolds exactly as one on the page.
    press(*scene, testing::findItem(innerRun, "runFold"));
    // The inner run records its id in the same set as the rows on the page, so ids inside a card
    // must not clash with those outside.
    EXPECT_TRUE(unfolded(*scene)->contains("110-0"));
    EXPECT_EQ(shown(innerRun, "toolCallLine").size(), 1);
}

// Writes one JSON object to a line, each an assistant message with a single Read call. The number
// i goes into the ids and the file name, so 500 calls end with f499.c, which shows whether the
// latest ones are kept.
std::string helperTranscript(int calls) {
    std::string text;
    for (int i = 0; i < calls; ++i) {
        const std::string n = std::to_string(i);
        text += R"({"type":"assistant","isSidechain":true,"uuid":"u)" + n +
                R"(","message":{"content":[{"type":"tool_use","id":"t)" + n +
                R"(","name":"Read","input":{"file_path":"/work/f)" + n + R"(.c"}}]}})" + "\n";
    }
    return text;
}

// Follows a helper's steps from a closed row, through the background read, to a reload when the
// helper moves on.
TEST_F(ConversationRowViewsTest, OpenHelperRowsReadTheirStepsFromTheHelpersTranscript) {
    testing::TempFolder folder;
    // The session's own transcript may be empty here. The helpers are found in the folder named
    // after it, where a meta file ties a tool call's id to the transcript of the same base name.
    testing::writeFixture(folder / "abc.jsonl", "");
    const auto helpers = folder / "abc" / "subagents";
    testing::writeFixture(helpers / "x.meta.json", R"({"toolUseId":"call-1"})");
    testing::writeFixture(helpers / "x.jsonl", helperTranscript(500));
    // This helper has a meta file but no transcript beside it, which leads to the note that its
    // steps are only in the host.
    testing::writeFixture(helpers / "y.meta.json", R"({"toolUseId":"call-2"})");

    Helper found{"call-1",  "Read the tree", std::nullopt, Helper::State::running,
                 "Reading", std::nullopt,    std::nullopt};
    Helper hostOnly{"call-2",     "Elsewhere",  std::nullopt, Helper::State::done,
                    std::nullopt, std::nullopt, std::nullopt};
    // Builds the same card each time with only the first helper replaced, so its ids stay put and
    // a change in that helper is the one difference between two calls of show().
    auto blocks = [&](const Helper& first) {
        return std::vector<ConversationBlock>{B{B::Helpers{"helpers-9", {first, hostOnly}}}};
    };
    auto scene = gallery(
        blocks(found),
        "transcriptPath: \"" + QByteArray::fromStdString((folder / "abc.jsonl").string()) + "\"");
    // Closed rows make no steps.
    EXPECT_EQ(store(*scene)->helperStepsCount(), 0);

    auto headers = all(scene->root(), "helperHeader");
    ASSERT_EQ(headers.size(), 2);
    press(*scene, headers[0]);
    press(*scene, headers[1]);
    EXPECT_EQ(store(*scene)->helperStepsCount(), 2);
    EXPECT_EQ(textOf(shown(scene->root(), "helperStepsNote").value(0)), "Reading its steps…");
    // Opening a row only queues the read. Until the background work is run here, the row shows the
    // "Reading" note.
    actor.drainBackground();
    QmlScene::settle();

    // The helper keeps its latest 120 entries: 108 calls before the last 12.
    EXPECT_EQ(textOf(shown(scene->root(), "helperCaption").value(0)), "108 earlier steps");
    auto calls = shown(scene->root(), "helperCall");
    ASSERT_EQ(calls.size(), 12);
    EXPECT_EQ(textOf(all(calls.last(), "helperCallTarget").value(0)), "f499.c");
    // The first helper has its steps by now, so the first note still shown belongs to the second.
    EXPECT_EQ(textOf(shown(scene->root(), "helperStepsNote").value(0)),
              "Its steps are only in the host.");

    // The key is the card's id joined with the helper's. The pointer is held across the calls of
    // show() below, since the store keeps the steps when the rows are replaced.
    auto* steps = store(*scene)->existingHelperSteps("helpers-9-call-1");
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->reloads(), 0);
    Helper moved = found;
    moved.activity = "Reading f500.c";
    // A new activity is the sign that the helper has done something more, and causes one reload.
    // Showing the same blocks again leaves the count at 1, so redrawing the page alone does not
    // read the file again.
    show(*scene, blocks(moved));
    actor.drainBackground();
    EXPECT_EQ(steps->reloads(), 1);
    show(*scene, blocks(moved));
    EXPECT_EQ(steps->reloads(), 1);
}

// Checks the ticks against the virtual clock, and that the time shown comes from the start date
// and not from counting ticks.
TEST_F(ConversationRowViewsTest, TheLiveStepTicksEachSecondOnlyWhileShown) {
    // The command is 100 characters long, and the row keeps its first 35 and last 24 around an
    // ellipsis, so both ends stay readable.
    ToolCall command =
        ConversationFixture::call(Kind::run, std::string(50, 'a') + std::string(50, 'z'));
    auto scene = gallery({B{B::Live{"live-1", command, now.adding(-3)}}});
    QQuickItem* row = views(*scene)[0]->property("view").value<QQuickItem*>();
    ASSERT_TRUE(row);
    auto* watch = row->property("stopwatch").value<conversation::LiveStopwatch*>();
    ASSERT_TRUE(watch);
    QQuickItem* clock = testing::findItem(row, "liveStopwatch");
    EXPECT_EQ(textOf(clock), "0:03");
    EXPECT_EQ(textOf(testing::findItem(row, "liveHeadline")), "Running");
    EXPECT_EQ(textOf(testing::findItem(row, "liveCommand")),
              QString(35, 'a') + " \u2026 " + QString(24, 'z'));
    // The later checks count from here, so they do not depend on how many ticks starting the watch
    // took.
    const int ticks = watch->ticks();
    actor.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(watch->ticks(), ticks);
    actor.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(watch->ticks(), ticks + 1);
    EXPECT_EQ(textOf(clock), "0:04");
    // One jump of five seconds must still give five ticks, which with the one before makes six.
    actor.advance(std::chrono::seconds(5));
    EXPECT_EQ(watch->ticks(), ticks + 6);

    // Collapsed: no timer, no tick; shown again, the right time at once.
    watch->setRunning(false);
    // No timer at all may remain on the virtual clock, so a stopped watch costs nothing while it
    // is hidden.
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    actor.advance(std::chrono::seconds(30));
    EXPECT_EQ(watch->ticks(), ticks + 6);
    watch->setRunning(true);
    // The start was 3 seconds back and 1, 5 and 30 seconds have passed since, which makes 39. The
    // 30 seconds without ticks are counted, and the text is right before the next tick.
    EXPECT_EQ(textOf(clock), "0:39");

    // The virtual clock is 36 seconds past `now` by this point, so the start is taken from the
    // current date to give exactly two hours.
    watch->setSince(currentDate().adding(-7200).secondsSinceReferenceDate);
    EXPECT_EQ(textOf(clock), "2:00:00");
    QmlScene::settle();
    const double width = clock->width();
    actor.advance(std::chrono::seconds(1));
    EXPECT_EQ(textOf(clock), "2:00:01");
    // Every digit takes one width: the clock does not jitter as it counts.
    QmlScene::settle();
    EXPECT_DOUBLE_EQ(clock->width(), width);
}

// Markup, very long text and a command of thousands of lines must be drawn literally and must not
// stretch their rows.
TEST_F(ConversationRowViewsTest, HostileTextsDrawAsWritten) {
    const std::string markup = "<b>bold</b> &amp; <img src=\"http://127.0.0.1:9/x\">";
    const std::string huge = markup + std::string(10'000, 'x');
    ToolCall read = ConversationFixture::call(Kind::read, huge);
    // The command comes to 5001 lines.
    std::string feeds = "echo a";
    for (int i = 0; i < 5000; ++i)
        feeds += "\necho b";
    ToolCall command = ConversationFixture::call(Kind::run, feeds);
    WorkRun run;
    run.steps = {WorkRun::Call{read, std::nullopt}, WorkRun::Call{command, std::nullopt}};
    Helper helper{"h",          huge,         std::nullopt, Helper::State::done,
                  std::nullopt, std::nullopt, std::nullopt};
    auto scene = gallery({B{B::Failed{"f", huge}}, B{B::Work{"w", run}},
                          B{B::Helpers{"helpers-h", {helper}}}, B{B::Prompt{"p", markup, false}}});
    EXPECT_EQ(textOf(testing::findItem(scene->root(), "failureText")).toStdString(), huge);
    EXPECT_EQ(textOf(testing::findItem(scene->root(), "helperJob")).toStdString(), huge);
    press(*scene, testing::findItem(scene->root(), "runFold"));
    auto targets = shown(scene->root(), "toolTarget");
    // The targets follow the order of the steps: the read, whose text is kept whole, and then the
    // command, which is cut down to a single short line.
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(textOf(targets[0]).toStdString(), huge);
    EXPECT_FALSE(textOf(targets[1]).contains('\n'));
    EXPECT_LE(textOf(targets[1]).size(), 74);
    EXPECT_LT(targets[1]->height(), 30);
    // Inline markdown only in the bubble, and tags stay text there too.
    auto* edit = all(testing::findItem(scene->root(), "promptText"), "proseEdit").value(0);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->property("text").toString().contains("<b>bold</b>"));
}

// Each selection is made with real pointer events and read back from the item, and the copies are
// read from the clipboard.
TEST_F(ConversationRowViewsTest, FailuresAndParametersAreSelectedByDraggingAndCopied) {
    const std::string failure = "The hook answered: permission denied for /etc/shadow";
    ToolCall search = ConversationFixture::call(Kind::mcp, "search_issues");
    QStringList manyLines;
    for (int i = 1; i <= 12; ++i)
        manyLines << QString("v%1").arg(i);
    // The three values reach the limit of three lines in different ways: the first fits on one
    // line, the second has twelve lines of its own, and the third has no line break and must be
    // wrapped.
    search.detail = ToolCall::Detail{
        ToolCall::Detail::Parameters{{ToolParameter{"query", "label:bug state:open"},
                                      ToolParameter{"body", manyLines.join('\n').toStdString()},
                                      ToolParameter{"long", std::string(600, 'x')}}}};
    search.result = ToolCall::Result{};
    WorkRun run;
    run.steps = {WorkRun::Call{search, std::nullopt}};
    auto scene = gallery({B{B::Failed{"f", failure}}, B{B::Work{"w", run}}});
    // Both levels are opened through the set: "w" is the run and "w-0" its first step, whose
    // details hold the grid.
    unfolded(*scene)->setOpen("w", true);
    unfolded(*scene)->setOpen("w-0", true);
    QmlScene::settle();
    scene->window().grabWindow();
    scene->window().requestActivate();

    // The whole failure, dragged from its first character past its end, and
    // copied with the copy key.
    QQuickItem* failed = testing::findItem(scene->root(), "failureText");
    ASSERT_TRUE(failed);
    EXPECT_EQ(textOf(failed).toStdString(), failure);
    drag(*scene, failed, {1, 4}, {failed->width() - 1, failed->height() - 2});
    EXPECT_EQ(failed->property("selectedText").toString().toStdString(), failure);
    // Clearing first means that text found afterwards can only come from this copy and not from an
    // earlier one.
    QGuiApplication::clipboard()->clear();
    pressCopy(*scene);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), failure);
    // Part of it: a beginning, neither empty nor the whole.
    drag(*scene, failed, {1, 4}, {failed->width() / 4, 4});
    // The drag ended a quarter of the way along the first line, so the selection must be a true
    // beginning of the text.
    const QString part = failed->property("selectedText").toString();
    EXPECT_FALSE(part.isEmpty());
    EXPECT_LT(part.size(), qsizetype(failure.size()));
    EXPECT_TRUE(QString::fromStdString(failure).startsWith(part)) << part.toStdString();

    // The grid: a key and a value each take a drag; a value is held to three
    // lines, cut at its end, and what is selected is what shows.
    ASSERT_EQ(shown(scene->root(), "parameterGrid").size(), 1);
    auto keys = shown(scene->root(), "parameterKey");
    auto values = shown(scene->root(), "parameterValue");
    ASSERT_EQ(keys.size(), 3);
    ASSERT_EQ(values.size(), 3);
    // This drag ends 2 points past the key's right edge. The item that took the press goes on
    // receiving the moves, so the key is still selected to its end.
    drag(*scene, keys[0], {1, 4}, {keys[0]->width() + 2, keys[0]->height() - 2});
    EXPECT_EQ(keys[0]->property("selectedText").toString(), "query");
    drag(*scene, values[0], {1, 4}, {values[0]->width() - 1, values[0]->height() - 2});
    EXPECT_EQ(values[0]->property("selectedText").toString(), "label:bug state:open");
    QGuiApplication::clipboard()->clear();
    pressCopy(*scene);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "label:bug state:open");

    // Three of the twelve lines are kept, and the ellipsis follows the third directly without a
    // line of its own.
    EXPECT_EQ(values[1]->property("shown").toString(), "v1\nv2\nv3\u2026");
    drag(*scene, values[1], {1, 4}, {values[1]->width() - 1, values[1]->height() - 2});
    EXPECT_EQ(values[1]->property("selectedText").toString(), "v1\nv2\nv3\u2026");
    const QString cut = values[2]->property("shown").toString();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith("xxx"));
    auto* edit = all(values[2], "selectableEdit").value(0);
    ASSERT_TRUE(edit);
    // The 600 characters are cut to what fits once wrapped, with the ellipsis counted within the
    // third line.
    EXPECT_EQ(edit->property("lineCount").toInt(), 3);
    // Three lines tall, and the next row below it.
    EXPECT_LE(values[2]->height(), 3 * values[0]->height() + 1);
}

// The state is kept outside the row items: "Copied" lasts 1400 milliseconds from the press even if
// the row is gone for part of that time, and "Show all" lasts until it is pressed again.
TEST_F(ConversationRowViewsTest, CodeBlocksKeepShowAllAndCopiedWhileTheirRowsAreMadeAgain) {
    using std::chrono::milliseconds;
    auto blocks = ConversationFixture::blocks(now);
    std::string code = "```py\n";
    for (int i = 1; i <= 30; ++i)
        code += "print(" + std::to_string(i) + ")\n";
    code += "```";
    blocks.push_back(B{B::Prose{"9000-0", "The whole script:\n\n" + code}});
    auto scene = gallery(blocks);
    const QString run = ConversationFixture::runID;
    auto label = [](QQuickItem* code) { return textOf(all(code, "copyText").value(0)); };
    // A block too short to fold may have no button, so a marker is returned that matches none of
    // the expected titles.
    auto foldTitle = [](QQuickItem* code) {
        QQuickItem* fold = all(code, "foldButton").value(0);
        return fold ? fold->property("label").toString() : QString("<no fold>");
    };

    // A call's output: copied, then its details closed and opened again.
    unfolded(*scene)->setOpen(run, true);
    unfolded(*scene)->setOpen(run + "-4", true);
    QmlScene::settle();
    QQuickItem* detail = shown(scene->root(), "detailCode").value(0);
    ASSERT_TRUE(detail);
    EXPECT_EQ(label(detail), "Copy");
    press(*scene, all(detail, "copyButton").value(0));
    EXPECT_EQ(label(detail), "Copied");
    actor.advance(milliseconds(500));
    // Closing the details takes the code block off the page, so `detail` must be looked up again
    // after reopening before it is used.
    unfolded(*scene)->setOpen(run + "-4", false);
    QmlScene::settle();
    EXPECT_TRUE(shown(scene->root(), "detailCode").isEmpty());
    unfolded(*scene)->setOpen(run + "-4", true);
    QmlScene::settle();
    detail = shown(scene->root(), "detailCode").value(0);
    ASSERT_TRUE(detail);
    EXPECT_EQ(label(detail), "Copied");
    // 500 milliseconds passed before the details were closed. Another 899 make 1399, one short of
    // the end, and the last millisecond turns the label back.
    actor.advance(milliseconds(899));
    EXPECT_EQ(label(detail), "Copied");
    actor.advance(milliseconds(1));
    EXPECT_EQ(label(detail), "Copy");

    // A code block in prose: shown in full and copied, then every row made
    // anew, as when the rows leave the list and come back.
    auto proseCode = [&] {
        // The prose is the last block, so its view is the last by index. The view is returned, not
        // the scroller inside it, because the buttons are looked for beneath it. With no rows the
        // index finds nothing and the result is null.
        QQuickItem* view = views(*scene).value(int(blocks.size()) - 1);
        return view && !all(view, "codeScroller").isEmpty() ? view : nullptr;
    };
    ASSERT_TRUE(proseCode());
    EXPECT_EQ(foldTitle(proseCode()), "Show all 30 lines");
    press(*scene, all(proseCode(), "foldButton").value(0));
    press(*scene, all(proseCode(), "copyButton").value(0));
    EXPECT_EQ(foldTitle(proseCode()), "Show less");
    EXPECT_EQ(label(proseCode()), "Copied");
    // Thirty lines have 29 breaks between them, so the copy is the whole script without a break at
    // the end.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 29);
    actor.advance(milliseconds(700));
    // An empty list removes the row items altogether, so whatever the new ones show must have been
    // kept elsewhere.
    show(*scene, {});
    EXPECT_TRUE(views(*scene).isEmpty());
    show(*scene, blocks);
    ASSERT_TRUE(proseCode());
    EXPECT_EQ(foldTitle(proseCode()), "Show less");
    EXPECT_EQ(label(proseCode()), "Copied");
    // 700 milliseconds before the rows were replaced and 700 after make up the 1400, so being
    // built anew did not start the time over.
    actor.advance(milliseconds(700));
    EXPECT_EQ(label(proseCode()), "Copy");
    EXPECT_EQ(foldTitle(proseCode()), "Show less");
}

// A closed card must cost the same however much it holds. The checks use all(), which finds hidden
// items too, so they show that the 2000 inner blocks were never built and not just that they are
// out of sight.
TEST_F(ConversationRowViewsTest, AFoldedWorkedCardBuildsOnlyItsFoldLine) {
    std::vector<ConversationBlock> inner;
    for (int i = 0; i < 2000; ++i)
        inner.push_back(B{B::Prose{std::to_string(i) + "-0", "prose " + std::to_string(i)}});
    auto scene = gallery({B{B::Worked{"worked-1", WorkedSummary{}, inner}}});
    EXPECT_EQ(views(*scene).size(), 1);
    EXPECT_TRUE(all(scene->root(), "workedInner").isEmpty());
    EXPECT_TRUE(all(scene->root(), "proseText").isEmpty());
    EXPECT_EQ(all(scene->root(), "foldPill").size(), 1);
}

}  // namespace
}  // namespace brimlatch
