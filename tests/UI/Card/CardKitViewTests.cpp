// The card kit's views offscreen: moving glyphs turn and ripple by transform
// and opacity alone (painted once, in step, and still where motion is not
// allowed); running clocks share one timer on the virtual clock; hostile
// texts and brands draw as written or as the unknown mark.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "UI/Card/AgentIcon.hpp"
#include "UI/Card/AgentIconStyle.hpp"
#include "UI/Card/AttentionRipple.hpp"
#include "UI/Card/ClockTicker.hpp"
#include "UI/Card/ClockView.hpp"
#include "UI/Card/PaintTally.hpp"
#include "UI/Card/WorkingSweep.hpp"
#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/StillAnimationClock.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using brimlatch::latch::LatchEnvironment;
using brimlatch::latch::PanelPresence;

namespace {

/// Draws the window's frame, which paints what needs painting.
void render(QmlScene& scene) {
    // Pending events and bindings are handled first, so the grab draws the scene's latest state.
    // The grabbed image is dropped; only the painting it causes matters here.
    QmlScene::settle();
    (void)scene.window().grabWindow();
}

// Null comes back both for a missing item and for one of another type. It is recorded as a
// failure, but does not end the test by itself.
template <typename T>
T* as(QmlScene& scene, const char* name) {
    auto* found = qobject_cast<T*>(scene.item(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Follows two rings, one made later than the other, and one ripple on a clock moved by hand, and
// counts paints meanwhile.
TEST(CardKitMotion, ringsMadeApartTurnInStepAndPaintOnce) {
    // Made before the scene, so the glyphs' animations start on this clock and advance only
    // through clock.move().
    brimlatch::testing::StillAnimationClock clock;
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 200; height: 80
    property bool second: false
    StateGlyph { x: 10; y: 10; size: 20; rowState: 2; objectName: "first" }
    StateGlyph { x: 60; y: 10; size: 20; rowState: 0; objectName: "waiting" }
    Loader {
        x: 110; y: 10; active: parent.second
        sourceComponent: StateGlyph { size: 20; rowState: 2; objectName: "second" }
    }
}
)");
    ASSERT_TRUE(scene.root());
    render(scene);
    auto* first = scene.item("first")->findChild<WorkingSweep*>("sweep");
    auto* ripple = scene.item("waiting")->findChild<AttentionRipple*>("ripple");
    ASSERT_TRUE(first && ripple);
    EXPECT_TRUE(first->moving());
    EXPECT_TRUE(ripple->moving());

    // The first ring turns alone for 1300 ms before the second exists. If each ring counted from
    // its own creation, the second would now lag; equal angles show that both take their phase
    // from the shared clock.
    clock.move(1300);
    scene.root()->setProperty("second", true);
    render(scene);
    // This search may return either ring, as both sweeps bear the same name. The loop after it
    // settles on the one that is not `first`.
    auto* second = scene.root()->findChild<WorkingSweep*>("sweep", Qt::FindChildrenRecursively);
    for (auto* sweep : scene.root()->findChildren<WorkingSweep*>("sweep")) {
        if (sweep != first) {
            second = sweep;
        }
    }
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->moving());
    EXPECT_DOUBLE_EQ(second->rotation(), first->rotation());

    // Three seconds of motion repaint nothing.
    const int paints = PaintTally::count();
    const double scaleBefore = ripple->scale();
    std::vector<double> angles;
    // 30 steps of 100 ms make the three seconds. A frame is drawn after each step, so any repaint
    // would reach the tally.
    for (int step = 0; step < 30; ++step) {
        clock.move(100);
        render(scene);
        angles.push_back(first->rotation());
        EXPECT_DOUBLE_EQ(second->rotation(), first->rotation());
    }
    EXPECT_EQ(PaintTally::count(), paints);
    // angles[10] was taken ten steps, or one second, after the first entry. The check therefore
    // holds only while a full turn does not fit evenly into one second.
    EXPECT_NE(angles.front(), angles[10]);
    EXPECT_NE(ripple->scale(), scaleBefore);
}

// Each cause of stillness is applied alone and, up to the last, undone again, with a check in
// between that motion came back. Without that check, a glyph that stopped for good would pass
// every later step.
TEST(CardKitMotion, nothingMovesWhereMotionIsNotAllowed) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 200; height: 80
    StateGlyph { x: 10; y: 10; size: 20; rowState: 2; objectName: "working" }
    StateGlyph { x: 60; y: 10; size: 20; rowState: 0; objectName: "waiting" }
    PlanRing { x: 110; y: 10; size: 40; objectName: "plan" }
}
)");
    ASSERT_TRUE(scene.root());
    auto* sweep = scene.item("working")->findChild<WorkingSweep*>("sweep");
    auto* planSweep = scene.item("plan")->findChild<WorkingSweep*>("planSweep");
    auto* ripple = scene.item("waiting")->findChild<AttentionRipple*>("ripple");
    ASSERT_TRUE(sweep && planSweep && ripple);
    // True if any one of the three moves, whereas still() demands that each of them stands. Only
    // the first check after the scene is built asks for all three in motion.
    const auto moving = [&] { return sweep->moving() || planSweep->moving() || ripple->moving(); };
    const auto still = [&](const char* why) {
        EXPECT_FALSE(sweep->moving()) << why;
        EXPECT_FALSE(planSweep->moving()) << why;
        EXPECT_FALSE(ripple->moving()) << why;
        // A still ripple does not vanish: it rests at this opacity and at the size checked next.
        EXPECT_DOUBLE_EQ(ripple->opacity(), 0.55) << why;
        // The item's scale is relative to the ripple's largest size, so multiplying by it gives
        // the resting size, 0.66. The tolerance absorbs rounding in the division and
        // multiplication.
        EXPECT_NEAR(ripple->scale() * AttentionRipple::largest, 0.66, 1e-9) << why;
        EXPECT_DOUBLE_EQ(sweep->rotation(), 0) << why;
    };
    EXPECT_TRUE(sweep->moving() && planSweep->moving() && ripple->moving());

    LatchEnvironment* environment = LatchEnvironment::of(scene.root());
    environment->setReduceMotion(true);
    still("reduce motion");
    environment->setReduceMotion(false);
    EXPECT_TRUE(moving());

    PanelPresence presence;
    // On screen but collapsed, so that expansion alone is what stops the motion. Further down it
    // is the other way round: expanded but off screen.
    presence.setExpanded(false);
    presence.setOnScreen(true);
    environment->setPresence(&presence);
    still("collapsed");
    presence.setExpanded(true);
    EXPECT_TRUE(moving());
    presence.setOnScreen(false);
    still("panel off screen");
    presence.setOnScreen(true);
    EXPECT_TRUE(moving());
    // Detached here so that the hidden window is the only reason left for the last check, and
    // because `presence` is destroyed before the scene at the end of the test.
    environment->resetPresence();

    scene.window().hide();
    QmlScene::settle();
    still("window hidden");
}

