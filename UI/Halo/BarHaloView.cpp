/*
 * Turns a plan into moving pictures and owner callbacks. play, shorten and rest set plan_ and ask
 * schedule_ for frames; when these come back, apply stores them in frames_, starts the clock on
 * the first arrival and arms the timers for that set. Repainting feeds itself: requestFrame
 * records time and opacity, and tick asks again for as long as isRunning holds. The clock is
 * begin_, which resuming moves forward by the time spent paused. Until play has set a plan,
 * shorten, rest and withdraw do nothing, and once withdraw or tearDown has run, apply refuses
 * further frames.
 */
#include "UI/Halo/BarHaloView.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::halo {

namespace {

/// Calls a copy: the owner may tear the view down from inside the callback.
template <class Callback, class... Args>
void tell(const Callback& callback, Args... args) {
    if (auto copy = callback) {
        copy(args...);
    }
}

Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

double secondsBetween(Instant from, Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

/// Timing that ends at or before its start still waits a moment, as the
/// layer clock does for a zero-length timing.
Duration lasting(double length) {
    // A length of 0 or of -0.3 becomes 0.01 seconds.
    return seconds(std::max(length, 0.01));
}

// Past the last key the last value holds, and an empty list gives a zero value. With values 0 and
// 1, index 0 and fraction 0.25, the result is 0.25.
template <class Value>
Value between(const std::vector<Value>& values, const HaloFrames::Key& key) {
    if (key.index + 1 >= values.size()) {
        return values.empty() ? Value{} : values.back();
    }
    const double f = key.fraction;
    return static_cast<Value>(values[key.index] + (values[key.index + 1] - values[key.index]) * f);
}

// Both indices are clamped, so beyond the last key both ends are the same point and the position
// stands still. From x 10 to x 30 at fraction 0.5 it gives x 20.
QPointF pointBetween(const std::vector<Point>& values, const HaloFrames::Key& key) {
    if (values.empty()) {
        return {};
    }
    const auto& a = values[std::min(key.index, values.size() - 1)];
    const auto& b = values[std::min(key.index + 1, values.size() - 1)];
    return {a.x + (b.x - a.x) * key.fraction, a.y + (b.y - a.y) * key.fraction};
}

HaloPath pathBetween(const std::vector<HaloPath>& values, const HaloFrames::Key& key) {
    if (values.empty()) {
        return {};
    }
    const auto& a = values[std::min(key.index, values.size() - 1)];
    const auto& b = values[std::min(key.index + 1, values.size() - 1)];
    return HaloPath::interpolated(a, b, key.fraction);
}

QPainterPath polyline(const std::vector<Point>& points) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x, points[i].y);
    }
    return path;
}

// The size comes from pixels divided by `scale`: an image 200 pixels wide at scale 2 covers 100
// points, half on either side of the centre.
void drawImage(QPainter& painter, const QImage& image, QPointF centre, double scale) {
    if (image.isNull()) {
        return;
    }
    const QSizeF size(image.width() / scale, image.height() / scale);
    painter.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
}

}  // namespace

BarHaloView::BarHaloView(QQuickItem* parent)
    : QQuickPaintedItem(parent), schedule_([this](const HaloFrames& frames) { apply(frames); }) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setVisible(false);
    // Made inside a shown scene, the item joined its window while it was
    // still being constructed, when its own scene-change handler could not
    // run yet: without this it would paint once and stand still.
    followFrames(window());
}

BarHaloView::~BarHaloView() {
    tearDown();
}

// Before the first frames the answer is 0 even while paused, because begin_ means nothing until
// apply has set it.
double BarHaloView::now() const {
    if (!hasBegun_) {
        return 0;
    }
    if (isPaused_) {
        return pausedAt_;
    }
    return secondsBetween(begin_, MainActor::current().now());
}

void BarHaloView::play(const HaloPlan& plan, const QColor& colour, const QImage& left,
                       const QImage& right, const std::vector<QImage>& line, double wordsScale) {
    if (isTornDown_) {
        return;
    }
    plan_ = plan;
    colour_ = colour;
    left_ = left;
    right_ = right;
    lines_ = line;
    // The scale divides pixel widths in schedule and drawImage, so zero or a negative value falls
    // back to 1.
    wordsScale_ = wordsScale > 0 ? wordsScale : 1;
    // Hidden until the first frames arrive: the halo's clock starts then.
    setVisible(false);
    schedule(plan, 0);
}

