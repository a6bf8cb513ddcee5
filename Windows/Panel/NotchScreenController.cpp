#include "Windows/Panel/NotchScreenController.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include <utility>

#include "Core/Runtime/MainActor.hpp"
#include "UI/Edge/EdgeStripModel.hpp"
#include "UI/Latch/PanelRegions.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "Windows/Geometry/ServerScreens.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/Panel/PanelFrames.hpp"
#include "Windows/Panel/PointerFeed.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch {
namespace {

bool isLeftButton(int button) {
    return button == 1;
}

}  // namespace

NotchScreenController::NotchScreenController(const std::vector<ScreenDescription>& server,
                                             std::size_t index, Services services,
                                             std::optional<EdgeGeometry> edge,
                                             double defaultStripPosition)
    : services_(services), server_(server) {
    MainThread::assertOnMainThread();
    auto attached = ServerScreens::attachedScreens(server_);
    const AttachedScreen& self = attached.at(index);
    geometry_ = NotchGeometry::forScreen(self, attached);
    screenFrame_ = self.frame;
    xScreen_ = server_.at(index).xScreen;
    screenID_ = DisplayIdentity::id(self).value_or(self.localizedName);
    isBuiltIn_ = DisplayIdentity::isBuiltIn(self);

    model_ = std::make_unique<NotchViewModel>(
        geometry_, services_.store, services_.coordinator, services_.privacy, services_.pickers,
        services_.defaults, std::move(edge), screenID_, defaultStripPosition);
    panel_ = std::make_unique<NotchPanel>(services_.hints);
    model_->window = panel_->identity();
    // The model lets the keys go (the pointer left, the panel collapses): the
    // panel resigns as the page would, giving the keys back to the window
    // they came from.
    model_->onReleaseKey = [panel = panel_.get()] {
        panel->setAllowsKeyForConversation(false);
        if (!panel->allowsKeyForTextEntry() && panel->isKey()) {
            panel->resignKey();
        }
    };

    bridge_ = std::make_unique<NotchViewModelBridge>(*model_);
    if (model_->isEdge()) {
        strip_ = std::make_unique<EdgeStripModel>(*model_, services_.store, services_.coordinator,
                                                  services_.defaults);
        strip_->openPlacementSettings = [open = services_.openSettings] {
            if (open) {
                open();
            }
        };
        strip_->canOpenSettings = [can = services_.canOpenSettings] { return can && can(); };
    }
    watchRegions();
    buildRoot(services_.engine);

    placePanel();
    show();
    startHoverTracking();
}

NotchScreenController::~NotchScreenController() {
    close();
}

const QUrl& NotchScreenController::rootURL() {
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Brimlatch/Notch/PanelRoot.qml"));
    return url;
}

void NotchScreenController::buildRoot(QQmlEngine& engine) {
    QQmlComponent component(&engine, rootURL());
    if (!component.isReady()) {
        qWarning("the panel's view could not be built: %s", qPrintable(component.errorString()));
        return;
    }
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(bridge_.get())},
         {QStringLiteral("strip"), QVariant::fromValue(static_cast<QObject*>(strip_.get()))}});
    root_ = qobject_cast<QQuickItem*>(made);
    if (!root_) {
        delete made;
        qWarning("the panel's view could not be built: %s", qPrintable(component.errorString()));
        return;
    }
    QQmlEngine::setObjectOwnership(root_, QQmlEngine::CppOwnership);
    QQuickItem* content = panel_->contentItem();
    root_->setParentItem(content);
    root_->setSize(content->size());
    QObject::connect(content, &QQuickItem::widthChanged, root_,
                     [root = root_, content] { root->setWidth(content->width()); });
    QObject::connect(content, &QQuickItem::heightChanged, root_,
                     [root = root_, content] { root->setHeight(content->height()); });
}

Rect NotchScreenController::constantFrame() const {
    return PanelFrames::constantFrame(geometry_, screenFrame_, model_->edge());
}

void NotchScreenController::placePanel() {
    panel_->place(ServerScreens::serverRect(constantFrame(), server_, xScreen_), xScreen_,
                  server_.empty() ? 0 : server_.front().xScreen);
}

