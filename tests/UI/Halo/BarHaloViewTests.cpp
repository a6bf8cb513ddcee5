// The halo view on the test main actor's virtual clock: its frames are built
// in the background and drained, and every moment it reports comes from a
// one-shot timer of the clock.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "UI/Halo/BarHaloView.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Halo/HaloSetups.hpp"

using namespace brimlatch;
using namespace brimlatch::halo;
using namespace brimlatch::halo::testing;

namespace {

std::chrono::milliseconds ms(long long count) {
    return std::chrono::milliseconds(count);
}

class BarHaloViewTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    BarHaloView view;
    Instant started = actor.now();

    struct Told {
        double at;  // seconds since the test started
        HaloReach reach;
    };
    std::vector<double> scheduled;
    std::vector<double> covered;
    std::vector<Told> reaches;
    std::vector<double> ends;
    int clicks = 0;

    BarHaloViewTest() {
        view.setSize({548, 87});
        view.onScheduled = [this](double remaining) { scheduled.push_back(remaining); };
        view.onCovered = [this] { covered.push_back(elapsed()); };
        view.onReach = [this](HaloReach reach) { reaches.push_back({elapsed(), reach}); };
        view.onEnd = [this] { ends.push_back(elapsed()); };
        view.onClick = [this] { ++clicks; };
    }

    double elapsed() const { return std::chrono::duration<double>(actor.now() - started).count(); }

    /// Plays `setup` and lets the first frames arrive at time 0.
    HaloPlan play(HaloPlan::Setup setup) {
        const HaloPlan plan(std::move(setup));
        view.play(plan, Qt::green, {}, {}, {}, 2);
        actor.drainBackground();
        return plan;
    }

    std::vector<HaloReach> reachSequence() const {
        std::vector<HaloReach> sequence;
        for (const auto& told : reaches) {
            sequence.push_back(told.reach);
        }
        return sequence;
    }
};

}  // namespace

TEST_F(BarHaloViewTest, reportsItsScheduleCoverReachAndEndOnTheClock) {
    auto setup = barSetup();
    setup.line = shortLine();
    // Nothing is told before the first frames arrive.
    const HaloPlan plan(setup);
    view.play(plan, Qt::green, {}, {}, {}, 2);
    EXPECT_TRUE(scheduled.empty());
    EXPECT_FALSE(view.isVisible());
    actor.drainBackground();
    ASSERT_EQ(scheduled.size(), 1U);
    EXPECT_NEAR(scheduled[0], plan.end(), 1e-9);
    EXPECT_TRUE(view.isVisible());

    // The bar is covered once the resting mask has faded in, at 0.16 s.
    actor.advance(ms(159));
    EXPECT_TRUE(covered.empty());
    actor.advance(ms(2));
    ASSERT_EQ(covered.size(), 1U);
    EXPECT_NEAR(covered[0], 0.16, 0.002);

    while (elapsed() < plan.end() + 1) {
        actor.advance(ms(10));
    }
    // The body opens, the chin drops, the chin retracts at out while the
    // body stays open, and the closing body leaves only the resting bar.
    EXPECT_EQ(reachSequence(),
              (std::vector<HaloReach>{
                  HaloReach::bar, {HaloReach::bar, HaloReach::chin}, HaloReach::bar, {}}));
    EXPECT_LT(reaches[0].at, 0.3);
    EXPECT_GT(reaches[2].at, plan.out);
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_NEAR(ends[0], plan.end(), 0.002);
    EXPECT_GT(reaches.back().at, plan.shift);
    EXPECT_LT(reaches.back().at, plan.end());
    EXPECT_EQ(covered.size(), 1U);
    EXPECT_EQ(scheduled.size(), 1U);
}

TEST_F(BarHaloViewTest, pausingStopsThePlanTimeAndItsTimers) {
    const auto plan = play(barSetup());
    actor.advance(ms(500));
    view.setPaused(true);
    actor.advance(std::chrono::seconds(20));
    EXPECT_TRUE(ends.empty());
    EXPECT_NEAR(view.now(), 0.5, 1e-6);
    view.setPaused(false);
    actor.advance(ms(static_cast<long long>((plan.end() - 0.5) * 1000) - 5));
    EXPECT_TRUE(ends.empty());
    actor.advance(ms(10));
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_NEAR(ends[0], 20 + plan.end(), 0.002);
}