TEST(CardKitClocks, clocksShareOneTimerAndStopWithThePanel) {
    using namespace std::chrono;
    brimlatch::testing::ManualMainActor actor;
    const auto start = system_clock::time_point(seconds(1'000'000));
    // 400 ms into a second, so the next whole second is exactly 600 ms away.
    actor.setWallNow(start + milliseconds(400));
    // The starts lie 59 and 3599 seconds back, so one and the same second carries the first clock
    // to 1:00 and the second to 1:00:00. The second sits in a Loader so that it can be taken away
    // later.
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 300; height: 80
    property bool both: true
    TileClock { objectName: "first"; since: 1000000 - 59 }
    Loader { y: 40; active: parent.both; sourceComponent: TileClock { objectName: "second"; since: 1000000 - 3599 } }
}
)");
    ASSERT_TRUE(scene.root());
    auto* first = as<ClockView>(scene, "first");
    auto* second = scene.root()->findChild<ClockView*>("second");
    ASSERT_TRUE(first && second);
    ClockTicker& ticker = ClockTicker::shared();
    EXPECT_EQ(first->text(), "0:59");
    EXPECT_EQ(second->text(), "59:59");
    EXPECT_EQ(ticker.count(), 2u);
    EXPECT_TRUE(ticker.isRunning());
    // Taken while the texts have different lengths; the second clock must still have this width
    // after it has grown to hours.
    const double width = first->width();

    // Both change together on the wall clock's whole second.
    actor.advance(milliseconds(599));
    // 999 ms into the second: a timer counting from when the clocks were made, and not from the
    // wall clock, would miss the change one millisecond later.
    EXPECT_EQ(first->text(), "0:59");
    actor.advance(milliseconds(1));
    EXPECT_EQ(first->text(), "1:00");
    EXPECT_EQ(second->text(), "1:00:00");
    EXPECT_EQ(second->width(), width);  // "88:88:88" fixed it

    // A changed font redraws an unchanged text.
    render(scene);
    const int paints = PaintTally::count();
    // Only the font changes and the time stands still, so the higher paint count cannot come from
    // a new text.
    QFont font = first->font();
    font.setPixelSize(font.pixelSize() + 3);
    first->setFont(font);
    EXPECT_EQ(first->text(), "1:00");
    render(scene);
    EXPECT_GT(PaintTally::count(), paints);

    // The panel collapses: no timer; it reopens: the text is right at once.
    PanelPresence presence;
    presence.setOnScreen(true);
    presence.setExpanded(true);
    LatchEnvironment::of(scene.root())->setPresence(&presence);
    EXPECT_TRUE(ticker.isRunning());
    presence.setExpanded(false);
    QmlScene::settle();
    EXPECT_FALSE(ticker.isRunning());
    // Five seconds pass with no timer, so the text stays at 1:00. Reopening must work out the time
    // afresh, 60 + 5 seconds or 1:05, and not resume from the old text.
    actor.advance(seconds(5));
    EXPECT_EQ(first->text(), "1:00");
    presence.setExpanded(true);
    QmlScene::settle();
    EXPECT_EQ(first->text(), "1:05");
    EXPECT_TRUE(ticker.isRunning());
    // The environment must let go of `presence` before that object goes out of scope, which
    // happens before the scene is destroyed.
    LatchEnvironment::of(scene.root())->resetPresence();

    // The timer goes with the last clock.
    scene.root()->setProperty("both", false);
    // Gives the Loader's clock time to be destroyed; only then does the ticker's count fall to
    // one.
    QmlScene::settle();
    EXPECT_EQ(ticker.count(), 1u);
    EXPECT_TRUE(ticker.isRunning());
    // A clock that stays alive but stops ticking gives up its share of the timer too, and as it
    // was the last, the timer stops at once.
    first->setTicking(false);
    EXPECT_FALSE(ticker.isRunning());
}

