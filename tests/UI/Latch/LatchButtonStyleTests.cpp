/*
 * Compares the colours of buttons and choice marks with tables of expected values, without drawing
 * anything. A button's colour depends on its kind, its signal colour, its state and the lit tile
 * under it, if there is one; an empty optional stands for the dark panel. Expected shades are
 * worked out here by separate arithmetic and compared with a small tolerance, since the colours
 * may be rounded to 8 bits. The last test checks which points a capsule shape contains.
 */
#include "UI/Latch/LatchButtonStyle.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "UI/Latch/CapsuleMask.hpp"
#include "UI/Latch/ChoiceMarkStyle.hpp"
#include "UI/Latch/Palette.hpp"

using namespace brimlatch::latch;
using Kind = LatchButtonStyle::Kind;
using State = LatchButtonStyle::State;

namespace {

// Toward black in OKLab is linear light scaled by (1 - t)^3.
QColor towardBlack(const QColor& c, double t) {
    // Decodes a channel from sRGB to linear light, scales it and encodes it again. At t = 0.18 a
    // full channel becomes 0.82³ ≈ 0.551 in linear light and encodes to about 0.768, or 195.9 of
    // 255.
    auto channel = [t](double v) {
        // The sRGB curve is a straight line near black and a power curve above it, in both
        // directions, so each conversion has its own threshold.
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        const double scaled = linear * std::pow(1 - t, 3);
        return scaled <= 0.0031308 ? 12.92 * scaled : 1.055 * std::pow(scaled, 1 / 2.4) - 0.055;
    };
    return QColor::fromRgbF(channel(c.redF()), channel(c.greenF()), channel(c.blueF()));
}

// On a lit tile many of the expected fills are plain black at some opacity, and this keeps the
// tables short.
QColor black(double alpha) {
    QColor c(Qt::black);
    c.setAlphaF(alpha);
    return c;
}

// Allows 0.6 of an 8-bit step per channel, so an unrounded expected value matches a rounded one.
// Red carries the message with both colours in full; the other channels report only their numbers.
void expectNear(const QColor& a, const QColor& b) {
    EXPECT_NEAR(a.redF(), b.redF(), 0.6 / 255)
        << a.name(QColor::HexArgb).toStdString() << " vs " << b.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(a.greenF(), b.greenF(), 0.6 / 255);
    EXPECT_NEAR(a.blueF(), b.blueF(), 0.6 / 255);
    EXPECT_NEAR(a.alphaF(), b.alphaF(), 0.003);
}

const QColor amber = Palette::amber();
// Left empty on purpose: no lit tile means the dark panel. Both grounds are named constants
// because the table rows hold references to them, which must stay valid while the rows are read.
const std::optional<LitTile> onDark;
const std::optional<LitTile> litGreen = LitTile::forSignal(Palette::green());

}  // namespace

TEST(LatchButtonFill, EachKindStateAndGround) {
    // The flags are enabled, pressed and hovered, in that order. The disabledHovered state shows
    // that the hover is ignored once a button is disabled.
    const State plain{true, false, false}, pressed{true, true, false}, hovered{true, false, true},
        disabled{false, false, false}, disabledHovered{false, false, true};
    struct Row {
        Kind kind;
        State state;
        const std::optional<LitTile>& lit;
        QColor fill;
    };
    // The signal colour shows only in an enabled primary button on the dark panel. On a lit tile
    // the primary turns black and lightens when hovered or pressed, while the other kinds darken
    // the tile through translucent black, more when pressed than when hovered.
    const Row rows[] = {
        {Kind::Primary, plain, onDark, amber},
        {Kind::Primary, pressed, onDark, towardBlack(amber, 0.18)},
        // Toward white: worked out separately, red clamped to sRGB's gamut.
        {Kind::Primary, hovered, onDark, QColor::fromRgbF(1.0, 190.5 / 255, 98.547 / 255)},
        {Kind::Primary, disabled, onDark, Palette::tile2()},
        {Kind::Primary, plain, litGreen, Qt::black},
        {Kind::Primary, pressed, litGreen, QColor(42, 42, 45)},
        {Kind::Primary, hovered, litGreen, QColor(28, 28, 30)},
        {Kind::Primary, disabled, litGreen, black(0.12)},
        {Kind::Secondary, plain, onDark, Palette::tile2()},
        {Kind::Secondary, pressed, onDark, Palette::tile()},
        {Kind::Secondary, hovered, onDark, QColor(56, 56, 60)},
        {Kind::Secondary, disabledHovered, onDark, Palette::tile2()},
        {Kind::Secondary, plain, litGreen, black(0.12)},
        {Kind::Secondary, pressed, litGreen, black(0.24)},
        {Kind::Secondary, hovered, litGreen, black(0.18)},
        {Kind::Secondary, disabledHovered, litGreen, black(0.12)},
        {Kind::Quiet, plain, onDark, Qt::transparent},
        {Kind::Quiet, pressed, onDark, Palette::tile()},
        {Kind::Quiet, hovered, onDark, Palette::tile2()},
        {Kind::Quiet, plain, litGreen, black(0)},
        {Kind::Quiet, pressed, litGreen, black(0.18)},
        {Kind::Quiet, hovered, litGreen, black(0.1)},
    };
    for (const Row& row : rows) {
        // Failures are raised inside expectNear, where every row looks the same, so the trace
        // names the row that was being checked.
        SCOPED_TRACE(::testing::Message() << int(row.kind) << " enabled " << row.state.enabled
                                          << " pressed " << row.state.pressed << " hovered "
                                          << row.state.hovered << " lit " << row.lit.has_value());
        // Every kind is given amber, so a secondary or quiet button that picked up the signal
        // colour by mistake would fail here.
        expectNear(LatchButtonStyle::fill(row.kind, amber, row.state, row.lit), row.fill);
    }
}