void NotchScreenController::watchRegions() {
    regions_ = latch::PanelRegions::of(panel_.get());
    // The regions change on the frame being drawn; the click region and the
    // hover follow once per turn, after the change that moved them is over.
    // A column that grows under a pointer held still tells of no crossing,
    // so the hover is asked again: else the panel, opened by a click and
    // entered before the column reached the pointer, would close under it.
    auto follow = [this] {
        if (std::exchange(regionsFollowPosted_, true)) {
            return;
        }
        MainActor::current().post(self_.bind([](NotchScreenController& self) {
            self.regionsFollowPosted_ = false;
            self.updateHover(false);
        }));
    };
    QObject::connect(regions_, &latch::PanelRegions::surfacesChanged, regions_, follow);
    QObject::connect(regions_, &latch::PanelRegions::popupsChanged, regions_, follow);
}

std::vector<Rect> NotchScreenController::visibleRects() const {
    auto rects = PanelFrames::visibleRects(*model_, screenFrame_);
    if (!regions_) {
        return rects;
    }
    const Rect window = constantFrame();
    auto global = [&](const QRectF& frame) {
        return Rect{window.x + frame.x(), window.maxY() - frame.y() - frame.height(), frame.width(),
                    frame.height()};
    };
    // The notch column as drawn: still small while it opens, as large as
    // its swell while pressed. Before its first frame, as the model has it.
    if (!model_->isEdge() && !rects.empty()) {
        const auto drawn = regions_->surfaces();
        if (!drawn.empty()) {
            rects.erase(rects.begin());
            for (const QRectF& frame : drawn) {
                rects.insert(rects.begin(), global(frame));
            }
        }
    }
    for (const QRectF& frame : regions_->popups()) {
        rects.push_back(global(frame));
    }
    return rects;
}

bool NotchScreenController::isOverSurface(Point point) const {
    return isShown() && PanelFrames::contains(visibleRects(), point);
}

bool NotchScreenController::holdsPointer(Point point) const {
    // A pointer that went ahead to where the list is about to be drawn has
    // not left: on a busy machine the column takes longer than the leave
    // grace to reach it, and the panel would close under the pointer.
    return isOverSurface(point) ||
           (isShown() &&
            PanelFrames::contains(PanelFrames::visibleRects(*model_, screenFrame_), point));
}

bool NotchScreenController::isShown() const {
    return panel_->isVisible();
}

void NotchScreenController::show() {
    updateClickThrough();
    panel_->present();
}

void NotchScreenController::hide() {
    panel_->withdraw();
}

std::optional<Point> NotchScreenController::pointerLocation() const {
    return services_.pointer.location();
}

void NotchScreenController::updateClickThrough() {
    // While a button is held the region stays, so that a drag leaving the
    // interface keeps its events; the release brings it up to date.
    if (services_.pointer.anyButtonPressed() && panel_->isVisible()) {
        return;
    }
    ServerRect frame = ServerScreens::serverRect(constantFrame(), server_, xScreen_);
    std::vector<ServerRect> region;
    for (const Rect& rect : visibleRects()) {
        ServerRect shown = ServerScreens::serverRect(rect, server_, xScreen_);
        region.push_back({shown.x - frame.x, shown.y - frame.y, shown.width, shown.height});
    }
    panel_->setInputRegion(std::move(region));
}

void NotchScreenController::updateHover(bool moved) {
    if (closed_) {
        return;
    }
    updateClickThrough();
    bool visible = isShown();
    std::optional<Point> at = visible ? pointerLocation() : std::nullopt;
    if (!model_->isEdge()) {
        if (visible) {
            bool inside = at && holdsPointer(*at);
            if (inside != pointerInside_) {
                pointerInside_ = inside;
                model_->setHovering(inside);
            }
            if (moved) {
                inside ? model_->pointerMoved() : model_->pointerMovedOutside();
            }
        } else {
            if (pointerInside_) {
                pointerInside_ = false;
                model_->setHovering(false);
            }
            if (moved) {
                model_->pointerMovedOutside();
            }
        }
        return;
    }
    bool hovering = visible && at && isOverSurface(*at);
    if (hovering && !model_->pointerInside() && model_->strip().is<StripInteraction::idle>() &&
        services_.pointer.anyButtonPressed()) {
        // A drag that arrives from elsewhere does not count as arriving.
        hovering = false;
    }
    model_->setHovering(hovering);
    auto frames = model_->edgeFrames();
    if (hovering && model_->presentation() == PanelPresentation::collapsed && frames) {
        auto mark = frames->mark(*at);
        model_->setHoveredStripBrand(mark ? std::optional<std::optional<AgentBrand>>(mark->brand)
                                          : std::nullopt);
        return;
    }
    if (model_->hoveredStripBrand()) {
        model_->setHoveredStripBrand(std::nullopt);
    }
}

