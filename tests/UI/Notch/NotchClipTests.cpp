// What of the open sheet the column's cut lets through: the outline's body
// below the bar, with its rounded bottom corners, and nothing beside it.
#include "UI/Notch/NotchClip.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

TEST(NotchClip, theSheetIsCutToTheColumnsOutlineBelowTheBar) {
    NotchClip clip;
    clip.setSize({760, 300});
    // The sheet lies 32 points down the column, under the bar.
    clip.setShapeRect({0, -32, 760, 332});
    clip.setTopRadius(12);
    clip.setBottomRadius(30);
    const QPolygonF kept = clip.visiblePolygon();
    struct Case {
        QPointF point;
        bool drawn;
        const char* what;
    };
    const Case cases[] = {
        {{380, 150}, true, "the middle"},
        {{13, 1}, true, "the body's top left, under the bar"},
        {{12 + 30, 300 - 30}, true, "inside the bottom left curve"},
        {{12 + 2, 300 - 2}, false, "the bottom left corner's square, past its curve"},
        {{760 - 12 - 2, 300 - 2}, false, "the bottom right corner's square"},
        {{6, 150}, false, "beside the body, where the outline is inset"},
        {{380, 301}, false, "below the sheet"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(kept.containsPoint(row.point, Qt::OddEvenFill), row.drawn) << row.what;
    }
}

}  // namespace
}  // namespace brimlatch
