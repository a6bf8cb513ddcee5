// The sprite layer on the virtual clock: frames change at their key times
// through one re-armed timer, the intro leads into the main strip, the same
// token never restarts, and the layer stops while its window cannot be
// seen, is a background settings window, or motion is reduced.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <memory>
#include <set>

#include "UI/Companions/SpriteLayer.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

/// A strip of `count` frames at `fps`, frame i filled with red = 10 × (i + 1).
Filmstrip strip(int count, double fps, int tint = 0) {
    // Frames are told apart by their red value. A green tint marks a strip as an intro, which lets
    // a test tell an intro frame from a main frame with the same index.
    Filmstrip made;
    for (int i = 0; i < count; ++i) {
        QImage frame(4, 4, QImage::Format_RGBA8888_Premultiplied);
        frame.fill(QColor(10 * (i + 1), tint, 0));
        made.frames.push_back(frame);
        // Key times are fractions of one pass, not seconds: three frames start at 0, 1/3 and 2/3.
        made.keyTimes.push_back(double(i) / count);
    }
    // In seconds: 3 frames at 4 fps last 0.75 s, which puts a change every 0.25 s.
    made.duration = count / fps;
    return made;
}

SpriteRequest request(const std::string& token, Filmstrip main, bool loops = true,
                      Filmstrip intro = {}) {
    return SpriteRequest{std::move(main), loops, token, std::move(intro)};
}

// Several rounds, because handling one event can post another. The virtual clock does not move
// here.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
}

// Puts a layer in a window that is really showing, and drives its timer by hand.
class SpriteLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A panel: never a settings window that pauses in the background.
        window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.resize(40, 40);
        layer = new SpriteLayer(window.contentItem());
        layer->setSize({32, 32});
        window.show();
        settle();
        // A layer that is not live shows a still frame, so every timing test below needs this to
        // hold first.
        ASSERT_TRUE(layer->isLive());
    }

    /// Advances the clock to `at` seconds after the start.
    void at(double seconds) {
        // Takes an absolute time and advances by what is still missing, so the times within a test
        // must not go backwards.
        actor.advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)) -
                      (actor.now() - start));
    }

    // Declared before the window, so the clock is still there when the window and its layer are
    // destroyed. The start below reads it and must come after it.
    testing::ManualMainActor actor;
    Instant start = actor.now();
    QQuickWindow window;
    SpriteLayer* layer = nullptr;
};

TEST_F(SpriteLayerTest, framesChangeAtTheirKeyTimesAndTheSameTokenDoesNotRestart) {
    // The counter is shared by all layers and keeps its value between tests, so only the
    // difference from here means anything.
    const auto fired = SpriteLayer::timerFires();
    layer->setRequest(request("three", strip(3, 4)));
    // The changes fall at 0.25, 0.5 and 0.75 s, the last being the wrap back to frame 0. Each
    // check is 0.1 s past a change.
    const std::vector<std::pair<double, int>> expected{{0.1, 0}, {0.35, 1}, {0.6, 2}, {0.85, 0}};
    for (const auto& [time, frame] : expected) {
        at(time);
        EXPECT_EQ(layer->currentFrame(), frame) << "at " << time << " s";
    }
    EXPECT_EQ(SpriteLayer::timerFires() - fired, 3) << "one wake-up per frame change";
    EXPECT_EQ(actor.activeTimerCount(), 1u);
    // The same token with other frames changes nothing, and the beat goes on.
    layer->setRequest(request("three", strip(5, 20)));
    EXPECT_EQ(layer->currentFrame(), 0);
    // 1.1 s is 0.35 s into the second pass of the old 0.75 s strip, which is frame 1. Had the 20
    // fps strip taken over at 0.85 s, it would be back at frame 0 by now.
    at(1.1);
    EXPECT_EQ(layer->currentFrame(), 1);
    layer->setRequest(request("four", strip(4, 4)));
    EXPECT_EQ(layer->currentFrame(), 0) << "a new token starts over";
}

TEST_F(SpriteLayerTest, aHiddenWindowFreezesOnTheFirstFrameAndResumesWithoutTheIntro) {
    layer->setRequest(request("t", strip(3, 4), true, strip(2, 10, 200)));
    EXPECT_TRUE(layer->inIntro());
    // The intro ends at 0.2 s, so the main strip is 0.3 s in and on frame 1. That makes the return
    // to frame 0 on hiding a visible change.
    at(0.5);
    ASSERT_FALSE(layer->inIntro());
    window.hide();
    settle();
    EXPECT_FALSE(layer->isLive());
    EXPECT_EQ(layer->currentFrame(), 0);
    EXPECT_FALSE(layer->inIntro());
    EXPECT_FALSE(layer->hasTimer());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    window.show();
    settle();
    EXPECT_TRUE(layer->isLive());
    EXPECT_FALSE(layer->inIntro()) << "the same token plays no intro";
    EXPECT_EQ(layer->currentFrame(), 0);
    // Just past the first change at 0.25 s, counted from the moment the window came back and not
    // from the first start.
    actor.advance(260ms);
    EXPECT_EQ(layer->currentFrame(), 1);
}

