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
#include "UI/Models/KeyedListModel.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"

namespace brimlatch {

class AttentionCoordinator;
class NotchViewModel;
class PropertyChanges;
class SessionStore;
class UserDefaults;

class EdgeStripModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool hasEdge READ hasEdge NOTIFY hasEdgeChanged)
    Q_PROPERTY(bool left READ left NOTIFY leftChanged)
    Q_PROPERTY(bool showsDetails READ showsDetails NOTIFY showsDetailsChanged)
    // The thin strip: { sessionID, opacity, colour } per dash, and the sessions the three
    // dots stand for (0 without overflow) with their label.
    Q_PROPERTY(QObject* dashes READ dashes CONSTANT)
    Q_PROPERTY(int more READ more NOTIFY moreChanged)
    Q_PROPERTY(QString moreLabel READ moreLabel NOTIFY moreLabelChanged)
    // The detailed column: { brand, waiting, height, whiteIcon, tone,
    // showsCount, countKind (finish, failure, question, approval), countColour }.
    Q_PROPERTY(QObject* marks READ marks CONSTANT)
    Q_PROPERTY(QString foldedText READ foldedText NOTIFY foldedTextChanged)
    Q_PROPERTY(QString foldedLabel READ foldedLabel NOTIFY foldedLabelChanged)
    Q_PROPERTY(bool isSnoozed READ isSnoozed NOTIFY isSnoozedChanged)
    Q_PROPERTY(bool hasCompanion READ hasCompanion NOTIFY hasCompanionChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY accessibilityLabelChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged)
    // The hover label, in window coordinates; its rows are { sessionID,
    // title, stateLabel, stateColour, stateDetail }. Hidden, it keeps the
    // rows and place it last showed, for its fading out.
    Q_PROPERTY(bool labelShown READ labelShown NOTIFY labelShownChanged)
    Q_PROPERTY(QObject* labelRows READ labelRows CONSTANT)
    Q_PROPERTY(QString labelMore READ labelMore NOTIFY labelMoreChanged)
    Q_PROPERTY(double labelX READ labelX NOTIFY labelXChanged)
    Q_PROPERTY(double labelCentreY READ labelCentreY NOTIFY labelCentreYChanged)
    // The menu: { title, action (−1 for a divider), isToggle, isOn }, and
    // whether it is open. It is drawn inside the panel, which never takes the
    // focus, so the panel's clickable region has to hold it while it is open.
    Q_PROPERTY(QVariantList menu READ menu NOTIFY menuItemsChanged)
    Q_PROPERTY(bool menuShown READ menuShown NOTIFY menuChanged)
    // The surface, in window coordinates.
    Q_PROPERTY(QRectF surface READ surface NOTIFY surfaceChanged)
    Q_PROPERTY(double flare READ flare NOTIFY flareChanged)
    Q_PROPERTY(double radius READ radius NOTIFY radiusChanged)
    Q_PROPERTY(QRectF hairline READ hairline NOTIFY hairlineChanged)
    Q_PROPERTY(bool concealed READ concealed NOTIFY concealedChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY collapsedChanged)
    // A click anywhere on the peek behaves as a click on the strip.
    Q_PROPERTY(bool peeking READ peeking NOTIFY peekingChanged)
    Q_PROPERTY(double shadowOffsetX READ shadowOffsetX NOTIFY shadowOffsetXChanged)
    // The open content: the header row's height (0 unless open with
    // something to head) and the padding above and below.
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY headerHeightChanged)
    Q_PROPERTY(double contentPadding READ contentPadding NOTIFY contentPaddingChanged)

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

    bool hasEdge() const { return hasEdge_; }
    bool left() const { return left_; }
    bool showsDetails() const { return showsDetails_; }
    QAbstractItemModel* dashes() const { return dashes_.get(); }
    int more() const { return more_; }
    QString moreLabel() const { return moreLabel_; }
    QAbstractItemModel* marks() const { return marks_.get(); }
    QString foldedText() const { return foldedText_; }
    QString foldedLabel() const { return foldedLabel_; }
    bool isSnoozed() const { return isSnoozed_; }
    bool hasCompanion() const { return hasCompanion_; }
    QString accessibilityLabel() const { return accessibilityLabel_; }
    double opacity() const { return dimmer_.opacity(stripIdle_); }
    bool labelShown() const { return labelShown_; }
    QAbstractItemModel* labelRows() const { return labelRows_.get(); }
    QString labelMore() const { return labelMore_; }
    double labelX() const { return labelX_; }
    double labelCentreY() const { return labelCentreY_; }
    QVariantList menu() const { return menu_; }
    bool menuShown() const { return menuRect_.has_value(); }
    /// The open menu's rectangle in window coordinates; nothing when closed.
    const std::optional<QRectF>& menuRect() const { return menuRect_; }
    QRectF surface() const { return surface_; }
    double flare() const { return flare_; }
    double radius() const { return radius_; }
    QRectF hairline() const { return hairline_; }
    bool concealed() const { return concealed_; }
    bool collapsed() const { return collapsed_; }
    bool peeking() const { return peeking_; }
    double shadowOffsetX() const { return left_ ? 6 : -6; }
    double headerHeight() const { return headerHeight_; }
    double contentPadding() const { return contentPadding_; }

    // The strip's press-and-drag gesture, in window y (down from the top).
    Q_INVOKABLE void press(double windowY, double currentY);
    Q_INVOKABLE void release();
    /// The gesture was taken away before its release: it ends as a release
    /// away from the strip does.
    Q_INVOKABLE void cancel();
    /// The accessibility action and a click on the peeking panel.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void perform(int action);
    /// The menu opened at `windowRect`, or went away.
    Q_INVOKABLE void showMenu(const QRectF& windowRect);
    Q_INVOKABLE void hideMenu();
    /// The strip left the view tree: its wait for dimming ends.
    Q_INVOKABLE void hidden();

  Q_SIGNALS:
    void hasEdgeChanged();
    void leftChanged();
    void showsDetailsChanged();
    void moreChanged();
    void moreLabelChanged();
    void foldedTextChanged();
    void foldedLabelChanged();
    void isSnoozedChanged();
    void hasCompanionChanged();
    void accessibilityLabelChanged();
    void opacityChanged();
    void labelShownChanged();
    void labelMoreChanged();
    void labelXChanged();
    void labelCentreYChanged();
    void surfaceChanged();
    void flareChanged();
    void radiusChanged();
    void hairlineChanged();
    void concealedChanged();
    void collapsedChanged();
    void peekingChanged();
    void shadowOffsetXChanged();
    void headerHeightChanged();
    void contentPaddingChanged();
    void menuItemsChanged();
    void menuChanged();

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