TEST(CardKitHostileInput, textsDrawAsWrittenAndTimesNeverRunBackwards) {
    brimlatch::testing::ManualMainActor actor;
    // One start lies about a hundred years ahead and one is not a number. Neither gives a usable
    // elapsed time, and both must read 0:00.
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 300; height: 120
    StateChip { objectName: "chip"; rowState: 6; label: "Idle"; words: "<b>Idle</b> · <i>now</i>" }
    TileClock { y: 40; objectName: "future"; since: Date.now() / 1000 + 3600 * 24 * 365 * 100 }
    TileClock { y: 80; objectName: "nan"; since: NaN }
    WaitingCount { x: 200; objectName: "count"; count: 137; kind: 3 }
    DiffSummary { y: 100; objectName: "diff"; files: [{ path: "/w/<notes>.txt", added: 12, removed: 0 }] }
}
)");
    ASSERT_TRUE(scene.root());
    auto* words = scene.item("chipWords");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->property("text").toString(), "<b>Idle</b> · <i>now</i>");
    EXPECT_EQ(words->findChild<QQuickItem*>("latchTextLabel")->property("textFormat").toInt(),
              0);  // plain text
    EXPECT_EQ(as<ClockView>(scene, "future")->text(), "0:00");
    EXPECT_EQ(as<ClockView>(scene, "nan")->text(), "0:00");

    // One file, lines only added: no minus count, and the tooltip names it as written.
    auto* diff = scene.item("diff");
    EXPECT_EQ(scene.item("diffAdded")->property("text").toString(), "+12");
    // A count of zero hides its label in the row, while the tooltip below still spells out "−0"
    // after the file's name.
    EXPECT_FALSE(scene.item("diffRemoved")->isVisible());
    EXPECT_EQ(scene.item("diffFiles")->property("text").toString(), "in 1 file");
    EXPECT_EQ(diff->property("summary").toMap()["tooltip"].toString(),
              QString::fromUtf8("<notes>.txt  +12 −0"));

    auto* count = scene.item("count");
    // 137 is drawn as "9+", so the width stays at 36 however large the count is.
    EXPECT_EQ(count->width(), 36);
    EXPECT_EQ(scene.root()->findChild<QQuickItem*>("waitingText")->property("text").toString(),
              "9+");
    EXPECT_EQ(count->property("color").value<QColor>(), latch::Palette::amber());
}