TEST_F(SpriteLayerTest, reducedMotionShowsStillsAndTurningItOffResumesAtOnce) {
    layer->setReduceMotion(true);
    layer->setRequest(request("t", strip(3, 4), true, strip(2, 10)));
    EXPECT_FALSE(layer->inIntro());
    EXPECT_EQ(layer->currentFrame(), 0);
    EXPECT_FALSE(layer->hasTimer());
    // Long enough for several passes, to show that nothing moves while motion is reduced.
    at(2);
    EXPECT_EQ(layer->currentFrame(), 0);
    layer->setReduceMotion(false);
    EXPECT_TRUE(layer->hasTimer());
    EXPECT_FALSE(layer->inIntro()) << "it first appeared still: no intro";
    // The strip started when motion came back at 2 s, so this is 0.3 s in: frame 1.
    at(2.3);
    EXPECT_EQ(layer->currentFrame(), 1);
}

TEST_F(SpriteLayerTest, aRestartPlaysTheIntroThenTheMainStripFromItsStart) {
    // Intro: 2 frames at 10 fps (0.2 s); main: 3 frames at 4 fps.
    layer->setRequest(request("t|0", strip(3, 4), true, strip(2, 10, 200)));
    EXPECT_TRUE(layer->inIntro());
    at(0.15);
    EXPECT_TRUE(layer->inIntro());
    EXPECT_EQ(layer->currentFrame(), 1);
    at(0.2);
    EXPECT_FALSE(layer->inIntro()) << "the main strip starts as the intro ends";
    EXPECT_EQ(layer->currentFrame(), 0);
    // 0.25 s after the intro ended, exactly at the first change: the main strip counts from its
    // own start, not from that of the request.
    at(0.45);
    EXPECT_EQ(layer->currentFrame(), 1);
    // The strips are the same and only the token differs, which is enough to play the intro again.
    layer->setRequest(request("t|1", strip(3, 4), true, strip(2, 10, 200)));
    EXPECT_TRUE(layer->inIntro());
    EXPECT_EQ(layer->currentFrame(), 0);
}

TEST_F(SpriteLayerTest, anIntroRestsOnASingleMainFrameAndAStripPlayedOnceHoldsItsLast) {
    layer->setRequest(request("single", strip(1, 4), true, strip(3, 10, 200)));
    at(0.31);
    EXPECT_FALSE(layer->inIntro());
    EXPECT_EQ(layer->currentFrame(), 0);
    // A single frame has nothing to change to, so no timer is kept after the intro.
    EXPECT_FALSE(layer->hasTimer());
    ASSERT_TRUE(layer->shownFrame());
    EXPECT_EQ(layer->shownFrame()->pixelColor(0, 0).green(), 0)
        << "the main frame, not the intro's";

    // Times passed to at() count from the second request from here on.
    start = actor.now();
    layer->setRequest(request("once", strip(3, 4), false, strip(2, 10)));
    // 0.2 s of intro and 0.6 s of the main strip, whose last frame begins at 0.5 s. The timer is
    // gone already, since a strip played once has no later change to wait for.
    at(0.2 + 0.6);
    EXPECT_EQ(layer->currentFrame(), 2);
    EXPECT_FALSE(layer->hasTimer());
    at(5);
    EXPECT_EQ(layer->currentFrame(), 2);
}

TEST_F(SpriteLayerTest, framesFasterThanADisplayArePassedOverNotWokenForOneByOne) {
    // Ten frames at 1000 fps: a frame every millisecond.
    const auto fired = SpriteLayer::timerFires();
    layer->setRequest(request("fast", strip(10, 1000)));
    std::set<int> seen;
    for (int i = 1; i <= 100; ++i) {
        // A whole pass lasts 10 ms, so steps of exactly 10 ms would meet the same point of the
        // strip every time. The small shift of up to 1.8 ms varies it.
        at(0.01 * i + 0.0003 * (i % 7));
        seen.insert(layer->currentFrame());
    }
    const auto wakeUps = SpriteLayer::timerFires() - fired;
    // About one second passes, which is 60 beats at 60 Hz plus one for the edge. The lower limit
    // below makes sure that the layer does not simply stop.
    EXPECT_LE(wakeUps, 61) << "at most one wake-up per " << SpriteLayer::minimumWait << " s";
    EXPECT_GE(wakeUps, 50);
    // On a 60 Hz beat a 10 ms loop is seen at three places of its pass.
    EXPECT_GE(seen.size(), 3u) << "it still moves";
    EXPECT_EQ(actor.activeTimerCount(), 1u);

    // A frame rate near zero waits (for decades) instead of spinning.
    const auto before = SpriteLayer::timerFires();
    // One pass would take 2e300 seconds. The wait has to be limited before it becomes a clock
    // duration, or it could overflow and fire at once.
    layer->setRequest(request("slow", strip(2, 1e-300)));
    actor.advance(10s);
    EXPECT_EQ(SpriteLayer::timerFires() - before, 0);
    EXPECT_EQ(layer->currentFrame(), 0);
}

