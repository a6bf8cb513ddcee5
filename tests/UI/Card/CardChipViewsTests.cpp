// The header chips, the helper list, the machine badge and the remote note
// as drawn offscreen: what shows, in which colours, how presses reach the
// chip coordinator, and that text from outside stays plain and on one line.
#include <gtest/gtest.h>
#include <QQmlContext>
#include <QQmlProperty>

#include "UI/Card/HeaderChips.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using latch::Ink;
using latch::Palette;

namespace {

/// The items named `name` anywhere below `root` in the item tree (views made
/// by repeaters and loaders are not QObject children of their parents).
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    // Depth first, parents before children: a match comes before the matches below it. The root
    // itself is not tested, only what lies under it.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        // Goes on below a match as well, so an item nested in another of the same name is found
        // too.
        found.append(itemsNamed(child, name));
    }
    return found;
}

// The first match in the order of itemsNamed, or null when there is none. The helper list test
// dereferences the result directly, so it relies on each name being there.
[[maybe_unused]] QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    const auto found = itemsNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

/// An attached property such as "Accessible.name", read in the item's context.
[[maybe_unused]] QVariant attached(QObject* item, const char* name) {
    // The context supplies the imports through which a prefix such as "Accessible" resolves to its
    // attached type; plain QObject::property cannot read such a name.
    return QQmlProperty::read(item, QString::fromLatin1(name), qmlContext(item));
}

// The members are built before the constructor's body runs, so the manual actor and the still
// clock are in place before the fonts load and the shared chip coordinator is touched.
class CardChipViews : public ::testing::Test {
  protected:
    // HeaderChips::shared() outlives each test, so animation is switched off afresh here. Widths
    // then jump straight to their end values, which the tests without motion count on.
    CardChipViews() {
        latch::Figtree::load(figtreeTestFolder());
        HeaderChips::shared().setAnimates(false);
    }

    // Reads through the property system, since the view classes are not known here. A misspelt
    // property gives an invalid QColor, not an error.
    static QColor colourOf(QQuickItem* item, const char* property = "color") {
        return item->property(property).value<QColor>();
    }
    /// The capsule rectangle of a chip.
    static QQuickItem* capsule(QQuickItem* chip) { return chip->findChild<QQuickItem*>("capsule"); }

    // Kept ahead of the animation clock, as members are built in this order and torn down in
    // reverse.
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::StillAnimationClock still;
};

