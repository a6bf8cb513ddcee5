// A list popup's measuring and hover state for QML, made anew each time the
// popup opens: the list reports its size, the popup scrolls once the list
// is taller than its maximum by more than half a point.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "UI/Pickers/NotchPickerPopupLayout.hpp"

namespace brimlatch::latch {

class PickerPopupMeasure : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double maxHeight READ maxHeight WRITE setMaxHeight NOTIFY changed)
    Q_PROPERTY(double naturalWidth READ naturalWidth NOTIFY changed)
    Q_PROPERTY(double naturalHeight READ naturalHeight NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    // The popup's height: the list's own, or the maximum while it scrolls.
    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(QString hoveredID READ hoveredID NOTIFY hoveredIDChanged)
    Q_PROPERTY(double fadeBand READ fadeBand CONSTANT)

  public:
    using QObject::QObject;

    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double maxHeight);
    double naturalWidth() const { return layout_.naturalWidth(); }
    double naturalHeight() const { return layout_.naturalHeight(); }
    bool scrolls() const { return layout_.scrolls(); }
    double height() const { return layout_.height(); }
    QString hoveredID() const;
    double fadeBand() const { return NotchPickerPopupLayout::fadeBand; }

    Q_INVOKABLE void measured(double width, double height);
    Q_INVOKABLE void pointerEntered(const QString& row);
    Q_INVOKABLE void pointerExited(const QString& row);

  Q_SIGNALS:
    void changed();
    void hoveredIDChanged();

  private:
    double maxHeight_ = 0;
    NotchPickerPopupLayout layout_{0};
};

}  // namespace brimlatch::latch
