// How a picker's pill reports where it sits: its bounds under its popup id,
// to the link of the area that draws the popups, for as long as it is shown
// and the id and link stay the same.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include "UI/Pickers/NotchPickerLink.hpp"

namespace brimlatch::latch {

class NotchPickerAnchorKey : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::latch::NotchPickerLink* link READ link WRITE setLink NOTIFY changed)
    Q_PROPERTY(QString pickerID READ pickerID WRITE setPickerID NOTIFY changed)
    // The pill whose bounds are reported.
    Q_PROPERTY(QQuickItem* control READ control WRITE setControl NOTIFY changed)

  public:
    using QObject::QObject;
    ~NotchPickerAnchorKey() override;

    NotchPickerLink* link() const { return link_; }
    void setLink(NotchPickerLink* link);
    QString pickerID() const { return pickerID_; }
    void setPickerID(const QString& id);
    QQuickItem* control() const { return control_; }
    void setControl(QQuickItem* control);

  Q_SIGNALS:
    void changed();

  private:
    void withdraw();
    void report();

    QPointer<NotchPickerLink> link_;
    QString pickerID_;
    QPointer<QQuickItem> control_;
};

}  // namespace brimlatch::latch
