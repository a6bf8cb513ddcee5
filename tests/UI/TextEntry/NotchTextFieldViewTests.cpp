// The notch text field's height offscreen: one line when empty, growing
// line by line, never past six.
#include <gtest/gtest.h>

#include "tests/UI/Latch/QmlScene.hpp"

namespace {

// Measures the empty field in an offscreen scene and uses that height as the unit for the longer
// texts.
TEST(NotchTextFieldView, anEmptyMultiLineFieldIsOneLineTallAndStopsGrowingAtSix) {
    QmlScene scene("Brimlatch.TextEntry", R"(
Item {
    width: 220; height: 200
    NotchTextField { objectName: "field"; width: 200; multiline: true }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* field = scene.item("field");
    const double line = field->height();
    // A height of zero would satisfy every later multiple, so the unit is checked first.
    ASSERT_GT(line, 10);
    ASSERT_LT(line, 20);

    field->setProperty("text", "first\nsecond");
    QmlScene::settle();
    // Rounding may cost a pixel: lines of 14.5 make 15 alone but 29 together.
    EXPECT_NEAR(field->height(), 2 * line, 1);

    QString many;
    for (int index = 0; index < 30; ++index) {
        many += QStringLiteral("line %1\n").arg(index);
    }
    field->setProperty("text", many);
    QmlScene::settle();
    EXPECT_NEAR(field->height(), 6 * line, 1);

    field->setProperty("text", "");
    QmlScene::settle();
    EXPECT_EQ(field->height(), line);
    EXPECT_TRUE(scene.item("placeholder")->isVisible());
}

}  // namespace
