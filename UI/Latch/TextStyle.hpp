// Text styles: each names a face, a size, a line height and a default weight
// at text scale 1; the text scale multiplies size and line height. Sizes are
// in points of the panel (device-independent pixels) and stay fractional all
// the way to the font.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>

namespace brimlatch::latch {

class TextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    enum class Style {
        Title,
        Body,
        Prose,
        Callout,
        Footnote,
        Code,
        TileTitle,
        WorkTitle,
        PageTitle,
        Clock,
        Figure
    };
    Q_ENUM(Style)

    enum class Face { System, Monospaced, Figtree };

    struct Metrics {
        double size;
        double lineHeight;
        int weight;  // CSS scale
        Face face;
        bool tabular;
    };

    static Metrics metrics(Style style);

    /// The size views draw at: size × scale rounded to a tenth of a point,
    /// halves away from zero.
    static double size(Style style, double scale);
    /// The exact size × scale, for measuring text outside a view.
    static double measuringSize(Style style, double scale);

    /// The style's font at `scale`; `weight` 0 keeps the style's own weight.
    static QFont font(Style style, double scale, int weight = 0);
    /// The font at the unrounded size, for measuring text outside a view.
    static QFont measuringFont(Style style, double scale, int weight = 0);
    /// The extra space between lines: line height × scale less the font's
    /// own line height (of the style's own weight), never negative.
    static double lineSpacing(Style style, double scale);

    /// The reading face and its monospaced variant.
    static QString systemFamily();
    static QString monospacedFamily();

    /// Sets a fractional pixel size: QFont takes pixel sizes only as whole
    /// numbers, so it goes in as the point size that gives those pixels.
    static void setPixelSize(QFont& font, double pixelSize);
    /// The pixel size a font is drawn at.
    static double pixelSize(const QFont& font);

    /// CSS weight of a weight value: the nine named weights keep theirs, any
    /// other value is 400.
    static int cssValue(int weight);

    // QML: text items bind to these with the scale of their environment.
    Q_INVOKABLE QFont fontFor(brimlatch::latch::TextStyle::Style style, double scale,
                              int weight = 0) const {
        return font(style, scale, weight);
    }
    /// The distance from one baseline to the next.
    Q_INVOKABLE double lineStep(brimlatch::latch::TextStyle::Style style, double scale) const;
    Q_INVOKABLE bool isTabular(brimlatch::latch::TextStyle::Style style) const {
        return metrics(style).tabular;
    }
    /// The width every digit takes in tabular figures: the widest digit.
    Q_INVOKABLE static double digitCell(const QFont& font);
    Q_INVOKABLE double pixelSizeOf(const QFont& font) const { return pixelSize(font); }
};

}  // namespace brimlatch::latch