// The card key set on the root item is shared by the three indicators below it, so one record
// opens and closes them together. Of the windows, 100000 of 200000 is 50% and stays hidden, while
// 150000 is 75% and shows.
TEST_F(CardChipViews, theHeadersContextChipShowsWhenItDeservesAttentionAndTogglesOnATap) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 400; height: 200
    CardChip.card: "views:context"
    ContextIndicator { objectName: "calm"; tokens: 100000; limit: 200000 }
    ContextIndicator { objectName: "near"; y: 60; tokens: 150000; limit: 200000 }
    ContextIndicator { objectName: "empty"; y: 120; tokens: 0; limit: 0 }
}
)");
    ASSERT_TRUE(scene.root());
    // Fetched with the same key as in the scene, so this is the record that the presses change.
    // The motion test uses another key, as the coordinator keeps its records between tests.
    HeaderChipCard* record = HeaderChips::shared().card("views:context");
    QQuickItem* calm = scene.item("calm");
    EXPECT_FALSE(calm->isVisible());
    EXPECT_EQ(calm->implicitWidth(), 0) << "takes no room";

    QQuickItem* near = scene.item("near");
    ASSERT_TRUE(near->isVisible());
    QQuickItem* percent = near->findChild<QQuickItem*>("percent");
    EXPECT_EQ(percent->property("text").toString(), "75%");
    EXPECT_EQ(colourOf(percent), Palette::amber());
    // Pressable: closed padding, a closed background and a border.
    QQuickItem* shape = capsule(near);
    // The background marks a chip that can be pressed: the bare closed chips in the tests below
    // have a fully transparent capsule instead.
    EXPECT_EQ(colourOf(shape), Ink::onDark(Ink::Role::Raised2));
    EXPECT_EQ(shape->property("radius").toDouble(), 11);
    // A grouped property such as border.width is reached by QQmlProperty; QObject::property does
    // not follow the dot.
    EXPECT_EQ(QQmlProperty::read(shape, "border.width").toDouble(), 1);
    // The line that holds the advice exists while the chip is closed too and is only folded to
    // width 0, so findChild gets it in either state.
    EXPECT_EQ(near->findChild<QQuickItem*>("openLine")->implicitWidth(), 0);
    EXPECT_EQ(near->findChild<QQuickItem*>("contextChip")->property("help").toString(),
              "Context: 150k of 200k");

    QQuickItem* empty = scene.item("empty");
    EXPECT_FALSE(empty->isVisible()) << "a window of 0 is never past its sweet spot";

    scene.click(near);
    EXPECT_EQ(record->open(), HeaderChip::context);
    QQuickItem* line = near->findChild<QQuickItem*>("openLine");
    EXPECT_GT(line->implicitWidth(), 0) << "counted in the width at once";
    EXPECT_EQ(near->findChild<QQuickItem*>("advice")->property("text").toString(),
              "· auto-compact soon");
    // QColor compares its stored channels exactly, so the open chip must use amber at an alpha of
    // 0.13 and not just a similar shade.
    QColor tinted = Palette::amber();
    tinted.setAlphaF(0.13f);
    EXPECT_EQ(colourOf(shape), tinted);
    // Open, every context chip of the card shows, the calm one too.
    EXPECT_TRUE(calm->isVisible());
    EXPECT_GT(calm->findChild<QQuickItem*>("openLine")->implicitWidth(), 0);

    // A second press on the open chip closes it.
    scene.click(near);
    // The record holds an optional chip, and closing empties it; no chip open is nullopt, not a
    // value of HeaderChip.
    EXPECT_EQ(record->open(), std::nullopt);
    // The tap area reaches 3 pt beyond the top and bottom edges.
    QQuickItem* chip = near->findChild<QQuickItem*>("contextChip");
    QQuickItem* tapArea = near->findChild<QQuickItem*>("tapArea");
    // Lets the closing reach the layout before the sizes are read; the offsets further down are
    // computed from the chip's height.
    scene.settle();
    EXPECT_EQ(tapArea->y(), -3);
    // 3 above and 3 below make 6. The width gets no such margin, so the tap area does not reach
    // sideways over a neighbour.
    EXPECT_EQ(tapArea->height(), chip->height() + 6);
    EXPECT_EQ(tapArea->width(), chip->width());
    scene.settle();
    EXPECT_FALSE(calm->isVisible());
    // A press 2.5 pt above the chip's top edge still toggles it; one 4 pt
    // above does not.
    for (const auto& [above, opens] : {std::pair{2.5, true}, std::pair{4.0, false}}) {
        // Offsets count from the chip's centre with y growing downwards. For a chip 20 high the
        // top edge is at -10 and the tap area ends at -13: 2.5 above gives -12.5, inside, and 4
        // above gives -14, outside.
        const QPointF offset(0, -(chip->height() / 2 + above));
        // The pointer is moved there without a button first, then pressed and released at the same
        // spot, so the three events make one whole tap.
        scene.mouse(QEvent::MouseMove, chip, Qt::NoButton, offset);
        scene.mouse(QEvent::MouseButtonPress, chip, Qt::LeftButton, offset);
        scene.mouse(QEvent::MouseButtonRelease, chip, Qt::LeftButton, offset);
        scene.settle();
        EXPECT_EQ(record->open() == HeaderChip::context, opens) << above << " pt above";
        if (record->open()) {
            // Closes the chip again, since the next round must start closed: on an open chip a
            // press that hits would close it and look like a miss.
            scene.click(near);
        }
    }
}

// ContextChip is used here without its indicator, and isOpen is set by hand, so no card record
// takes part. The shares are 170000 of 200000 or 85% for red, and 120000 or 60% for the plain text
// colour; 75% was amber in the test above.
TEST_F(CardChipViews, theContextChipsTonesAndWords) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 400; height: 200
    ContextChip { objectName: "over"; tokens: 170000; limit: 200000; isOpen: true }
    ContextChip { objectName: "zero"; y: 30; tokens: 10; limit: 0 }
    ContextChip { objectName: "compact"; y: 60; tokens: 120000; limit: 200000; isOpen: true }
    ContextChip { objectName: "tip"; y: 90; tokens: 142000; limit: 200000 }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* over = scene.item("over");
    EXPECT_EQ(colourOf(over->findChild<QQuickItem*>("percent")), Palette::red());
    // Only the percentage turns red when the window is nearly full; the advice beside it keeps the
    // amber.
    EXPECT_EQ(colourOf(over->findChild<QQuickItem*>("advice")), Palette::amber());
    QQuickItem* zero = scene.item("zero");
    // With a limit of 0 there is nothing to divide by, so the text falls back to 0% although 10
    // tokens are used. The tone is decided apart from the text and is still red.
    EXPECT_EQ(zero->findChild<QQuickItem*>("percent")->property("text").toString(), "0%");
    EXPECT_EQ(colourOf(zero->findChild<QQuickItem*>("percent")), Palette::red());
    // Only the alpha is compared, because the red, green and blue of a fully transparent colour do
    // not show.
    EXPECT_EQ(capsule(zero)->property("color").value<QColor>().alpha(), 0) << "bare and closed";
    QQuickItem* compact = scene.item("compact");
    EXPECT_EQ(compact->findChild<QQuickItem*>("advice")->property("text").toString(),
              "· compact soon");
    EXPECT_EQ(colourOf(compact->findChild<QQuickItem*>("percent")), Ink::onDark(Ink::Role::Text2));
    // This finds the button inside the chip, not the chip of the same name, as findChild looks
    // only at descendants.
    EXPECT_FALSE(compact->findChild<QQuickItem*>("compact")->isVisible())
        << "no Compact button without a compact action";
    EXPECT_EQ(colourOf(capsule(compact)), Ink::onDark(Ink::Role::Raised2))
        << "an open chip that is not near lies on raised2";
    EXPECT_EQ(scene.item("tip")->property("help").toString(), "Context: 142k of 200k");
}

