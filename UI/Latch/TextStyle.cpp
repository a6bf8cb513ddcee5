/*
 * Works out fonts and line measures for the text styles from one table of base values. A size is
 * scaled first, then turned into a whole-pixel font plus a magnification, and line measures are
 * divided by that magnification to come back to points. Views take the size rounded to a tenth,
 * while the line measures start from the unrounded one.
 */
#include "UI/Latch/TextStyle.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "UI/Latch/Figtree.hpp"

namespace brimlatch::latch {

TextStyle::Metrics TextStyle::metrics(Style style) {
    switch (style) {
        case Style::Title:
            return {14, 18, 600, Face::System, false};
        case Style::Body:
            return {13, 19.5, 500, Face::System, false};
        case Style::Prose:
            return {14, 21.5, 400, Face::System, false};
        case Style::Callout:
            return {12.5, 17, 500, Face::System, false};
        case Style::Footnote:
            return {12, 15.5, 600, Face::System, false};
        case Style::Code:
            return {12, 17.5, 400, Face::Monospaced, false};
        case Style::TileTitle:
            return {16.5, 21, 700, Face::Figtree, false};
        case Style::WorkTitle:
            return {15, 19, 700, Face::Figtree, false};
        case Style::PageTitle:
            return {19, 23, 700, Face::Figtree, false};
        case Style::Clock:
            return {30, 32, 700, Face::Figtree, true};
        case Style::Figure:
            return {13, 16, 700, Face::Figtree, true};
    }
    return {13, 19.5, 500, Face::System, false};
}

// Title at factor 1.12 is 14 × 1.12 = 15.68; times ten that is 156.8, which rounds to 157 and
// gives 15.7.
double TextStyle::size(Style style, double scale) {
    // std::round rounds halves away from zero.
    return std::round(measuringSize(style, scale) * 10) / 10;
}

double TextStyle::measuringSize(Style style, double scale) {
    return metrics(style).size * scale;
}

TextStyle::ScaledFont TextStyle::faceFont(Face face, double pixelSize, int weight) {
    const int magnification = TextStyle::magnification(pixelSize);
    // The product is already whole to within the tolerance unless magnification() fell back to
    // 100; lround settles the rest. The floor of 1 is there because Qt refuses a pixel size of
    // zero or less.
    const int pixels = std::max(1, static_cast<int>(std::lround(pixelSize * magnification)));
    if (face == Face::Figtree) {
        return {Figtree::font(pixels, weight), magnification};
    }
    QFont font(face == Face::Monospaced ? monospacedFamily() : systemFamily());
    if (face == Face::Monospaced) {
        font.setStyleHint(QFont::Monospace);
    }
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(pixels);
    return {font, magnification};
}

// Factors are tried in rising order so that the smallest fit wins. Body measured at 1.12 is 14.56,
// and 25 is the first factor to make it whole, 364. The tolerance absorbs floating-point error in
// the product.
int TextStyle::magnification(double pixelSize) {
    for (int factor : {1, 2, 4, 5, 10, 20, 25, 50}) {
        const double scaled = pixelSize * factor;
        if (std::abs(scaled - std::round(scaled)) < 1e-6) {
            return factor;
        }
    }
    return 100;
}

TextStyle::ScaledFont TextStyle::font(Style style, double scale, int weight) {
    const Metrics m = metrics(style);
    return faceFont(m.face, size(style, scale), weight > 0 ? weight : m.weight);
}

TextStyle::ScaledFont TextStyle::measuringFont(Style style, double scale, int weight) {
    const Metrics m = metrics(style);
    return faceFont(m.face, measuringSize(style, scale), weight > 0 ? weight : m.weight);
}

namespace {

double naturalLineHeight(const TextStyle::ScaledFont& scaled) {
    const QFontMetricsF metrics(scaled.font);
    return (metrics.ascent() + metrics.descent() + metrics.leading()) / scaled.magnification;
}

}  // namespace

double TextStyle::lineSpacing(Style style, double scale) {
    const double natural = naturalLineHeight(measuringFont(style, scale));
    // A font taller than the scaled line height gets 0 here, so lineStep() comes out as the larger
    // of the two heights.
    return std::max(0.0, metrics(style).lineHeight * scale - natural);
}

double TextStyle::lineStep(Style style, double scale) {
    return naturalLineHeight(measuringFont(style, scale)) + lineSpacing(style, scale);
}

QString TextStyle::systemFamily() {
    return QStringLiteral("Inter");
}
QString TextStyle::monospacedFamily() {
    return QStringLiteral("DejaVu Sans Mono");
}

int TextStyle::cssValue(int weight) {
    // 650 is in range but no multiple of 100, so it becomes 400.
    return weight >= 100 && weight <= 900 && weight % 100 == 0 ? weight : 400;
}

// The result is in the font's own pixels: for a magnified font the width is magnified too.
double TextStyle::digitCell(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    }
    return widest;
}

}  // namespace brimlatch::latch