// Widths go to the frame builder in points: 300 pixels at scale 2 are passed as 150. With several
// pages the first image's width stands for the line.
void BarHaloView::schedule(const HaloPlan& plan, double from) {
    HaloFrames::Sizes sizes;
    sizes.left = left_.width() / wordsScale_;
    sizes.right = right_.width() / wordsScale_;
    sizes.line = lines_.empty() ? 0 : lines_.front().width() / wordsScale_;
    sizes.pages = static_cast<int>(lines_.size());
    schedule_.schedule(plan, from, sizes);
}

// Runs for the first frames and for the replacements after shorten or rest. Only the first set
// fixes begin_; later ones leave the clock alone, so the motion carries on at the same plan time.
void BarHaloView::apply(const HaloFrames& frames) {
    if (isTornDown_ || isWithdrawing_) {
        return;
    }
    if (!hasBegun_) {
        hasBegun_ = true;
        // Dating the start back makes now() equal frames.start at this moment: with a start of 0.4
        // the clock counts as begun 0.4 seconds ago.
        begin_ = MainActor::current().now() - seconds(frames.start);
        if (isPaused_) {
            pausedAt_ = frames.start;
        }
        setVisible(true);
    }
    frames_ = frames;
    // The covered mark and the timers belong to the previous frames. Both are reset before the new
    // set is armed, or an old timer would report a moment that no longer applies.
    coveredTold_ = false;
    disarm();
    if (!isPaused_) {
        arm(frames.start, true);
    } else {
        // The clock stands still: what lies at or before the start is told
        // now, the rest once it runs again.
        for (const auto& change : frames.reachChanges) {
            if (change.time <= frames.start) {
                reachNow(change.reach);
            }
        }
        if (frames.covered <= frames.start) {
            coveredTold_ = true;
            tell(onCovered);
        }
    }
    requestFrame();
    tell(onScheduled, frames.end - frames.start);
}

// Each delay is the event's plan time minus `at`: from 1.0, an end at 3.5 fires after 2.5 seconds.
// With new frames `fromApplication` is true, and reach changes already past are told at once, in
// list order, so that reach_ catches up. On resuming it is false, because those have been told
// already.
void BarHaloView::arm(double at, bool fromApplication) {
    if (!frames_) {
        return;
    }
    auto& actor = MainActor::current();
    const auto& frames = *frames_;
    endTimer_ = actor.after(lasting(frames.end - at), [this] { ended(); });
    // Resuming runs arm again for the same frames; the mark keeps onCovered from being told a
    // second time.
    if (!coveredTold_) {
        if (frames.covered <= at) {
            coveredTold_ = true;
            tell(onCovered);
        } else {
            coveredTimer_ = actor.after(lasting(frames.covered - at), [this] {
                coveredTold_ = true;
                tell(onCovered);
            });
        }
    }
    for (const auto& change : frames.reachChanges) {
        if (change.time <= at) {
            if (fromApplication) {
                reachNow(change.reach);
            }
            continue;
        }
        // Copied for the timer, because `change` refers into frames_, which the next apply
        // overwrites.
        const auto reach = change.reach;
        reachTimers_.push_back(
            actor.after(lasting(change.time - at), [this, reach] { reachNow(reach); }));
    }
}

// Covers the timers of the current frames only; withdrawTimer_ is cancelled in tearDown.
void BarHaloView::disarm() {
    endTimer_.cancel();
    coveredTimer_.cancel();
    reachTimers_.clear();
}

// reach_ changes before the owner hears of it, so claims and reach() already answer for the new
// areas inside the callback. An unchanged reach is not told again.
void BarHaloView::reachNow(HaloReach reach) {
    if (reach == reach_) {
        return;
    }
    reach_ = reach;
    tell(onReach, reach);
}

// The reach is emptied first, so the owner learns that the areas are gone before onEnd. onEnd
// comes last because the owner may tear the view down in it.
void BarHaloView::ended() {
    if (!reach_.isEmpty()) {
        reachNow({});
    }
    requestFrame();
    tell(onEnd);
}

void BarHaloView::shorten(bool urgent) {
    if (!plan_ || isWithdrawing_ || isTornDown_) {
        return;
    }
    const double at = now();
    // The plan is shortened from 0.05 seconds ahead: at 1.20 the call passes 1.25. If `out` stays
    // as it was, no new frames are built.
    auto shortened = plan_->shortened(at + 0.05, urgent);
    if (shortened.out != plan_->out) {
        plan_ = shortened;
        schedule(*plan_, std::max(at, 0.0));
    }
}

// A change of half a point or less is ignored: from 200, a width of 200.5 does nothing and 201
// rebuilds the frames. plan_ is replaced at once, while frames_ stays the old set until apply
// runs.
void BarHaloView::rest(double width) {
    if (!plan_ || isWithdrawing_ || isTornDown_ ||
        std::abs(width - plan_->setup.restWidth) <= 0.5) {
        return;
    }
    const double at = now();
    plan_ = plan_->resting(width, at);
    schedule(*plan_, std::max(at, 0.0));
}

