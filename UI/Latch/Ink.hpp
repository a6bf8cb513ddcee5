// Inks: text and line colours named by role, resolved for where they are
// drawn, so a view written once for the dark panel also reads on a lit tile.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include <optional>

#include "UI/Latch/LitTile.hpp"

namespace brimlatch::latch {

class Ink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Ink holds the role names; inks resolve through the Latch environment")

  public:
    enum class Role { Text1, Text2, Text3, Text4, Line, LineStrong, Raised, Raised2, Sunken };
    Q_ENUM(Role)

    /// The role's colour on the dark panel.
    static QColor onDark(Role role);
    /// The role's colour on `lit`, or on the dark panel when there is none.
    static QColor resolve(Role role, const std::optional<LitTile>& lit);
    /// A signal-coloured mark: its own colour on the dark panel, the tile's
    /// ink inside a lit tile (so it does not vanish on a tile of its colour).
    static QColor signalInk(const QColor& colour, const std::optional<LitTile>& lit);
};

}  // namespace brimlatch::latch
