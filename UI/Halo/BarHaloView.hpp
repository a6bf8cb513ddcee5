// Shows one bar announcement's halo over the collapsed bar and the housing:
// the black body, the light running round its outline, the words beside the
// housing and the line in the chin, all taken from key frames built off the
// main thread. The picture at any moment is the frames interpolated at the
// plan time, read from the main actor's continuous clock, so a paused or
// virtual clock stops the halo with it. One-shot main-actor timers tell the
// owner when the reachable areas change, when the bar is covered and when the
// halo ends. Points outside the halo's current areas are not its own, so the
// pointer reaches the views underneath. Main actor only.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

#include <functional>
#include <optional>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "UI/Halo/HaloFrameSchedule.hpp"
#include "UI/Halo/HaloFrames.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "UI/Halo/HaloReach.hpp"

class QPainterPath;

namespace brimlatch::halo {

class BarHaloView : public QQuickPaintedItem {
    Q_OBJECT

  public:
    explicit BarHaloView(QQuickItem* parent = nullptr);
    ~BarHaloView() override;

    std::function<void()> onEnd;
    std::function<void()> onClick;
    std::function<void(HaloReach)> onReach;
    /// Seconds from the frames' start to the halo's end.
    std::function<void(double)> onScheduled;
    std::function<void()> onCovered;

    /// Starts the halo: the images are drawn at 1/`wordsScale` of their pixel
    /// size. Several line images are pages that take turns.
    void play(const HaloPlan& plan, const QColor& colour, const QImage& left, const QImage& right,
              const std::vector<QImage>& line, double wordsScale);
    /// Another announcement waits: end sooner.
    void shorten(bool urgent);
    /// The resting bar's width changed.
    void rest(double width);
    /// Fades the halo out now; ends when the fade has.
    void withdraw();
    void setPaused(bool paused);
    /// Drops the callbacks and stops everything; nothing is told afterwards.
    void tearDown();

    /// Whether the point (item coordinates) belongs to the halo now.
    bool claims(QPointF point) const;
    bool contains(const QPointF& point) const override;

    /// The plan time now: 0 until the first frames arrive.
    double now() const;
    const std::optional<HaloPlan>& plan() const { return plan_; }
    HaloReach reach() const { return reach_; }
    bool isWithdrawing() const { return isWithdrawing_; }
    /// The whole halo's opacity: 1, or less while withdrawing.
    double opacityNow() const;

    void paint(QPainter* painter) override;

    /// The opacity the line's box lets through at `x` points from its left
    /// end: none at either end, rising evenly to full 12 points in.
    static double lineFadeAlpha(double x, double boxWidth);

    /// The shape of a path of the halo for drawing.
    static QPainterPath painterPath(const HaloPath& path);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

  private:
    void schedule(const HaloPlan& plan, double from);
    void apply(const HaloFrames& frames);
    /// Arms the covered, reach and end timers from plan time `at`.
    void arm(double at, bool fromApplication);
    void disarm();
    void reachNow(HaloReach reach);
    void ended();
    bool isRunning() const;
    void tick();
    /// Asks for a frame of the halo as it stands now. The time and opacity
    /// are taken here, on the main thread: the frame is painted on the
    /// render thread, which must not read the main actor's clock.
    void requestFrame();
    void followFrames(QQuickWindow* window);

    std::optional<HaloPlan> plan_;
    std::optional<HaloFrames> frames_;
    QColor colour_;
    QImage left_;
    QImage right_;
    std::vector<QImage> lines_;
    double wordsScale_ = 2;

    Instant begin_{};  // the clock at plan time 0
    bool hasBegun_ = false;
    bool isPaused_ = false;
    double pausedAt_ = 0;  // the plan time the clock stood still at
    bool isWithdrawing_ = false;
    Instant withdrawStart_{};
    double withdrawFrom_ = 1;
    double withdrawLength_ = 0.2;
    // The plan time and opacity the next painted frame shows.
    double paintAt_ = 0;
    double paintOpacity_ = 1;
    bool coveredTold_ = false;
    bool isTornDown_ = false;
    HaloReach reach_;

    TimerHandle endTimer_;
    TimerHandle coveredTimer_;
    std::vector<TimerHandle> reachTimers_;
    TimerHandle withdrawTimer_;
    HaloFrameSchedule schedule_;
    QMetaObject::Connection frameTick_;
};

}  // namespace brimlatch::halo