void BarHaloView::withdraw() {
    if (!plan_ || isWithdrawing_ || isTornDown_) {
        return;
    }
    // Resuming has to come before the flag is set, since setPaused does nothing during a
    // withdrawal. The timers it may arm are dropped again by disarm below.
    setPaused(false);
    isWithdrawing_ = true;
    schedule_.invalidate();
    if (!reach_.isEmpty()) {
        reachNow({});
    }
    disarm();
    // A halo that has not begun has nothing to fade: it stays at opacity 0, yet onEnd still comes
    // after the full length.
    withdrawFrom_ = hasBegun_ ? 1 : 0;
    withdrawStart_ = MainActor::current().now();
    withdrawLength_ = 0.2 * plan_->k();
    withdrawTimer_ = MainActor::current().after(seconds(withdrawLength_), [this] {
        requestFrame();
        tell(onEnd);
    });
    requestFrame();
}

// Pausing stores the plan time and drops the timers; resuming arms them again. A halo paused at
// 2.0 for five seconds continues at 2.0, because begin_ is then set to two seconds before the
// resume. Frames that arrive in between are stored by apply, and their timers wait for the resume.
void BarHaloView::setPaused(bool paused) {
    if (paused == isPaused_ || isWithdrawing_ || isTornDown_) {
        return;
    }
    if (paused) {
        // Read before the flag is set: with isPaused_ true, now() would return the previous
        // pausedAt_.
        pausedAt_ = now();
        isPaused_ = true;
        disarm();
        return;
    }
    isPaused_ = false;
    if (hasBegun_) {
        begin_ = MainActor::current().now() - seconds(pausedAt_);
        arm(pausedAt_, false);
        requestFrame();
    }
}

// Also run by the destructor. schedule_.invalidate asserts the main thread, so the view has to be
// destroyed there too.
void BarHaloView::tearDown() {
    isTornDown_ = true;
    schedule_.invalidate();
    onEnd = nullptr;
    onClick = nullptr;
    onReach = nullptr;
    onScheduled = nullptr;
    onCovered = nullptr;
    disarm();
    withdrawTimer_.cancel();
    QObject::disconnect(frameTick_);
}

// Halfway through the fade x is 0.5 and a halo that had begun stands at 0.25. At the end the
// result is 0, which also makes isRunning false.
double BarHaloView::opacityNow() const {
    if (!isWithdrawing_) {
        return 1;
    }
    const double x = std::clamp(
        secondsBetween(withdrawStart_, MainActor::current().now()) / withdrawLength_, 0.0, 1.0);
    // Eased out: fast at first, settling into transparency.
    return withdrawFrom_ * (1 - (1 - (1 - x) * (1 - x)));
}

// The resting bar counts whatever reach_ says: with a centre of 400 and a rest width of 200 it
// spans x 300 to 500, from the top edge down to the bar's height. During a withdrawal nothing is
// claimed, so the pointer passes through as soon as the fade starts.
bool BarHaloView::claims(QPointF point) const {
    if (!plan_ || isWithdrawing_) {
        return false;
    }
    const auto& setup = plan_->setup;
    const Point p{point.x(), point.y()};
    const Rect resting{setup.centreX - setup.restWidth / 2, 0, setup.restWidth, setup.barHeight};
    if (resting.contains(p)) {
        return true;
    }
    const auto areas = plan_->reachRects(reach_);
    return std::any_of(areas.begin(), areas.end(),
                       [&](const Rect& area) { return area.contains(p); });
}

// Qt Quick asks this when it looks for the item under the pointer.
bool BarHaloView::contains(const QPointF& point) const {
    return isVisible() && claims(point);
}

// Accepting the press is what brings the release to this item; an ignored press goes on to the
// items underneath.
void BarHaloView::mousePressEvent(QMouseEvent* event) {
    if (claims(event->position())) {
        event->accept();
    } else {
        event->ignore();
    }
}

// The point is tested again, so a press dragged out of the areas, or a halo withdrawn before the
// release, gives no click.
void BarHaloView::mouseReleaseEvent(QMouseEvent* event) {
    if (claims(event->position())) {
        tell(onClick);
    }
}

// Decides whether tick asks for another frame. A paused halo stands still and needs none, while a
// withdrawal goes on until its opacity is 0, even past the frames' end.
bool BarHaloView::isRunning() const {
    if (isTornDown_ || !hasBegun_) {
        return false;
    }
    if (isWithdrawing_) {
        return opacityNow() > 0;
    }
    return !isPaused_ && frames_ && now() <= frames_->end;
}