TEST_F(BarHaloViewTest, withdrawingWhilePausedResumesAndFadesOverTwoTenths) {
    play(barSetup());
    actor.advance(ms(1000));
    ASSERT_EQ(view.reach(), HaloReach::bar);
    view.setPaused(true);
    actor.advance(std::chrono::seconds(3));
    const auto reachesBefore = reaches.size();

    view.withdraw();
    // The reach empties at once; clicks now fall through.
    ASSERT_EQ(reaches.size(), reachesBefore + 1);
    EXPECT_EQ(reaches.back().reach, HaloReach{});
    EXPECT_FALSE(view.claims({274, 16}));
    EXPECT_FALSE(view.contains({274, 16}));
    // The clock runs again under the fade.
    const double resumedAt = view.now();
    actor.advance(ms(100));
    EXPECT_NEAR(view.now(), resumedAt + 0.1, 1e-6);
    EXPECT_GT(view.opacityNow(), 0);
    EXPECT_LT(view.opacityNow(), 1);

    view.withdraw();
    view.setPaused(true);
    actor.advance(ms(99));
    EXPECT_TRUE(ends.empty());
    actor.advance(ms(2));
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_NEAR(ends[0], 4.2, 0.002);
    EXPECT_EQ(view.opacityNow(), 0);
    // No end of the plan follows the fade's.
    actor.advance(std::chrono::seconds(10));
    EXPECT_EQ(ends.size(), 1U);
    EXPECT_EQ(reaches.size(), reachesBefore + 1);
}

TEST_F(BarHaloViewTest, aFasterMotionSpeedShortensTheWithdrawal) {
    auto setup = barSetup();
    setup.speed = latch::MotionSpeed::clamped(2);
    play(setup);
    actor.advance(ms(200));
    view.withdraw();
    // 0.2 s at 1.25² times the speed.
    actor.advance(ms(127));
    EXPECT_TRUE(ends.empty());
    actor.advance(ms(2));
    EXPECT_EQ(ends.size(), 1U);
}

TEST_F(BarHaloViewTest, afterTearDownNothingMoreIsTold) {
    play(barSetup());
    actor.advance(ms(100));
    // A re-plan still being built when the view goes.
    view.shorten(true);
    view.tearDown();
    actor.drainBackground();
    actor.advance(std::chrono::seconds(10));
    EXPECT_EQ(scheduled.size(), 1U);
    EXPECT_TRUE(covered.empty());
    EXPECT_TRUE(reaches.empty());
    EXPECT_TRUE(ends.empty());
}

TEST_F(BarHaloViewTest, aRePlanTellsPastReachAtOnceAndPendingOnesOnce) {
    const auto plan = play(barSetup());
    actor.advance(ms(1000));
    ASSERT_EQ(reachSequence(), std::vector<HaloReach>{HaloReach::bar});
    // Another announcement waits: out moves to 1.76 and the end with it.
    view.shorten(true);
    actor.drainBackground();
    ASSERT_EQ(scheduled.size(), 2U);
    const HaloPlan shortened = plan.shortened(1.05, true);
    EXPECT_NEAR(shortened.out, 1.76, 1e-9);
    EXPECT_NEAR(scheduled[1], shortened.end() - 1.0, 0.002);
    EXPECT_EQ(reachSequence(), std::vector<HaloReach>{HaloReach::bar});
    // The same out again schedules nothing.
    view.shorten(true);
    actor.drainBackground();
    EXPECT_EQ(scheduled.size(), 2U);

    while (elapsed() < 10) {
        actor.advance(ms(10));
    }
    EXPECT_EQ(reachSequence(), (std::vector<HaloReach>{HaloReach::bar, {}}));
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_NEAR(ends[0], shortened.end(), 0.002);
}

