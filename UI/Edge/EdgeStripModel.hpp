// One edge panel's strip, label, menu and surface as its QML sees them:
// every value the edge views draw, recomputed whenever the view model, the
// store, the coordinator or the settings change, with the strip's dimming
// after a quiet while. The views' presses, drags and menu choices come back
// through its methods.
#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "UI/Attention/PanelPresentation.hpp"
#include "UI/Edge/EdgeStripContent.hpp"
#include "UI/Edge/EdgeStripDimmer.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"

namespace brimlatch {

class AttentionCoordinator;
class NotchViewModel;
class SessionStore;
class UserDefaults;

class EdgeStripModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool hasEdge READ hasEdge NOTIFY changed)
    Q_PROPERTY(bool left READ left NOTIFY changed)
    Q_PROPERTY(bool showsDetails READ showsDetails NOTIFY changed)
    // The thin strip: { id, opacity, colour } per dash, and the sessions the three
    // dots stand for (0 without overflow) with their label.
    Q_PROPERTY(QVariantList dashes READ dashes NOTIFY changed)
    Q_PROPERTY(int more READ more NOTIFY changed)
    Q_PROPERTY(QString moreLabel READ moreLabel NOTIFY changed)
    // The detailed column: { brand, waiting, height, whiteIcon, tone,
    // showsCount, countColour }.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    Q_PROPERTY(QString foldedText READ foldedText NOTIFY changed)
    Q_PROPERTY(QString foldedLabel READ foldedLabel NOTIFY changed)
    Q_PROPERTY(bool isSnoozed READ isSnoozed NOTIFY changed)
    Q_PROPERTY(bool hasCompanion READ hasCompanion NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    // The hover label, in window coordinates; its rows are { id, title,
    // stateLabel, stateColour, stateDetail }.
    Q_PROPERTY(bool labelShown READ labelShown NOTIFY changed)
    Q_PROPERTY(QVariantList labelRows READ labelRows NOTIFY changed)
    Q_PROPERTY(QString labelMore READ labelMore NOTIFY changed)
    Q_PROPERTY(double labelX READ labelX NOTIFY changed)
    Q_PROPERTY(double labelCentreY READ labelCentreY NOTIFY changed)
    // The menu: { title, action (−1 for a divider), isToggle, isOn }, and
    // whether it is open. It is drawn inside the panel, which never takes the
    // focus, so the panel's clickable region has to hold it while it is open.
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    Q_PROPERTY(bool menuShown READ menuShown NOTIFY menuChanged)
    // The surface, in window coordinates.
    Q_PROPERTY(QRectF surface READ surface NOTIFY changed)
    Q_PROPERTY(double flare READ flare NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)
    Q_PROPERTY(QRectF hairline READ hairline NOTIFY changed)
    Q_PROPERTY(bool concealed READ concealed NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY changed)
    // A click anywhere on the peek behaves as a click on the strip.
    Q_PROPERTY(bool peeking READ peeking NOTIFY changed)
    Q_PROPERTY(double shadowOffsetX READ shadowOffsetX NOTIFY changed)
    // The open content: the header row's height (0 unless open with
    // something to head) and the padding above and below.
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY changed)
    Q_PROPERTY(double contentPadding READ contentPadding NOTIFY changed)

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
    QVariantList dashes() const { return dashes_; }
    int more() const { return more_; }
    QString moreLabel() const { return moreLabel_; }
    QVariantList marks() const { return marks_; }
    QString foldedText() const { return foldedText_; }
    QString foldedLabel() const { return foldedLabel_; }
    bool isSnoozed() const { return isSnoozed_; }
    bool hasCompanion() const { return hasCompanion_; }
    QString accessibilityLabel() const { return accessibilityLabel_; }
    double opacity() const { return dimmer_.opacity(stripIdle_); }
    bool labelShown() const { return labelShown_; }
    QVariantList labelRows() const { return labelRows_; }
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
    void changed();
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
    QVariantList dashes_;
    int more_ = 0;
    QString moreLabel_;
    QVariantList marks_;
    QString foldedText_;
    QString foldedLabel_;
    bool isSnoozed_ = false;
    bool hasCompanion_ = false;
    QString accessibilityLabel_;
    bool labelShown_ = false;
    QVariantList labelRows_;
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
};

}  // namespace brimlatch