void BarHaloView::tick() {
    if (isRunning()) {
        requestFrame();
    }
}

void BarHaloView::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange) {
        // The window is null when the item leaves its scene; followFrames then only disconnects.
        followFrames(data.window);
    }
    QQuickPaintedItem::itemChange(change, data);
}

// Dropping the old connection first leaves a single tick per frame after a change of window.
// afterAnimating is emitted on the GUI thread, so tick may read the main actor's clock.
void BarHaloView::followFrames(QQuickWindow* window) {
    QObject::disconnect(frameTick_);
    if (window) {
        // Each rendered frame asks for the next while the halo moves.
        frameTick_ = connect(window, &QQuickWindow::afterAnimating, this, &BarHaloView::tick);
    }
}

QPainterPath BarHaloView::painterPath(const HaloPath& path) {
    QPainterPath shape;
    for (const auto& element : path.elements()) {
        switch (element.kind) {
            case HaloPath::Kind::move:
                shape.moveTo(element.to.x, element.to.y);
                break;
            case HaloPath::Kind::line:
                shape.lineTo(element.to.x, element.to.y);
                break;
            case HaloPath::Kind::quad:
                shape.quadTo(element.control.x, element.control.y, element.to.x, element.to.y);
                break;
            case HaloPath::Kind::close:
                shape.closeSubpath();
                break;
        }
    }
    return shape;
}

void BarHaloView::requestFrame() {
    paintAt_ = now();
    paintOpacity_ = opacityNow();
    update();
}

