// Marks what it covers as part of its panel's interface while it is shown,
// at the frame it is drawn at, transforms of the items around it included:
// a surface (the notch column as it grows) or a popup (a menu, a picker's
// list), which the panel also closes when the user presses outside it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

namespace brimlatch::latch {

class PanelRegions;

class PanelRegion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // A popup rather than a surface.
    Q_PROPERTY(bool popup READ popup WRITE setPopup NOTIFY popupChanged)
    // A popup of the picker state every panel shares, which each panel
    // showing it draws: a press on another panel of the application is that
    // panel's to handle, and leaves it open.
    Q_PROPERTY(bool sharedAcrossPanels READ sharedAcrossPanels WRITE setSharedAcrossPanels NOTIFY
                   sharedAcrossPanelsChanged FINAL)

  public:
    explicit PanelRegion(QQuickItem* parent = nullptr);
    ~PanelRegion() override;

    bool popup() const { return popup_; }
    void setPopup(bool popup);
    bool sharedAcrossPanels() const { return sharedAcrossPanels_; }
    void setSharedAcrossPanels(bool shared);

    /// Tells the window's regions where it is drawn now (or that it is not).
    void refresh();

  Q_SIGNALS:
    void popupChanged();
    void sharedAcrossPanelsChanged();
    /// The user pressed outside the panel's interface while this popup showed.
    void dismissed();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    void attach(QQuickWindow* window);

    bool popup_ = false;
    bool sharedAcrossPanels_ = false;
    QPointer<PanelRegions> regions_;
    QMetaObject::Connection frames_;
};

}  // namespace brimlatch::latch
