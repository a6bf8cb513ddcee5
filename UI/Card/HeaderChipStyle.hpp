// The header chips' shared look: their amber, their type, and the capsule
// that carries a chip, closed or open. A bare chip (no closed padding) shows
// no capsule while closed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>

namespace brimlatch::card {

class HeaderChipStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor amber READ amber CONSTANT)
    // The chips' text: the footnote style at medium weight.
    Q_PROPERTY(int fontWeight READ fontWeight CONSTANT)
    // The underline of the context chip's "Compact" button.
    Q_PROPERTY(QColor compactUnderline READ compactUnderline CONSTANT)

  public:
    using QObject::QObject;

    static QColor amber();
    static int fontWeight() { return 500; }
    static QColor compactUnderline() { return QColor(152, 152, 157); }

    /// Corner radius: 6 for a bare chip, 11 for one with a closed padding.
    Q_INVOKABLE static double capsuleRadius(bool bare);
    /// The capsule's fill. Open: `raised2` when the tint is exactly white,
    /// otherwise the tint at `fill`; closed: clear for a bare chip, else
    /// `raised2`.
    Q_INVOKABLE static QColor capsuleFill(bool open, const QColor& tint, double fill, bool bare,
                                          const QColor& raised2);
    /// Whether a 1 pt border in the `lineStrong` ink is drawn inside the shape.
    Q_INVOKABLE static bool capsuleBordered(bool bare) { return !bare; }

    /// A chip's opening (else closing) motion: milliseconds, and the curve
    /// as QML's bezierCurve list.
    Q_INVOKABLE static int motionDuration(bool opening);
    Q_INVOKABLE static QVariantList motionCurve(bool opening);
};

}  // namespace brimlatch::card