TEST_F(BarHaloViewTest, restingReplansOnlyForARealWidthChange) {
    const auto plan = play(barSetup());
    actor.advance(ms(500));
    view.rest(restWidth + 0.4);
    actor.drainBackground();
    EXPECT_EQ(scheduled.size(), 1U);
    view.rest(restWidth + 0.6);
    actor.drainBackground();
    ASSERT_EQ(scheduled.size(), 2U);
    EXPECT_NEAR(view.plan()->out, plan.out, 1e-9);
    EXPECT_NEAR(view.plan()->setup.restWidth, restWidth + 0.6, 1e-9);
}

TEST_F(BarHaloViewTest, claimsTheRestingBarAndOnlyTheAreasWithinReach) {
    // Before play nothing is claimed.
    EXPECT_FALSE(view.claims({274, 16}));
    play(barSetup());
    const QPointF onTheBar(274, 16);
    const QPointF onTheOpenedBody(40, 10);  // outside the resting bar (124 … 424)
    const QPointF underTheBody(274, 60);
    EXPECT_TRUE(view.claims(onTheBar));
    EXPECT_FALSE(view.claims(onTheOpenedBody));
    actor.advance(ms(400));
    ASSERT_EQ(view.reach(), HaloReach::bar);
    EXPECT_TRUE(view.claims(onTheOpenedBody));
    EXPECT_FALSE(view.claims(underTheBody));
    EXPECT_FALSE(view.claims({10, 10}));
}

TEST_F(BarHaloViewTest, theLineFadesOutOverTwelvePointsAtTheEndsOfItsBox) {
    // A line far wider than the chin, held still (Reduce Motion): it starts
    // 12 points into the box and runs past its right end.
    auto setup = barSetup();
    setup.reduceMotion = true;
    setup.line = HaloPlan::LineMetrics{1000, 80, {}};
    const HaloPlan plan(setup);
    QImage white(2000, 44, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    view.play(plan, Qt::green, {}, {}, {white}, 2);
    actor.drainBackground();
    double shown = 0;
    while (shown < plan.end() && plan.lineAlpha(shown) < 0.999) {
        shown += 0.01;
    }
    ASSERT_LT(shown, plan.end());
    actor.advance(ms(static_cast<long long>(shown * 1000) + 20));
    ASSERT_GE(plan.lineAlpha(view.now()), 0.999);

    QImage picture(548, 87, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        view.paint(&painter);
    }
    // The chin's box: 16 points inside the opened body, 22 high under the bar.
    const double right = centreX + gap / 2 + 150 - 16;
    const int y = static_cast<int>(barHeight + 6 + 11);
    // The white line over the black body: red tells the fade's alpha at the
    // middle of each pixel.
    struct Case {
        double inside;  // points from the box's right end to the pixel's middle
        double alpha;
    };
    for (const auto& c : {Case{0.5, 0.5 / 12}, Case{6.5, 6.5 / 12}, Case{12.5, 1}, Case{200, 1}}) {
        const int x = static_cast<int>(right - c.inside - 0.5);
        EXPECT_NEAR(qRed(picture.pixel(x, y)) / 255.0, c.alpha, 0.06) << c.inside;
    }
    // Past the box nothing of the line shows.
    EXPECT_EQ(qRed(picture.pixel(static_cast<int>(right) + 1, y)), 0);
}

// A threaded render loop paints on its own thread, which must not read the
// main actor's clock: it draws the moment taken when the frame was asked for.
TEST_F(BarHaloViewTest, aFramePaintedOnTheRenderThreadShowsTheMomentItWasAskedFor) {
    auto setup = barSetup();
    setup.reduceMotion = true;
    const HaloPlan plan = play(setup);
    actor.advance(ms(static_cast<long long>(plan.end() * 500)));
    QImage onMain(548, 87, QImage::Format_RGB32);
    onMain.fill(Qt::black);
    {
        QPainter painter(&onMain);
        view.paint(&painter);
    }
    QImage onRenderThread(548, 87, QImage::Format_RGB32);
    onRenderThread.fill(Qt::black);
    // Paused and resumed: a frame is asked for at this moment.
    view.setPaused(true);
    view.setPaused(false);
    std::thread([&] {
        QPainter painter(&onRenderThread);
        view.paint(&painter);
    }).join();
    EXPECT_EQ(onRenderThread, onMain);
}