TEST_F(SpriteLayerTest, layersStartedApartChangeFramesTogetherOnTheSharedBeat) {
    auto* other = new SpriteLayer(window.contentItem());
    other->setSize({32, 32});
    std::set<Instant> first, second;
    QObject::connect(layer, &SpriteLayer::currentFrameChanged, [&] { first.insert(actor.now()); });
    QObject::connect(other, &SpriteLayer::currentFrameChanged, [&] { second.insert(actor.now()); });
    layer->setRequest(request("eight", strip(4, 8)));
    // The second layer starts 5 ms after the first. If each counted from its own start, their
    // changes would stay 5 ms apart.
    at(0.005);
    other->setRequest(request("four", strip(4, 4)));
    at(0.011);
    // Drops the changes that come from starting up, so that only the steady beat is compared.
    first.clear();
    second.clear();
    at(3);
    // In 3 s the 8 fps strip changes about 24 times and the 4 fps strip about 12; the limits leave
    // some room at the edges.
    EXPECT_GE(first.size(), 20u);
    EXPECT_GE(second.size(), 10u);
    std::set<Instant> both = first;
    both.insert(second.begin(), second.end());
    // Adding the second set makes the first no larger only if every instant in it was there
    // already.
    EXPECT_EQ(both.size(), first.size()) << "the slower strip changes only when the faster does";
}

TEST_F(SpriteLayerTest, anInactiveLayerShowsTheFirstMainFrameAndAnEmptyOneNothing) {
    layer->setActive(false);
    layer->setRequest(request("t", strip(3, 4), true, strip(2, 10, 200)));
    EXPECT_FALSE(layer->inIntro());
    EXPECT_EQ(layer->currentFrame(), 0);
    EXPECT_FALSE(layer->hasTimer());
    // A strip without frames must give no image and no timer instead of reading a first frame that
    // does not exist.
    layer->setRequest(request("empty", {}, true, {}));
    EXPECT_FALSE(layer->shownFrame());
    EXPECT_FALSE(layer->hasTimer());
}

TEST_F(SpriteLayerTest, clicksReachTheItemBeneath) {
    class Beneath : public QQuickItem {
      public:
        int presses = 0;
        Beneath() { setAcceptedMouseButtons(Qt::LeftButton); }
        void mousePressEvent(QMouseEvent* event) override {
            ++presses;
            event->accept();
        }
    };
    auto* beneath = new Beneath;
    // Gives the window ownership of the item. The visual parent set next only places it in the
    // scene and does not delete it.
    beneath->setParent(&window);
    beneath->setParentItem(window.contentItem());
    beneath->setSize({40, 40});
    // Puts it under the layer. The point pressed below lies inside both, so the press arrives only
    // if the layer lets it through.
    beneath->setZ(-1);
    layer->setRequest(request("t", strip(3, 4)));
    const QPointF point(16, 16);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, window.mapToGlobal(point),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(beneath->presses, 1);
}

TEST(CompanionWindowFacts, aBackgroundSettingsWindowPausesAndAPanelNeverDoes) {
    QWindow settings;
    settings.setFlags(Qt::Window);
    QWindow panel;
    panel.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(CompanionWindowFacts::of(nullptr));
    // Neither window is ever shown, so isShowing is false. Whether it can become main follows from
    // the window flags alone.
    const auto hidden = CompanionWindowFacts::of(&settings);
    EXPECT_FALSE(hidden->isShowing);
    EXPECT_TRUE(hidden->canBecomeMain);
    EXPECT_FALSE(CompanionWindowFacts::of(&panel)->canBecomeMain);
    struct Case {
        CompanionWindowFacts facts;
        bool moves;
    };
    // Motion needs a window that is showing and that either cannot become main, like a panel, or
    // is key or main now. Being key does not help a window that is not showing.
    const Case cases[] = {{{true, true, true}, true},
                          {{true, true, false}, false},
                          {{true, false, false}, true},
                          {{false, false, true}, false},
                          {{false, true, true}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.facts.allowsMotion(), c.moves)
            << c.facts.isShowing << c.facts.canBecomeMain << c.facts.isKeyOrMain;
    }
}

TEST(SpriteLayerAlone, withoutAWindowItIsNotLiveAndCountsTwoPixelsAPoint) {
    testing::ManualMainActor actor;
    SpriteLayer layer;
    EXPECT_FALSE(layer.isLive());
    EXPECT_EQ(layer.displayScale(), 2);
    // Without a window the layer counts as hidden: it goes straight to the first main frame, skips
    // the intro and starts no timer.
    layer.setRequest(request("t", strip(3, 4), true, strip(2, 10)));
    EXPECT_EQ(layer.currentFrame(), 0);
    EXPECT_FALSE(layer.inIntro());
    EXPECT_FALSE(layer.hasTimer());
}

}  // namespace
}  // namespace brimlatch
