/*
 * Keeps the reported pills in order and turns the open popup's id into a rectangle in the host's
 * coordinates. Reporting a pill also connects to its geometry and that of its ancestors. Those
 * signals, like a changed host, open id or set of reports, lead to refresh(), which looks the
 * anchor up again and signals only when the result differs. Pills and host are held weakly, so
 * neither is owned here.
 */
#include "UI/Pickers/NotchPickerLink.hpp"

#include <algorithm>

namespace brimlatch::latch {

NotchPickerLink::NotchPickerLink(QObject* parent) : QObject(parent) {}

NotchPickerLink::~NotchPickerLink() {
    // Disconnected by hand because QObject drops connections only in its own destructor, after
    // reports_ is gone, and a late signal would reach the dead members.
    for (auto& report : reports_) {
        unwatch(report);
    }
    for (const auto& connection : hostWatches_) {
        disconnect(connection);
    }
}

void NotchPickerLink::setHost(QQuickItem* host) {
    if (host_ == host) {
        return;
    }
    for (const auto& connection : hostWatches_) {
        disconnect(connection);
    }
    hostWatches_.clear();
    host_ = host;
    if (host) {
        // The anchors are read in the host's coordinates, which move with it.
        hostWatches_.push_back(
            connect(host, &QQuickItem::xChanged, this, &NotchPickerLink::refresh));
        hostWatches_.push_back(
            connect(host, &QQuickItem::yChanged, this, &NotchPickerLink::refresh));
    }
    Q_EMIT hostChanged();
    refresh();
}

void NotchPickerLink::report(const QString& id, QQuickItem* control) {
    if (!control) {
        return;
    }
    // Keeps one report per control and moves a repeated one to the end, where anchor() looks
    // first.
    withdraw(control);
    reports_.push_back({id, control, {}});
    watch(reports_.back());
    refresh();
}

void NotchPickerLink::withdraw(QQuickItem* control) {
    const auto found =
        std::find_if(reports_.begin(), reports_.end(),
                     [control](const Report& report) { return report.control == control; });
    if (found == reports_.end()) {
        return;
    }
    unwatch(*found);
    reports_.erase(found);
    refresh();
}

void NotchPickerLink::watch(Report& report) {
    QQuickItem* control = report.control;
    // Lambdas hold the control rather than the Report, since entries of reports_ move in memory
    // when the vector grows or shrinks.
    QPointer<QQuickItem> followed(control);
    auto& watches = report.watches;
    watches.push_back(connect(control, &QObject::destroyed, this, [this, control] {
        // Gone: its report goes, without touching what is left of it.
        const auto found =
            std::find_if(reports_.begin(), reports_.end(), [control](const Report& report) {
                // Qt clears a QPointer before emitting destroyed, so the dying control's report is
                // found by its null pointer.
                return report.control.isNull() || report.control == control;
            });
        if (found != reports_.end()) {
            unwatch(*found);
            reports_.erase(found);
        }
        refresh();
    }));
    watches.push_back(connect(control, &QQuickItem::widthChanged, this, &NotchPickerLink::refresh));
    watches.push_back(
        connect(control, &QQuickItem::heightChanged, this, &NotchPickerLink::refresh));
    // An ancestor's move shifts the pill without changing the pill's own x or y, so the whole
    // parent chain is watched, past the host to the topmost item.
    for (QQuickItem* item = control; item; item = item->parentItem()) {
        watches.push_back(connect(item, &QQuickItem::xChanged, this, &NotchPickerLink::refresh));
        watches.push_back(connect(item, &QQuickItem::yChanged, this, &NotchPickerLink::refresh));
        watches.push_back(
            connect(item, &QQuickItem::visibleChanged, this, &NotchPickerLink::refresh));
        // Moved elsewhere in the tree: followed afresh from where it now is.
        watches.push_back(connect(item, &QQuickItem::parentChanged, this, [this, followed] {
            if (!followed) {
                return;
            }
            for (auto& report : reports_) {
                if (report.control == followed) {
                    // The old chain's connections go first; otherwise former ancestors would still
                    // trigger refreshes and the list would grow with each move.
                    unwatch(report);
                    watch(report);
                    break;
                }
            }
            refresh();
        }));
    }
}

void NotchPickerLink::unwatch(Report& report) {
    for (const auto& connection : report.watches) {
        disconnect(connection);
    }
    report.watches.clear();
}

std::optional<QRectF> NotchPickerLink::bounds(const Report& report) const {
    QQuickItem* control = report.control;
    if (!control || !control->isVisible()) {
        return std::nullopt;
    }
    const QRectF own(0, 0, control->width(), control->height());
    // Without a host the bounds are in scene coordinates.
    if (!host_) {
        return control->mapRectToScene(own);
    }
    // Items in different windows share no scene, so a pill in another window counts as not shown.
    if (control->window() != host_->window()) {
        return std::nullopt;
    }
    return control->mapRectToItem(host_, own);
}

std::optional<QRectF> NotchPickerLink::anchor(const QString& id) const {
    // Newest first, but a hidden pill is passed over: if two pills report the same id and the
    // later one is invisible, the earlier one supplies the anchor.
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
        if (report->id == id) {
            if (auto found = bounds(*report)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

bool NotchPickerLink::isOverControl(double x, double y) const {
    const QPointF point(x, y);
    return std::any_of(reports_.begin(), reports_.end(), [&](const Report& report) {
        const auto found = bounds(report);
        return found && found->contains(point);
    });
}

void NotchPickerLink::setOpenID(const QString& id) {
    if (openID_ == id) {
        return;
    }
    openID_ = id;
    // Emitted before refresh(), so listeners reading openAnchor here still get the previous
    // popup's.
    Q_EMIT openIDChanged();
    refresh();
}

void NotchPickerLink::refresh() {
    const auto now = openID_.isEmpty() ? std::nullopt : anchor(openID_);
    if (now == openAnchor_) {
        return;
    }
    const bool had = openAnchor_.has_value();
    // Stored before either signal, so listeners read the new bounds. A pill that merely moves
    // emits only openAnchorChanged.
    openAnchor_ = now;
    if (had != now.has_value()) {
        Q_EMIT hasOpenAnchorChanged();
    }
    Q_EMIT openAnchorChanged();
}

}  // namespace brimlatch::latch
