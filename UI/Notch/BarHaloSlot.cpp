/*
 * Keeps at most one halo view in step with the view model's current announcement. Model changes
 * that matter to the halo lead to refresh(), which drops the view, makes a new one or keeps it,
 * and then passes the model's state on through forward(). In the other direction the view's
 * callbacks report progress and clicks to the model. The static functions work out sizes, badge
 * positions and plan inputs from their arguments alone, without touching the slot.
 */
#include "UI/Notch/BarHaloSlot.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Halo/BarHaloArt.hpp"
#include "UI/Halo/BarHaloView.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch::halo {

BarHaloSlot::BarHaloSlot(QQuickItem* parent) : QQuickItem(parent) {
    // The slot itself takes no pointer: only its halo does, where it claims.
    setAcceptedMouseButtons(Qt::NoButton);
}

BarHaloSlot::~BarHaloSlot() {
    drop();
}

void BarHaloSlot::setViewModel(NotchViewModelBridge* viewModel) {
    if (viewModel_ == viewModel) {
        return;
    }
    // The halo on show was made from the old model, so it goes before the switch; refresh() at the
    // end makes one for the new model if it is announcing.
    drop();
    modelChanges_ = {};
    viewModel_ = viewModel;
    if (viewModel_) {
        using P = NotchViewModel::Property;
        modelChanges_ = viewModel_->model().changed().connect([this](P property) {
            switch (property) {
                case P::announcementPhase:
                case P::showsAnnouncement:
                case P::isAnnouncementPaused:
                case P::announcementHasNext:
                case P::announcementHasUrgent:
                case P::collapsedWidth:
                    refresh();
                    break;
                default:
                    break;
            }
        });
    }
    Q_EMIT viewModelChanged();
    refresh();
}

// A halo already playing is not rebuilt: make() reads the flag, so a change counts from the next
// halo on.
void BarHaloSlot::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ == reduceMotion) {
        return;
    }
    reduceMotion_ = reduceMotion;
    Q_EMIT reduceMotionChanged();
}

double BarHaloSlot::gap(const NotchGeometry& geometry, double collapsedWidth) {
    return geometry.haloGap(collapsedWidth);
}

// A gap of 200 gives 200 + 300 + 48 = 548.
double BarHaloSlot::width(const NotchGeometry& geometry, double collapsedWidth) {
    return gap(geometry, collapsedWidth) + 300 + 48;
}

double BarHaloSlot::height(const NotchGeometry& geometry) {
    return geometry.barHeight + 5 + 26 + 24;
}

double BarHaloSlot::haloWidth() const {
    return viewModel_ ? width(viewModel_->model().geometry(), viewModel_->model().collapsedWidth())
                      : 0;
}

double BarHaloSlot::haloHeight() const {
    return viewModel_ ? height(viewModel_->model().geometry()) : 0;
}

// Rebuilds the resting bar's layout from left to right to find each badge. With a bar 32 high and
// 260 wide in a halo of 548, marks are 20 and x starts at 274 - 130 + 14 = 158. A group of another
// brand with 3 waiting moves x by 20 + 9 and 29 + 5, to 221. If the wanted group follows with 12
// waiting, its pill starts at 221 + 20 + 5 - 3 = 243 and is 36 + 6 = 42 wide.
std::vector<Rect> BarHaloSlot::pills(const std::vector<AgentGroup>& groups,
                                     const std::vector<std::optional<AgentBrand>>& brands,
                                     double haloWidth, double restWidth, double barHeight) {
    // The same figures as CollapsedBarMetrics::markSize() and badgeWidth(); changing only one
    // place would make the two disagree.
    const double mark = std::clamp(barHeight - 6, 13.0, 20.0);
    const double badgeHeight = std::min(barHeight - 6, 20.0);
    const auto badge = [](const AgentGroup& group) { return group.waitingCount <= 9 ? 29 : 36; };
    std::vector<Rect> result;
    for (const auto& brand : brands) {
        double x = haloWidth / 2 - restWidth / 2 + 14;
        for (const auto& group : groups) {
            if (group.brand != brand) {
                x += mark + 9;
                if (group.waitingCount > 0) {
                    x += badge(group) + 5;
                }
                continue;
            }
            if (group.waitingCount > 0) {
                result.push_back(Rect{x + mark + 5 - 3, (barHeight - badgeHeight) / 2,
                                      static_cast<double>(badge(group) + 6), badgeHeight});
            }
            // Only the first group of a brand counts, and the next brand starts again from the
            // left edge.
            break;
        }
    }
    return result;
}

HaloPlan::Setup BarHaloSlot::setup(const NotchGeometry& geometry, double restWidth,
                                   std::vector<Rect> pills,
                                   std::optional<HaloPlan::LineMetrics> line,
                                   latch::MotionSpeed speed, bool reduceMotion,
                                   std::optional<HaloPlan::BarGrowth> growth) {
    HaloPlan::Setup setup;
    setup.centreX = width(geometry, restWidth) / 2;
    setup.gap = gap(geometry, restWidth);
    setup.barHeight = geometry.barHeight;
    setup.restWidth = restWidth;
    setup.pills = std::move(pills);
    setup.line = std::move(line);
    setup.speed = speed;
    setup.reduceMotion = reduceMotion;
    setup.hasHousing = geometry.hasRealNotch;
    setup.growth = growth;
    // The same figures as the open spring in BarSwell::barTarget(), so both follow the motion
    // speed alike: at scale 2, 0.68 becomes 0.34.
    setup.barSpring = {0.68 / speed.scale(), 0.64};
    return setup;
}

