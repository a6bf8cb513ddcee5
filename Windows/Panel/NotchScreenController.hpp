// One attached screen's notch interface while the window manager runs: its
// panel window, the view model that decides what the panel shows, and the
// panel's root view. Its own logic is the pointer: it tells the model when
// the pointer is over what the panel shows, keeps clicks elsewhere passing
// through to the windows below, and in edge mode closes the strip when the
// user presses elsewhere.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Display/ScreenDescription.hpp"
#include "Windows/Geometry/AttachedScreen.hpp"
#include "Windows/Geometry/EdgeGeometry.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"
#include "Windows/Geometry/Rect.hpp"

class QQmlEngine;
class QQuickItem;
class QUrl;

namespace brimlatch::latch {
class PanelRegions;
}

namespace brimlatch {

class AttentionCoordinator;
class EdgeStripModel;
class NotchPanel;
class NotchPickerState;
class NotchViewModel;
class NotchViewModelBridge;
class PanelWindowHints;
class PointerFeed;
class PrivacyGuard;
class SessionStore;
class UserDefaults;

class NotchScreenController {
  public:
    /// What every screen's controller shares; all outlive the controllers.
    struct Services {
        SessionStore& store;
        AttentionCoordinator& coordinator;
        PrivacyGuard* privacy;
        NotchPickerState& pickers;
        UserDefaults& defaults;
        PanelWindowHints& hints;
        PointerFeed& pointer;
        /// Builds the panels' root views.
        QQmlEngine& engine;
        /// Opens the settings window; may be empty.
        std::function<void()> openSettings;
        /// Whether the settings window can be opened yet; may be empty.
        std::function<bool()> canOpenSettings;
        /// Whether a point lies on what some panel of the application shows
        /// (this one's included); may be empty.
        std::function<bool(Point)> isOverAnyPanel;
    };

    /// Serves the screen at `index` among the attached screens as the display
    /// server lists them (`server`, the primary first). No `edge` means notch
    /// mode. The panel is shown at once.
    NotchScreenController(const std::vector<ScreenDescription>& server, std::size_t index,
                          Services services, std::optional<EdgeGeometry> edge,
                          double defaultStripPosition);
    ~NotchScreenController();
    NotchScreenController(const NotchScreenController&) = delete;
    NotchScreenController& operator=(const NotchScreenController&) = delete;

    /// The panel's root view, which every controller builds.
    static const QUrl& rootURL();

    /// Tears the controller down before it is dropped: no monitor refers to
    /// it afterwards and the panel's views are gone.
    void close();
    void setHoldOpen(bool hold);
    /// Re-evaluates the pointer; after the panel is shown, hidden or moved.
    void updateHover(bool moved);

    NotchPanel& panel() const { return *panel_; }
    NotchViewModel& model() const { return *model_; }
    const NotchGeometry& geometry() const { return geometry_; }
    const Rect& screenFrame() const { return screenFrame_; }
    const std::string& screenID() const { return screenID_; }
    bool isBuiltIn() const { return isBuiltIn_; }
    /// The panel's root view; absent when the view could not be built.
    QQuickItem* root() const { return root_; }
    /// What the edge strip's views draw; absent in notch mode.
    EdgeStripModel* strip() const { return strip_.get(); }

    bool isShown() const;
    void show();
    void hide();

    /// The window's frame in global coordinates; fixed for the controller's
    /// life in notch mode, the edge column's in edge mode.
    Rect constantFrame() const;
    /// Places the window at constantFrame().
    void placePanel();
    /// What the panel shows now, in global coordinates: its surface as drawn
    /// (as the model has it until it is drawn) and the popups it shows.
    std::vector<Rect> visibleRects() const;
    /// Whether the panel is shown and the point lies on what it shows.
    bool isOverSurface(Point point) const;
    /// Whether a pointer at the point hovers the notch panel: on what it
    /// shows, or on the frame its column is still opening to.
    bool holdsPointer(Point point) const;

  private:
    void updateClickThrough();
    void startHoverTracking();
    void startEdgeTracking();
    void buildRoot(QQmlEngine& engine);
    std::optional<Point> pointerLocation() const;
    void watchRegions();

    Services services_;
    std::vector<ScreenDescription> server_;
    NotchGeometry geometry_;
    Rect screenFrame_;
    std::string screenID_;
    bool isBuiltIn_ = false;
    /// The X screen the panel's window lives on.
    int xScreen_ = 0;
    std::unique_ptr<NotchViewModel> model_;
    std::unique_ptr<NotchPanel> panel_;
    std::unique_ptr<NotchViewModelBridge> bridge_;
    std::unique_ptr<EdgeStripModel> strip_;
    QQuickItem* root_ = nullptr;
    /// What the panel's views report as drawn: the column, the popups.
    latch::PanelRegions* regions_ = nullptr;
    bool regionsFollowPosted_ = false;
    std::vector<Connection> hoverMonitors_;
    std::vector<Connection> edgeMonitors_;
    bool pointerInside_ = false;
    /// Edge mode: the left button went down on this panel, so the strip's
    /// own gesture receives its release.
    bool pressedOnPanel_ = false;
    bool closed_ = false;
    WeakSelf<NotchScreenController> self_{this};
};

}  // namespace brimlatch
