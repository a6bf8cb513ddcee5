// The words and look of a remote session's marks: the machine badge in the
// card's title row and the note that stands in an ask tile in place of the
// answer controls, since such a question is answered on that machine.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include "UI/Latch/PanelWidthClass.hpp"

namespace brimlatch::card {

class RemoteCardWords : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// "Runs on <machine>".
    Q_INVOKABLE static QString badgeHelp(const QString& machine);
    /// "On <machine>".
    Q_INVOKABLE static QString badgeAccessibleName(const QString& machine);
    /// 150 pt in the regular width class, 104 pt in the compact one.
    Q_INVOKABLE static double badgeMaximumWidth(brimlatch::latch::PanelWidthClass::Kind kind);
    /// The badge's symbol and name: the lit tile's ink on a lit tile, else harbor.
    Q_INVOKABLE static QColor badgeInk(bool lit, const QColor& litInk);
    /// Black at 0.12 on a lit tile, else harbor at 0.14.
    Q_INVOKABLE static QColor badgeFill(bool lit);
    /// "Answer on <machine>".
    Q_INVOKABLE static QString noteText(const QString& machine);
    Q_INVOKABLE static QString noteHelp(const QString& machine);
};

}  // namespace brimlatch::card
