// The one perceptual colour space of the design system: every colour mix
// ("mixed 18 % toward black") is a straight line in OKLab, so steps look even
// to the eye on every signal colour.
#pragma once

#include <QColor>

namespace brimlatch::latch {

struct Oklab {
    double lightness = 0;
    double a = 0;
    double b = 0;
    double alpha = 1;

    static Oklab fromColour(const QColor& colour);
    /// Back to sRGB, clamping components that fall outside its gamut.
    QColor toColour() const;

    /// `from` moved by `fraction` (0 … 1) of the way to `to`, alpha included.
    static QColor mix(const QColor& from, const QColor& to, double fraction);
};

}  // namespace brimlatch::latch
