// The machine badge's and the remote note's words, widths and colours.
#include "UI/Card/RemoteCardWords.hpp"

#include <gtest/gtest.h>

#include "UI/Latch/Palette.hpp"

using namespace brimlatch::card;
using brimlatch::latch::Palette;
using brimlatch::latch::PanelWidthClass;

// Fixes the exact words for a machine called box, then the width limits and the colours on a lit
// and on a plain card.
TEST(RemoteCardWords, badgeAndNote) {
    EXPECT_EQ(RemoteCardWords::badgeHelp("box"), "Runs on box");
    EXPECT_EQ(RemoteCardWords::badgeAccessibleName("box"), "On box");
    EXPECT_EQ(RemoteCardWords::noteText("box"), "Answer on box");
    EXPECT_EQ(RemoteCardWords::noteHelp("box"),
              "This session runs on box. The notch shows it, but answers are given in its "
              "terminal there.");
    EXPECT_EQ(RemoteCardWords::badgeMaximumWidth(PanelWidthClass::Kind::Regular), 150);
    EXPECT_EQ(RemoteCardWords::badgeMaximumWidth(PanelWidthClass::Kind::Compact), 104);

    // An arbitrary colour, so getting it back shows that the lit badge uses the ink it is given.
    const QColor ink(20, 10, 0);
    EXPECT_EQ(RemoteCardWords::badgeInk(true, ink), ink);
    EXPECT_EQ(RemoteCardWords::badgeInk(false, ink), Palette::harbor());
    QColor litFill(Qt::black);
    // QColor stores alpha as an integer, so the expected colour is rounded through the same call
    // to make an exact comparison possible.
    litFill.setAlphaF(0.12f);
    EXPECT_EQ(RemoteCardWords::badgeFill(true), litFill);
    QColor plainFill = Palette::harbor();
    plainFill.setAlphaF(0.14f);
    EXPECT_EQ(RemoteCardWords::badgeFill(false), plainFill);
}