void BarHaloSlot::refresh() {
    if (!viewModel_) {
        drop();
        return;
    }
    auto& model = viewModel_->model();
    const auto* announcement = model.announcementPhase().current();
    if (!announcement || !model.showsAnnouncement()) {
        drop();
        return;
    }
    // The same id means the halo is already playing and must not restart; only a new announcement
    // replaces it.
    if (!view_ || shownID_ != announcement->id) {
        drop();
        make(*announcement);
    }
    forward();
}

void BarHaloSlot::make(const BarAnnouncement& announcement) {
    auto& model = viewModel_->model();
    const auto& geometry = model.geometry();
    view_ = new BarHaloView(this);
    shownID_ = announcement.id;
    // The halo keeps the size it started with while it plays.
    playedWidth_ = model.collapsedWidth();
    accessibleName_ = QString::fromStdString(announcement.word() + ", " + announcement.folder());
    place();

    // The callbacks hold the bridge weakly and the id by value, because the view is deleted later
    // than it is dropped and the bridge may be gone by then.
    const QPointer<NotchViewModelBridge> bridge = viewModel_;
    const UUID id = announcement.id;
    view_->onEnd = [bridge, id] {
        if (bridge) {
            bridge->model().announcementEnded(id);
        }
    };
    view_->onClick = [bridge] {
        if (bridge) {
            bridge->model().openAnnouncement();
        }
    };
    view_->onReach = [bridge, id](HaloReach reach) {
        if (bridge) {
            bridge->model().announcementReached(id, reach);
        }
    };
    view_->onScheduled = [bridge, id](double remaining) {
        if (bridge) {
            bridge->model().announcementScheduled(id, remaining);
        }
    };
    view_->onCovered = [bridge, id] {
        if (bridge) {
            bridge->model().announcementCovered(id);
        }
    };

    // Falls back in steps: the window's pixel ratio, else the primary screen's, else 2.
    double scale = 2;
    if (window()) {
        scale = window()->devicePixelRatio();
    } else if (const auto* screen = QGuiApplication::primaryScreen()) {
        scale = screen->devicePixelRatio();
    }
    const BarHaloArt art(announcement, geometry, scale, reduceMotion_);
    const auto& store = model.store();
    const auto plan = HaloPlan(setup(
        geometry, model.collapsedWidth(),
        pills(AgentGrouping::groups(store.displaySessions()), announcement.brands(),
              width(geometry, model.collapsedWidth()), model.collapsedWidth(), geometry.barHeight),
        art.line, latch::MotionSpeed::current(UserDefaults::standard()), reduceMotion_,
        model.barGrowth()));
    // The colour comes from the first event, so the announcement must hold at least one.
    view_->play(plan, BarHaloLayout::colour(announcement.events.front().kind), art.left, art.right,
                art.lineImages, scale);
    // Comes after accessibleName_ is set, since this signal announces that property too.
    Q_EMIT showsHaloChanged();
}

void BarHaloSlot::forward() {
    if (!view_ || !viewModel_) {
        return;
    }
    auto& model = viewModel_->model();
    // Withdrawal overrides the rest: pause, queue and bar width are no longer passed on.
    if (model.announcementPhase().is<NotchViewModel::AnnouncementPhase::withdrawing>()) {
        view_->withdraw();
        return;
    }
    view_->setPaused(model.isAnnouncementPaused());
    if (model.announcementHasNext()) {
        view_->shorten(model.announcementHasUrgent());
    }
    view_->rest(model.collapsedWidth());
}

void BarHaloSlot::drop() {
    if (!view_) {
        return;
    }
    auto* view = view_;
    // Cleared before the teardown, so a call back into the slot finds no view and a second drop()
    // does nothing.
    view_ = nullptr;
    shownID_.reset();
    accessibleName_.clear();
    view->tearDown();
    view->setParentItem(nullptr);
    // Deleted later, not here, because drop() may be running inside one of the view's own
    // callbacks, by way of the model and refresh().
    view->deleteLater();
    Q_EMIT showsHaloChanged();
}

void BarHaloSlot::place() {
    if (!view_ || !viewModel_) {
        return;
    }
    const auto& geometry = viewModel_->model().geometry();
    // Uses the width stored at the start, not the model's present one, so a resize of the slot
    // only centres the halo again: in a slot 800 wide, a halo of 548 sits at x = 126.
    const double haloWidth = width(geometry, playedWidth_);
    view_->setSize({haloWidth, height(geometry)});
    view_->setPosition({(QQuickItem::width() - haloWidth) / 2, 0});
}

void BarHaloSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    place();
}

}  // namespace brimlatch::halo