TEST_F(CardChipViews, thePromptCacheChip) {
    // The actor's wall date equals the `now` given in the scene, so both sources of time agree.
    // The last request was 270 s ago with a lifetime of 300 s, which leaves 30 s, shown rounded up
    // as 1 min.
    actor.setWallDate(Date::fromUnixSeconds(1'700'000'000));
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 400; height: 100
    PromptCacheChip { objectName: "closed"; lastRequestAt: 1700000000 - 270; ttl: 300; tokens: 150000; now: 1700000000 }
    PromptCacheChip { objectName: "open"; y: 40; lastRequestAt: 1700000000 - 270; ttl: 300; tokens: 150000; now: 1700000000; isOpen: true }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* closed = scene.item("closed");
    EXPECT_EQ(closed->findChild<QQuickItem*>("hourglass")->property("name").toString(),
              "hourglass.bottomhalf.filled");
    EXPECT_EQ(capsule(closed)->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(capsule(closed)->property("radius").toDouble(), 6);
    EXPECT_EQ(closed->findChild<QQuickItem*>("openLine")->implicitWidth(), 0);
    EXPECT_EQ(closed->findChild<QQuickItem*>("openLine")->opacity(), 0);
    // The closed chip shows only its hourglass, yet its accessible name already carries the whole
    // message, so a screen reader need not open it.
    EXPECT_EQ(attached(closed, "Accessible.name").toString(),
              "Cache expires in 1 min · reply soon to keep it");
    QQuickItem* open = scene.item("open");
    EXPECT_EQ(open->findChild<QQuickItem*>("message")->property("text").toString(),
              "Cache expires in 1 min · reply soon to keep it");
    // Compared with the closed chip and not with a fixed number, as the width of the message
    // depends on the font.
    EXPECT_GT(open->implicitWidth(), closed->implicitWidth() + 100);
}

TEST_F(CardChipViews, aChipGrowsWithTheOpeningMotionWhenItsCardsRecordAnimates) {
    // Undoes what the fixture set, and does so before the scene first uses this card, so that the
    // opening below is animated.
    HeaderChips::shared().setAnimates(true);
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 400; height: 100
    CardChip.card: "views:motion"
    ContextIndicator { objectName: "chip"; tokens: 150000; limit: 200000 }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* chip = scene.item("chip");
    const double closedWidth = chip->implicitWidth();
    // Opens the chip from C++ without a press; the chip learns of it through the record of the
    // card named in the scene.
    HeaderChips::shared().peek(HeaderChip::context, "views:motion");
    scene.settle();
    // Sampled after the scene has settled but before the clock has moved, so the chip is open by
    // its record and still as wide as a closed one.
    const double startWidth = chip->implicitWidth();
    still.move(100);
    scene.settle();
    const double midWidth = chip->implicitWidth();
    // Now 500 in total since the opening. The width at 100 must lie strictly between the closed
    // width and this one, which fails both for a jump at the start and for one at the end.
    still.move(400);
    scene.settle();
    const double openWidth = chip->implicitWidth();
    EXPECT_NEAR(startWidth, closedWidth, 1) << "the width moves with the animation clock";
    EXPECT_GT(midWidth, closedWidth + 1);
    EXPECT_LT(midWidth, openWidth);
    HeaderChips::shared().toggle(HeaderChip::context, "views:motion");
    // An engine could hold an instance of its own for a QML singleton. Then what C++ changes would
    // not show in the views, so the pointers themselves are compared.
    EXPECT_EQ(
        qmlEngine(scene.root())
            ->singletonInstance<HeaderChips*>(qmlTypeId("Brimlatch.Card", 1, 0, "HeaderChips")),
        &HeaderChips::shared())
        << "QML reaches the application's coordinator";
    // Put back because the coordinator is shared with whatever runs next. If the assertion above
    // returns early, the fixture's constructor still resets it for the next test of this fixture.
    HeaderChips::shared().setAnimates(false);
}

// Five helpers run but three get a row: "a" is plain, "b" asks and "c" is lit. The tile is azure
// and the signal amber, so a colour taken from the wrong one of the two would show.
TEST_F(CardChipViews, theHelperList) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 360; height: 300
    Item {
        width: 360; height: 200
        Latch.litTile: LatchPalette.azure
        SubagentList {
            objectName: "list"; width: 360
            running: [
                { "id": "a", "name": "Explore", "number": 1, "activity": "Reading src" },
                { "id": "b", "name": "Explore", "number": 2, "activity": "Searching" },
                { "id": "c", "name": "db_Migrator" },
                { "id": "d", "name": "Plan" },
                { "id": "e", "name": "plan" }
            ]
            done: 2
            asking: ["b"]
            lit: "c"
            signal: LatchPalette.amber
        }
    }
    SubagentList { objectName: "empty"; y: 200; width: 360 }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* list = scene.item("list");
    QList<QQuickItem*> rows = itemsNamed(list, "helperRow");
    // The tree's order need not be the order on screen, so the rows are sorted by position before
    // they are addressed by index.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    // An assertion and not an expectation, as rows[0] to rows[2] are read next.
    ASSERT_EQ(rows.size(), 3);
    auto labelOf = [](QQuickItem* row) { return itemNamed(row, "helperLabel"); };
    auto noteOf = [](QQuickItem* row) {
        return itemNamed(row, "helperNote")->property("text").toString();
    };
    EXPECT_EQ(labelOf(rows[0])->property("text").toString(), "Explorer 1");
    EXPECT_EQ(labelOf(rows[1])->property("text").toString(), "Explorer 2");
    EXPECT_EQ(labelOf(rows[2])->property("text").toString(), "Db Migrator");
    EXPECT_EQ(noteOf(rows[0]), "· Reading src");
    // Helper "b" also has the activity "Searching"; being listed in `asking` wins over it.
    EXPECT_EQ(noteOf(rows[1]), "· Waiting for your answer") << "over its activity";
    // On a lit tile the signal colour is drawn in the tile's ink.
    const QColor ink = latch::LitTile::forSignal(Palette::azure()).ink;
    EXPECT_TRUE(itemNamed(rows[1], "askingDot")->isVisible());
    EXPECT_EQ(colourOf(itemNamed(rows[1], "askingDot")), ink);
    EXPECT_EQ(colourOf(labelOf(rows[2])), ink) << "the lit helper";
    EXPECT_FALSE(itemNamed(rows[0], "askingDot")->isVisible());
    // The space between two rows: the second row's top less the first row's bottom.
    EXPECT_EQ(rows[1]->y() - rows[0]->y() - rows[0]->height(), 3);
    QQuickItem* summary = itemNamed(list, "helperSummary");
    // Five running less three rows leaves 2 more. Five running and 2 done make 7 helpers in all,
    // of which 2 are done.
    EXPECT_EQ(summary->property("text").toString(), "+2 more · 2 of 7 done");
    EXPECT_EQ(summary->x(), 18);

    QQuickItem* empty = scene.item("empty");
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(empty->implicitHeight(), 0) << "takes no room";
}

// Each place that takes a name, a job, an activity or a machine gets markup, some of it with a
// very long tail. It must show letter for letter, without tags taking effect and without a second
// line.
TEST_F(CardChipViews, textFromOutsideDrawsAsWrittenOnOneLine) {
    const QString markup = "<b>bold</b> <img src=\"x.png\"> &amp; <i>";
    QmlScene scene("Brimlatch.Card", R"(
Item {
    id: root
    width: 360; height: 300
    property string markup
    property string tail
    SubagentList {
        objectName: "list"; width: 300
        running: [
            { "id": "a", "name": root.markup + root.tail, "activity": root.markup },
            { "id": "b", "name": "x", "job": root.markup },
            { "id": "c", "name": "x", "number": 3, "activity": root.markup + root.tail }
        ]
    }
    MachineBadge { objectName: "badge"; y: 200; name: root.markup + root.tail }
    RemoteAnswerNote { objectName: "note"; y: 240; width: 300; machine: root.markup + root.tail }
}
)");
    ASSERT_TRUE(scene.root());
    scene.root()->setProperty("markup", markup);
    // Set from C++ once the scene is loaded, so the quotes in the markup need no escaping in QML.
    // The tail has no space in it, so no line could break between words.
    scene.root()->setProperty("tail", QString(10000, 'w'));
    scene.settle();
    // Counts the labels that were really examined. Without it the loop would pass when no label
    // carried the markup.
    int checked = 0;
    for (QQuickItem* label : itemsNamed(scene.root(), "latchTextLabel")) {
        const QString text = label->property("text").toString();
        if (!text.contains("<b>")) {
            continue;
        }
        ++checked;
        SCOPED_TRACE(text.left(60).toStdString());
        EXPECT_EQ(label->property("textFormat").toInt(), 0) << "Text.PlainText";
        EXPECT_LE(label->property("lineCount").toInt(), 1);
        // The short markup may fit its label whole, so only texts with the 10000 letter tail must
        // be cut.
        if (text.size() > 1000) {
            EXPECT_TRUE(label->property("truncated").toBool());
        }
    }
    // Helper "a" brings two texts with markup, "b" and "c" one each, and the badge and the note
    // one each: 2 + 1 + 1 + 1 + 1 = 6.
    EXPECT_EQ(checked, 6) << "three labels and notes of the helpers, the badge and the note";
    for (QQuickItem* row : itemsNamed(scene.item("list"), "helperRow")) {
        EXPECT_LE(row->findChild<QQuickItem*>("helperLabel")->width(), 300);
        EXPECT_LE(row->height(), 30) << "one line";
    }
    // Makes sure that the loop above had rows to measure.
    EXPECT_EQ(itemsNamed(scene.item("list"), "helperRow").size(), 3);
    EXPECT_EQ(scene.item("badge")->width(), 150);
    EXPECT_LE(scene.item("badge")->height(), 24);
    EXPECT_LE(scene.item("note")->height(), 24);
    // Cutting happens only in drawing; the text property still holds the full string, tail
    // included.
    EXPECT_EQ(scene.item("note")->findChild<QQuickItem*>("noteText")->property("text").toString(),
              "Answer on " + markup + QString(10000, 'w'))
        << "as written";
}

// The width cap of a badge follows the panel's content width: 150 in a panel of 700, and 104
// inside the item that sets its own 400.
TEST_F(CardChipViews, theMachineBadgeAndTheRemoteNote) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 700; height: 200
    Latch.panelContentWidth: 700
    MachineBadge { objectName: "short"; name: "box" }
    MachineBadge { objectName: "long"; y: 30; name: "build-server-eu-west-1-rack-07-node-0042" }
    Item {
        y: 60; width: 400; height: 40
        Latch.panelContentWidth: 400
        Latch.litTile: LatchPalette.azure
        MachineBadge { objectName: "compact"; name: "build-server-eu-west-1-rack-07-node-0042" }
    }
    RemoteAnswerNote { objectName: "note"; y: 120; machine: "box"; signal: LatchPalette.iris }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* shortBadge = scene.item("short");
    EXPECT_EQ(shortBadge->property("help").toString(), "Runs on box");
    // The tooltip and the accessible name are worded differently, "Runs on box" and "On box", so
    // each is checked.
    EXPECT_EQ(attached(shortBadge, "Accessible.name").toString(), "On box");
    EXPECT_LT(shortBadge->width(), 60);
    QQuickItem* longBadge = scene.item("long");
    EXPECT_EQ(longBadge->width(), 150);
    QQuickItem* name = longBadge->findChild<QQuickItem*>("machineName");
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_EQ(name->property("elide").toInt(), Qt::ElideMiddle) << "both ends stay";
    QQuickItem* compact = scene.item("compact");
    EXPECT_EQ(compact->width(), 104);
    // The third badge sits on an azure tile, so its name takes that tile's ink, the same one the
    // helper list uses for its signal.
    EXPECT_EQ(colourOf(compact->findChild<QQuickItem*>("machineName")),
              latch::LitTile::forSignal(Palette::azure()).ink);

    QQuickItem* note = scene.item("note");
    EXPECT_EQ(note->findChild<QQuickItem*>("noteText")->property("text").toString(),
              "Answer on box");
    EXPECT_EQ(colourOf(note->findChild<QQuickItem*>("noteText")), Palette::iris());
    EXPECT_EQ(note->property("help").toString(),
              "This session runs on box. The notch shows it, but answers are given in its "
              "terminal there.");
}

}  // namespace
