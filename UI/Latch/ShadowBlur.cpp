/*
 * Rasterizes a path at reduced density, blurs its alpha and draws the result back at full size.
 * paint() fills the shape into a small image and hands it to blur(), which copies the alpha into
 * float buffers, runs each width from boxWidths() along the rows and then down the columns through
 * boxLine(), and writes black pixels back. Rounding to 8 bits waits until that last step.
 */
#include "UI/Latch/ShadowBlur.hpp"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace brimlatch::latch::ShadowBlur {

namespace {

// Widths of three box filters whose sum of variances is sigma² (the usual
// construction: boxes of two odd widths around the ideal one).
std::array<int, 3> boxWidths(double sigma) {
    // For sigma 5 the ideal width is sqrt(101), about 10.05, so lower is 9, upper 11 and m is
    // round(1.5) = 2: widths 9, 9, 11. Odd widths give each box a centre pixel, so the picture
    // does not shift.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) /
                                (-4.0 * lower - 4));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i) {
        widths[i] = i < m ? lower : upper;
    }
    return widths;
}

// One box pass over a line of `count` values `stride` apart, edges held at 0.
void boxLine(const float* in, float* out, int count, int stride, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        if (i >= 0 && i < count) {
            sum += in[i * stride];
        }
    }
    for (int i = 0; i < count; ++i) {
        // One subtraction and one addition slide the window, whatever the radius; with radius 1, 0
        // 0 9 0 0 becomes 0 3 3 3 0. `in` and `out` must not overlap, since a leaving value is
        // read after its slot in `out` was written.
        out[i * stride] = sum * scale;
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) {
            sum -= in[leaving * stride];
        }
        if (entering < count) {
            sum += in[entering * stride];
        }
    }
}

}  // namespace

void blur(QImage& image, double sigma) {
    if (sigma <= 0.25 || image.isNull()) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<float> a(static_cast<size_t>(w) * h);
    std::vector<float> b(a.size());
    for (int y = 0; y < h; ++y) {
        // Rows are read as QRgb, so the image must have a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            a[static_cast<size_t>(y) * w + x] = static_cast<float>(qAlpha(line[x]));
        }
    }
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        for (int y = 0; y < h; ++y) {
            boxLine(&a[static_cast<size_t>(y) * w], &b[static_cast<size_t>(y) * w], w, 1, radius);
        }
        // The columns go from b back to a, so a is the input of the next width.
        for (int x = 0; x < w; ++x) {
            boxLine(&b[x], &a[x], h, w, radius);
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = std::clamp(
                static_cast<int>(std::lround(a[static_cast<size_t>(y) * w + x])), 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

void paint(QPainter& painter, QSizeF size, const QPainterPath& shape, double opacity,
           double blurRadius) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity <= 0 || shape.isEmpty() || size.isEmpty()) {
        return;
    }
    QImage image(static_cast<int>(std::ceil(size.width() * density)),
                 static_cast<int>(std::ceil(size.height() * density)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // Scoped so that this painter has ended before blur() works on the pixels.
        QPainter filled(&image);
        filled.setRenderHint(QPainter::Antialiasing);
        filled.scale(density, density);
        filled.fillPath(shape, QColor(0, 0, 0, static_cast<int>(std::lround(opacity * 255))));
    }
    // Halved to a deviation, then turned into pixels: a radius of 20 points gives sigma 5.
    blur(image, std::max(0.0, blurRadius) / 2 * density);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is sized from the image: 101 points round up to 51 pixels, drawn over 102 points,
    // which keeps the scale at exactly 2.
    painter.drawImage(QRectF(0, 0, image.width() / density, image.height() / density), image);
}

}  // namespace brimlatch::latch::ShadowBlur