TEST(CardKitHostileInput, unknownBrandsAndMissingImagesDrawTheUnknownMark) {
    // One size for all images, since whole pictures are compared and a different size would make
    // them unequal.
    const auto tinted = [](std::optional<AgentBrand> brand, QColor colour) {
        return AgentIcon::image(brand, 48, colour);
    };
    const QColor claudeTint = AgentIconStyle::of(AgentBrand::claude).tint;
    const QColor grey = QColor::fromRgbF(0.62f, 0.62f, 0.62f);
    const QImage unknownGrey = tinted(std::nullopt, grey);
    // Both are drawn in the same tint, so a difference can only come from the shape.
    EXPECT_NE(tinted(AgentBrand::claude, claudeTint), tinted(std::nullopt, claudeTint));
    // The unknown mark's centre dot in its grey.
    EXPECT_EQ(unknownGrey.pixelColor(24, 24).rgb(), grey.rgb());

    // A hostile brand name is an unknown agent.
    QmlScene scene("Brimlatch.Card", R"(
Item { width: 40; height: 40; AgentIcon { objectName: "icon"; width: 24; height: 24; brand: "<img src=x>claude" } }
)");
    ASSERT_TRUE(scene.root());
    QImage drawn(48, 48, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // comparison.
        QPainter painter(&drawn);
        // The icon is 24 wide in the scene; it is enlarged to match the 48 pixels of the reference
        // picture.
        as<AgentIcon>(scene, "icon")->setSize({48, 48});
        as<AgentIcon>(scene, "icon")->paint(&painter);
    }
    EXPECT_EQ(drawn, unknownGrey);

    // The claude image gone: the unknown mark in claude's own tint.
    BrandArt::setLookUp([](const QString& asset) -> std::optional<QString> {
        return asset == "brand-claude" ? std::nullopt : BrandArt::shipped(asset);
    });
    // The same call with the same arguments gave claude's mark above. It must now give the unknown
    // mark, so a picture kept from before the look-up changed would fail here.
    EXPECT_EQ(tinted(AgentBrand::claude, claudeTint), tinted(std::nullopt, claudeTint));
    QImage missing(48, 48, QImage::Format_ARGB32_Premultiplied);
    missing.fill(Qt::transparent);
    {
        QPainter painter(&missing);
        // No colour is passed, so the tint comes from the brand. The centre dot shows that it
        // stays claude's even when the shape falls back.
        AgentIcon::draw(painter, QRectF(0, 0, 48, 48), AgentBrand::claude);
    }
    EXPECT_EQ(missing.pixelColor(24, 24).rgb(), claudeTint.rgb());
    // The look-up is shared by the whole process, so the shipped one is put back for tests that
    // follow. Only EXPECT checks stand between the change and this line, so a failed check does
    // not skip it.
    BrandArt::setLookUp(BrandArt::shipped);
}

