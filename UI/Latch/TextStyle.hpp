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

    /// A font and the factor its text is drawn magnified by. Qt rounds every
    /// font to whole pixels, so a fractional size reaches the glyphs as a whole
    /// multiple of itself that the view scales back down (14.6 → 73 px, ÷ 5).
    struct ScaledFont {
        QFont font;
        int magnification = 1;
        double pixelSize() const { return double(font.pixelSize()) / magnification; }
    };

    /// The size views draw at: size × scale rounded to a tenth of a point,
    /// halves away from zero.
    static double size(Style style, double scale);
    /// The exact size × scale, for measuring text outside a view.
    static double measuringSize(Style style, double scale);

    /// The style's font at `scale`; `weight` 0 keeps the style's own weight.
    static ScaledFont font(Style style, double scale, int weight = 0);
    /// The font at the unrounded size, for measuring text outside a view.
    static ScaledFont measuringFont(Style style, double scale, int weight = 0);
    /// The extra space between lines: line height × scale less the font's
    /// own line height (of the style's own weight), never negative.
    static double lineSpacing(Style style, double scale);
    /// The distance from one baseline to the next.
    static double lineStep(Style style, double scale);

    /// The smallest factor (up to 100) that makes `pixelSize` whole.
    static int magnification(double pixelSize);
    /// A face's font at a fractional pixel size.
    static ScaledFont faceFont(Face face, double pixelSize, int weight);

    /// The reading face and its monospaced variant.
    static QString systemFamily();
    static QString monospacedFamily();

    /// CSS weight of a weight value: the nine named weights keep theirs, any
    /// other value is 400.
    static int cssValue(int weight);

    /// The width every digit takes in tabular figures: the widest digit.
    static double digitCell(const QFont& font);

    // QML: text items bind to these with the scale of their environment; the
    // font comes magnified and the item scales it down.
    Q_INVOKABLE QFont viewFont(brimlatch::latch::TextStyle::Style style, double scale,
                               int weight) const {
        return font(style, scale, weight).font;
    }
    Q_INVOKABLE int viewMagnification(brimlatch::latch::TextStyle::Style style,
                                      double scale) const {
        return magnification(size(style, scale));
    }
    Q_INVOKABLE double viewLineStep(brimlatch::latch::TextStyle::Style style, double scale) const {
        return lineStep(style, scale);
    }
    Q_INVOKABLE bool isTabular(brimlatch::latch::TextStyle::Style style) const {
        return metrics(style).tabular;
    }
    Q_INVOKABLE double viewDigitCell(const QFont& font) const { return digitCell(font); }
};

}  // namespace brimlatch::latch
