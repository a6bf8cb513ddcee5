// Soft shadows drawn in software: a shape filled black, blurred with three
// box passes each way (close to a Gaussian), at half a pixel per point. A
// shadow this soft has no detail to lose, and the blur then runs on a
// quarter of the pixels on every frame of a moving surface. Qt Quick's own
// effects need a GPU the offscreen and software back-ends do not have.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

namespace brimlatch::latch::ShadowBlur {

/// Pixels per point of the blurred picture.
inline constexpr double density = 0.5;

/// Blurs the image's alpha (premultiplied, black) in place with three box
/// passes each way, which come close to a Gaussian of deviation `sigma`.
void blur(QImage& image, double sigma);

/// Draws `shape` (in the item's points, the item `size` big) filled black at
/// `opacity` and blurred by `blurRadius` points (the deviation is half of
/// it) into the item's painter.
void paint(QPainter& painter, QSizeF size, const QPainterPath& shape, double opacity,
           double blurRadius);

}  // namespace brimlatch::latch::ShadowBlur