void BarHaloView::paint(QPainter* painter) {
    if (!plan_ || !frames_ || !hasBegun_ || isTornDown_) {
        return;
    }
    // On the render thread, the moment taken when the frame was asked for.
    const bool onRenderThread = QThread::currentThread() != thread();
    const auto& frames = *frames_;
    const auto key = frames.key(onRenderThread ? paintAt_ : now());
    if (!key) {
        return;
    }
    const double opacity = onRenderThread ? paintOpacity_ : opacityNow();
    if (opacity <= 0) {
        return;
    }
    const auto& setup = plan_->setup;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(opacity);

    // The body: the closed outline, limited to the part outside the bar and,
    // at its own opacity, the resting bar with holes for the revealed marks.
    const QPainterPath body = painterPath(pathBetween(frames.closed, *key));
    QPainterPath outside = painterPath(pathBetween(frames.outside, *key));
    // With odd-even filling, a closed shape inside another becomes a hole in it.
    outside.setFillRule(Qt::OddEvenFill);
    QPainterPath rest = painterPath(pathBetween(frames.rest, *key));
    rest.setFillRule(Qt::OddEvenFill);
    painter->fillPath(body.intersected(outside), Qt::black);
    const double restOpacity = between(frames.restOpacity, *key);
    if (restOpacity > 0) {
        // setOpacity replaces the painter's value, so the halo's opacity is multiplied in each
        // time: 0.5 for the whole and 0.4 for the bar give 0.2. The plain value is put back for
        // what follows.
        painter->setOpacity(opacity * restOpacity);
        painter->fillPath(body.intersected(rest), Qt::black);
        painter->setOpacity(opacity);
    }

    // The light: the open outline flattened into the polyline the plan
    // measures, trimmed to its lit part.
    const auto lines = pathBetween(frames.open, *key).polylines();
    const double litAlpha = between(frames.litAlpha, *key);
    if (!lines.empty() && litAlpha > 0) {
        painter->save();
        if (setup.hasHousing) {
            // No light over the camera housing and above the view.
            QPainterPath mask;
            // The housing lies inside the outer rectangle, so it is covered twice and odd-even
            // filling leaves it out of the clip. With a bar height of 32 the cut runs from y -40
            // down to 32.
            mask.setFillRule(Qt::OddEvenFill);
            mask.addRect(QRectF(boundingRect()).adjusted(-40, -40, 40, 40));
            mask.addRect(
                QRectF(setup.centreX - setup.gap / 2, -40, setup.gap, setup.barHeight + 40));
            painter->setClipPath(mask);
        }
        const auto& points = lines.front().points;
        const double start = between(frames.litStart, *key);
        const double end = between(frames.litEnd, *key);
        const QPainterPath lit = polyline(HaloPath::trimmed(points, start, end));
        painter->setOpacity(opacity * litAlpha);
        // The glow is two wide, faint strokes under the sharp one. Where both cover a pixel fully
        // they add up to about 0.47, from 1 - 0.82 * 0.65, and only 0.18 remains in the outer rim.
        QColor haze = colour_;
        for (const auto& [width, alpha] : {std::pair{9.0, 0.18}, std::pair{5.0, 0.35}}) {
            haze.setAlphaF(alpha);
            painter->strokePath(lit, QPen(haze, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        painter->strokePath(lit, QPen(colour_, 1.75, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        const double headAlpha = between(frames.headAlpha, *key);
        // The white strokes brighten the two ends of the lit part: one runs from its start to
        // headAEnd, the other from headBStart to its end. Their opacity does not include litAlpha.
        if (headAlpha > 0) {
            painter->setOpacity(opacity * headAlpha);
            const QPen head(QColor(255, 255, 255, 217), 1.75, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin);
            painter->strokePath(
                polyline(HaloPath::trimmed(points, start, between(frames.headAEnd, *key))), head);
            painter->strokePath(
                polyline(HaloPath::trimmed(points, between(frames.headBStart, *key), end)), head);
        }
        // Also removes the housing clip, which would otherwise cut into the words and the line.
        painter->restore();
        painter->setOpacity(opacity);
    }

    // The words beside the housing.
    const double wordsAlpha = between(frames.wordsAlpha, *key);
    if (wordsAlpha > 0) {
        painter->setOpacity(opacity * wordsAlpha);
        drawImage(*painter, left_, pointBetween(frames.leftPosition, *key), wordsScale_);
        drawImage(*painter, right_, pointBetween(frames.rightPosition, *key), wordsScale_);
        painter->setOpacity(opacity);
    }

    // The line in the chin, or its pages in turn, drawn into a layer of the
    // box whose ends then fade out over 12 points, so that a long line
    // glides in and out of view instead of being cut.
    if (frames.lineBox && !lines_.empty()) {
        const auto& box = *frames.lineBox;
        const QRectF boxRect(box.x, box.y, box.width, box.height);
        const double scale = wordsScale_ > 0 ? wordsScale_ : 1;
        // A separate layer lets the end fade act on the line alone and not on the black body
        // beneath it. Sizes round up to whole pixels: 150.3 points at scale 2 need 301.
        QImage layer(static_cast<int>(std::ceil(box.width * scale)),
                     static_cast<int>(std::ceil(box.height * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        if (!layer.isNull()) {
            layer.setDevicePixelRatio(scale);
            layer.fill(Qt::transparent);
            QPainter line(&layer);
            line.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRectF inside(0, 0, box.width, box.height);
            // With fewer than two page tracks a single image moves along linePosition, which
            // counts from the box's corner, not the item's. Otherwise the pages stay centred and
            // only their opacities change.
            if (frames.pageAlpha.size() < 2) {
                const double alpha = between(frames.lineAlpha, *key);
                if (alpha > 0) {
                    line.setOpacity(alpha);
                    drawImage(line, lines_.front(), pointBetween(frames.linePosition, *key),
                              wordsScale_);
                }
            } else {
                for (std::size_t i = 0; i < lines_.size() && i < frames.pageAlpha.size(); ++i) {
                    const double alpha = between(frames.pageAlpha[i], *key);
                    if (alpha > 0) {
                        line.setOpacity(alpha);
                        drawImage(line, lines_[i], inside.center(), wordsScale_);
                    }
                }
            }
            // The layer's painter has to finish before the pixels are changed directly.
            line.end();
            for (int y = 0; y < layer.height(); ++y) {
                auto* pixels = reinterpret_cast<QRgb*>(layer.scanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    // Measured at the pixel's centre, in points: pixel 11 at scale 2 lies at 5.75
                    // and keeps about 0.48 of its opacity.
                    const double alpha = lineFadeAlpha((x + 0.5) / scale, box.width);
                    if (alpha < 1) {
                        const QRgb p = pixels[x];
                        // The format is premultiplied, so colour and alpha shrink together;
                        // lowering alpha alone would leave colour values larger than it.
                        pixels[x] = qRgba(qRound(qRed(p) * alpha), qRound(qGreen(p) * alpha),
                                          qRound(qBlue(p) * alpha), qRound(qAlpha(p) * alpha));
                    }
                }
            }
            painter->drawImage(boxRect, layer);
        }
    }
}

double BarHaloView::lineFadeAlpha(double x, double boxWidth) {
    // In a box 100 wide, x 6 gives 0.5 and x 97 gives 0.25. A box narrower than 24 points never
    // reaches full opacity: 12 wide, its middle has 0.5.
    return std::clamp(std::min(x, boxWidth - x) / 12, 0.0, 1.0);
}

}  // namespace brimlatch::halo
