// The soft shadow painted into a picture: dark under the surface, falling to
// the side it is pushed to, fading out within its spread, and nothing at all
// at opacity 0.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "UI/Latch/SoftShadow.hpp"

using brimlatch::latch::SoftShadow;

namespace {

QImage painted(SoftShadow& shadow) {
    QImage image(static_cast<int>(shadow.width()), static_cast<int>(shadow.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shadow.paint(&painter);
    return image;
}

TEST(SoftShadow, darkUnderTheSurfaceFallingToTheSideItIsPushedTo) {
    struct Case {
        SoftShadow::Shape shape;
        bool leftEdge;
        double offsetX;
    };
    const Case cases[] = {{SoftShadow::Shape::RoundedRectangle, false, -3},
                          {SoftShadow::Shape::EdgeSpine, false, -6},
                          {SoftShadow::Shape::EdgeSpine, true, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.shape) << " left " << c.leftEdge);
        SoftShadow shadow;
        shadow.setSize({248, 348});  // a 200 × 300 surface and 24 of spread
        shadow.setShape(c.shape);
        shadow.setLeftEdge(c.leftEdge);
        shadow.setCornerRadius(16);
        shadow.setFlare(6);
        shadow.setOffsetX(c.offsetX);
        shadow.setBlurRadius(16);
        shadow.setShadowOpacity(0.55);
        const QImage image = painted(shadow);
        EXPECT_NEAR(qAlpha(image.pixel(124, 174)), 0.55 * 255, 4) << "under the middle";
        // Just outside the surface on each side, halfway down.
        const int pushedTo = qAlpha(image.pixel(c.offsetX < 0 ? 18 : 229, 174));
        const int away = qAlpha(image.pixel(c.offsetX < 0 ? 229 : 18, 174));
        EXPECT_GT(pushedTo, away + 10);
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "gone within the spread";
    }
}

TEST(SoftShadow, nothingAtOpacityZeroOrWithoutRoomForTheSurface) {
    SoftShadow shadow;
    shadow.setSize({248, 348});
    shadow.setBlurRadius(16);
    EXPECT_EQ(painted(shadow), [&] {
        QImage empty(248, 348, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());
    shadow.setShadowOpacity(0.5);
    shadow.setSpread(200);
    EXPECT_TRUE(shadow.outline().isEmpty());
}

}  // namespace
