/*
 * Arranges the visible children in lines that wrap at the item's width. `place` is pure arithmetic
 * on sizes; `layout` feeds it the children's implicit sizes and writes the frames back. Changes to
 * children, spacing or width go through `scheduleLayout`, which queues a single pass, while
 * `componentComplete` runs the first one directly. `scheduled_` and `laying_` keep passes from
 * piling up or setting each other off.
 */
#include "UI/Latch/ChipFlowLayout.hpp"

#include <QMetaObject>

#include <algorithm>
#include <limits>

namespace brimlatch::latch {

// Fills lines greedily, then positions them once their heights are known. With 100 available and
// spacing 10, widths 40, 40 and 30 make a line of 90 and a second of 30, as 130 would not fit. No
// items give a zero size and no lines.
ChipFlowLayout::Placement ChipFlowLayout::place(
    const std::vector<QSizeF>& ideal, double available, double spacing, double lineSpacing,
    const std::function<double(size_t, double)>& heightAt) {
    Placement placement;
    placement.frames.resize(ideal.size());
    struct Line {
        // A half-open range of items; equal ends mean an empty line.
        size_t first = 0, end = 0;
        double width = 0, height = 0;
    };
    std::vector<Line> lines;
    Line line;
    std::vector<QSizeF> sizes = ideal;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Narrowed before the line breaking, so every item can fit a line by itself; its height is
        // asked again because it may depend on the width.
        if (sizes[i].width() > available) {
            sizes[i] = QSizeF(available, heightAt ? heightAt(i, available) : sizes[i].height());
        }
        const double needed =
            line.end > line.first ? line.width + spacing + sizes[i].width() : sizes[i].width();
        // An empty line is never closed, so a first item always finds a place.
        if (line.end > line.first && needed > available) {
            lines.push_back(line);
            line = Line{i, i, 0, 0};
        }
        // Worked out afresh, because the line may just have been replaced by an empty one.
        line.width =
            line.end > line.first ? line.width + spacing + sizes[i].width() : sizes[i].width();
        line.height = std::max(line.height, sizes[i].height());
        line.end = i + 1;
    }
    if (line.end > line.first) {
        lines.push_back(line);
    }
    double y = 0;
    double widest = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& current = lines[n];
        double x = 0;
        for (size_t i = current.first; i < current.end; ++i) {
            // Centres each item in its line: a height of 20 in a line of 30 starts 5 lower.
            placement.frames[i] = QRectF(x, y + (current.height - sizes[i].height()) / 2,
                                         sizes[i].width(), sizes[i].height());
            x += sizes[i].width() + spacing;
        }
        widest = std::max(widest, current.width);
        // The gap goes between lines only: two lines of 20 with a gap of 6 make 46.
        y += current.height + (n + 1 < lines.size() ? lineSpacing : 0);
    }
    placement.size = QSizeF(widest, y);
    placement.lines = static_cast<int>(lines.size());
    return placement;
}

ChipFlowLayout::ChipFlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void ChipFlowLayout::setSpacing(double spacing) {
    if (spacing == spacing_) {
        return;
    }
    spacing_ = spacing;
    Q_EMIT spacingChanged();
    scheduleLayout();
}

void ChipFlowLayout::setLineSpacing(double spacing) {
    if (spacing == lineSpacing_) {
        return;
    }
    lineSpacing_ = spacing;
    Q_EMIT spacingChanged();
    scheduleLayout();
}

// Children may still signal while the base destructor runs, when this class's members are already
// gone.
ChipFlowLayout::~ChipFlowLayout() {
    for (QQuickItem* child : childItems()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

void ChipFlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this,
                &ChipFlowLayout::scheduleLayout);
        connect(data.item, &QQuickItem::implicitHeightChanged, this,
                &ChipFlowLayout::scheduleLayout);
        connect(data.item, &QQuickItem::visibleChanged, this, &ChipFlowLayout::scheduleLayout);
        scheduleLayout();
    } else if (change == ItemChildRemovedChange && data.item) {
        // A child moved to another parent must no longer trigger layouts here.
        disconnect(data.item, nullptr, this, nullptr);
        scheduleLayout();
    }
    QQuickItem::itemChange(change, data);
}

void ChipFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is ignored, since wrapping depends on the width alone.
    if (newGeometry.width() != oldGeometry.width()) {
        scheduleLayout();
    }
}

void ChipFlowLayout::componentComplete() {
    QQuickItem::componentComplete();
    layout();
}

void ChipFlowLayout::scheduleLayout() {
    // Requests before completion are dropped, as `componentComplete` lays out anyway.
    if (scheduled_ || laying_ || !isComponentComplete()) {
        return;
    }
    scheduled_ = true;
    // Laid out once per turn of the event loop, however many children moved.
    QMetaObject::invokeMethod(
        this, [this] { layout(); }, Qt::QueuedConnection);
}

void ChipFlowLayout::layout() {
    scheduled_ = false;
    // Resizing children below can change their implicit sizes, and this item's own width may
    // follow its implicit one; without the flag those signals would queue another pass each time.
    laying_ = true;
    std::vector<QQuickItem*> items;
    std::vector<QSizeF> ideal;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        items.push_back(child);
        ideal.emplace_back(child->implicitWidth(), child->implicitHeight());
    }
    // Without a usable width nothing wraps, and the implicit width becomes that of a single line.
    const double available =
        widthValid() && width() > 0 ? width() : std::numeric_limits<double>::infinity();
    const Placement placement =
        place(ideal, available, spacing_, lineSpacing_, [&](size_t i, double width) {
            // The width is set first, so that content which wraps can report the height it needs
            // at that width.
            items[i]->setWidth(width);
            return items[i]->implicitHeight();
        });
    // Frames are indexed like `items`, which leaves out hidden children, not like `childItems()`.
    for (size_t i = 0; i < items.size(); ++i) {
        const QRectF& frame = placement.frames[i];
        items[i]->setPosition(frame.topLeft());
        items[i]->setSize(frame.size());
    }
    setImplicitSize(placement.size.width(), placement.size.height());
    lineCount_ = placement.lines;
    laying_ = false;
    // Emitted after the flag is cleared, so a handler's changes can schedule a new pass.
    Q_EMIT laidOut();
}

}  // namespace brimlatch::latch
