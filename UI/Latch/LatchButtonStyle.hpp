// The one look of the capsule buttons (primary, secondary, quiet): sizes and
// every colour from the kind, the press, the hover, the enabled state and
// whether the button sits on a lit tile.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include <optional>

#include "UI/Latch/LitTile.hpp"
#include "UI/Latch/TextStyle.hpp"

namespace brimlatch::latch {

class LatchButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    enum class Kind { Primary, Secondary, Quiet };
    Q_ENUM(Kind)

    struct State {
        bool enabled = true;
        bool pressed = false;
        bool hovered = false;
    };

    static QColor foreground(Kind kind, const QColor& signal, State state,
                             const std::optional<LitTile>& lit);
    static QColor fill(Kind kind, const QColor& signal, State state,
                       const std::optional<LitTile>& lit);

    static double height(bool compact) { return compact ? 24 : 30; }
    static double horizontalInset(bool compact) { return compact ? 10 : 14; }
    static double iconSize(bool compact) { return compact ? 10.5 : 11.5; }
    static constexpr double iconSpacing = 6;
    static constexpr int labelWeight = 600;
    static TextStyle::Style labelStyle(bool compact) {
        return compact ? TextStyle::Style::Callout : TextStyle::Style::Body;
    }

    // QML: `litFill` is the environment's lit fill, invalid on the dark panel.
    Q_INVOKABLE QColor foregroundFor(brimlatch::latch::LatchButtonStyle::Kind kind,
                                     const QColor& signal, bool enabled, bool hovered,
                                     const QColor& litFill) const;
    Q_INVOKABLE QColor fillFor(brimlatch::latch::LatchButtonStyle::Kind kind, const QColor& signal,
                               bool enabled, bool pressed, bool hovered,
                               const QColor& litFill) const;
    Q_INVOKABLE double heightFor(bool compact) const { return height(compact); }
    Q_INVOKABLE double insetFor(bool compact) const { return horizontalInset(compact); }
    Q_INVOKABLE double iconSizeFor(bool compact) const { return iconSize(compact); }
    Q_INVOKABLE brimlatch::latch::TextStyle::Style labelStyleFor(bool compact) const {
        return labelStyle(compact);
    }

    /// The lit tile an environment's lit fill stands for.
    static std::optional<LitTile> litFrom(const QColor& litFill);
};

}  // namespace brimlatch::latch
