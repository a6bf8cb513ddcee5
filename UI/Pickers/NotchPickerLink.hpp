// What the pills of the in-notch pickers see of the shared picker state: the
// id of the open popup, and the place where each pill reports its bounds
// under its id, so that the area drawing the popup can place it against the
// pill that opened it. A later report for an id wins over an earlier one.
// The state itself lives beside the panels; this side knows only ids, and
// hands a pill the state it follows, so that the pill opens its popup where
// the popup is drawn.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace brimlatch {
class NotchPickerState;
}

namespace brimlatch::latch {

class NotchPickerLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the area that draws the pickers' popups")

    // Empty while no popup is open.
    Q_PROPERTY(QString openID READ openID NOTIFY openIDChanged FINAL)
    // The coordinate space the anchors are read in: the area drawing the popups.
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged FINAL)
    // The pill of the open popup has reported where it is.
    Q_PROPERTY(bool hasOpenAnchor READ hasOpenAnchor NOTIFY hasOpenAnchorChanged FINAL)
    // That pill's bounds in the host's coordinates; empty while unknown.
    Q_PROPERTY(QRectF openAnchor READ openAnchor NOTIFY openAnchorChanged FINAL)

  public:
    explicit NotchPickerLink(QObject* parent = nullptr);
    ~NotchPickerLink() override;

    QString openID() const { return openID_; }
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);
    bool hasOpenAnchor() const { return openAnchor_.has_value(); }
    QRectF openAnchor() const { return openAnchor_.value_or(QRectF()); }

    /// Reports `control`'s bounds under `id`, following it as it moves; it
    /// replaces an earlier report of the same control.
    void report(const QString& id, QQuickItem* control);
    void withdraw(QQuickItem* control);
    /// The bounds of the pill reported last under `id`, in the host's
    /// coordinates; absent when no pill of that id is shown.
    std::optional<QRectF> anchor(const QString& id) const;
    /// Whether a point of the host lies on a shown pill.
    Q_INVOKABLE bool isOverControl(double x, double y) const;
    /// The picker state the area follows, for a pill to open its popup on
    /// the state that draws it; none when the area follows no state.
    virtual brimlatch::NotchPickerState* followedState() const { return nullptr; }

  Q_SIGNALS:
    void openIDChanged();
    void hostChanged();
    void hasOpenAnchorChanged();
    void openAnchorChanged();

  protected:
    /// Told by the state's side when the open popup changes.
    void setOpenID(const QString& id);

  private:
    struct Report {
        QString id;
        QPointer<QQuickItem> control;
        std::vector<QMetaObject::Connection> watches;
    };

    /// Follows every move of the control and of its parents up to the host.
    void watch(Report& report);
    void unwatch(Report& report);
    std::optional<QRectF> bounds(const Report& report) const;
    void refresh();

    QString openID_;
    QPointer<QQuickItem> host_;
    std::vector<QMetaObject::Connection> hostWatches_;
    /// In the order reported.
    std::vector<Report> reports_;
    std::optional<QRectF> openAnchor_;
};

}  // namespace brimlatch::latch