void NotchScreenController::startHoverTracking() {
    PointerFeed& pointer = services_.pointer;
    hoverMonitors_.push_back(pointer.moved().connect(
        self_.bind([](NotchScreenController& self, Point) { self.updateHover(true); })));
    // A pointer warped onto or off the panel moves no device: the panel's
    // own enter, leave and motion tell of it, and the pointer is asked where
    // it is.
    hoverMonitors_.push_back(panel_->pointerSeen().connect(
        self_.bind([](NotchScreenController& self) { self.updateHover(true); })));
    // A release ends a hold on the click-through region.
    hoverMonitors_.push_back(pointer.released().connect(
        self_.bind([](NotchScreenController& self, Point, int) { self.updateClickThrough(); })));
    model_->onPresentationChange = self_.bind([](NotchScreenController& self, PanelPresentation) {
        MainActor::current().post(
            self.self_.bind([](NotchScreenController& self) { self.updateClickThrough(); }));
    });
    model_->onAnnouncementRegionChange = self_.bind([](NotchScreenController& self) {
        MainActor::current().post(
            self.self_.bind([](NotchScreenController& self) { self.updateHover(false); }));
    });
    // A press that does not reach the panel closes what it pops up. A press
    // on another panel leaves the shared pickers' popups, which every
    // expanded panel draws: that panel's own views decide (the global press
    // may be told here after the click that opened the popup there).
    hoverMonitors_.push_back(
        pointer.pressed().connect(self_.bind([](NotchScreenController& self, Point at, int) {
            if (!self.regions_ || !self.regions_->hasPopups() || self.isOverSurface(at)) {
                return;
            }
            const auto& onAny = self.services_.isOverAnyPanel;
            self.regions_->dismissPopups(onAny && onAny(at));
        })));
    if (model_->isEdge()) {
        startEdgeTracking();
    }
}

void NotchScreenController::startEdgeTracking() {
    PointerFeed& pointer = services_.pointer;
    // A press anywhere but on this panel closes an open strip that nothing
    // holds open: in another application or in another window of ours.
    edgeMonitors_.push_back(
        pointer.pressed().connect(self_.bind([](NotchScreenController& self, Point at, int button) {
            NotchViewModel& model = *self.model_;
            bool onThisPanel = self.isShown() && self.isOverSurface(at);
            if (isLeftButton(button)) {
                self.pressedOnPanel_ = onThisPanel;
            }
            if (model.isEdge() && model.strip().is<StripInteraction::open>() && !model.holdOpen() &&
                !onThisPanel) {
                model.closeStrip("pressed outside");
            }
        })));
    // A strip drag ends wherever the button goes up. A press on this panel
    // is the strip's own gesture, which the panel keeps receiving until the
    // release wherever the pointer goes: ending it here as well would race
    // the view's release and could turn a click into nothing.
    edgeMonitors_.push_back(
        pointer.released().connect(self_.bind([](NotchScreenController& self, Point, int button) {
            if (!isLeftButton(button)) {
                return;
            }
            const bool ownGesture = std::exchange(self.pressedOnPanel_, false);
            if (!ownGesture) {
                MainActor::current().post(self.self_.bind(
                    [](NotchScreenController& self) { self.model_->pointerReleased(); }));
            }
        })));
    model_->onPresentationChange = self_.bind([](NotchScreenController& self, PanelPresentation) {
        MainActor::current().post(
            self.self_.bind([](NotchScreenController& self) { self.updateHover(false); }));
    });
}

void NotchScreenController::setHoldOpen(bool hold) {
    model_->setHoldOpen(hold);
}

void NotchScreenController::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    hoverMonitors_.clear();
    edgeMonitors_.clear();
    model_->onPresentationChange = nullptr;
    model_->onAnnouncementRegionChange = nullptr;
    model_->onReleaseKey = nullptr;
    model_->panelWillClose();
    // The views go before the models they read.
    if (regions_) {
        QObject::disconnect(regions_, nullptr, nullptr, nullptr);
    }
    delete root_;
    root_ = nullptr;
    panel_->withdraw();
    panel_->close();
    strip_.reset();
    bridge_.reset();
}

}  // namespace brimlatch