TEST(LatchButtonForeground, FirstMatchingRowWins) {
    const QColor greenInk = Palette::greenInk();
    struct Row {
        Kind kind;
        State state;
        const std::optional<LitTile>& lit;
        QColor foreground;
    };
    QColor greenInk92 = greenInk, greenInk42 = greenInk;
    // A quiet label on a lit tile is the tile's ink at 0.92, and a disabled one is the same ink at
    // 0.42.
    greenInk92.setAlphaF(0.92);
    greenInk42.setAlphaF(0.42);
    // Disabled comes before everything else, so those buttons lose their own ink whatever their
    // kind. The last row is pressed and hovered at once and stays white, since the primary's fill
    // on a lit tile is black or close to it.
    const Row rows[] = {
        {Kind::Primary, {false, false, false}, onDark, Palette::text4()},
        {Kind::Secondary, {false, false, false}, onDark, Palette::text4()},
        {Kind::Primary, {false, false, false}, litGreen, greenInk42},
        {Kind::Secondary, {true, false, false}, onDark, Qt::white},
        {Kind::Secondary, {true, false, false}, litGreen, greenInk},
        {Kind::Quiet, {true, false, false}, onDark, Palette::text2()},
        {Kind::Quiet, {true, false, true}, onDark, Qt::white},
        {Kind::Quiet, {true, false, false}, litGreen, greenInk92},
        {Kind::Primary, {true, false, false}, onDark, Palette::amberInk()},
        {Kind::Primary, {true, true, true}, litGreen, Qt::white},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.kind) << " enabled " << row.state.enabled
                                          << " lit " << row.lit.has_value());
        expectNear(LatchButtonStyle::foreground(row.kind, amber, row.state, row.lit),
                   row.foreground);
    }
}

TEST(ChoiceMarkColours, OnALitTileAndOnTheDarkPanel) {
    const QColor green = Palette::green();
    // Selected check box on a tile lit green: filled with the tile's ink,
    // checked in the tile's own green.
    EXPECT_EQ(ChoiceMarkStyle::accent(green, litGreen), Palette::greenInk());
    // Accent and check trade colours between the two grounds, so the check contrasts with the box
    // and the box with the tile.
    EXPECT_EQ(ChoiceMarkStyle::check(green, litGreen), green);
    // On the dark panel: filled green, checked in green's ink.
    EXPECT_EQ(ChoiceMarkStyle::accent(green, onDark), green);
    EXPECT_EQ(ChoiceMarkStyle::check(green, onDark), Palette::greenInk());
    // An unselected ring on a lit tile: the tile's ink at 0.84.
    QColor ring = Palette::greenInk();
    ring.setAlphaF(0.84);
    expectNear(ChoiceMarkStyle::border(false, green, litGreen), ring);
    // Without a lit tile the unselected ring is a plain grey from the palette and takes nothing
    // from the signal colour.
    EXPECT_EQ(ChoiceMarkStyle::border(false, green, onDark), Palette::text3());
}

TEST(ChoiceMarkColours, OptionRowBackground) {
    // The first flag wins: with both set the row has the full tile colour, and with only the
    // second set the same colour at 0.6.
    expectNear(ChoiceMarkStyle::optionRow(true, true, onDark), Palette::tile2());
    QColor faded = Palette::tile2();
    faded.setAlphaF(0.6);
    expectNear(ChoiceMarkStyle::optionRow(false, true, onDark), faded);
    // Only the alpha is compared, because the colour of a fully transparent background makes no
    // difference.
    EXPECT_EQ(ChoiceMarkStyle::optionRow(false, false, onDark).alpha(), 0);
    expectNear(ChoiceMarkStyle::optionRow(true, false, litGreen), black(0.12));
}

TEST(CapsuleMask, RoundedEndsAreOutside) {
    const CapsuleMask capsule(100, 30);
    // The ends are half circles of radius 15 centred on (15, 15) and (85, 15). The point (1, 1) is
    // 14 away on both axes, about 19.8 in all, so it is outside although it lies within the
    // rectangle; (1, 15) is only 14 away and inside. At x = 50 the side is straight, so y = 0.5
    // still counts.
    const std::pair<QPointF, bool> rows[] = {
        {{50, 15}, true}, {{1, 15}, true},   {{99, 15}, true},  {{50, 0.5}, true},
        {{1, 1}, false},  {{99, 29}, false}, {{-1, 15}, false}, {{50, 31}, false},
    };
    for (const auto& [point, inside] : rows) {
        EXPECT_EQ(capsule.contains(point), inside) << point.x() << "," << point.y();
    }
}
