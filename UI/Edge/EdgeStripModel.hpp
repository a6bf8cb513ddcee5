// One edge panel's strip, label, menu and surface as its QML sees them:
// every value the edge views draw, recomputed whenever the view model, the
// store, the coordinator or the settings change, with the strip's dimming
// after a quiet while. Each property tells of its own real changes and the
// dashes, marks and label rows are lists keyed by session or brand, so a
// change wakes only what it touches. The views' presses, drags and menu choices come back
// through its methods.
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "UI/Attention/PanelPresentation.hpp"
#include "UI/Edge/EdgeStripContent.hpp"
#include "UI/Edge/EdgeStripDimmer.hpp"
#include "UI/Edge/EdgeStripSource.hpp"
#include "UI/Models/KeyedListModel.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"

namespace brimlatch {

class AttentionCoordinator;
class NotchViewModel;
class PropertyChanges;
class SessionStore;
class UserDefaults;

class EdgeStripModel : public EdgeStripSource {
    Q_OBJECT

  public:
    EdgeStripModel(NotchViewModel& model, SessionStore& store, AttentionCoordinator& coordinator,
                   UserDefaults& defaults, QObject* parent = nullptr);
    ~EdgeStripModel() override;

    /// The session's state words now, as the dimming compares them.
    std::function<std::optional<std::string>(const Session&)> stateWords;
    /// Opens the settings window on its placement page; absent: nothing.
    std::function<void()> openPlacementSettings;
    /// Whether a settings window exists to open; absent: none does, and the
    /// menu's settings item is disabled.
    std::function<bool()> canOpenSettings;

    bool hasEdge() const override { return hasEdge_; }
    bool left() const override { return left_; }
    bool showsDetails() const override { return showsDetails_; }
    QAbstractItemModel* dashes() const override { return dashes_.get(); }
    int more() const override { return more_; }
    QString moreLabel() const override { return moreLabel_; }
    QAbstractItemModel* marks() const override { return marks_.get(); }
    QString foldedText() const override { return foldedText_; }
    QString foldedLabel() const override { return foldedLabel_; }
    bool isSnoozed() const override { return isSnoozed_; }
    bool hasCompanion() const override { return hasCompanion_; }
    QString accessibilityLabel() const override { return accessibilityLabel_; }
    double opacity() const override { return dimmer_.opacity(stripIdle_); }
    bool labelShown() const override { return labelShown_; }
    QAbstractItemModel* labelRows() const override { return labelRows_.get(); }
    QString labelMore() const override { return labelMore_; }
    double labelX() const override { return labelX_; }
    double labelCentreY() const override { return labelCentreY_; }
    /// The menu's rows as maps of their roles, for tests and callers in C++.
    QVariantList menu() const { return menu_; }
    QAbstractItemModel* menuRows() const override { return menuRows_.get(); }
    bool menuShown() const override { return menuRect_.has_value(); }
    /// The open menu's rectangle in window coordinates; nothing when closed.
    const std::optional<QRectF>& menuRect() const { return menuRect_; }
    QRectF surface() const override { return surface_; }
    double flare() const override { return flare_; }
    double radius() const override { return radius_; }
    QRectF hairline() const override { return hairline_; }
    bool concealed() const override { return concealed_; }
    bool collapsed() const override { return collapsed_; }
    bool peeking() const override { return peeking_; }
    double shadowOffsetX() const override { return left_ ? 6 : -6; }
    double headerHeight() const override { return headerHeight_; }
    double contentPadding() const override { return contentPadding_; }

    // The strip's press-and-drag gesture, in window y (down from the top).
    void press(double windowY, double currentY) override;
    void release() override;
    /// The gesture was taken away before its release: it ends as a release
    /// away from the strip does.
    void cancel() override;
    /// The accessibility action and a click on the peeking panel.
    void activate() override;
    void perform(int action) override;
    /// The menu opened at `windowRect`, or went away.
    void showMenu(const QRectF& windowRect) override;
    void hideMenu() override;
    /// The strip left the view tree: its wait for dimming ends.
    void hidden() override;

  private:
    void refresh();
    /// The hover label's rows, for the sessions' state words now.
    void updateLabel(const EdgeFrames& frames, PanelPresentation presentation);
    void hideLabel();

    NotchViewModel& model_;
    SessionStore& store_;
    AttentionCoordinator& coordinator_;
    UserDefaults& defaults_;
    EdgeStripDimmer dimmer_;
    std::vector<Connection> connections_;

    bool hasEdge_ = false;
    bool left_ = false;
    bool showsDetails_ = false;
    bool stripIdle_ = true;
    std::unique_ptr<KeyedListModel> dashes_;
    int more_ = 0;
    QString moreLabel_;
    std::unique_ptr<KeyedListModel> marks_;
    QString foldedText_;
    QString foldedLabel_;
    bool isSnoozed_ = false;
    bool hasCompanion_ = false;
    QString accessibilityLabel_;
    bool labelShown_ = false;
    std::unique_ptr<KeyedListModel> labelRows_;
    QString labelMore_;
    TimerHandle labelTick_;
    double labelX_ = 0;
    double labelCentreY_ = 0;
    QVariantList menu_;
    std::unique_ptr<KeyedListModel> menuRows_;
    std::optional<QRectF> menuRect_;
    QRectF surface_;
    double flare_ = 4;
    double radius_ = 4;
    QRectF hairline_;
    bool concealed_ = false;
    bool collapsed_ = true;
    bool peeking_ = false;
    double headerHeight_ = 0;
    double contentPadding_ = 10;
    std::unique_ptr<PropertyChanges> changes_;
};

}  // namespace brimlatch
