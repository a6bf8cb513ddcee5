/*
 * Checks the colours of the design system: mixing in OKLab, the ink that goes on a signal colour,
 * and the ink for a role on the dark panel or a lit tile. The helpers work out mixes toward black
 * by a separate route, so Oklab::mix is not tested against itself. expectColour compares channel
 * by channel within a tolerance, as mixed colours rarely fall on whole 8-bit steps.
 */
#include "UI/Latch/Palette.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Oklab.hpp"

using namespace brimlatch::latch;

namespace {

// Mixing toward black in OKLab scales L, a and b alike, which is the same as
// scaling linear-light RGB by (1 - t)^3: an oracle that needs no OKLab code.
double linear(double c) {
    // The sRGB transfer curve for a component from 0 to 1: a straight piece near black and a power
    // curve above it.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double gamma(double c) {
    // The inverse of linear(); the two thresholds are the same point, since 0.04045 / 12.92 is
    // about 0.0031308.
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
double towardBlack(double component, double t) {
    // The power of three undoes the cube root that OKLab takes. Halfway to black leaves 0.5³ =
    // 0.125 of the light, so a full component of 1 comes out near 0.39.
    return gamma(linear(component) * std::pow(1 - t, 3));
}

// The default tolerance is a little over half an 8-bit step, which lets a value rounded to 8 bits
// pass. The 0.002 for alpha follows the same measure.
void expectColour(const QColor& actual, double r, double g, double b, double a = 1,
                  double tolerance = 0.6 / 255) {
    EXPECT_NEAR(actual.redF(), r, tolerance) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.greenF(), g, tolerance) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.blueF(), b, tolerance) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.alphaF(), a, 0.002);
}

// Takes only red, green and blue from the expected colour. Its alpha is ignored, so a translucent
// result needs the third argument.
void expectColour(const QColor& actual, const QColor& expected, double alpha = 1) {
    expectColour(actual, expected.redF(), expected.greenF(), expected.blueF(), alpha);
}

}  // namespace

TEST(OklabMix, TowardBlackScalesLinearLight) {
    for (const QColor& colour : {Palette::amber(), Palette::tile(), Palette::harbor()}) {
        for (double t : {0.18, 0.5, 0.86}) {
            expectColour(Oklab::mix(colour, Qt::black, t), towardBlack(colour.redF(), t),
                         towardBlack(colour.greenF(), t), towardBlack(colour.blueF(), t));
        }
    }
}

TEST(OklabMix, PinnedValuesAndEnds) {
    // Reference values worked out separately from the published OKLab matrices.
    expectColour(Oklab::mix(Palette::amber(), Qt::black, 0.18), 195.898 / 255, 138.194 / 255,
                 50.643 / 255);
    // Toward white the red channel leaves sRGB's gamut and is clamped.
    expectColour(Oklab::mix(Palette::amber(), Qt::white, 0.12), 1.0, 190.5 / 255, 98.547 / 255);
    expectColour(Oklab::mix(Palette::iris(), Qt::black, 0), Palette::iris(), 1);
    // The ends must give back the inputs: t = 0 the first colour, t = 1 the second.
    expectColour(Oklab::mix(Palette::iris(), Qt::black, 1), 0, 0, 0);
    const QColor clear(0, 0, 0, 0);
    // Alpha is mixed as well: a quarter of the way from opaque to clear leaves 0.75.
    EXPECT_NEAR(Oklab::mix(Palette::green(), clear, 0.25).alphaF(), 0.75, 0.002);
}

TEST(PaletteOnSignal, EachSignalHasItsOwnInk) {
    const std::pair<QColor, QColor> pairs[] = {{Palette::amber(), Palette::amberInk()},
                                               {Palette::iris(), Palette::irisInk()},
                                               {Palette::azure(), Palette::azureInk()},
                                               {Palette::green(), Palette::greenInk()},
                                               {Palette::red(), Palette::redInk()}};
    for (const auto& [signal, ink] : pairs) {
        EXPECT_EQ(Palette::onSignal(signal), ink) << signal.name().toStdString();
    }
    EXPECT_EQ(Palette::amberInk(), QColor(42, 23, 0));
    // The tight tolerance demands more than 8 bits: 0.27 stored as 69 / 255 would be off by about
    // 0.0006 and fail.
    expectColour(Palette::amber(), 1.0, 0.71, 0.27, 1, 0.0001);
}

TEST(PaletteOnSignal, OtherColoursGoEightySixPercentTowardBlack) {
    for (const QColor& colour : {Palette::tile(), Palette::harbor(), QColor(200, 40, 120)}) {
        // 86 percent toward black leaves 0.14³, about 0.0027 of the linear light, so even a bright
        // colour gives a very dark ink.
        expectColour(Palette::onSignal(colour), towardBlack(colour.redF(), 0.86),
                     towardBlack(colour.greenF(), 0.86), towardBlack(colour.blueF(), 0.86));
    }
}

TEST(PaletteTexts, FaintInkHasBlueExactlyPointFour) {
    EXPECT_NEAR(Palette::text4().blueF(), 0.4, 1e-4);
    EXPECT_EQ(Palette::text4().red(), 95);
    EXPECT_EQ(Palette::text1(), QColor(Qt::white));
    // rgb() reports the colour as opaque, so this compares the hue alone and the alpha is checked
    // separately.
    EXPECT_EQ(Palette::syntaxAddedLine().rgb(), Palette::green().rgb());
    EXPECT_NEAR(Palette::syntaxAddedLine().alphaF(), 0.12, 0.002);
}

TEST(InkResolve, DarkPanelAndLitTileColumns) {
    using R = Ink::Role;
    const LitTile green = LitTile::forSignal(Palette::green());
    struct Row {
        R role;
        QColor dark;
        double darkAlpha;
        QColor lit;
        double litAlpha;
    };
    const QColor ink = Palette::greenInk();
    // On a lit tile the four text roles share one ink and differ in alpha alone, while lines and
    // grounds become black at various strengths.
    const Row rows[] = {
        {R::Text1, Qt::white, 1, ink, 1},
        {R::Text2, QColor(196, 196, 198), 1, ink, 0.92},
        {R::Text3, QColor(152, 152, 157), 1, ink, 0.84},
        {R::Text4, Palette::text4(), 1, ink, 0.42},
        {R::Line, Qt::white, 0.08, Qt::black, 0.12},
        {R::LineStrong, Qt::white, 0.16, Qt::black, 0.26},
        {R::Raised, Palette::tile(), 1, Qt::black, 0.1},
        {R::Raised2, Palette::tile2(), 1, Qt::black, 0.12},
        {R::Sunken, QColor(7, 7, 8), 1, Qt::black, 0.84},
    };
    for (const Row& row : rows) {
        // Adds the role's number to a failure message, as the checks for all rows sit on the same
        // lines.
        SCOPED_TRACE(static_cast<int>(row.role));
        // No tile means the dark panel.
        expectColour(Ink::resolve(row.role, std::nullopt), row.dark, row.darkAlpha);
        expectColour(Ink::resolve(row.role, green), row.lit, row.litAlpha);
    }
}

TEST(InkResolve, SignalInkOnItsOwnTile) {
    // Red on a red tile could not be seen, so the signal gives way to its ink there and keeps its
    // own colour elsewhere.
    EXPECT_EQ(Ink::signalInk(Palette::red(), LitTile::forSignal(Palette::red())),
              Palette::redInk());
    EXPECT_EQ(Ink::signalInk(Palette::red(), std::nullopt), Palette::red());
}
