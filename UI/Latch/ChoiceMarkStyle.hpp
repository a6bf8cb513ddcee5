// Colours of the 16-point radio and check marks of choice lists and of the
// background of whole option rows.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include <optional>

#include "UI/Latch/LitTile.hpp"

namespace brimlatch::latch {

class ChoiceMarkStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// The selection's colour: the tile's ink on a lit tile, else the signal.
    static QColor accent(const QColor& signal, const std::optional<LitTile>& lit);
    /// The 1.5-point ring or box edge.
    static QColor border(bool selected, const QColor& signal, const std::optional<LitTile>& lit);
    /// The check drawn on the filled box.
    static QColor check(const QColor& signal, const std::optional<LitTile>& lit);
    /// An option row's background.
    static QColor optionRow(bool pressed, bool hovered, const std::optional<LitTile>& lit);

    Q_INVOKABLE QColor accentFor(const QColor& signal, const QColor& litFill) const;
    Q_INVOKABLE QColor borderFor(bool selected, const QColor& signal, const QColor& litFill) const;
    Q_INVOKABLE QColor checkFor(const QColor& signal, const QColor& litFill) const;
    Q_INVOKABLE QColor optionRowFor(bool pressed, bool hovered, const QColor& litFill) const;
};

}  // namespace brimlatch::latch
