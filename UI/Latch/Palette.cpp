/*
 * Makes each colour afresh on every call, from byte or fractional components, with no cache or
 * shared state. The two line tints are derived from green and red, and onSignal pairs a signal
 * with its ink or mixes one in OKLab.
 */
#include "UI/Latch/Palette.hpp"

#include <array>
#include <utility>

#include "UI/Latch/Oklab.hpp"

namespace brimlatch::latch {
namespace {

// Components must lie in 0 to 255; outside that range QColor becomes invalid.
QColor rgb8(int r, int g, int b) {
    return QColor(r, g, b);
}
// Keeps fractions finer than a byte: 0.71 is not rounded to 181/255.
QColor rgbF(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

}  // namespace

QColor Palette::sheet() {
    return Qt::black;
}
QColor Palette::tile() {
    return rgb8(28, 28, 30);
}
QColor Palette::tile2() {
    return rgb8(42, 42, 45);
}
QColor Palette::tileDim() {
    return rgb8(18, 18, 20);
}
QColor Palette::amber() {
    return rgbF(1.0, 0.71, 0.27);
}
QColor Palette::amberInk() {
    return rgb8(42, 23, 0);
}
QColor Palette::iris() {
    return rgbF(0.67, 0.61, 1.0);
}
QColor Palette::irisInk() {
    return rgb8(23, 16, 74);
}
QColor Palette::azure() {
    return rgbF(0.3, 0.7, 1.0);
}
QColor Palette::azureInk() {
    return rgb8(2, 22, 38);
}
QColor Palette::green() {
    return rgbF(0.38, 0.87, 0.52);
}
QColor Palette::greenInk() {
    return rgb8(5, 33, 15);
}
QColor Palette::red() {
    return rgbF(1.0, 0.36, 0.37);
}
QColor Palette::redInk() {
    return rgb8(31, 2, 4);
}
QColor Palette::harbor() {
    return rgb8(79, 179, 191);
}
QColor Palette::link() {
    return rgb8(242, 242, 247);
}
QColor Palette::text1() {
    return Qt::white;
}
QColor Palette::text2() {
    return rgb8(196, 196, 198);
}
QColor Palette::text3() {
    return rgb8(152, 152, 157);
}
// The faint ink's blue is exactly 0.4, a hair off 102/255.
QColor Palette::text4() {
    return rgbF(95 / 255.0, 95 / 255.0, 0.4);
}

QColor Palette::syntaxPlain() {
    return rgb8(223, 223, 224);
}
QColor Palette::syntaxKeyword() {
    return rgb8(252, 95, 163);
}
QColor Palette::syntaxString() {
    return rgb8(252, 106, 93);
}
QColor Palette::syntaxNumber() {
    return rgb8(208, 191, 105);
}
QColor Palette::syntaxType() {
    return rgb8(93, 216, 255);
}
QColor Palette::syntaxCall() {
    return rgb8(103, 183, 164);
}
QColor Palette::syntaxComment() {
    return rgb8(108, 121, 134);
}
QColor Palette::syntaxAttribute() {
    return rgb8(191, 133, 85);
}
QColor Palette::syntaxAddedLine() {
    // Derived from the signal, so a change to green carries over to this tint.
    return withOpacity(green(), 0.12);
}
QColor Palette::syntaxRemovedLine() {
    return withOpacity(red(), 0.14);
}

QColor Palette::onSignal(const QColor& signal) {
    const std::array<std::pair<QColor, QColor>, 5> pairs{{{amber(), amberInk()},
                                                          {iris(), irisInk()},
                                                          {azure(), azureInk()},
                                                          {green(), greenInk()},
                                                          {red(), redInk()}}};
    for (const auto& [colour, ink] : pairs) {
        // The comparison is exact and includes alpha, and toRgb is needed because colours of
        // different specs are unequal. A translucent amber, or one rounded to bytes as (255, 181,
        // 69), does not match and gets the mixed ink.
        if (colour == signal.toRgb()) {
            return ink;
        }
    }
    // Black is opaque, so alpha moves too: a signal at 0.5 yields an ink at 0.93.
    return Oklab::mix(signal, Qt::black, 0.86);
}

QColor Palette::withOpacity(QColor colour, double opacity) {
    // Scales the alpha the colour already has: 0.5 at opacity 0.5 gives 0.25. The colour is a
    // copy, so the caller's stays as it was.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

}  // namespace brimlatch::latch
