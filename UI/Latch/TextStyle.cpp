#include "UI/Latch/TextStyle.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "UI/Latch/Figtree.hpp"

namespace brimlatch::latch {
namespace {

// The dots per inch Qt turns point sizes into pixels with.
double fontDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        return 96;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return std::round(screen->logicalDotsPerInchY());
    }
    return 100;
}

QFont faceFont(TextStyle::Face face, double pixelSize, int weight) {
    if (face == TextStyle::Face::Figtree) {
        return Figtree::font(pixelSize, weight);
    }
    QFont font(face == TextStyle::Face::Monospaced ? TextStyle::monospacedFamily()
                                                   : TextStyle::systemFamily());
    if (face == TextStyle::Face::Monospaced) {
        font.setStyleHint(QFont::Monospace);
    }
    font.setWeight(static_cast<QFont::Weight>(weight));
    TextStyle::setPixelSize(font, pixelSize);
    return font;
}

}  // namespace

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

double TextStyle::size(Style style, double scale) {
    // std::round rounds halves away from zero.
    return std::round(measuringSize(style, scale) * 10) / 10;
}

double TextStyle::measuringSize(Style style, double scale) {
    return metrics(style).size * scale;
}

QFont TextStyle::font(Style style, double scale, int weight) {
    const Metrics m = metrics(style);
    return faceFont(m.face, size(style, scale), weight > 0 ? weight : m.weight);
}

QFont TextStyle::measuringFont(Style style, double scale, int weight) {
    const Metrics m = metrics(style);
    return faceFont(m.face, measuringSize(style, scale), weight > 0 ? weight : m.weight);
}

double TextStyle::lineSpacing(Style style, double scale) {
    const QFontMetricsF font(measuringFont(style, scale));
    const double natural = font.ascent() + font.descent() + font.leading();
    return std::max(0.0, metrics(style).lineHeight * scale - natural);
}

double TextStyle::lineStep(Style style, double scale) const {
    const QFontMetricsF font(measuringFont(style, scale));
    return font.ascent() + font.descent() + font.leading() + lineSpacing(style, scale);
}

QString TextStyle::systemFamily() {
    return QStringLiteral("Inter");
}
QString TextStyle::monospacedFamily() {
    return QStringLiteral("DejaVu Sans Mono");
}

void TextStyle::setPixelSize(QFont& font, double pixelSize) {
    font.setPointSizeF(pixelSize * 72.0 / fontDpi());
}

double TextStyle::pixelSize(const QFont& font) {
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() * fontDpi() / 72.0;
}

int TextStyle::cssValue(int weight) {
    return weight >= 100 && weight <= 900 && weight % 100 == 0 ? weight : 400;
}

double TextStyle::digitCell(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    }
    return widest;
}

}  // namespace brimlatch::latch