// "b" sets no span and stands between two halves, which tests whether a half can look past a full
// tile for its partner.
TEST(CardKitDeck, halfTilesPairAndALoneHalfStaysLeft) {
    QmlScene scene("Brimlatch.Card", R"(
DeckLayout {
    width: 410; spacing: 10; columns: 2
    Item { objectName: "a"; implicitHeight: 50; DeckLayout.span: DeckLayout.Half }
    Item { objectName: "b"; implicitHeight: 30 }
    Item { objectName: "c"; implicitHeight: 70; DeckLayout.span: DeckLayout.Half }
    Item { objectName: "d"; implicitHeight: 20; DeckLayout.span: DeckLayout.Half }
}
)");
    ASSERT_TRUE(scene.root());
    QmlScene::settle();
    struct Case {
        const char* name;
        QRectF frame;
    };
    // A half is (410 - 10) / 2 = 200 wide, so the right column starts at 210. "c" moves up beside
    // "a", and both take the taller height, 70. "b" follows at 70 + 10 = 80 and "d" at 80 + 30 +
    // 10 = 120, alone on the left at half width. The deck's height is then 120 + 20 = 140, with no
    // spacing after the last row.
    const Case cases[] = {
        {"a", {0, 0, 200, 70}},
        {"c", {210, 0, 200, 70}},
        {"b", {0, 80, 410, 30}},
        {"d", {0, 120, 200, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tile = scene.item(c.name);
        EXPECT_EQ(QRectF(tile->position(), tile->size()), c.frame);
    }
    EXPECT_EQ(scene.root()->implicitHeight(), 140);
}

}  // namespace

namespace {

// The same brand is drawn inside a lit tile and outside it, so the only difference between the two
// marks is the lit colour set on the tile around the first.
TEST(CardKitLitTile, marksAndDiscsTakeTheTilesInk) {
    QmlScene scene("Brimlatch.Card", R"(
Item {
    width: 120; height: 40
    Rectangle {
        objectName: "tile"; width: 120; height: 40; color: LatchPalette.green
        Latch.litTile: LatchPalette.green
        AgentMark { objectName: "litMark"; x: 4; y: 4; size: 18; brand: "claude" }
        StateDisc { objectName: "litDisc"; x: 40; y: 4; width: 24; height: 24; kind: StateDisc.Done }
    }
    AgentMark { objectName: "plainMark"; x: 80; y: 4; size: 18; brand: "claude" }
}
)");
    ASSERT_TRUE(scene.root());
    const QColor ink = latch::Palette::onSignal(latch::Palette::green());
    auto* lit = brimlatch::testing::findItem(scene.root(), "litMark");
    auto* plain = brimlatch::testing::findItem(scene.root(), "plainMark");
    ASSERT_TRUE(lit && plain);
    EXPECT_EQ(lit->findChild<AgentIcon*>("agentIcon")->tone(), ink);
    // A fully transparent tone stands for none: outside the lit tile no ink is laid on the mark.
    EXPECT_EQ(plain->findChild<AgentIcon*>("agentIcon")->tone().alpha(), 0);

    // The lit disc is the tile's ink with its check in the tile's fill.
    QImage picture = scene.window().grabWindow().convertToFormat(QImage::Format_ARGB32);
    auto* disc = scene.item("litDisc");
    // On the disc of 24 this point is 3 in from the left edge at half height: inside the circle,
    // yet away from the check, which has the other colour.
    const QPoint rim = disc->mapToScene(QPointF(3, 12)).toPoint();
    // The differences of the three channels are added up, so 24 is the budget for all of them
    // together, or 8 each on average.
    EXPECT_LE(std::abs(picture.pixelColor(rim).red() - ink.red()) +
                  std::abs(picture.pixelColor(rim).green() - ink.green()) +
                  std::abs(picture.pixelColor(rim).blue() - ink.blue()),
              24);
}

}  // namespace
